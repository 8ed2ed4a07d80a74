#!/bin/bash
# One redraw of the settings preview's watch after a save, beside its floor: a plain run of the
# simulator (one leg of the same course, as the scenario the course wrote). Natively and under wine,
# on the default settings file and on the slowest accepted file found (extreme-smallest.ini: a pace
# of 1 ms makes the longest legs). Each figure is the median of five; redraws and floor runs take
# turns, so the machine's load falls on both alike. A redraw is timed from the save to the page
# written whole; an open page then takes it within 0.2 s (it asks five times a second).
#   bench/redraw.sh [native] [windows]       (both by default; builds must exist)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
builds=("$@")
[ ${#builds[@]} -gt 0 ] || builds=(native windows)
files=("$root/Plugin/src/Settings/Zephyrun.ini" "$root/Simulator/tests/preview/extreme-smallest.ini")
work=$(mktemp -d)
holding=""
cleanup() {
  [ -z "$holding" ] || zephyrun_wine_release
  rm -rf "$work"
}
trap cleanup EXIT

now() { date +%s.%N; }
median() { printf '%s\n' "$@" | sort -g | sed -n 3p; }
stamp() { sed -n 's/.*zephyrunDrawn("\([^"]*\)").*/\1/p' "$1" 2>/dev/null; }

for build in "${builds[@]}"; do
  if [ "$build" = windows ]; then
    source "$root/scripts/wine.sh"
    export WINEDEBUG=-all WINEPREFIX="$root/build/windows/wineprefix" LC_ALL=C.UTF-8
    [ -n "$holding" ] || { zephyrun_wine_hold; holding=1; }
    sim=("$zephyrun_wine" "$root/build/windows/Simulator/zephyrun-sim.exe")
  else
    sim=("$root/build/native/Simulator/zephyrun-sim")
  fi
  for file in "${files[@]}"; do
    folder="$work/$build-$(basename "$file" .ini)"
    mkdir -p "$folder"
    cp "$file" "$folder/Zephyrun.ini"
    page="$folder/page.html"
    mkfifo "$folder/input"
    "${sim[@]}" --ini "$folder/Zephyrun.ini" --report "$page" --work "$folder/runs" --watch \
      <"$folder/input" >"$folder/watch.txt" 2>&1 &
    watcher=$!
    exec 3>"$folder/input"
    until [ -n "$(stamp "$page.watch.js")" ]; do sleep 0.02; done
    redraws=() floors=()
    for i in 1 2 3 4 5; do
      before=$(stamp "$page.watch.js")
      start=$(now)
      printf '# save %s\n' "$i" >>"$folder/Zephyrun.ini"
      until [ "$(stamp "$page.watch.js")" != "$before" ]; do sleep 0.005; done
      redraws+=("$(awk -v a="$(now)" -v b="$start" 'BEGIN { print a - b }')")
      start=$(now)
      "${sim[@]}" run "$folder/runs/preview-walking-yours.toml" --work "$folder/floor" --quiet >/dev/null 2>&1 || true
      floors+=("$(awk -v a="$(now)" -v b="$start" 'BEGIN { print a - b }')")
    done
    exec 3>&-
    wait "$watcher" || true
    redraw=$(median "${redraws[@]}")
    floor=$(median "${floors[@]}")
    printf '%-8s %-22s redraw %6.3f s   plain run %6.3f s   ratio %5.2f\n' "$build" "$(basename "$file")" \
      "$redraw" "$floor" "$(awk -v a="$redraw" -v b="$floor" 'BEGIN { print a / b }')"
  done
done
