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
exec wine "$exe" "$@"
