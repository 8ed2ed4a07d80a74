#!/bin/sh
# The preview's launcher watching a settings file, as a player tunes with it, under wine's cmd: a
# game folder made of the two release archives (unpacked in MOD and PREVIEW), the launcher
# double-clicked, the file saved while it runs. Each save must redraw the report with the new value;
# closing the launcher's input (Ctrl+Z in a console) ends the watch, and the launcher with it.
#   launcher-watch.sh WINE GAME MOD PREVIEW OUT
set -eu
wine=$1 game=$2 mod=$3 preview=$4 out=$5
rm -rf "$game" "$out"
mkdir -p "$game" "$out"
cp -R "$mod/Data" "$game/"
cp -R "$preview/." "$game/"
ini="$game/Data/SFSE/Plugins/Zephyrun.ini"
printf '[GeneralMajor]\nMultiplierMaxThreshold = "500"\n' >"$ini"
report="$out/Zephyrun-Preview.html"
work=$(mktemp -d)
trap 'exec 3>&- 2>/dev/null; rm -rf "$work"' EXIT
mkfifo "$work/input"

ZEPHYRUN_PREVIEW_QUIET=1 ZEPHYRUN_PREVIEW_OUT="Z:$(echo "$out" | tr / '\\')" \
  "$wine" cmd /c "Z:$(echo "$game/Zephyrun-Preview.bat" | tr / '\\')" <"$work/input" >"$work/said.txt" 2>&1 &
launcher=$!
exec 3>"$work/input"

# Waits up to a minute for the report to hold the text, drawn after the drawing named.
drawn_with() {
  for _ in $(seq 600); do
    if [ -f "$report.watch.js" ] && ! grep -qF "\"$2\"" "$report.watch.js" && grep -qF "$1" "$report"; then
      sed -n 's/.*zephyrunDrawn("\([^"]*\)").*/\1/p' "$report.watch.js"
      return 0
    fi
    sleep 0.1
  done
  echo "the report was not redrawn with \"$1\"; the launcher said:"; cat "$work/said.txt"
  return 1
}

stamp=$(drawn_with "base + cap 500" none)
for cap in 600 700; do
  printf '[GeneralMajor]\nMultiplierMaxThreshold = "%s"\n' "$cap" >"$ini"
  stamp=$(drawn_with "base + cap $cap" "$stamp")
  echo "saved $cap: redrawn ($stamp)"
done

exec 3>&-
for _ in $(seq 300); do
  kill -0 "$launcher" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$launcher" 2>/dev/null; then
  echo "the launcher still runs after its input ended"; kill "$launcher"; exit 1
fi
wait "$launcher" || { echo "the launcher failed:"; cat "$work/said.txt"; exit 1; }
cat "$work/said.txt"
grep -q "To stop, press Ctrl+C" "$work/said.txt" || { echo "the launcher did not say how to stop it"; exit 1; }
grep -q "Data.SFSE.Plugins.Zephyrun.ini" "$work/said.txt" || { echo "the launcher did not name the file watched"; exit 1; }
