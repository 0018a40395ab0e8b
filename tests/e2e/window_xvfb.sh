#!/usr/bin/env bash
# The race window on a virtual X display (Xvfb, no window manager): its title
# and size, the border and the palette's exact colours on the screen, the
# picture kept 4:3 with black bars when resized, keys typed in it (Num Lock
# off and on, the system's repeats ignored but the turn keys repeated by the
# window, two of them held at once, full-screen switch, F12 saving a picture
# instead of a key), closing it by the close button's message; without a display it
# cannot open. Full screen without a window manager (the window covers the
# display itself) and under one (openbox, which does it on SDL's asking).
# Leaves a screenshot in BUILD/e2e-screenshots/window-shot.png.
# $1: the build folder, holding tests/tools/quirlzug-window-probe.
set -u

build=$(cd "${1:?build folder}" && pwd)
probe="$build/tests/tools/quirlzug-window-probe"
work=$(mktemp -d)
xvfbPid=""
probePid=""
wmPid=""

cleanup() {
    killOwn "$probePid" "$wmPid" "$xvfbPid"
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

. "$(dirname "$0")/checks_lib.bash"  # killOwn; its own fail below
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

for tool in Xvfb xdpyinfo xdotool openbox xprop; do
    command -v "$tool" > /dev/null || { echo "FAIL: $tool is not installed (./run test installs it)"; exit 1; }
done

# --- Without a display the window cannot open.
env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$probe" 1 > "$work/out" 2> "$work/err"
status=$?
[ "$status" = 1 ] || fail "without a display: status $status, wanted 1"
[ "$(cat "$work/out")" = "no window" ] || fail "without a display the probe printed: $(cat "$work/out")"
[ -s "$work/err" ] && fail "without a display something was written to stderr: $(cat "$work/err")"

# --- A virtual display of its own: 1600 x 1200 fits the picture twice. It
# must not reset when its last client leaves: a probe starting then fails.
. "$(dirname "$0")/xvfb_lib.bash"
startXvfbServer 1600x1200 "$work/xvfb.log" || { echo "FAIL: Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
cd "$work" || exit 1  # F12 saves its pictures here

# Sends WM_DELETE_WINDOW, as a window manager does for the close button.
closer="$build/tests/tools/quirlzug-close-window"

# Starts the probe for $1 seconds (more arguments are passed on) and waits for its window.
window=""
startProbe() {
    "$probe" "$@" > "$work/out" 2> "$work/err" &
    probePid=$!
    window=""
    # Once the probe says "open" the window is the one it keeps (SDL may
    # replace the first while it sets up its renderer).
    for _ in $(seq 300); do
        if grep -qx open "$work/out"; then
            window=$(xdotool search --name '^Quirlzug' 2>/dev/null | head -1)
            [ -n "$window" ] && return 0
        fi
        sleep 0.1
    done
    fail "the probe's window did not appear ($*, renderer ${SDL_RENDER_DRIVER:-chosen}): $(cat "$work/out" "$work/err")"
    return 1
}

# The window's place and the picture's scale and offset inside it.
geometry() {
    eval "$(xdotool getwindowgeometry --shell "$window")"
    winX=$X winY=$Y winW=$WIDTH winH=$HEIGHT
    scale=$((winW / 640 < winH / 480 ? winW / 640 : winH / 480))
    picX=$((winX + (winW - 640 * scale) / 2))
    picY=$((winY + (winH - 480 * scale) / 2))
}

# Screenshots and their pixels, by the build's own tool: one call for all the
# display pixels of a surface pixel (the checks below ask for hundreds).
windowShot="$build/tests/tools/quirlzug-window-shot"

# Takes a screenshot of the whole display, once whatever was drawn is
# presented: two screenshots 0.3 s apart (two frames or more) are the same,
# for up to 10 s.
shoot() {
    local previous=""
    for _ in $(seq 30); do
        nap 0.3
        "$windowShot" root "$work/shot.png" || { fail "no screenshot"; return; }
        [ -n "$previous" ] && [ "$("$windowShot" --differ "$work/previous.png" "$work/shot.png" 2>&1)" = 0 ] && break
        cp "$work/shot.png" "$work/previous.png"
        previous=yes
    done
}

# Waits up to 10 s until the window is at "$1" ("X,Y WxH") or, with $2 =
# size, of size "$1" ("WxH"); the window's place is in the geometry variables.
waitForGeometry() {
    for _ in $(seq 40); do
        geometry
        if [ "${2:-}" = size ]; then
            [ "${winW}x$winH" = "$1" ] && return 0
        else
            [ "$winX,$winY ${winW}x$winH" = "$1" ] && return 0
        fi
        sleep 0.25
    done
    return 1
}

# The colour on the display at (x, y), as RRGGBB.
screenAt() { "$windowShot" --pixel "$work/shot.png" "$1" "$2"; }

# Every display pixel of surface pixel (x, y) has colour $3.
expectPixel() {
    local dx dy at=() got
    for ((dy = 0; dy < scale; dy++)); do
        for ((dx = 0; dx < scale; dx++)); do
            at+=($((picX + $1 * scale + dx)) $((picY + $2 * scale + dy)))
        done
    done
    got=$("$windowShot" --pixel "$work/shot.png" "${at[@]}" 2>&1)
    for got in $got; do
        [ "$got" = "$3" ] || { fail "$4: pixel ($1, $2) shows $got, wanted $3 (scale $scale)"; return; }
    done
}

# Display pixel (x, y) relative to the window is black: the bars around the picture.
expectBlackAt() {
    local got
    got=$(screenAt $((winX + $1)) $((winY + $2)))
    [ "$got" = 000000 ] || fail "$3: window pixel ($1, $2) shows $got, wanted black"
}

palette=(000000 0000AA 00AA00 00AAAA AA0000 AA00AA AA5500 AAAAAA 555555 5555FF 55FF55 55FFFF FF5555 FF55FF FFFF55 FFFFFF)

# The probe's test picture: the border, one bar of each colour, single pixels.
expectPicture() {
    local x y c
    for x in 0 1 2 320 637 638 639; do expectPixel $x 20 FFFFFF "$1, top border"; done
    for y in 21 22 250 478 479; do
        expectPixel 0 $y FFFFFF "$1, left border"
        expectPixel 639 $y FFFFFF "$1, right border"
    done
    for x in 1 2 320 638; do expectPixel $x 479 FFFFFF "$1, bottom border"; done
    for x in 0 320 639; do expectPixel $x 19 000000 "$1, status strip"; done
    expectPixel 1 21 000000 "$1, inside the corner"
    expectPixel 638 478 55FF55 "$1, light green in the far corner"
    for c in $(seq 0 15); do
        expectPixel $((40 + c * 35)) 100 "${palette[c]}" "$1, bar of colour $c"
        expectPixel $((40 + c * 35 + 29)) 139 "${palette[c]}" "$1, bar of colour $c"
    done
    expectPixel 100 300 FFFF55 "$1, yellow pixel"
    expectPixel 101 300 5555FF "$1, light blue pixel"
    expectPixel 100 301 AA0000 "$1, red pixel"
    expectPixel 99 300 000000 "$1, beside the yellow pixel"
    expectPixel 320 240 FF5555 "$1, light red pixel"
}

# The key codes the probe has printed so far, each followed by a space.
keysPrinted() { sed -n '/^open$/,$p' "$work/out" | sed '1d' | grep -v -x -e closed -e 'done' | tr '\n' ' '; }

# Waits up to 5 s until the probe has printed the codes $1 (one string, spaces between).
expectKeys() {
    for _ in $(seq 50); do
        [ "$(keysPrinted)" = "$1 " ] && return 0
        sleep 0.1
    done
    fail "$2: keys printed: $(keysPrinted), wanted: $1"
}

# Waits up to $1 seconds for the probe to end; its status in probeStatus.
waitProbe() {
    probeStatus=""
    for _ in $(seq $(($1 * 10))); do
        kill -0 "$probePid" 2>/dev/null || { wait "$probePid"; probeStatus=$?; probePid=""; return 0; }
        sleep 0.1
    done
    return 1
}

# --- The window: title, size, picture. The probe lives long enough for the
# slowest machine to get through all of it: the test closes it.
if startProbe 600; then
    [ "$(xdotool getwindowname "$window")" = "Quirlzug 360°" ] || fail "title: $(xdotool getwindowname "$window")"
    geometry
    [ "${winW}x$winH" = 1280x960 ] || fail "window ${winW}x$winH on a 1600 x 1200 display, wanted 1280x960 (scale 2)"
    shoot
    mkdir -p "$build/e2e-screenshots" && cp "$work/shot.png" "$build/e2e-screenshots/window-shot.png"
    expectPicture "at scale 2"

    # Keys: the terminal's codes; keypad digits with Num Lock off (KP_Left is
    # what that key sends then) and on.
    xdotool windowfocus --sync "$window"
    xdotool key a KP_4 Escape Up
    expectKeys "97 52 27 0 72" "a, keypad 4, Escape, up"
    expected="97 52 27 0 72"
    xdotool key KP_Left KP_Down KP_Begin KP_Right KP_Up KP_Insert shift+a Return KP_Enter BackSpace Tab \
        F1 F10 Home End Prior Next Insert Delete Down Left Right
    expected+=" 52 50 53 54 56 48 65 13 13 8 9 0 59 0 68 0 71 0 79 0 73 0 81 0 82 0 83 0 80 0 75 0 77"
    expectKeys "$expected" "keypad with Num Lock off, control and extended keys"
    xdotool key Num_Lock
    xdotool key KP_4 KP_6 KP_8 KP_2 KP_5 KP_0 4 Num_Lock
    expected+=" 52 54 56 50 53 48 52"
    expectKeys "$expected" "keypad with Num Lock on: each digit once"
    # Characters as typed, through the keyboard's layout. (Characters beyond
    # ASCII need keys the virtual keyboard lacks; xdotool's borrowing of spare
    # keys for them is not reliable, so the unit tests cover those.)
    xdotool key exclam at asciitilde shift+z
    expected+=" 33 64 126 90"
    expectKeys "$expected" "shifted characters"
    # Keys sent to the window itself rather than through the keyboard.
    xdotool key --window "$window" b KP_6
    expected+=" 98 54"
    expectKeys "$expected" "keys sent to the window"
    # The probe marks every code it took in row 470: later drawing is shown too.
    count=$(keysPrinted | wc -w)
    shoot
    expectPixel 10 470 FF55FF "a pixel drawn after the first frame"
    expectPixel $((10 + count - 1)) 470 FF55FF "the last key's pixel"
    expectPixel $((10 + count)) 470 000000 "beyond the last key's pixel"

    # Key repeat: the system's repeats give nothing, a held x comes once; a
    # held turn key comes again and again, also while another is held.
    before=$(keysPrinted | wc -w)
    xdotool keydown x
    sleep 1.5
    xdotool keyup x
    for _ in $(seq 20); do
        sleep 0.1
        [ $(($(keysPrinted | wc -w) - before)) -ge 3 ] && break
    done
    sleep 0.3
    repeats=$(($(keysPrinted | wc -w) - before))
    [ "$repeats" = 1 ] || fail "x held for 1.5 s gave $repeats keys, wanted one (the system's repeats ignored)"
    before=$(keysPrinted | wc -w)
    xdotool keydown a
    sleep 0.6
    xdotool keydown KP_6
    sleep 1.5
    xdotool keyup a
    sleep 0.6
    xdotool keyup KP_6
    sleep 0.3
    held=$(keysPrinted | tr ' ' '\n' | tail -n "+$((before + 1))")
    lefts=$(grep -cx 97 <<< "$held")
    rights=$(grep -cx 54 <<< "$held")
    # a: 2.1 s held, 1 + about 15 repeats; number pad 6: 2.1 s too, 1.5 s of them beside the a.
    [ "$lefts" -ge 12 ] && [ "$lefts" -le 19 ] || fail "a held for 2.1 s gave $lefts keys, wanted about 16"
    [ "$rights" -ge 12 ] && [ "$rights" -le 19 ] || fail "number pad 6 held beside it gave $rights keys, wanted about 16"
    grep -qvx -e 97 -e 54 <<< "$held" && fail "the held keys gave other codes: $held"

    # The window's own keys give no key: the full-screen switch (on and off
    # twice, back to the window as it was), F12 (a picture of the surface,
    # saved in the current folder) and Pause.
    before=$(keysPrinted)
    xdotool key F11 F11 alt+Return alt+Return F12 Pause z
    expectKeys "${before}122" "F11, Alt+Enter, F12 and Pause give nothing, z after them"
    ls "$work"/quirlzug-*.png > /dev/null 2>&1 || fail "F12 saved no picture in the current folder"
    geometry
    [ "${winW}x$winH" = 1280x960 ] || fail "full screen on and off twice left a window of ${winW}x$winH, wanted 1280x960"
    # Full screen with no window manager: the window covers the display, the
    # whole picture in it at scale 2, and goes back to where it was.
    xdotool key F11
    waitForGeometry "0,0 1600x1200"
    [ "$winX,$winY ${winW}x$winH" = "0,0 1600x1200" ] || fail "F11: window at $winX,$winY ${winW}x$winH, wanted the display"
    shoot
    expectPicture "full screen without a window manager"
    xdotool key F11
    waitForGeometry 1280x960 size
    [ "${winW}x$winH" = 1280x960 ] || fail "F11 again: window of ${winW}x$winH, wanted 1280x960"

    # Resized: the picture keeps 4:3 in whole pixels, black bars around it.
    xdotool windowsize --sync "$window" 800 700
    geometry
    shoot
    [ "$scale" = 1 ] || fail "800 x 700 window: scale $scale"
    expectPicture "in an 800 x 700 window"
    expectBlackAt 10 10 "800 x 700 window, top left"
    expectBlackAt 790 690 "800 x 700 window, bottom right"
    expectBlackAt 400 $((picY - winY - 1)) "800 x 700 window, above the picture"
    xdotool windowsize --sync "$window" 1500 1100
    geometry
    shoot
    [ "$scale" = 2 ] || fail "1500 x 1100 window: scale $scale"
    expectPicture "in a 1500 x 1100 window"
    expectBlackAt $((picX - winX - 1)) 500 "1500 x 1100 window, left of the picture"

    # The close button: the probe sees it at once and ends normally.
    "$closer" "$window"
    if waitProbe 10; then
        [ "$probeStatus" = 0 ] || fail "closed window: probe status $probeStatus"
        tail -1 "$work/out" | grep -qx closed || fail "closed window: the probe did not see it: $(tail -3 "$work/out")"
        xdotool search --name '^Quirlzug' > /dev/null 2>&1 && fail "the window is still there after closing"
    else
        fail "the probe did not end within 10 s of the window's closing"
    fi
fi
[ -n "$probePid" ] && killOwn "$probePid" && wait "$probePid" 2>/dev/null
probePid=""

# --- The time is up: the window closes, the probe ends.
if startProbe 2; then
    waitProbe 10 || fail "the probe did not end after its 2 s"
    [ "$probeStatus" = 0 ] || fail "2 s probe: status $probeStatus"
    tail -1 "$work/out" | grep -qx 'done' || fail "2 s probe ended with: $(tail -3 "$work/out")"
fi

# --- Under a software OpenGL (as here) the window draws with SDL's software
# renderer; the OpenGL renderer, as on a graphics card, shows the same.
export SDL_RENDER_DRIVER=opengl
if startProbe 300; then
    geometry
    shoot
    expectPicture "OpenGL renderer, scale 2"
    xdotool windowsize --sync "$window" 800 700
    geometry
    shoot
    expectPicture "OpenGL renderer, 800 x 700 window"
    expectBlackAt 10 10 "OpenGL renderer, 800 x 700 window, top left"
    killOwn "$probePid"
    wait "$probePid" 2>/dev/null
    probePid=""
fi
unset SDL_RENDER_DRIVER

# --- Under a window manager that does full screen (openbox): F11 asks it.
openbox > "$work/openbox.log" 2>&1 &
wmPid=$!
for _ in $(seq 50); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
done
if startProbe 300; then
    xdotool windowfocus --sync "$window" 2>/dev/null
    geometry
    before="$winX,$winY ${winW}x$winH"
    xdotool key F11
    waitForGeometry "0,0 1600x1200"
    [ "$winX,$winY ${winW}x$winH" = "0,0 1600x1200" ] || fail "F11 under openbox: window at $winX,$winY ${winW}x$winH"
    shoot
    expectPicture "full screen under openbox"
    xdotool key F11
    waitForGeometry "$before"
    [ "$winX,$winY ${winW}x$winH" = "$before" ] || fail "F11 again under openbox: window at $winX,$winY ${winW}x$winH, wanted $before"
    killOwn "$probePid"
    wait "$probePid" 2>/dev/null
    probePid=""
fi
killOwn "$wmPid"
wmPid=""


if [ "$failures" -gt 0 ]; then
    echo "window on Xvfb: $failures failure(s)"
    exit 1
fi
echo "window on Xvfb: all passed"
