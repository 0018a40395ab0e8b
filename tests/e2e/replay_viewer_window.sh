#!/usr/bin/env bash
# quirlzug --replay FILE under Xvfb, without a terminal: the window shows the
# replay's start exactly as the simulator draws it; keys typed in the window
# never reach the race; p pauses it (the picture stands still) and p again
# goes on; f plays on at double pace; the race ends where the replay says,
# the window closes and the viewer exits 0 with the surface (QUIRLZUG_DUMP_SURFACE,
# the game's test hook) the simulator's race-1.pix of the same replay. A race
# that ends by crashes shows its last picture in the end pause, exactly the
# simulator's race-1.png, until Escape. The close button ends the viewer; a
# bad replay, or one whose race ends otherwise than it says, gets one message
# and status 2, and no window.
# $1: the build folder, holding ./quirlzug and ./quirlzug-sim.
set -u
. "$(dirname "$0")/tmux_lib.bash" "$1"
sim="$build/quirlzug-sim"
closer="$build/tests/tools/quirlzug-close-window"
for tool in Xvfb xdotool import compare "$closer"; do
    command -v "$tool" > /dev/null || { echo "FAIL: $tool is missing"; exit 1; }
done
startXvfb 1280x1024

# Two races recorded by the simulator: a slow one ended by Escape in pass
# 30000 (ten seconds at the game's pace), and one ended by crashes.
printf '2\n2\n20\\r\n0\n1\n@1 s5\n@3000 d\n@9000 6\n@30000 \\e\n3\n' > "$work/escape.keys"
printf '1\n@1 s\n@2000 d\n3\n' > "$work/crashes.keys"
"$sim" --out "$work/escape" --keys "$work/escape.keys" --seed 5 --record || fail "recording the Escape race"
"$sim" --out "$work/crashes" --keys "$work/crashes.keys" --seed 8 --record || fail "recording the crash race"
"$sim" --out "$work/escape-start" --keys "$work/escape.keys" --seed 5 --max-passes 0 > /dev/null
grep -q "by=escape" "$work/escape/race-1.qzr" || fail "the slow race did not last until its Escape"

# Starts the viewer on $1 with no terminal at all; sets $viewerPid and $window.
watch() {
    rm -f "$work/viewer.raw"
    QUIRLZUG_DUMP_SURFACE="$work/viewer.raw" "$game" --replay "$1" --classic < /dev/null > "$work/viewer.out" 2> "$work/viewer.err" &
    viewerPid=$!
    window=$(gameWindow) || fail "no window for $1"
}
shot() { import -window "$window" "$work/$1.png"; }
# How many pixels differ between two pictures of the surface.
differ() { differingPixels "$1" "$2"; }
# Takes screenshot $1 until it equals picture $2, for up to $3 tenths of a
# second (at least one screenshot); false if it never does.
shotUntilSame() {
    local n
    for n in $(seq $(($3 / 2))); do
        shot "$1"
        [ "$(differ "$work/$1.png" "$2")" = 0 ] && return 0
        sleep 0.2
    done
    return 1
}

# --- The slow race, with pause and double pace.
watch "$work/escape/race-1.qzr"
shotUntilSame start "$work/escape-start/race-1.png" 80 || fail "the start in the window is not the simulator's start"
# Race keys typed in the window must not reach the race.
xdotool key --window "$window" d s KP_4 w a 2
# The start pause lasts ten seconds; then the worms move.
for _ in $(seq 125); do
    sleep 0.2
    shot moving
    [ "$(differ "$work/moving.png" "$work/start.png")" = 0 ] || break
done
xdotool key --window "$window" p
waitForStill "$window" "$work/paused1.png" || fail "the picture did not stand still after p"
sleep 1
shot paused2
[ "$(differ "$work/paused1.png" "$work/paused2.png")" = 0 ] || fail "the picture moved while paused"
[ "$(differ "$work/paused1.png" "$work/start.png")" = 0 ] && fail "the race never began"
xdotool key --window "$window" p
for _ in $(seq 50); do
    sleep 0.2
    shot going
    [ "$(differ "$work/paused2.png" "$work/going.png")" = 0 ] || break
done
[ "$(differ "$work/paused2.png" "$work/going.png")" = 0 ] && fail "the race did not go on after the second p"
xdotool key --window "$window" f
ended 300
[ "$status" = 0 ] || fail "the viewer ended with status $status"
[ -s "$work/viewer.err" ] && fail "the viewer wrote to stderr: $(cat "$work/viewer.err")"
[ -s "$work/viewer.out" ] && fail "the viewer wrote to stdout: $(cat "$work/viewer.out")"
cmp -s "$work/viewer.raw" "$work/escape/race-1.pix" || fail "the race in the window is not the replay's race"
keepShot "$work/going.png" replay-viewer.png

# --- The race ended by crashes: its last picture stays in the end pause until Escape.
watch "$work/crashes/race-1.qzr"
xdotool key --window "$window" f
shown=""
for _ in $(seq 200); do
    shot end
    [ "$(differ "$work/end.png" "$work/crashes/race-1.png")" = 0 ] && { shown=yes; break; }
    sleep 0.2
done
[ -n "$shown" ] || fail "the end pause never showed the simulator's last picture"
sleep 1
kill -0 "$viewerPid" 2>/dev/null || fail "the viewer did not wait out the end pause"
typeInWindow "$window" Escape
ended 300
[ "$status" = 0 ] || fail "Escape in the end pause: status $status"
cmp -s "$work/viewer.raw" "$work/crashes/race-1.pix" || fail "the crash race in the window is not the replay's"

# --- The close button, in the start pause.
watch "$work/escape/race-1.qzr"
"$closer" "$window"
ended 300
[ "$status" = 0 ] || fail "the close button: status $status"

# --- Bad replays: a message, status 2, no window; also one whose race does
# not end as its end line says, which is found before any window opens.
head -n 13 "$work/crashes/race-1.qzr" > "$work/cut.qzr"
sed 's/^end passes=\([0-9]*\)/end passes=1\1/' "$work/crashes/race-1.qzr" > "$work/other-end.qzr"
for bad in "$work/cut.qzr" "$work/crashes.keys" "$work/no-such.qzr" "$work/other-end.qzr"; do
    rm -f "$work/bad.raw"
    QUIRLZUG_DUMP_SURFACE="$work/bad.raw" "$game" --replay "$bad" < /dev/null > "$work/bad.out" 2> "$work/bad.err"
    status=$?
    [ -e "$work/bad.raw" ] && fail "$bad: a race was played in a window first"
    [ "$status" = 2 ] || fail "$bad: status $status, wanted 2"
    [ "$(wc -l < "$work/bad.err")" = 1 ] || fail "$bad: wanted one line on stderr: $(cat "$work/bad.err")"
    grep -q "^quirlzug: .*$(basename "$bad")" "$work/bad.err" || fail "$bad: the message does not name the file: $(cat "$work/bad.err")"
    xdotool search --name '^Quirlzug' > /dev/null 2>&1 && fail "$bad: a window is open"
done
grep -q "line 1: not a Quirlzug replay" < <("$game" --replay "$work/crashes.keys" 2>&1) || fail "a key script is not named as no replay"
grep -q "line [0-9]*: the file ends before the end line" < <("$game" --replay "$work/cut.qzr" 2>&1) || fail "a cut replay is not named as cut short"
grep -q "line [0-9]*: the race ended after [0-9]* passes by crashes, winner [1-4], not after 1[0-9]* passes" \
    < <("$game" --replay "$work/other-end.qzr" 2>&1) || fail "a replay with another end is not refused for it"

finish "replay viewer"
