#!/usr/bin/env bash
# Runs the real Tarvelo binary in a real X window (Xvfb) and drives it with real X input
# events (xdotool): welcome → "Comprar" → a profile → back → back → "Comprar" again → back →
# "Vender" → the picture area → the real file dialog answered by typing a path → the picture
# shown → a portrait window → closed, as a window manager closes it. After each step it checks
# what a user would see and keeps a screenshot in the artifacts folder.
#
#   run_e2e.sh OUTDIR APP [ARG...]     e.g. run_e2e.sh out build/debug/tarvelo
#                                           run_e2e.sh out wine build/windows/folder/tarvelo.exe
# PHOTO may name the picture to choose (a path as the app's file dialog takes it); by default
# one is made in OUTDIR.
set -euo pipefail
source "$(dirname "$0")/../../scripts/lib/help.sh" && help_if_asked "$0" "$@"
out="$1"
shift
app=("$@")
rm -rf "$out"
mkdir -p "$out"
source "$(dirname "$0")/../lib/x11.sh"
failures=0
app_pid=""
trap x11_cleanup EXIT
x11_start "$out/xvfb.log"
step=0

# shot NAME: a screenshot of the app's window once the app has handled the input sent so far
# and the window has stopped changing (slides end, photographs arrive on their own time,
# slower under the sanitizers); its file is left in $last.
shot() {
    step=$((step + 1))
    last="$out/$(printf '%02d' "$step")-$1.png"
    x11_settled "$last" || fail "the $1 screen never settled"
}
# A picture to choose, made here.
photo_file="$out/foto de prueba.jpg"
"$convert" -size 900x600 gradient:'#e0442f'-'#2f6fe0' "$photo_file"
photo="${PHOTO:-$photo_file}"

"${app[@]}" >"$out/app.log" 2>&1 &
app_pid=$!
wait_for_window || { echo "no window"; exit 1; }
xdotool mousemove 1590 1190 # out of the way: no hover in the first screenshot
echo "window $window: ${WIDTH}x${HEIGHT}"
# The positions below are those of a 1280 x 800 window.
[ "$WIDTH" = 1280 ] && [ "$HEIGHT" = 800 ] || { fail "the window is ${WIDTH}x${HEIGHT}, not 1280x800"; exit 1; }

# 1. The welcome screen: no top bar; the dark "Comprar" and grey "Vender" buttons.
shot welcome; welcome="$last"
cp "$welcome" "$out/welcome-1280x800.png"
[ "$(pixel "$welcome" $((WIDTH / 2)) 4)" != "FFFFFF" ] && pass "welcome has no top bar" || fail "welcome shows a top bar"
find_buy_button "$welcome"
sell_x=$((WIDTH / 2 + WIDTH * 5 / 200 + WIDTH * 20 / 100))
sell_y=$(find_in_column "$welcome" "$sell_x" E0E0E0)
[ -n "$buy_y" ] && pass "Comprar found at $buy_x,$buy_y" || { fail "no Comprar button"; exit 1; }
[ -n "$sell_y" ] && pass "Vender found at $sell_x,$sell_y" || fail "no Vender button"

# 2. "Comprar" opens the catalog: a white top bar with its back control.
click "$buy_x" "$buy_y"
xdotool mousemove --window "$window" $((WIDTH / 2)) 8 # over the top bar: a hovered card is inked
shot catalog; catalog="$last"
[ "$(pixel "$catalog" $((WIDTH / 2)) 4)" = "FFFFFF" ] && pass "the catalog is on top" || fail "Comprar did not open the catalog"

# 3. The keyboard moves to the fourth card ("MorvaneShoes") and opens its profile.
xdotool key Down Return
shot profile; profile="$last"
# A profile: a white top bar, and below the store's photograph its grey "Contactar" button at
# the left edge (some 40 pixels of its fill down column 60), which neither the catalog nor the
# welcome screen has.
contact=$("$convert" "$profile" -crop 1x$((HEIGHT - 100))+60+100 +repage txt:- | grep -ic '#E0E0E0' || true)
[ "$(pixel "$profile" $((WIDTH / 2)) 4)" = "FFFFFF" ] && [ "$contact" -ge 20 ] &&
    pass "a profile is on top, with its Contactar button" ||
    fail "the profile did not open (top bar $(pixel "$profile" $((WIDTH / 2)) 4), $contact pixels of a button)"
