#!/bin/bash
# Makes the README's pictures of the bundled sample, one per display mode, with tools/render_image of the
# Windows build (scripts/test.sh builds it) under Wine and a display: docs/sample_<mode>.jpg.
# Usage: scripts/readme-pictures.sh [BUILD_DIR]   (default build/win)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build/win}" && pwd)"
tool="$build/tools/render_image.exe"
[ -f "$tool" ] || { echo "readme-pictures: $tool is not built" >&2; exit 1; }
winpath() { echo "Z:${1//\//\\}"; }
sample="$(winpath "$root/samples/sample.dexalo")"
mkdir -p "$root/docs"
render() { # NAME OPTIONS... (oversampled 4 times unless the options say otherwise)
    local name="$1"
    shift
    "$root/scripts/wine-run.sh" "$tool" "$sample" "$(winpath "$root/docs/sample_$name.jpg")" 480 360 \
        --oversample 4 "$@"
}
export -f render winpath
export root tool sample
"$root/scripts/with-display.sh" "$build/wineprefix" bash -c '
    render textured --mode 0
    render coloured --mode 1
    render shadows --mode 0 --shadows
    # Edges are one pixel wide: oversampling would average them away.
    render wireframe --mode 0x100 --oversample 1
    render hidden_edges --mode 0x102 --oversample 1
    render shaded_edges --mode 0x103 --oversample 1
'
ls -l "$root"/docs/sample_*.jpg
