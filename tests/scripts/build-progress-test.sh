#!/usr/bin/env bash
# run.sh's build progress reaches the terminal while the build runs: the stand-in build prints a
# status line and then waits until the progress line for it has come out of the filter. A filter
# that holds its input back passes nothing on until the build ends, so the build gives up waiting.
#   build-progress-test.sh scripts/progress.sh
set -euo pipefail
source "$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
build() {
  echo "[1/10] Building CXX object a.o"
  echo "[2/10] Building CXX object b.o"
  for _ in $(seq 300); do
    [ -e "$work/seen" ] && break
    sleep 0.1
  done
  [ -e "$work/seen" ] || echo "[9/10] the progress line never came out"
  echo "[10/10] Linking CXX shared library Zephyrun.dll"
}
build | zephyrun_build_progress | {
  IFS= read -r first
  touch "$work/seen"
  echo "$first"
  cat
} >"$work/shown"
expected=$'    1 of 10 steps\n    2 of 10 steps\n    10 of 10 steps'
if [ "$(cat "$work/shown")" != "$expected" ]; then
  echo "the progress shown:"
  cat "$work/shown"
  echo "expected:"
  echo "$expected"
  exit 1
fi
echo "progress shown line by line"
