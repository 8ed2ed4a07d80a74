# Keeps wine's helper programs off the output pipes of the programs run under it.
#
# The first wine program of a prefix starts the wine server and its helpers (services.exe,
# winedevice.exe, rpcss.exe, explorer.exe for the desktop, ...), and they take over that program's
# standard streams. A helper started by a test holds the test's output pipe open for as long as it
# lives, and CTest holds the test's slot until then. The desktop's explorer.exe ends a second after
# its last user and the next user starts it again, so while the tests run one program of our own
# waits on the desktop: it starts the helpers with streams that lead nowhere and keeps them up.
# Its input is a pipe of this shell's: closing it (or this shell ending) ends the program, and the
# server and the helpers end after it as they do after any last program.

# wine without address randomisation (see wine-run.sh): every wine start of ours goes through it.
zephyrun_wine=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/wine-run.sh

# Whether a program of this prefix runs whose command line holds the text given.
zephyrun_wine_running() {
  local process line
  # A process may end between the glob and the read: the error redirection stands before the
  # input's, or the failed open would still print its line.
  for process in /proc/[0-9]*; do
    line=$(tr '\0' ' ' 2>/dev/null <"$process/cmdline") || continue
    if [[ $line == *"$1"* ]] && tr '\0' '\n' 2>/dev/null <"$process/environ" | grep -qxF "WINEPREFIX=$WINEPREFIX"; then
      return 0
    fi
  done
  return 1
}

zephyrun_wine_hold() {
  # In the locale the tests run in (see cmake/Dependencies.cmake).
  coproc ZEPHYRUN_WINE_HOLDER { LC_ALL=C.UTF-8 exec "$zephyrun_wine" cmd /c "set /p ignored=" >/dev/null 2>&1; }
  local attempt
  for attempt in $(seq 60); do
    zephyrun_wine_running 'cmd.exe /c set /p ignored=' && break
    sleep 0.5
  done
  # The holder usually brings the desktop up too, but not always on a busy machine (a desktop that
  # came up before the holder used it ends again); then the first test that needs it would start
  # explorer.exe on its own output pipe and, the holder keeping the desktop in use, hold it until the
  # end of the tests. Asking for the desktop window starts it here, and it must still run a moment
  # later.
  for attempt in 1 2 3 4 5; do
    if zephyrun_wine_running 'explorer.exe /desktop'; then
      sleep 2
      zephyrun_wine_running 'explorer.exe /desktop' && return 0
    fi
    LC_ALL=C.UTF-8 "$zephyrun_wine" rundll32 user32.dll,GetDesktopWindow </dev/null >/dev/null 2>&1 || true
  done
  echo "=== warning: wine's desktop did not stay up before the tests" >&2
}

zephyrun_wine_release() {
  if [ -n "${ZEPHYRUN_WINE_HOLDER[1]:-}" ]; then
    exec {ZEPHYRUN_WINE_HOLDER[1]}>&-
  fi
}
