#!/bin/bash
# Runs bench_model_load (the Windows build under Wine) and, when Debian's assimp command is installed, loads
# the same .x (text and binary) and 3D Studio files with `assimp info -r` (raw import) and `assimp info` in the
# same run and prints the ratios of the load times.
#   bench/model_load.sh [build/win]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build/win}"
exe="$build/bench/bench_model_load.exe"
[ -x "$exe" ] || { echo "model_load: build $exe first (cmake --build $build --target bench_model_load)"; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
out="$("$root/scripts/with-display.sh" "$build/wineprefix" "$root/scripts/wine-run.sh" "$exe" "Z:${work//\//\\}" | tr -d '\r')"
echo "$out"
if ! command -v assimp >/dev/null; then
    echo "assimp: not installed (Debian package assimp-utils); no comparison"
    exit 0
fi
# assimp's raw import (-r, no post-processing) and its default one, each timed as a whole process.
for file in grid.x grid_part.x grid_bin.x grid.3ds; do
    ours=$(echo "$out" | awk -v f="$file" '{ n = split($NF, p, /\\/); if (p[n] == f) for (i = 1; i < NF; ++i) if ($i == "load") print $(i + 1) }')
    for mode in -r ""; do
        start=$(date +%s%N)
        if assimp info "$work/$file" $mode >/dev/null 2>&1; then status=ok; else status=failed; fi
        ms=$(( ($(date +%s%N) - start) / 1000000 ))
        label="assimp info${mode:+ $mode} $file"
        if [ -n "$ours" ] && [ "$ms" -gt 0 ]; then
            echo "$label: $ms ms ($status); ratio ours/assimp $(awk -v a="$ours" -v b="$ms" 'BEGIN { printf "%.2f", a / b }')"
        else
            echo "$label: $ms ms ($status)"
        fi
    done
done
