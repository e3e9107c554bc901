#!/bin/bash
# Runs a command with one Xvfb display and one persistent wineserver for the whole run, then stops both.
# Usage: with-display.sh WINEPREFIX command...
# Without DISPLAY (or with VI_FORCE_XVFB=1) a private Xvfb is started on a free display number.
set -u
[ $# -ge 2 ] || { echo "usage: $0 WINEPREFIX command..." >&2; exit 2; }
# Debian's 64-bit Wine loader is a fixed-address executable without a preloader: with address-space
# randomisation the kernel sometimes puts its heap over the page Wine maps for the shared user data at
# 0x7ffe0000, and the process ends at start-up with code 1 (about one start in several thousand). Run the
# whole session without randomisation; every process started in it (tests, the viewer, services) inherits it.
if [ -z "${VI_NO_RANDOM_MAPS:-}" ] && setarch "$(uname -m)" -R true 2>/dev/null; then
    VI_NO_RANDOM_MAPS=1 exec setarch "$(uname -m)" -R "$BASH" "$0" "$@"
fi
prefix="$1"; shift
mkdir -p "$prefix"
prefix="$(cd "$prefix" && pwd)"
# No Mono/Gecko install prompts; no crash debugger (with winedbg a crashed process exits with code 0).
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEARCH=win64 WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"

xvfb_pid=""
child=""
cleanup() {
    [ -n "$child" ] && kill "$child" >/dev/null 2>&1
    wineserver -k >/dev/null 2>&1 || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" >/dev/null 2>&1
    wait >/dev/null 2>&1 || true
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

if [ -z "${DISPLAY:-}" ] || [ -n "${VI_FORCE_XVFB:-}" ]; then
    # -displayfd: the server picks a free display itself and writes its number once it accepts clients.
    fdfile="$(mktemp)"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 +extension GLX -nolisten tcp 3>"$fdfile" >/dev/null 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 100); do
        [ -s "$fdfile" ] && break
        kill -0 "$xvfb_pid" 2>/dev/null || break
        sleep 0.1
    done
    n="$(tr -dc 0-9 <"$fdfile")"
    rm -f "$fdfile"
    [ -n "$n" ] || { echo "with-display: Xvfb did not start" >&2; exit 1; }
    export DISPLAY=":$n"
fi

wineserver -p >/dev/null 2>&1
# Create the prefix (once) and start Wine's services here, detached from the caller's output: a service
# started by the first test would otherwise hold the test runner's pipe open until the run ends.
wineboot -i </dev/null >/dev/null 2>&1

# In the background so that a signal ends the run (and the cleanup runs) at once.
"$@" &
child=$!
wait "$child"
rc=$?
child=""
exit $rc
