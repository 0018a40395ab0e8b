#!/usr/bin/env bash
# Processor time of the real game in its window (under a virtual X server)
# at each stage of a race: the start pause, the race passes at their pace, a
# race paused with "p", and the end pause while the winner is shown. Prints
# milliseconds of processor time per second of each (10 ms/s = 1 % of a core),
# summed over the game's threads from the scheduler's nanosecond counts.
# $1: the build folder, holding ./quirlzug.
set -u
build=$(cd "${1:?build folder}" && pwd)
tm=(tmux -L "qz-bench-$$" -f /dev/null)
work=$(mktemp -d)
xvfbPid=""
trap '"${tm[@]}" kill-server 2>/dev/null; [ -n "$xvfbPid" ] && kill "$xvfbPid" 2>/dev/null; rm -rf "$work"' EXIT
# A display of its own, on a number the server finds free.
. "$(dirname "$0")/../tests/e2e/xvfb_lib.bash"
export XDG_STATE_HOME="$work/state"  # the replays of its races
startXvfbServer 1280x1024 "$work/xvfb.log" || { echo "Xvfb did not start: $(cat "$work/xvfb.log")" >&2; exit 1; }

"${tm[@]}" new-session -d -x 100 -y 30 -s qz "$build/quirlzug"
sleep 0.5
pid=$(pgrep -n -f "^$build/quirlzug\$")
cpuNanos() { cat /proc/"$pid"/task/*/schedstat | awk '{ sum += $1 } END { print sum }'; }
# measure LABEL SECONDS: the processor time over the next SECONDS seconds.
measure() {
    local a b
    a=$(cpuNanos)
    sleep "$2"
    b=$(cpuNanos)
    awk -v a="$a" -v b="$b" -v s="$2" -v label="$1" \
        'BEGIN { printf "%-36s %6.2f ms of processor time per second\n", label ":", (b - a) / 1e6 / s }'
}
window() { xdotool search --name '^Quirlzug' 2>/dev/null | head -1; }
waitForNoWindow() {
    for _ in $(seq 100); do
        [ -z "$(window)" ] && return 0
        sleep 0.1
    done
    echo "the race window did not close" >&2
    exit 1
}
. "$(dirname "$0")/pane_lib.bash"

# change SETTING VALUE in the settings editor, from the menu back to the menu.
change() {
    "${tm[@]}" send-keys -t qz 2
    waitForScreen "Grundeinstellungen:"
    "${tm[@]}" send-keys -t qz "$1"
    waitForScreen "Neuer Wert:"
    "${tm[@]}" send-keys -t qz "$2" Enter
    sleep 0.3
    "${tm[@]}" send-keys -t qz 0
    waitForScreen "Starte Spiel"
}

# A race at base speed 30 (a step every 150 passes), long enough to be paused:
# the start pause, its passes, paused, ended by Escape.
change 2 30
"${tm[@]}" send-keys -t qz 1
sleep 1
measure "start pause, window open" 8          # seconds 1 to 9 of the start pause
sleep 1.5
measure "race passes at 3000 a second" 3     # the first seconds of racing
xdotool key --window "$(window)" p 2>/dev/null
sleep 0.5
measure "race paused (p)" 5
xdotool key --window "$(window)" Escape 2>/dev/null
waitForNoWindow

# A quick race (base speed 1, computers of skill 1): over within a second or
# two of passes, then the winner is shown for twenty seconds.
change 2 1
change 4 1
"${tm[@]}" send-keys -t qz 1
sleep 14.5
measure "end pause, winner shown" 14         # seconds 3 or so to 17 of the end pause
