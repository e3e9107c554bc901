#!/bin/bash
# Runs a Windows executable under Wine for CTest: one prefix per build tree, no debugger, no install prompts.
# The caller (scripts/test.sh) starts Xvfb and a persistent wineserver and exports DISPLAY.
set -u
exe="$1"; shift
bin_dir="${VI_BINARY_DIR:-$(cd "$(dirname "$exe")" && pwd)}"
export WINEPREFIX="${WINEPREFIX:-$bin_dir/wineprefix}"
export WINEDEBUG=-all
export WINEARCH=win64
overrides="mscoree,mshtml=;winedbg.exe=d"
if [ -n "${VI_WINE_OVERRIDES:-}" ]; then overrides="$overrides;$VI_WINE_OVERRIDES"; fi
export WINEDLLOVERRIDES="$overrides"
export DISPLAY="${DISPLAY:-:99}"
exec wine "$exe" "$@"
