#!/usr/bin/env bash
# The one test command: installs what a fresh Debian 12 machine lacks, builds every build (the
# Windows product under MinGW, the native Linux build with its sanitizer variants, the web preview
# under emscripten) and runs every test of each, ending with CTest's summary.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/prerequisites.sh
source scripts/wine.sh
zephyrun_install_prerequisites

jobs=$(nproc 2>/dev/null || echo 2)
# web after native: its tests hold the web build's reports and number readings against the native build's.
presets=(${ZEPHYRUN_PRESETS:-windows native web native-asan native-tsan})
status=0
summary=()
for preset in "${presets[@]}"; do
  echo "=== $preset: configure and build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  if [ "$preset" = windows ]; then
    # One wine prefix per build folder, made before the tests start so that they do not race for it.
    export WINEDEBUG=-all WINEPREFIX="$PWD/build/windows/wineprefix"
    [ -f "$WINEPREFIX/system.reg" ] || { echo "=== making the wine prefix"; "$zephyrun_wine" wineboot -i >/dev/null 2>&1 || true; wineserver -w || true; }
    zephyrun_wine_hold
  fi
  echo "=== $preset: tests"
  if ctest --preset "$preset" -j "$jobs" 2>&1 | tee "build/$preset/ctest.log"; then
    summary+=("$preset: $(grep -E 'tests passed' "build/$preset/ctest.log" | tail -1)")
  else
    status=1
    summary+=("$preset: FAILED: $(grep -E 'tests passed|tests failed' "build/$preset/ctest.log" | tail -1)")
  fi
  [ "$preset" != windows ] || zephyrun_wine_release
done
echo
echo "=== summary"
printf '%s\n' "${summary[@]}"
exit $status
