#!/bin/bash
# The viewer driven from outside as a user drives it: vi-divedi.exe under Wine on an Xvfb of its own, mouse
# drags, wheel turns and keys sent as X events (xdotool), the window's pixels read from screenshots.
# Usage: viewer_e2e.sh VIEWER_EXE SAMPLE OUT_DIR
# The screenshots stay in OUT_DIR. Runs itself inside scripts/with-display.sh with a private display and
# Wine prefix, so other tests' windows never share the screen.
set -u
here="$(cd "$(dirname "$0")" && pwd)"
exe="$1" sample="$2" out="$3"

if [ "${VI_E2E_STAGE:-}" != inner ]; then
    command -v xdotool >/dev/null || { echo "e2e: xdotool is missing (scripts/setup.sh installs it)"; exit 1; }
    mkdir -p "$out"
    VI_E2E_STAGE=inner VI_FORCE_XVFB=1 exec "$here/../../scripts/with-display.sh" "$out/wineprefix" \
        "$0" "$exe" "$sample" "$out"
fi

failures=0
fail() {
    echo "e2e FAIL: $*"
    failures=$((failures + 1))
}
pass() { echo "e2e ok: $*"; }

key='HKCU\Software\Korva Software GmbH\vi-Divedi'
# A known placement: 640 x 480 at (32, 32).
wine reg add "$key" /v Position /t REG_DWORD /d 0x00200020 /f >/dev/null 2>&1
wine reg add "$key" /v Size /t REG_DWORD /d 0x01E00280 /f >/dev/null 2>&1

wid="" viewer=""
shot() { import -window "$wid" "$out/$1.png"; }
# Waits until two screenshots in a row agree (the viewer has drawn), then keeps the last as $1.
settle() {
    local last="" now
    for _ in $(seq 40); do
        sleep 0.3
        now="$(import -window "$wid" rgb:- 2>/dev/null | md5sum)"
        [ -n "$last" ] && [ "$now" = "$last" ] && break
        last="$now"
    done
    shot "$1"
}
# Pixels of two screenshots differing by more than 8 % in a channel.
differing() { compare -metric AE -fuzz 8% "$out/$1.png" "$out/$2.png" null: 2>&1 | cut -d' ' -f1; }
# Fraction of the picture's inner area (the middle 60 %) that is scene: neither the background's sky
# (blue above red) nor its ground (green above red and blue), nor the white of a window not yet drawn.
scene_fraction() {
    convert "$out/$1.png" -gravity center -crop 60%x60%+0+0 +repage \
        -fx '(g > r + 0.08 && g > b + 0.08) || b > r + 0.08 || (r > 0.9 && g > 0.9 && b > 0.9) ? 0 : 1' \
        -format '%[fx:mean]' info:
}
above() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a > b) }'; }

# --- The sample opens and shows its scene.
wine "$exe" "$(winepath -w "$sample")" >"$out/viewer.log" 2>&1 &
viewer=$!
# A search walks every window and xdotool ends at once when one of them goes away meanwhile (as Wine's
# start-up windows do), so search again until the window is there, the viewer has ended or 90 s have passed.
for _ in $(seq 180); do
    wid="$(xdotool search --name '^vi-Divedi$' 2>/dev/null | head -1)"
    if [ -n "$wid" ] || ! kill -0 "$viewer" 2>/dev/null; then break; fi
    sleep 0.5
done
if [ -z "$wid" ]; then
    fail "no viewer window"
    exit 1
fi
eval "$(xdotool getwindowgeometry --shell "$wid")"
cx=$((X + WIDTH / 2)) cy=$((Y + HEIGHT / 2))
# The file opens on the first timer tick and a loaded machine can take a while: two equal pictures of an
# empty window are not yet the scene, so wait (up to a minute) for the scene to appear.
for _ in $(seq 30); do
    settle start
    f0="$(scene_fraction start)"
    above "$f0" 0.2 && break
    sleep 2
