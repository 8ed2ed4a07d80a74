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

zephyrun_wine_hold() {
  # In the locale the tests run in (see cmake/Dependencies.cmake).
  coproc ZEPHYRUN_WINE_HOLDER { LC_ALL=C.UTF-8 exec wine cmd /c "set /p ignored=" >/dev/null 2>&1; }
  # Returns once the server and the helpers are up.
  LC_ALL=C.UTF-8 wine cmd /c exit </dev/null >/dev/null 2>&1 || true
}

zephyrun_wine_release() {
  if [ -n "${ZEPHYRUN_WINE_HOLDER[1]:-}" ]; then
    exec {ZEPHYRUN_WINE_HOLDER[1]}>&-
  fi
}
