#!/usr/bin/env bash
# The race window's figures, each beside its floor measured in the same run
# (a bare SDL program of the same job, floors/bare_window.cpp), and their
# ratio; under a virtual X server of its own:
#   key -> screen: p sent through the X server to the real game's window
#     while it races, until the window's pixels show the pause notice (and p
#     again, until it is gone); the floor a bare SDL loop presenting right
#     after the key (floors/key_to_screen.cpp sends and reads back)
#   window processor time while racing (summed over the game's threads from
#     the scheduler's nanosecond counts); the floor a bare SDL program
#     presenting a whole 640 x 480 texture every frame
#   peak memory (VmHWM) of the game once it has raced, and of the replay
#     viewer; the floor the bare program with SDL's software renderer
# $1: the build folder, holding ./quirlzug and bench/quirlzug-bare-window,
# bench/quirlzug-key-to-screen.
set -u
build=$(cd "${1:?build folder}" && pwd)
bare="$build/bench/quirlzug-bare-window"
probe="$build/bench/quirlzug-key-to-screen"
tm=(tmux -L "qz-figures-$$" -f /dev/null)
work=$(mktemp -d)
xvfbPid=""
barePid=""
trap '"${tm[@]}" kill-server 2>/dev/null; [ -n "$barePid" ] && kill "$barePid" 2>/dev/null; [ -n "$xvfbPid" ] && kill "$xvfbPid" 2>/dev/null; rm -rf "$work"' EXIT
. "$(dirname "$0")/../tests/e2e/xvfb_lib.bash"
export XDG_STATE_HOME="$work/state"
startXvfbServer 1280x1024 "$work/xvfb.log" || { echo "Xvfb did not start: $(cat "$work/xvfb.log")" >&2; exit 1; }

cpuNanos() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ sum += $1 } END { print sum + 0 }'; }
# cpuPerSecond PID SECONDS: milliseconds of processor time a second over the next SECONDS.
cpuPerSecond() {
    local a b
    a=$(cpuNanos "$1")
    sleep "$2"
    b=$(cpuNanos "$1")
    awk -v a="$a" -v b="$b" -v s="$2" 'BEGIN { printf "%.2f", (b - a) / 1e6 / s }'
}
peakMB() { awk '/^VmHWM/ { printf "%.1f", $2 / 1024 }' /proc/"$1"/status; }
windowNamed() {
    local id
    for _ in $(seq 100); do
        id=$(xdotool search --name "$1" 2>/dev/null | head -1)
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.1
    done
    return 1
}
. "$(dirname "$0")/pane_lib.bash"
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }
tries=40

# --- The floors: the bare program presenting every frame, then reacting to keys.
"$bare" present 2>/dev/null &
barePid=$!
windowNamed '^bare window' > /dev/null || { echo "the bare program's window did not come" >&2; exit 1; }
sleep 1
bareCpu=$(cpuPerSecond "$barePid" 5)
bareMB=$(peakMB "$barePid")
kill "$barePid"
wait "$barePid" 2>/dev/null
"$bare" react 2>/dev/null &
barePid=$!
bareWindow=$(windowNamed '^bare window') || { echo "the bare program's window did not come" >&2; exit 1; }
sleep 0.5
read -r _ bareMedian _ bareMax < <("$probe" "$bareWindow" "$tries") || { echo "the floor's key probe failed" >&2; exit 1; }
kill "$barePid"
wait "$barePid" 2>/dev/null
barePid=""

# --- The game: a race at base speed 30 (long enough to be paused), racing.
"${tm[@]}" new-session -d -x 100 -y 30 -s qz "$build/quirlzug"
waitForScreen "Starte Spiel"
pid=$(pgrep -n -f "^$build/quirlzug\$")
"${tm[@]}" send-keys -t qz 2
waitForScreen "Grundeinstellungen:"
"${tm[@]}" send-keys -t qz 2
waitForScreen "Neuer Wert:"
"${tm[@]}" send-keys -t qz 30 Enter
sleep 0.3
"${tm[@]}" send-keys -t qz 0
waitForScreen "Starte Spiel"
"${tm[@]}" send-keys -t qz 1
gameWindow=$(windowNamed '^Quirlzug') || { echo "the race window did not come" >&2; exit 1; }
sleep 11  # the start pause
gameCpu=$(cpuPerSecond "$pid" 5)
read -r _ gameMedian _ gameMax < <("$probe" "$gameWindow" "$tries") || { echo "the game's key probe failed" >&2; exit 1; }
gameMB=$(peakMB "$pid")
"${tm[@]}" kill-server 2>/dev/null

# --- The replay viewer on the two-minute race, for its first 20 seconds.
"$build/quirlzug" --replay "$(dirname "$0")/../tests/golden/two-minute-race.qzr" < /dev/null > /dev/null 2>&1 &
viewerPid=$!
sleep 20
viewerMB=$(peakMB "$viewerPid")
kill "$viewerPid" 2>/dev/null
wait "$viewerPid" 2>/dev/null

echo "key -> screen (the pause notice after p), $tries tries: median $gameMedian ms (max $gameMax);" \
    "floor, a bare SDL loop presenting on input: $bareMedian ms (max $bareMax); ratio $(ratio "$gameMedian" "$bareMedian") (max $(ratio "$gameMax" "$bareMax"))"
echo "window processor time while racing: $gameCpu ms a second;" \
    "floor, a bare SDL program presenting a whole 640 x 480 texture each frame: $bareCpu ms a second; ratio $(ratio "$gameCpu" "$bareCpu")"
echo "peak memory: the game $gameMB MB, the viewer $viewerMB MB;" \
    "floor, a bare SDL program with the software renderer: $bareMB MB; ratio $(ratio "$gameMB" "$bareMB") and $(ratio "$viewerMB" "$bareMB")"