done
above "$f0" 0.2 && pass "scene visible ($f0 of the centre is not background)" ||
    fail "scene not visible: $f0 of the centre is not background"

# --- A drag with the left button orbits; the opposite drag brings the picture back.
drag() {
    xdotool mousemove "$cx" "$cy"
    sleep 0.2
    xdotool mousedown 1
    for i in $(seq 1 8); do
        xdotool mousemove "$((cx + i * $1))" "$cy"
        sleep 0.05
    done
    xdotool mouseup 1
}
drag 20
settle orbit
d1="$(differing start orbit)"
above "$d1" $((WIDTH * HEIGHT / 20)) && pass "drag orbits ($d1 pixels changed)" || fail "drag changed $d1 pixels"
drag -20
settle orbit_back
d2="$(differing start orbit_back)"
above $((WIDTH * HEIGHT / 200)) "$d2" && pass "opposite drag returns ($d2 pixels differ)" ||
    fail "opposite drag left $d2 pixels different"

# --- The wheel zooms toward the point under the cursor: the scene takes more of the picture.
xdotool mousemove "$cx" "$cy"
for _ in 1 2 3 4; do
    xdotool click 4
    sleep 0.1
done
settle zoom
f1="$(scene_fraction zoom)"
above "$f1" "$(awk -v a="$f0" 'BEGIN { print a + 0.05 }')" && pass "wheel zooms in (scene $f0 -> $f1)" ||
    fail "wheel: scene $f0 -> $f1"

# --- Home (the keyboard table) fits the scene from the home direction: a picture unlike the stored
# viewpoint the viewer started with, and the same again on a second press.
xdotool windowfocus "$wid" 2>/dev/null
xdotool mousemove "$cx" "$cy" key Home
settle home
xdotool key Home
settle home2
d3="$(differing zoom home)" d4="$(differing start home)" d5="$(differing home home2)"
above "$d3" $((WIDTH * HEIGHT / 20)) && pass "Home acts ($d3 pixels changed)" || fail "Home changed $d3 pixels"
above "$d4" $((WIDTH * HEIGHT / 20)) && pass "the start-up picture was the stored viewpoint ($d4 pixels from home)" ||
    fail "start-up picture equals the home view ($d4 pixels)"
above $((WIDTH * HEIGHT / 200)) "$d5" && pass "Home again gives the same picture" || fail "Home twice differs by $d5"

# --- Alt + F4 closes the window and ends the viewer.
xdotool key alt+F4
if timeout 30 tail --pid="$viewer" -f /dev/null; then
    wait "$viewer"
    rc=$?
    [ "$rc" = 1 ] && pass "Alt+F4 ends the viewer (code 1)" || fail "viewer ended with code $rc"
else
    fail "Alt+F4 did not end the viewer"
    kill "$viewer" 2>/dev/null
fi

# --- A file that cannot be read at start-up ends the viewer cleanly, and leaves no temporary file.
temp_dir="$(winepath -u "$(wine cmd /c echo %TEMP% 2>/dev/null | tr -d '\r')" 2>/dev/null)"
[ -n "$temp_dir" ] && [ -d "$temp_dir" ] || fail "no temporary folder found"
before="$(ls -A "$temp_dir" 2>/dev/null | sort)"
head -c 3000 /dev/urandom >"$out/broken.dexalo"
timeout 60 wine "$exe" "$(winepath -w "$out/broken.dexalo")" >>"$out/viewer.log" 2>&1
rc=$?
[ "$rc" = 1 ] && pass "an unreadable start-up file ends the viewer (code 1)" || fail "broken file: exit code $rc"
after="$(ls -A "$temp_dir" 2>/dev/null | sort)"
[ "$before" = "$after" ] && pass "no temporary file left" || fail "temporary files left: $(comm -13 <(echo "$before") <(echo "$after"))"

echo "e2e: $failures failed"
[ "$failures" = 0 ]
