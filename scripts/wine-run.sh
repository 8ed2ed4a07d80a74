#!/bin/sh
# Runs a Windows program under wine with the address space laid out the same way every time.
#
# Debian's wine64 has no preloader to reserve the addresses a Windows process needs before the
# Linux loader places anything, so with address-space randomisation about one start in a few
# thousand finds one of them taken and ends at once with exit code 1 ("failed to map the shared user
# data", said only on wine's err channel, which the tests switch off): a test that fails without a
# word. Without randomisation the layout is the same at every start. Where the system refuses that
# personality (some containers do), wine runs as it is. ZEPHYRUN_WINE_PROGRAM names another wine.
wine=${ZEPHYRUN_WINE_PROGRAM:-wine}
arch=$(uname -m)
if setarch "$arch" -R true 2>/dev/null; then
  exec setarch "$arch" -R "$wine" "$@"
fi
exec "$wine" "$@"
