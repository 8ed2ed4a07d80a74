#!/usr/bin/env bash
# wine-run.sh starts its program without address randomisation, with the arguments as given, and
# still starts it where the system refuses that personality.
#   wine-run-test.sh scripts/wine-run.sh
set -uo pipefail
run=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "$*"; exit 1; }

# The program stands in for wine: it shows its personality and its arguments.
cat >"$work/program" <<'PROGRAM'
#!/bin/sh
cat /proc/self/personality
printf '[%s]' "$@"
PROGRAM
chmod +x "$work/program"
expected_args='[cmd][/c][a b][]'

said=$(ZEPHYRUN_WINE_PROGRAM="$work/program" sh "$run" cmd /c "a b" "") || fail "wine-run.sh failed: $said"
personality=$(printf '%s\n' "$said" | head -1)
(( (16#$personality & 16#0040000) != 0 )) || fail "randomisation still on (personality $personality)"
[ "$(printf '%s\n' "$said" | tail -1)" = "$expected_args" ] || fail "arguments changed: $said"

# A setarch that the system refuses: the program runs all the same.
mkdir "$work/bin"
printf '#!/bin/sh\necho "setarch: failed to set personality" >&2\nexit 1\n' >"$work/bin/setarch"
chmod +x "$work/bin/setarch"
said=$(PATH="$work/bin:$PATH" ZEPHYRUN_WINE_PROGRAM="$work/program" sh "$run" cmd /c "a b" "" 2>&1) ||
  fail "wine-run.sh failed without setarch: $said"
[ "$(printf '%s\n' "$said" | tail -1)" = "$expected_args" ] || fail "without setarch: $said"
echo "randomisation off, arguments kept, and a refused setarch falls back"
