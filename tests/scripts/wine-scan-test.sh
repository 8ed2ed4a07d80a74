#!/usr/bin/env bash
# wine.sh's look for a running wine program stays quiet about processes that end while it scans
# /proc: short programs start and end beside the scans, and nothing may reach the error stream.
#   wine-scan-test.sh scripts/wine.sh
set -uo pipefail
source "$1"
export WINEPREFIX=/nonexistent-prefix
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
( for _ in $(seq 4000); do /bin/true; done ) &
churn=$!
scans=0
# Scans for as long as the churn lasts, at least a few.
while kill -0 "$churn" 2>/dev/null || [ "$scans" -lt 5 ]; do
  zephyrun_wine_running "no program has this in its command line" 2>>"$work/errors" && {
    echo "a program was found that does not run"
    exit 1
  }
  scans=$((scans + 1))
done
wait "$churn"
if [ -s "$work/errors" ]; then
  echo "$scans scans wrote $(wc -l <"$work/errors") error lines, the first:"
  head -3 "$work/errors"
  exit 1
fi
echo "$scans scans, no error line"
