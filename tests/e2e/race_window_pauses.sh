#!/usr/bin/env bash
# The race window's pauses listen (the real game under Xvfb, with --classic,
# so the window shows the surface alone): the start pause shows nothing but
# the border, the centre marks and the start pixels; Escape in it closes the
# window at once, not after ten seconds, and the menu is back without ending
# the game; in the end pause, space, Enter and Escape each close the window
# at once instead of after twenty seconds, and the game goes on (an Escape
# reaching the menu would end it); "3" then ends it with status 0.
# $1: the build folder, holding ./quirlzug.
set -u
. "$(dirname "$0")/tmux_lib.bash" "$1"
keepRealPauses  # it looks at what the real pauses do

startXvfb 1280x1024
gameArgs="--classic"
startGame DISPLAY="$DISPLAY"

shot="$work/shot.png"
nonBlack() { convert "$1" -fill white +opaque black -format '%[fx:int(mean*w*h+0.5)]' info:; }
stillInMenu() {
    sleep 0.5
    shows "Vielen Dank" && fail "$1 reached the menu and ended the game"
    waitFor "Starte Spiel"
}

# --- Escape in the start pause: the first pass reads it, the window closes.
"${tm[@]}" send-keys -t qz 1
window=$(gameWindow) || fail "no window opened for the race"
if [ -n "$window" ]; then
    waitForPicture || fail "the window never showed the arena"
    # The border (2196 pixels), 8 centre marks, up to 4 start pixels: no overlay.
    count=$(nonBlack "$work/picture.png")
    [ "$count" -ge 2205 ] && [ "$count" -le 2208 ] || fail "--classic start pause shows $count lit pixels, wanted 2205 to 2208"
    typeInWindow "$window" Escape
    windowGone 70 || fail "Escape in the start pause did not end it (the window stayed 7 s)"
fi
stillInMenu "the Escape of the start pause"

setQuickRaces

# Every worm's slot shows its red crash box: the race is over, the end pause runs.
allCrashed() {
    local i
    for i in 0 1 2 3; do
        [ "$(colourAt $((20 + 150 * i + 1)) 1)" = AA0000 ] || return 1
    done
}

# --- Space, Enter, Escape in the end pause: once every worm has crashed and
# the picture stands still with its trails, the key closes the window at once.
for key in space Return Escape; do
    "${tm[@]}" send-keys -t qz 1
    window=$(gameWindow) || { fail "no window opened for the race ended by $key"; continue; }
    placePicture "$window"
    ended=""
    previous=""
    for _ in $(seq 60); do
        sleep 0.5
        import -window "$window" "$shot" 2>/dev/null || break
        current=$(md5sum < "$shot")
        if [ "$current" = "$previous" ] && [ "$(nonBlack "$shot")" -gt 2400 ] && allCrashed; then
            ended=yes
            break
        fi
        previous=$current
    done
    [ -n "$ended" ] || { fail "the race to be ended by $key never stood still with its trails"; continue; }
    typeInWindow "$window" "$key"
    windowGone 100 || fail "$key in the end pause did not end it (the window stayed 10 s)"
    stillInMenu "the $key of the end pause"
done

"${tm[@]}" send-keys -t qz 3
waitFor "Vielen Dank, daß sie QUIRLZUG 360°"
expectEndedWith 0

finish "pauses in the race window"
