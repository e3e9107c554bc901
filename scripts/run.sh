#!/bin/bash
# Sets up the machine, builds the Windows configuration and runs the viewer under Wine.
# Usage: scripts/run.sh [object file]   (default: samples/sample.dexalo when it exists)
# With a DISPLAY the viewer simply runs there. Without one it runs in a Wine desktop on a private Xvfb; once
# its window has appeared and the display holds still (at least VI_SCREENSHOT_DELAY s, default 2), the display
# is saved to VI_SCREENSHOT (default build/screenshot.png) and the viewer is ended.
# VI_BUILD_DIR overrides the build folder (default build/win).
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VI_BUILD_DIR:-$root/build/win}"
exe="$build/viewer/vi-divedi.exe"
# A prefix of its own: the tests' prefix holds the placements and associations they wrote.
prefix="$build/run-wineprefix"
shot="${VI_SCREENSHOT:-$root/build/screenshot.png}"

# Second stage, inside scripts/with-display.sh: Xvfb and the wineserver are up.
if [ "${1:-}" = "--headless-stage" ]; then
    shift
    args=()
    [ $# -gt 0 ] && args=("$(winepath -w "$1")")
    grab() { import -window root rgb:- 2>/dev/null | md5sum; }
    # Waits (up to $2 s) until the display differs from the image $1 and holds still; prints the image.
    settle() {
        local last="" now
        for _ in $(seq "$2"); do
            now="$(grab)"
            [ "$now" != "$1" ] && [ "$now" = "$last" ] && break
            last="$now"
            sleep 1
        done
        echo "$now"
    }
    # The empty Wine desktop first, so that the viewer's window is known to have appeared.
    wine explorer /desktop=vi,1024x768 >/dev/null 2>&1 &
    empty="$(settle "$(grab)" 30)"
    # Joining the running desktop: this returns at once, the viewer runs on in the desktop's process tree.
    wine explorer /desktop=vi,1024x768 "$exe" "${args[@]}"
    sleep "${VI_SCREENSHOT_DELAY:-2}"
    [ "$(settle "$empty" 60)" = "$empty" ] && echo "run: no viewer window appeared within 60 s"
    mkdir -p "$(dirname "$shot")"
    import -window root -crop 1024x768+0+0 +repage "$shot" || { echo "run: screenshot failed"; exit 1; }
    echo "run: screenshot saved to $shot"
    wineserver -k >/dev/null 2>&1 # ends the viewer and its desktop
    exit 0
fi

file="${1:-}"
if [ -n "$file" ]; then
    [ -f "$file" ] || { echo "run: no such file: $file"; exit 1; }
    file="$(realpath "$file")"
elif [ -f "$root/samples/sample.dexalo" ]; then
    file="$root/samples/sample.dexalo"
fi

cd "$root"
"$root/scripts/setup.sh" || exit 1
deps_prefix="$("$root/scripts/deps-prefix.sh" 2>/dev/null || true)"
mkdir -p "$build" "$root/build/logs"
cmake -S . -B "$build" --toolchain cmake/mingw64.cmake -DCMAKE_BUILD_TYPE=Release \
    -DVI_DEPS_PREFIX="$deps_prefix" >"$root/build/logs/win-configure.log" 2>&1 ||
    { cat "$root/build/logs/win-configure.log"; echo "run: configure failed"; exit 1; }
targets="$(cmake --build "$build" --target help 2>/dev/null)"
if ! grep -qx '\.\.\. vi-divedi' <<<"$targets"; then
    echo "run: the viewer target vi-divedi does not exist yet (viewer/CMakeLists.txt); nothing to run"
    exit 1
fi
cmake --build "$build" -j"$(nproc)" --target vi-divedi || { echo "run: build failed"; exit 1; }
[ -f "$exe" ] || { echo "run: $exe was not built"; exit 1; }

if [ -z "${DISPLAY:-}" ]; then
    exec "$root/scripts/with-display.sh" "$prefix" "$root/scripts/run.sh" --headless-stage ${file:+"$file"}
fi

export WINEPREFIX="$prefix" WINEDEBUG=-all WINEARCH=win64 WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
args=()
[ -n "$file" ] && args=("$(winepath -w "$file")")
exec wine "$exe" "${args[@]}"
