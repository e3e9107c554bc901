#!/bin/bash
# The viewer driven from outside as a user drives it: vi-divedi.exe under Wine on an Xvfb of its own, mouse
# drags, wheel turns, keys and the context menu's choices sent as X events (xdotool), the dialogs filled in
# the same way, the pixels read from screenshots. With no window manager on the display, keys go to the
# window that has the X focus: each dialog is given it before it is typed into.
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

# --- Navigation the drags above do not cover: a pan (Shift + left drag), the arrow keys, walk mode (F2 and
# W), a resize.
pan_drag() {
    xdotool mousemove "$cx" "$cy"
    sleep 0.2
    xdotool keydown shift mousedown 1
    for i in $(seq 1 8); do
        xdotool mousemove "$cx" "$((cy + i * $1))"
        sleep 0.05
    done
    xdotool mouseup 1 keyup shift
}
settle before_pan
pan_drag 15
settle pan
d="$(differing before_pan pan)"
above "$d" $((WIDTH * HEIGHT / 20)) && pass "Shift + drag pans ($d pixels changed)" || fail "pan changed $d pixels"
pan_drag -15
settle pan_back
d="$(differing before_pan pan_back)"
above $((WIDTH * HEIGHT / 100)) "$d" && pass "the opposite pan returns ($d pixels differ)" ||
    fail "opposite pan left $d pixels different"

xdotool windowfocus "$wid" 2>/dev/null
xdotool mousemove "$cx" "$cy" key --delay 80 Left Left Left Left Left Left
settle arrows
d="$(differing pan_back arrows)"
above "$d" $((WIDTH * HEIGHT / 20)) && pass "arrow keys turn the view ($d pixels changed)" ||
    fail "arrow keys changed $d pixels"
xdotool key --delay 80 Right Right Right Right Right Right
settle arrows_back
d="$(differing pan_back arrows_back)"
above $((WIDTH * HEIGHT / 100)) "$d" && pass "the opposite arrows return ($d pixels differ)" ||
    fail "opposite arrows left $d pixels different"

# Walk mode: W held for a second walks toward the target (4.5 units); F2 again leaves it.
xdotool key F2
sleep 0.3
xdotool keydown w
sleep 1
xdotool keyup w
xdotool key F2
settle walk
d="$(differing arrows_back walk)"
above "$d" $((WIDTH * HEIGHT / 20)) && pass "F2 and W walk ($d pixels changed)" || fail "walk changed $d pixels"
xdotool key Home
settle home3

# A resize: the window takes the new size and still shows the scene.
w0="$WIDTH" h0="$HEIGHT"
xdotool windowsize "$wid" 800 520
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$wid")"
cx=$((X + WIDTH / 2)) cy=$((Y + HEIGHT / 2))
settle resized
f="$(scene_fraction resized)"
[ "$WIDTH" -ge 790 ] && above "$f" 0.1 && pass "resized to ${WIDTH} x ${HEIGHT}, scene shown ($f)" ||
    fail "resize: ${WIDTH} x ${HEIGHT}, scene $f"
xdotool windowsize "$wid" "$w0" "$h0"
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$wid")"
cx=$((X + WIDTH / 2)) cy=$((Y + HEIGHT / 2))
xdotool key Home

# --- The context menu: a right click (no drag) shows it at the cursor; keys choose from it.
root_shot() { import -window root "$out/$1.png"; }
# Share of the 140 x 160 pixels below and right of the click that differ between two root screenshots, and
# the brightness there.
menu_area() { echo "140x160+$((cx + 4))+$((cy + 4))"; }
area_differing() {
    compare -metric AE -fuzz 8% "$out/$1.png[$(menu_area)]" "$out/$2.png[$(menu_area)]" null: 2>&1 | cut -d' ' -f1
}
area_brightness() { convert "$out/$1.png[$(menu_area)]" -colorspace gray -format '%[fx:mean]' info:; }
# Keys sent before the menu is up would turn the view instead: wait (up to 10 s) until the area below the
# cursor shows it.
open_menu() {
    xdotool mousemove "$cx" "$cy"
    sleep 0.2
    root_shot menu_closed
    xdotool click 3
    for _ in $(seq 25); do
        sleep 0.4
        root_shot menu_opening
        above "$(area_differing menu_closed menu_opening)" $((140 * 160 / 2)) && break
    done
    sleep 0.2
}
choose() { # keys that walk the open menu, then Return
    xdotool key --delay 150 "$@" Return
}

