#!/usr/bin/env bash
# A whole race of the real game in its real window (Xvfb), with real keys:
# "1" in the terminal opens the window; the border, centre marks and start
# pixels show in the palette's exact colours; the players' shield keys
# ("s", and "5" on the number pad with Num Lock off) typed in the start pause
# leave dark trails; Escape closes the window and the menu is back; a second
# race closed by the window's close button also returns to the menu; "3"
# ends the game with status 0 and the terminal as it was.
# $1: the build folder, holding ./quirlzug.
set -u
. "$(dirname "$0")/tmux_lib.bash" "$1"
closer="$build/tests/tools/quirlzug-close-window"

startXvfb 1280x1024
startGame DISPLAY="$DISPLAY"

expectColour() {
    local got
    got=$(colourAt "$1" "$2")
    [ "$got" = "$3" ] || fail "$4: pixel ($1, $2) is $got, wanted $3"
}
# How many window pixels show colour $1 (RRGGBB).
countColour() {
    local n
    n=$("$windowShot" --count "$shot" "$1") && [ "$n" != 0 ] && echo "$n"
}

# A slow base speed (a step every 500 passes) keeps every worm racing for
# seconds, so the Escape below always meets a running race.
setBaseSpeed 100

"${tm[@]}" send-keys -t qz 1
window=$(gameWindow) || fail "no window opened for the race"
if [ -n "$window" ]; then
    waitForPicture || fail "the window never showed the arena"
    [ "$scale" -ge 1 ] || fail "window of ${WIDTH}x$HEIGHT cannot hold the picture"
    xdotool key --window "$window" s KP_5
    shot="$work/pause.png"
    import -window "$window" "$shot"
    for point in "0 20" "639 20" "320 20" "0 250" "0 479" "639 479" "320 479" "639 250"; do
        expectColour $point FFFFFF "border"
    done
    for x in 70 220 370 520; do
        expectColour "$x" 16 FFFFFF "centre mark"
        expectColour "$x" 17 FFFFFF "centre mark"
        expectColour "$x" 15 000000 "above the centre mark"
    done
    # The arena is black but for the start pixels and the start pause's
    # labels, which may stand anywhere: most of the picture, not one pixel.
    pixels=$(identify -format '%[fx:w*h]' "$shot")
    black=$(countColour 000000)
    [ "${black:-0}" -gt $((pixels * 7 / 10)) ] || fail "arena: only ${black:-0} of $pixels pixels are black"
    for colour in 55FFFF FFFF55 55FF55 FF5555; do
        [ -n "$(countColour $colour)" ] || fail "no start pixel in #$colour"
    done
    keepShot "$shot" race-pause.png

    # The passes begin after ten seconds; the shields act from the first pass.
    shot="$work/race.png"
    for _ in $(seq 40); do
        sleep 0.5
        import -window "$window" "$shot"
        [ -n "$(countColour 00AAAA)" ] && [ -n "$(countColour AA5500)" ] && break
    done
    keepShot "$shot" race-running.png
    [ -n "$(countColour 00AAAA)" ] || fail "no dark cyan trail: player 1's shield key did not act"
    [ -n "$(countColour AA5500)" ] || fail "no brown trail: player 2's shield key (number pad 5) did not act"
    expectColour 0 250 FFFFFF "border while racing"

    typeInWindow "$window" Escape
    windowGone 100 || fail "Escape did not close the window"
fi
waitFor "Starte Spiel"

# --- A second race, ended by the window's close button during the start pause.
"${tm[@]}" send-keys -t qz 1
window=$(gameWindow) || fail "no window opened for the second race"
if [ -n "$window" ]; then
    "$closer" "$window"
    windowGone 100 || fail "the close button did not close the window"
fi
"${tm[@]}" send-keys -t qz 3
waitFor "Vielen Dank, daß sie QUIRLZUG 360°"
expectEndedWith 0

finish "race in the window"
