#!/bin/bash
# Runs a command with one Xvfb display and one persistent wineserver for the whole run, then stops both.
# Usage: with-display.sh WINEPREFIX command...
set -u
prefix="$1"; shift
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEARCH=win64 WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
mkdir -p "$WINEPREFIX"

xvfb_pid=""
if [ -z "${DISPLAY:-}" ] || [ -n "${VI_FORCE_XVFB:-}" ]; then
    for n in $(seq 90 140); do
        [ -e /tmp/.X$n-lock ] || [ -e /tmp/.X11-unix/X$n ] && continue
        Xvfb :$n -screen 0 1280x1024x24 +extension GLX -nolisten tcp >/dev/null 2>&1 &
        xvfb_pid=$!
        export DISPLAY=:$n
        for _ in $(seq 50); do [ -e /tmp/.X11-unix/X$n ] && break; sleep 0.1; done
        break
    done
fi

cleanup() {
    wineserver -k >/dev/null 2>&1 || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" >/dev/null 2>&1
    wait >/dev/null 2>&1 || true
}
trap cleanup EXIT

wineserver -p >/dev/null 2>&1
# Create the prefix (once) and start Wine's services here, detached from the caller's output: a service
# started by the first test would otherwise hold the test runner's pipe open until the run ends.
wineboot -i </dev/null >/dev/null 2>&1
"$@"
