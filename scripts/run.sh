#!/usr/bin/env bash
# The run command: builds the Windows product and runs the real Zephyrun.dll under wine in the
# simulator, either on the jump course with a settings file (the settings preview: problems,
# console lines, a chart per take-off, and an HTML report) or on one scenario with its transcript.
#
#   scripts/run.sh                          the jump course with the shipped Plugin/src/Settings/Zephyrun.ini
#   scripts/run.sh my/Zephyrun.ini          the jump course with your settings file
#   scripts/run.sh Simulator/scenarios/activation-road.toml   one scenario, with its transcript
#   scripts/run.sh --verbose SCENARIO       ... also what the plugin asked the game each frame
#   ZEPHYRUN_RUN_NATIVE=1 scripts/run.sh    the same on the native build, without wine
#
# Paths are taken from the folder you call it in. A file is a scenario when it has [[frame]] tables
# or a frames count, whatever its extension; anything else is a settings file.
set -euo pipefail
caller=$PWD
verbose=()
input=""
for argument in "$@"; do
  case "$argument" in
    --verbose) verbose=(--verbose) ;;
    -h|--help) sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) input=$argument ;;
  esac
done
root=$(cd "$(dirname "$0")/.." && pwd)
if [ -n "$input" ]; then
  case "$input" in /*) ;; *) input="$caller/$input" ;; esac
  [ -e "$input" ] || { echo "no such file: $input" >&2; exit 2; }
else
  input="$root/Plugin/src/Settings/Zephyrun.ini"
fi
cd "$root"
source scripts/prerequisites.sh
source scripts/progress.sh
source scripts/wine.sh
zephyrun_install_prerequisites

build() {
  local preset=$1
  shift
  local log="build/$preset-run-build.log"
  mkdir -p build
  if [ ! -f "build/$preset/build.ninja" ]; then
    echo "=== first build of the $preset preset: this takes a few minutes"
  fi
  echo "=== building ($preset)"
  # Configured once: the build itself configures again when a CMakeLists or an included .cmake
  # file changes; the presets it does not watch, so a newer presets file configures here.
  local cache="build/$preset/CMakeCache.txt" configure=0
  [ -f "build/$preset/build.ninja" ] && [ -f "$cache" ] || configure=1
  for presets in CMakePresets.json CMakeUserPresets.json; do
    [ ! -f "$presets" ] || [ ! "$presets" -nt "$cache" ] || configure=1
  done
  if [ $configure = 1 ]; then
    cmake --preset "$preset" >"$log" 2>&1 || { cat "$log"; exit 1; }
  else
    : >"$log"
  fi
  if ! cmake --build --preset "$preset" --target "$@" 2>&1 | tee -a "$log" | zephyrun_build_progress; then
    echo "=== the build failed; its output:"
    cat "$log"
    exit 1
  fi
}

if [ "${ZEPHYRUN_RUN_NATIVE:-0}" = 1 ]; then
  build native Zephyrun zephyrun-sim
  sim=(build/native/Simulator/zephyrun-sim)
  plain() { cat; }
else
  build windows Zephyrun zephyrun-sim
  # LC_ALL: wine needs a UTF-8 locale to name files outside ASCII (see cmake/Dependencies.cmake).
  export WINEDEBUG=-all LC_ALL=C.UTF-8 WINEPREFIX="$PWD/build/windows/wineprefix"
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "=== making the wine prefix (once)"
    "$zephyrun_wine" wineboot -i >/dev/null 2>&1 || true
    wineserver -w || true
  fi
  sim=("$zephyrun_wine" build/windows/Simulator/zephyrun-sim.exe)
  # The Windows program writes CR LF and wine's drive Z: paths; show Linux lines and paths.
  plain() { perl -pe 's/\r$//; s{Z:([\\\/][^\s"]*)}{(my $p = $1) =~ tr|\\|/|; $p}ge'; }
fi

if grep -Eq '^[[:space:]]*(\[\[[[:space:]]*frame[[:space:]]*\]\]|frames[[:space:]]*=)' "$input"; then
  "${sim[@]}" run "$input" "${verbose[@]}" | plain
else
  report="$root/build/zephyrun-preview.html"
  "${sim[@]}" --ini "$input" --report "$report" --work "$root/build/preview-runs" | plain
fi