settle before_menu
root_shot before_menu_root
open_menu
root_shot menu
d="$(area_differing before_menu_root menu)" b="$(area_brightness menu)"
above "$d" $((140 * 160 / 2)) && above "$b" 0.6 && pass "right click shows the menu ($d pixels, brightness $b)" ||
    fail "no menu after a right click ($d pixels changed, brightness $b)"
xdotool key Escape Escape
sleep 0.5

# The sample has viewpoints: Sichtpunkte, Darstellung (Texturiert, Farbig, Drahtgitter, ...), ...
open_menu
choose Down Down Right Down Down
settle wireframe
f="$(scene_fraction wireframe)" d="$(differing before_menu wireframe)"
above "$d" $((WIDTH * HEIGHT / 50)) && above 0.2 "$f" && pass "Drahtgitter draws the edges only ($d pixels, scene $f)" ||
    fail "Drahtgitter: $d pixels changed, scene $f"
open_menu
choose Down Down Right
settle textured
d="$(differing before_menu textured)"
above $((WIDTH * HEIGHT / 200)) "$d" && pass "Texturiert again ($d pixels differ)" || fail "Texturiert: $d pixels differ"

# The second stored viewpoint, then the first again: the start-up picture.
open_menu
choose Down Right Down
settle viewpoint2
d="$(differing start viewpoint2)"
above "$d" $((WIDTH * HEIGHT / 20)) && pass "Sichtpunkte > Seite moves the eye ($d pixels)" ||
    fail "second viewpoint changed $d pixels"
open_menu
choose Down Right
settle viewpoint1
d="$(differing start viewpoint1)"
above $((WIDTH * HEIGHT / 200)) "$d" && pass "Sichtpunkte > Vorne is the start-up picture ($d pixels differ)" ||
    fail "first viewpoint differs from the start by $d pixels"

# Shadows: Darstellung > mit Schatten (two up from Texturiert). Escape at once leaves them off.
darkened() { # pixels at least 40 levels darker in $2 than in $1
    convert "$out/$1.png" "$out/$2.png" -colorspace gray -compose minus_dst -composite \
        -threshold 15% -format '%[fx:mean*w*h]' info: | cut -d. -f1
}
# The computation of the sample takes some tens of milliseconds: Escape goes with the Return that starts it,
# and waits in the queue behind the menu's command until the computation's first report takes it. The viewer
# is held while both keys go out, so that it reads them together however late the second one is sent.
open_menu
xdotool key --delay 150 Down Down Right Up Up
kill -STOP "$viewer"
xdotool key --delay 0 Return Escape
sleep 0.3
kill -CONT "$viewer"
sleep 1
settle shadows_cancelled
d="$(darkened viewpoint1 shadows_cancelled)"
above 200 "$d" && pass "Escape during the computation leaves no shadows ($d pixels darker)" ||
    fail "after Escape $d pixels are darker"
open_menu
choose Down Down Right Up Up
sleep 1
settle shadows
d="$(darkened viewpoint1 shadows)"
above "$d" 500 && pass "mit Schatten darkens the plate beside the boxes ($d pixels darker)" ||
    fail "shadows darkened $d pixels"
open_menu
choose Down Down Right Up Up
settle shadows_off
d="$(darkened viewpoint1 shadows_off)"
above 200 "$d" && pass "mit Schatten again takes them away ($d pixels darker)" || fail "shadows off: $d pixels darker"

# Bild speichern (two up from the end): the image dialog with a typed width, then the save dialog.
image="$out/saved.jpg"
rm -f "$image"
open_menu
choose Up Up
dialog=""
for _ in $(seq 20); do
    dialog="$(xdotool search --onlyvisible --name '^Bild speichern$' 2>/dev/null | head -1)"
    [ -n "$dialog" ] && break
    sleep 0.3