# "Contactar" (the profile's first control, Space) changes nothing.
xdotool key space
shot contact-pressed; contacted="$last"
[ "$(differing "$profile" "$contacted")" -lt 2000 ] &&
    pass "Contactar changed nothing" || fail "Contactar changed the screen"
# The wheel scrolls the whole page.
xdotool mousemove --window "$window" $((WIDTH / 2)) $((HEIGHT * 3 / 4)) click 5 click 5 click 5
shot profile-scrolled; scrolled="$last"
cmp -s "$profile" "$scrolled" && fail "the profile page did not scroll" || pass "the profile page scrolled"
click 28 28
shot back-to-catalog
click 28 28
shot back-to-welcome; back="$last"
[ "$(pixel "$back" $((WIDTH / 2)) 4)" != "FFFFFF" ] && pass "back returns to the welcome screen" || fail "back did not pop"

# 4. A second visit to the catalog, a new screen (with a network, with_photo_hosts.sh checks
# that it shows the photographs already held, asked of no host again).
click "$buy_x" "$buy_y"
xdotool mousemove --window "$window" $((WIDTH / 2)) 8
shot catalog-again; again="$last"
[ "$(pixel "$again" $((WIDTH / 2)) 4)" = "FFFFFF" ] && pass "the catalog is on top again" || fail "Comprar did not open the catalog again"
click 28 28
shot welcome-again; back="$last"
[ "$(pixel "$back" $((WIDTH / 2)) 4)" != "FFFFFF" ] && pass "back returns to the welcome screen" || fail "back did not pop"

# 5. "Vender" opens the empty form.
click "$sell_x" "${sell_y:-$buy_y}"
shot sell-form; form="$last"
[ "$(pixel "$form" $((WIDTH / 2)) 4)" = "FFFFFF" ] && pass "the sell form is on top" || fail "Vender did not open the form"
area_y=$((56 + WIDTH * 2 / 100 + HEIGHT * 4 / 100))
before=$(pixel "$form" $((WIDTH / 2)) "$area_y")

# 6. Tab walks the form; typed texts appear in the three fields.
xdotool key Tab
xdotool type --delay 10 "Botas de cuero"
xdotool key Tab
xdotool type --delay 10 "Hechas a mano, talla 40"
xdotool key Tab
xdotool type --delay 10 "25.00"
shot form-typed; typed="$last"
fields="670x125+30+262" # the name and description fields, unfocused in both shots
crop_diff() { # how many pixels of the fields' region differ between two screenshots
    "$convert" "$1" -crop "$fields" +repage "$out/a.png"
    "$convert" "$2" -crop "$fields" +repage "$out/b.png"
    differing "$out/a.png" "$out/b.png"
    rm -f "$out/a.png" "$out/b.png"
}
[ "$(crop_diff "$form" "$typed")" -gt 500 ] && pass "the typed texts show" || fail "typing changed nothing"

