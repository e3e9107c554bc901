#!/bin/bash
# Runs bench_model_load (the Windows build under Wine) and, when Debian's assimp command is installed, loads
# the same .x and 3D Studio files with `assimp info` in the same run and prints the ratio of the two load times.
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
for file in grid.x grid_part.x grid.3ds; do
    start=$(date +%s%N)
    if assimp info "$work/$file" >/dev/null 2>&1; then status=ok; else status=failed; fi
    ms=$(( ($(date +%s%N) - start) / 1000000 ))
    ours=$(echo "$out" | awk -v f="$file" '{ n = split($NF, p, /\\/); if (p[n] == f) for (i = 1; i < NF; ++i) if ($i == "load") print $(i + 1) }')
    if [ -n "$ours" ] && [ "$ms" -gt 0 ]; then
        echo "assimp info $file: $ms ms ($status); ratio ours/assimp $(awk -v a="$ours" -v b="$ms" 'BEGIN { printf "%.2f", a / b }')"
    else
        echo "assimp info $file: $ms ms ($status)"
    fi
done
