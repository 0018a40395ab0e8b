#!/usr/bin/env bash
# A race's replay is saved as its passes end, before the winner's twenty
# seconds (the real game in tmux, its window under Xvfb): the file is there,
# whole, while the window still shows the winner, and its name is the time
# the passes ended. Ending the game then (Ctrl+C in the terminal, SIGHUP as
# when the terminal is closed, the X server going away) leaves it as it was:
# the game ends as it always did (killed by SIGINT or SIGHUP, or "Graphics
# error: ..." and status 1), the terminal restored, and the simulator plays
# the replay to the end its line says.
# $1: the build folder, holding ./quirlzug and ./quirlzug-sim.
set -u
. "$(dirname "$0")/tmux_lib.bash" "$1"
keepRealPauses  # it looks at what the real pauses do
sim="$build/quirlzug-sim"
for tool in Xvfb xdotool "$sim"; do
    command -v "$tool" > /dev/null || { echo "FAIL: $tool is missing"; exit 1; }
done

# A game at base speed 1, so that the worms crash within seconds.
startFastGame() {
    rm -rf "$work/state"
    startGame DISPLAY="$DISPLAY" XDG_STATE_HOME="$work/state"
    setBaseSpeed 1
}

# Runs a race until its replay is saved, which must happen while its window
# still shows the winner; sets $replay.
raceToItsReplay() {
    local replays="$work/state/quirlzug/replays"
    replay=""
    "${tm[@]}" send-keys -t qz 1
    gameWindow > /dev/null || { fail "$1: no window for the race"; return 1; }
    for _ in $(seq 600); do
        replay=$(ls "$replays"/*.qzr 2>/dev/null | head -1)
        [ -n "$replay" ] && break
        sleep 0.1
    done
    [ -n "$replay" ] || { fail "$1: no replay saved within a minute"; return 1; }
    xdotool search --name '^Quirlzug' > /dev/null 2>&1 || fail "$1: the replay came only as the window closed"
    endLine=$(grep '^end ' "$replay")
    [[ $endLine =~ ^end\ passes=[0-9]+\ by=crashes\ winner=[1-4]\ picture=[0-9a-f]{8}$ ]] ||
        fail "$1: the replay does not end by crashes with a winner: $endLine"
    savedAt=$(date +%s)
}

# The replay is still the one file, whole and unchanged, its name and its
# comment the time the passes ended, and the simulator plays it.
expectTheReplayKept() {
    local files name stamp
    files=$(ls -A "$work/state/quirlzug/replays")
    [ "$files" = "$(basename "$replay")" ] || fail "$1: the replay folder holds: $files"
    [ "$(grep '^end ' "$replay")" = "$endLine" ] || fail "$1: the replay changed: $(grep '^end ' "$replay")"
    name=$(basename "$replay" .qzr)
    stamp=$(date -d "${name:0:10} ${name:11:2}:${name:14:2}:${name:17:2}" +%s)
    [ "$stamp" -le "$savedAt" ] || fail "$1: the name $name is later than the end of the passes"
    grep -q "^# Quirlzug 360° .*, race ended ${name:0:10} ${name:11:2}:${name:14:2}:${name:17:2}$" "$replay" ||
        fail "$1: the comment does not give the time of the name: $(sed -n 2p "$replay")"
    "$sim" --replay "$replay" --out "$work/sim" 2> "$work/sim.err" || fail "$1: the simulator refused the replay: $(cat "$work/sim.err")"
    grep -q '"endedBy": "crashes"' "$work/sim/race-1.json" || fail "$1: the simulator's race did not end by crashes"
}

startXvfb 1280x1024

# --- Ctrl+C in the terminal while the winner is shown.
startFastGame
if raceToItsReplay "Ctrl+C"; then
    "${tm[@]}" send-keys -t qz C-c
    expectEndedWith 130
    grep -q "SIGNAL=2 " "$work/signal" || fail "Ctrl+C: $(cat "$work/signal"), wanted SIGINT"
    expectTheReplayKept "Ctrl+C"
fi

# --- SIGHUP, as when the terminal is closed.
startFastGame
if raceToItsReplay "SIGHUP"; then
    kill -s HUP "$(gamePid)"
    expectEndedWith 129
    expectTheReplayKept "SIGHUP"
fi

# --- The display goes away.
startFastGame
if raceToItsReplay "display lost"; then
    stopXvfb
    expectEndedWith 1
    screen | grep -q "^Graphics error: Connection to the display :[0-9]* lost$" ||
        fail "display lost: no graphics error line on the terminal"
    expectTheReplayKept "display lost"
fi

finish "leaving in the end pause"
