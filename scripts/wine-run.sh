#!/bin/bash
# Runs a Windows executable under Wine for CTest (CMAKE_CROSSCOMPILING_EMULATOR): one prefix per build tree,
# no crash debugger, no install prompts, the test's own DLL overrides (VI_WINE_OVERRIDES).
# scripts/with-display.sh starts Xvfb and a persistent wineserver around the whole ctest run.
set -u
exe="$1"; shift
bin_dir="${VI_BINARY_DIR:-$(cd "$(dirname "$exe")" && pwd)}"
export WINEPREFIX="${WINEPREFIX:-$bin_dir/wineprefix}"
export WINEDEBUG=-all
export WINEARCH=win64
# winedbg disabled: with it a crashed process would exit with code 0.
overrides="mscoree,mshtml=;winedbg.exe=d"
if [ -n "${VI_WINE_OVERRIDES:-}" ]; then overrides="$overrides;$VI_WINE_OVERRIDES"; fi
export WINEDLLOVERRIDES="$overrides"
[ -n "${DISPLAY:-}" ] || echo "wine-run: no DISPLAY (run ctest through scripts/with-display.sh)" >&2
# Without address-space randomisation (see scripts/with-display.sh), also when ctest runs on its own.
if [ -z "${VI_NO_RANDOM_MAPS:-}" ] && setarch "$(uname -m)" -R true 2>/dev/null; then
    VI_NO_RANDOM_MAPS=1 exec setarch "$(uname -m)" -R wine "$exe" "$@"
fi
exec wine "$exe" "$@"
