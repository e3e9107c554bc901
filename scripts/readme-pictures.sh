#!/bin/bash
# Makes the README's pictures of the bundled samples, one per display mode, with tools/render_image of the
# Windows build (scripts/test.sh builds it) under Wine and a display: docs/sample_<mode>.jpg.
# Usage: scripts/readme-pictures.sh [BUILD_DIR]   (default build/win)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build/win}" && pwd)"
tool="$build/tools/render_image.exe"
[ -f "$tool" ] || { echo "readme-pictures: $tool is not built" >&2; exit 1; }
winpath() { echo "Z:${1//\//\\}"; }
mkdir -p "$root/docs"
render() { # NAME SAMPLE OPTIONS... (oversampled 4 times unless the options say otherwise)
    local name="$1" sample="$2"
    shift 2
    "$root/scripts/wine-run.sh" "$tool" "$(winpath "$root/samples/$sample.dexalo")" \
        "$(winpath "$root/docs/sample_$name.jpg")" 480 360 --oversample 4 "$@"
}
export -f render winpath
export root tool
"$root/scripts/with-display.sh" "$build/wineprefix" bash -c '
    render textured sample --mode 0
    render coloured sample --mode 1
    render shadows sample --mode 0 --shadows
    # Edges are one pixel wide: oversampling would average them away.
    render wireframe sample --mode 0x100 --oversample 1
    render hidden_edges sample --mode 0x102 --oversample 1
    render shaded_edges sample --mode 0x103 --oversample 1
    # Textured with reflections on.
    render mirror mirror --mode 0x20000
'
ls -l "$root"/docs/sample_*.jpg