# 6b. A right click on the name field opens Qt's menu for its text: a window of its own, light,
# with dark text (a menu with no background of its own shows black on a display without a
# compositor). Escape closes it.
xdotool mousemove --window "$window" 300 285 click 3
eval "$(xdotool getwindowgeometry --shell "$window" | sed 's/^/APP_/')"
step=$((step + 1))
last="$out/$(printf '%02d' "$step")-field-menu.png"
# the menu is a window of its own: the screen, settled
x11_settled "$out/screen.png" root || fail "the screen never settled with the field's menu open"
"$convert" "$out/screen.png" -crop "${WIDTH}x${HEIGHT}+${APP_X}+${APP_Y}" +repage "$last"
rm -f "$out/screen.png"
menu_fill=$(pixel "$last" 420 300)
menu_ink=$("$convert" "$last" -crop 200x160+305+290 +repage -colorspace Gray -format '%[fx:int(255*minima)]' info:)
[ $((16#${menu_fill:0:2})) -ge 230 ] && [ $((16#${menu_fill:2:2})) -ge 230 ] &&
    pass "the field's menu is light ($menu_fill)" || fail "the field's menu is #$menu_fill, not light"
[ "$menu_ink" -lt 100 ] && pass "its text is dark" || fail "the menu's text is not dark ($menu_ink)"
xdotool key Escape

# 7. Backspace with focus on the picture area (three fields back) goes nowhere: the form and
# its texts stay. (Windows counts Backspace among its Back keys.)
xdotool key shift+Tab shift+Tab shift+Tab BackSpace
shot backspace-on-picture; backspaced="$last"
[ "$(pixel "$backspaced" $((WIDTH / 2)) 4)" = "FFFFFF" ] && pass "Backspace left the form open" || fail "Backspace closed the form"
[ "$(crop_diff "$typed" "$backspaced")" -lt 2000 ] && pass "Backspace kept the texts" || fail "Backspace changed the texts"
xdotool key Tab Tab Tab

# 8. "Publicar Producto" (Tab, then Space) changes nothing: same screen, same texts.
xdotool key Tab space
shot published; published="$last"
[ "$(pixel "$published" $((WIDTH / 2)) 4)" = "FFFFFF" ] && pass "still on the sell form" || fail "the form closed"
[ "$(crop_diff "$typed" "$published")" -lt 2000 ] && pass "the texts stayed" || fail "the texts changed"

# 9. The picture area opens the real file dialog; a typed path and Enter choose the picture.
click $((WIDTH / 2)) "$area_y"
# The app's other window, once shown: Qt's dialog on Linux, Wine's own (which has no name, and
# takes a few seconds to come up) under Wine.
dialog=$(x11_other_window 300) || dialog=""
if [ -n "$dialog" ]; then
    pass "a file dialog opened"
    step=$((step + 1))
    x11_settled "$out/$(printf '%02d' "$step")-file-dialog.png" "$dialog" ||
        fail "the file dialog never settled"
    # Without a window manager nothing gives Qt's dialog the keyboard; Wine gives its own
    # dialog the focus itself, and moving the X focus there breaks Wine's input.
    [ "${app[0]}" = wine ] || x11_focus "$dialog" || fail "the file dialog did not get the keyboard"
    # Wine drops keys typed faster than 25 ms apart, and more on a busy machine: a name with a
    # key missing is answered with a message ("file not found") and the dialog stays. Then the
    # message is dismissed and the name typed again, over what the box holds, more slowly.
    closed=""
    for delay in 25 80 200; do
        xdotool type --delay "$delay" "$photo"
        xdotool key Return
        if x11_wait_unmapped "$dialog" 15; then
            closed=1
            break
        fi
        echo "the file dialog is still open after the name typed $delay ms a key; again, slower"
        for other in $(xdotool search --onlyvisible --pid "$app_pid" --class . 2>/dev/null); do
            [ "$other" != "$window" ] && [ "$other" != "$dialog" ] || continue
            # (A message already gone needs no keyboard.)
            [ "${app[0]}" = wine ] || x11_focus "$other" || ! xwininfo -id "$other" 2>/dev/null |
                grep -q IsViewable || fail "the file dialog's message did not get the keyboard"
            xdotool key Return
        done
        sleep 1
        [ "${app[0]}" = wine ] || x11_focus "$dialog" || fail "the file dialog did not get the keyboard back"
        xdotool key Home shift+End
    done
    [ -n "$closed" ] || fail "the file dialog did not close"
else
    fail "no file dialog"
fi
shot picture-chosen; picked="$last"
after=$(pixel "$picked" $((WIDTH / 2)) "$area_y")
[ "$before" != "$after" ] && [ "$after" != 000000 ] && pass "the picture area changed ($before → $after)" ||
    fail "the picture area did not show the picture ($before → $after)"

# 10. Back, then the welcome screen in a portrait window.
click 28 28
xdotool windowsize --sync "$window" 800 1000 || fail "the window was not resized to 800 x 1000"
x11_sync || fail "the app did not answer after the resize"
eval "$(xdotool getwindowgeometry --shell "$window")"
shot welcome-portrait; portrait="$last"
cp "$portrait" "$out/welcome-800x1000.png"
[ "$WIDTH" = 800 ] && pass "resized to ${WIDTH}x${HEIGHT}" || fail "window is ${WIDTH}x${HEIGHT}"

kill -0 "$app_pid" 2>/dev/null && pass "the app is still running" || fail "the app exited"

# 11. Closed as a window manager closes it: the app ends, with status 0. (Under Wine a program
# takes a few seconds to end; one that hangs in its exit never does.)
if x11_close_app 20; then
    [ "$app_status" = 0 ] && pass "the app ended after the close" ||
        fail "the app ended with status $app_status after the close"
elif xwininfo -id "$window" 2>/dev/null | grep -q IsViewable; then
    fail "the app was still running 20 s after its window was closed, its window still shown"
else
    fail "the app was still running 20 s after its window was closed and went"
fi
echo "screenshots: $out"
if [ "$failures" -gt 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "all end-to-end checks passed"
