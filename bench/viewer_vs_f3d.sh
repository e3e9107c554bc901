#!/bin/bash
# The whole viewer process from launch to its first finished frame (bench_viewer_start.exe --viewer, the
# application's start-up steps under Wine) against f3d from launch to its image, on the same mesh of about
# a million triangles: the viewer on the 3D Studio file and on the object file, f3d on the 3D Studio file.
# The files come from bench_model_load. Medians of three runs each; prints the ratios.
#   bench/viewer_vs_f3d.sh [build/win]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build/win}"
viewer="$build/bench/bench_viewer_start.exe"
writer="$build/bench/bench_model_load.exe"
for exe in "$viewer" "$writer"; do
    [ -x "$exe" ] || { echo "viewer_vs_f3d: build $exe first"; exit 1; }
done
if ! command -v f3d >/dev/null; then
    echo "f3d: not installed (Debian package f3d); no comparison"
    exit 0
fi
# Everything runs on one display and one wineserver, started once, so that no launch pays for them.
if [ -z "${VI_PAIRED_RUN:-}" ]; then
    VI_PAIRED_RUN=1 exec "$root/scripts/with-display.sh" "$build/wineprefix" "$0" "$@"
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
wine_dir="Z:${work//\//\\}"
run() { "$root/scripts/wine-run.sh" "$@" | tr -d '\r'; }
run "$writer" "$wine_dir" >/dev/null

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# One viewer run: milliseconds from just before the launch to the frame the device has finished.
viewer_ms() {
    local start line
    start=$(date +%s%N)
    line="$(run "$viewer" --viewer "$wine_dir\\$1" | grep '^viewer-run ' || true)"
    [ -n "$line" ] || { echo "viewer_vs_f3d: the viewer run on $1 failed" >&2; echo 0; return; }
    awk -v s="$start" '{ for (i = 1; i <= NF; ++i) if ($i ~ /^finishedUnixMs=/) { sub(/^finishedUnixMs=/, "", $i); printf "%.0f\n", $i - s / 1e6 } }' <<<"$line"
}

# One f3d run: milliseconds from launch to the image written and the process ended.
f3d_ms() {
    local start
    rm -f "$work/f3d.png"
    start=$(date +%s%N)
    f3d --resolution=800,600 --output="$work/f3d.png" "$work/$1" >/dev/null 2>&1 || true
    [ -s "$work/f3d.png" ] || { echo "viewer_vs_f3d: f3d wrote no image of $1" >&2; echo 0; return; }
    echo $(( ($(date +%s%N) - start) / 1000000 ))
}

f3d_3ds=$(for i in 1 2 3; do f3d_ms grid.3ds; done | median)
ours_3ds=$(for i in 1 2 3; do viewer_ms grid.3ds; done | median)
ours_y3d=$(for i in 1 2 3; do viewer_ms grid.dexalo; done | median)
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "n/a" }'; }
echo "f3d, launch to image of grid.3ds: $f3d_3ds ms"
echo "viewer, launch to first finished frame of grid.3ds: $ours_3ds ms; ratio viewer/f3d $(ratio "$ours_3ds" "$f3d_3ds") (target at most 1.0)"
echo "viewer, launch to first finished frame of grid.dexalo: $ours_y3d ms; ratio viewer/f3d on grid.3ds $(ratio "$ours_y3d" "$f3d_3ds") (target at most 1.0)"
