#!/usr/bin/env bash
# The run command: builds the Windows product and runs the real Zephyrun.dll under wine in the
# simulator, on the jump course (take-off while walking, a sprint jump, a slide jump, landing and
# decay), printing the console lines and a frame-by-frame SPEEDMULT / FALLSPEEDMULT chart.
#
#   scripts/run.sh                      the jump course with the documented default settings
#   scripts/run.sh my/Zephyrun.ini      the jump course with your settings file
#   scripts/run.sh Simulator/scenarios/activation-road.toml    one scenario, with its transcript
#   ZEPHYRUN_RUN_NATIVE=1 scripts/run.sh   the same on the native build, without wine
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/prerequisites.sh
zephyrun_install_prerequisites

input=${1:-Plugin/dist/Zephyrun.ini}
if [ "${ZEPHYRUN_RUN_NATIVE:-0}" = 1 ]; then
  cmake --preset native >/dev/null
  cmake --build --preset native --target Zephyrun zephyrun-sim >/dev/null
  sim=(build/native/Simulator/zephyrun-sim)
else
  cmake --preset windows >/dev/null
  cmake --build --preset windows --target Zephyrun zephyrun-sim >/dev/null
  export WINEDEBUG=-all WINEPREFIX="$PWD/build/windows/wineprefix"
  [ -f "$WINEPREFIX/system.reg" ] || { wineboot -i >/dev/null 2>&1 || true; wineserver -w || true; }
  sim=(wine build/windows/Simulator/zephyrun-sim.exe)
fi

case "$input" in
  *.toml) exec "${sim[@]}" run "$input" --verbose ;;
  *)      exec "${sim[@]}" --ini "$input" --svg build/jump-course.svg ;;
esac
