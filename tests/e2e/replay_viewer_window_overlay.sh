#!/usr/bin/env bash
# quirlzug --replay FILE under Xvfb shows what the game shows (no --classic):
# the title says it is a replay and names the file; the start pause shows
# the worms' names in their colours with their arrows, but no key table and
# no score, and the countdown in its last seconds; p shows the pause notice;
# f marks the double pace in the corner, f again takes the mark away; m
# turns the sound off and the title says so; Enter ends the end pause and the
# viewer with status 0. Leaves replay-start.png,
# replay-countdown.png, replay-paused.png and replay-double-pace.png in
# build/e2e-screenshots/.
# $1: the build folder, holding ./quirlzug and ./quirlzug-sim.
set -u
. "$(dirname "$0")/tmux_lib.bash" "$1"
keepRealPauses  # it looks at what the real pauses do
sim="$build/quirlzug-sim"
for tool in Xvfb xdotool import convert; do
    command -v "$tool" > /dev/null || { echo "FAIL: $tool is missing"; exit 1; }
done
startXvfb 1280x1024

# A slow race ended by Escape in pass 30000, and a quick one ended by crashes.
printf '2\n2\n20\\r\n0\n1\n@1 s5\n@30000 \\e\n3\n' > "$work/slow.keys"
printf '1\n@1 s\n@2000 d\n3\n' > "$work/quick.keys"
"$sim" --out "$work/slow" --keys "$work/slow.keys" --seed 5 --record > /dev/null || fail "recording the slow race"
"$sim" --out "$work/quick" --keys "$work/quick.keys" --seed 8 --record > /dev/null || fail "recording the quick race"

# White pixels of shot $1 within the rectangle $2 (WxH+X+Y).
whiteIn() {
    convert "$1" -crop "$2" +repage "$work/crop.png"
    countColour "$work/crop.png" FFFFFF
}
title() { xdotool getwindowname "$window" 2>/dev/null; }
# Waits up to 2 s for the title to hold text $1.
titleSays() {
    for _ in $(seq 20); do
        [[ "$(title)" == *"$1"* ]] && return 0
        sleep 0.1
    done
    return 1
}
watch() {
    SDL_AUDIODRIVER=dummy "$game" --replay "$1" < /dev/null > "$work/viewer.out" 2> "$work/viewer.err" &
    viewerPid=$!
    window=$(gameWindow) || fail "no window for $1"
}
watch "$work/slow/race-1.qzr"
if [ -n "$window" ]; then
    titleSays "Wiederholung: race-1.qzr" || fail "the title does not name the replay: $(title)"
    sleep 1
    shot="$work/start.png"
    import -window "$window" "$shot"
    keepShot "$shot" replay-start.png
    for colour in 55FFFF FFFF55 55FF55 FF5555; do
        [ "$(countColour "$shot" $colour)" -gt 100 ] || fail "the start shows little of #$colour (names, arrows)"
    done
    [ "$(countColour "$shot" AAAAAA)" = 0 ] || fail "a watched race's start shows the key table"
    [ "$(whiteIn "$shot" 200x120+220+180)" = 0 ] || fail "a countdown before the last three seconds"
    # The countdown comes in the start's last three seconds, however late this looks.
    counted=""
    for _ in $(seq 60); do
        import -window "$window" "$shot"
        [ "$(whiteIn "$shot" 200x120+220+180)" -gt 150 ] && { counted=yes; break; }
        sleep 0.2
    done
    keepShot "$shot" replay-countdown.png
    [ -n "$counted" ] || fail "no countdown in the start's last seconds"
    sleep 3
    xdotool key --window "$window" p
    sleep 0.5
    import -window "$window" "$shot"
    keepShot "$shot" replay-paused.png
    [ "$(whiteIn "$shot" 400x140+120+180)" -gt 600 ] || fail "the paused replay shows no notice"
    xdotool key --window "$window" p
    [ "$(whiteIn "$shot" 60x40+578+22)" -lt 20 ] || fail "a mark of the double pace before f"
    xdotool key --window "$window" f
    sleep 0.5
    import -window "$window" "$shot"
    keepShot "$shot" replay-double-pace.png
    [ "$(whiteIn "$shot" 60x40+578+22)" -gt 40 ] || fail "no mark of the double pace"
    xdotool key --window "$window" f
    sleep 0.5
    import -window "$window" "$shot"
    [ "$(whiteIn "$shot" 60x40+578+22)" -lt 20 ] || fail "the mark stays at the normal pace"
    xdotool key --window "$window" m
    titleSays "Wiederholung: race-1.qzr $(printf '\xe2\x80\x93') Ton aus" || fail "the title does not say the sound is off: $(title)"
    typeInWindow "$window" Escape
    ended 300  # a sanitizer build on a loaded machine takes seconds to close SDL
    [ "$status" = 0 ] || fail "Escape: status $status"
fi

# The quick race: Enter ends its end pause and the viewer.
watch "$work/quick/race-1.qzr"
if [ -n "$window" ]; then
    xdotool key --window "$window" f
    sleep 8
    kill -0 "$viewerPid" 2>/dev/null || fail "the viewer did not wait in the end pause"
    typeInWindow "$window" Return
    ended 300  # a sanitizer build on a loaded machine takes seconds to close SDL
    [ "$status" = 0 ] || fail "Enter in the end pause: status $status"
fi
[ -s "$work/viewer.err" ] && fail "the viewer wrote to stderr: $(cat "$work/viewer.err")"

finish "the replay viewer's overlay"
