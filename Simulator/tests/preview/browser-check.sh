#!/bin/sh
# Opens the preview's report in a real browser (Debian's headless Chromium) and checks what the
# page itself reports once loaded: its script ran without errors, every chart is laid out with its
# curves, and the problems are shown.  browser-check.sh REPORT.html EXPECTED_PROBLEMS
# Exit code 77 (skipped) when no Chromium is installed; scripts/prerequisites.sh installs it.
set -eu
report=$1
problems=$2
browser=${CHROMIUM:-$(command -v chromium || command -v chromium-browser || true)}
if [ -z "$browser" ]; then
  echo "no chromium on PATH: skipped"
  exit 77
fi
profile=$(mktemp -d)
trap 'rm -rf "$profile"' EXIT
# Without these flags Chromium reaches for the network at every start; as root it needs
# --no-sandbox, which a player's browser never gets from us.
set -- --headless --disable-gpu --no-first-run --disable-background-networking --disable-component-update \
  --disable-sync --user-data-dir="$profile" --enable-logging=stderr --v=0 --virtual-time-budget=5000
[ "$(id -u)" -ne 0 ] || set -- "$@" --no-sandbox
case "$report" in /*) url="file://$report" ;; *) url="file://$PWD/$report" ;; esac
timeout 120 "$browser" "$@" --dump-dom "$url" >"$profile/dom.html" 2>"$profile/log.txt" || {
  echo "chromium failed:"; cat "$profile/log.txt"; exit 1; }
check=$(sed -n 's/.*data-check="\([^"]*\)".*/\1/p' "$profile/dom.html" | head -1)
echo "page says: ${check:-nothing}"
status=0
if grep -E 'Uncaught|CONSOLE.*(Error|error)' "$profile/log.txt"; then
  echo "the page met a script error"; status=1
fi
case " $check " in *" script:ok "*) ;; *) echo "the page's script did not finish"; status=1 ;; esac
case " $check " in *" errors:0 "*) ;; *) echo "the page counted script errors"; status=1 ;; esac
case " $check " in *" problems:$problems "*) ;; *) echo "expected $problems problems on the page"; status=1 ;; esac
charts=$(echo "$check" | sed -n 's/.*charts:\([0-9]*\).*/\1/p')
lines=$(echo "$check" | sed -n 's/.*lines:\([0-9]*\).*/\1/p')
# Five take-offs, each a speed chart (four curves) and a jump chart (two).
[ "${charts:-0}" -eq 10 ] || { echo "expected 10 charts laid out, saw ${charts:-0}"; status=1; }
[ "${lines:-0}" -eq 30 ] || { echo "expected 30 curves drawn, saw ${lines:-0}"; status=1; }
exit $status
