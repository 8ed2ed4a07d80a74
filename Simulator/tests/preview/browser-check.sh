#!/bin/sh
# Opens the preview's report in a real browser (Debian's headless Chromium), at a desktop width and
# at 760 px, and checks what the page reports once loaded: its script ran without errors, every
# chart is laid out with its curves, the problems are shown; and what layout-check.js measures on
# the page as laid out: no sideways scrolling, no text out of the page or its chart, no two labels
# of a chart on top of each other, the reference lines at the values their labels name, the slide
# band as wide as the slide, the pointer readout in the chart's unit, no script of the file run,
# each problem's line number opening the listing at its line, no blank line between two lines of
# the listing.
#   browser-check.sh REPORT.html CASE.expect
# From CASE.expect: "problems: N", "unit: s|frames" (default s), "slide: SECONDS|-" (default 0.2,
# the course's slide at the default pace; in frames on a page that counts frames).
# Exit code 77 (skipped) when no Chromium is installed; scripts/prerequisites.sh installs it.
set -eu
report=$1
expect=$2
here=$(cd "$(dirname "$0")" && pwd)
browser=${CHROMIUM:-$(command -v chromium || command -v chromium-browser || true)}
if [ -z "$browser" ]; then
  echo "no chromium on PATH: skipped"
  exit 77
fi
field() { sed -n "s/^$1: *\\(.*\\)$/\\1/p" "$expect" | head -1; }
problems=$(field problems)
unit=$(field unit)
slide=$(field slide)
: "${problems:=0}" "${unit:=s}" "${slide:=0.2}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The report as shipped, with the measuring script and its expectations added before </body>.
{
  sed '/<\/body>/,$d' "$report"
  printf '<script type="application/json" id="layout-expected">{"unit":"%s","slide":"%s"}</script>\n' "$unit" "$slide"
  printf '<script>\n'
  cat "$here/layout-check.js"
  printf '</script>\n</body>\n</html>\n'
} >"$work/report.html"
grep -q '</body>' "$report" || { echo "the report has no </body>"; exit 1; }

status=0
for width in 1280 760; do
  profile="$work/profile-$width"
  mkdir "$profile"
  # Without these flags Chromium reaches for the network at every start; as root it needs
  # --no-sandbox, which a player's browser never gets from us.
  set -- --headless --disable-gpu --disable-quic --no-first-run --disable-background-networking \
    --disable-component-update --disable-sync --user-data-dir="$profile" --enable-logging=stderr --v=0 \
    --virtual-time-budget=5000 --window-size="$width,2000" --hide-scrollbars
  [ "$(id -u)" -ne 0 ] || set -- "$@" --no-sandbox
  timeout 120 "$browser" "$@" --dump-dom "file://$work/report.html" >"$work/dom-$width.html" 2>"$work/log-$width.txt" || {
    echo "chromium failed at $width px:"; cat "$work/log-$width.txt"; exit 1; }
  dom="$work/dom-$width.html"
  check=$(sed -n 's/.*data-check="\([^"]*\)".*/\1/p' "$dom" | head -1)
  layout=$(sed -n 's/.*data-layout="\([^"]*\)".*/\1/p' "$dom" | head -1)
  echo "at $width px the page says: ${check:-nothing}; measured: ${layout:-nothing}"
  if grep -E 'Uncaught|CONSOLE.*(Error|error)' "$work/log-$width.txt"; then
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
  case " $layout " in
    *" width:$width "*) ;;
    *) echo "the page was not laid out $width px wide"; status=1 ;;
  esac
  case " $layout " in
    *" failures:0 "*) ;;
    *)
      echo "layout failures at $width px:"
      sed -n '/<pre id="layout-failures">/,/<\/pre>/p' "$dom" | sed 's/<[^>]*>//g; s/&quot;/"/g; s/&lt;/</g; s/&gt;/>/g; s/&amp;/\&/g'
      status=1
      ;;
  esac
done
exit $status