done
if [ -n "$dialog" ]; then
    pass "Bild speichern shows its dialog"
    # Keys go to the window under the pointer (no window manager).
    pointer_over() {
        eval "$(xdotool getwindowgeometry --shell "$1" | sed 's/^/DLG_/')"
        xdotool mousemove "$((DLG_X + DLG_WIDTH / 2))" "$((DLG_Y + DLG_HEIGHT / 2))"
        sleep 0.3
    }
    pointer_over "$dialog"
    xdotool key --delay 80 End shift+Home
    xdotool type --delay 60 400
    xdotool key --delay 200 Tab Return
    save=""
    for _ in $(seq 20); do
        save="$(xdotool search --onlyvisible --name 'Save|Speichern unter' 2>/dev/null | head -1)"
        [ -n "$save" ] && break
        sleep 0.3
    done
    [ -n "$save" ] && pointer_over "$save"
    xdotool type --delay 40 "$(winepath -w "$image")"
    xdotool key Return
    for _ in $(seq 40); do
        [ -s "$image" ] && break
        sleep 0.3
    done
    sleep 0.5
    size="$(identify -format '%m %w %h' "$image" 2>/dev/null)"
    want_h=$(((400 * HEIGHT) / WIDTH))
    case "$size" in
    "JPEG 400 "*) h="${size##* }"
        [ $((h - want_h)) -le 1 ] && [ $((want_h - h)) -le 1 ] && pass "saved a JPEG of $size" ||
            fail "saved $size, wanted about 400 x $want_h" ;;
    *) fail "no JPEG of width 400 saved ($size)" ;;
    esac
else
    fail "no image dialog"
fi

# Info (the last item) shows the dialog with the version; Return closes it.
open_menu
choose Up
info=""
for _ in $(seq 20); do
    info="$(xdotool search --onlyvisible --name '^Info$' 2>/dev/null | head -1)"
    [ -n "$info" ] && break
    sleep 0.3
done
[ -n "$info" ] && pass "Info shows its dialog" || fail "no info dialog"
sleep 0.5
root_shot info
# The dialog takes the keys (there is no window manager to give it the focus): Return is its OK.
xdotool windowfocus "$info" 2>/dev/null
eval "$(xdotool getwindowgeometry --shell "$info" | sed 's/^/INFO_/')"
xdotool mousemove "$((INFO_X + INFO_WIDTH / 2))" "$((INFO_Y + INFO_HEIGHT / 2))"
sleep 0.3
xdotool key Return
sleep 0.5
root_shot info_closed
closed=""
for _ in $(seq 10); do
    [ -z "$(xdotool search --onlyvisible --name '^Info$' 2>/dev/null | head -1)" ] && closed=1 && break
    sleep 0.3
done
[ -n "$closed" ] && pass "Return closes the info dialog" || fail "the info dialog stayed"

# F1 opens the keyboard help in a help window.
xdotool windowfocus "$wid" 2>/dev/null
xdotool key F1
helpwin=""
for _ in $(seq 30); do
    helpwin="$(xdotool search --onlyvisible --name 'Tastatur und Maus' 2>/dev/null | head -1)"
    [ -n "$helpwin" ] && break
    sleep 0.3
done
[ -n "$helpwin" ] && pass "F1 opens the help window" || fail "no help window after F1"
sleep 0.5
root_shot help
# The help window closes with Alt + F4 over it; then back to the viewer.
if [ -n "$helpwin" ]; then
    eval "$(xdotool getwindowgeometry --shell "$helpwin" | sed 's/^/HELP_/')"
    xdotool windowfocus "$helpwin" 2>/dev/null
    xdotool mousemove "$((HELP_X + HELP_WIDTH / 2))" "$((HELP_Y + HELP_HEIGHT / 2))"
    sleep 0.3
    xdotool key alt+F4
    sleep 1
fi
xdotool mousemove "$((X + 10))" "$((Y + 10))"
xdotool windowfocus "$wid" 2>/dev/null
sleep 0.3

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
