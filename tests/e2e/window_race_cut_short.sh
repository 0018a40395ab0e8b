#!/usr/bin/env bash
# A race cut short while its passes run (the real game in tmux, its window
# under Xvfb) is saved as it stood: SIGTERM, Ctrl+C, SIGTERM while the race is
# paused, the X server going away. The game ends as it always did (killed by
# the signal, or "Graphics error: ..." and status 1), the terminal restored;
# the replay's end line says how (by=signal, by=display) after how many
# passes, with no winner. The simulator plays it to that pass, says so on
# standard error and exits 0 with race-1.json's endedBy saying it; the viewer
# plays it, shows the last picture for the end pause with a title that says
# the race was cut short, and exits 0 with the simulator's very surface. A
# replay that cannot be saved is told in one line on standard error after a
# signal too, below the restored screen. The viewer that loses its display
# says so on standard error.
# $1: the build folder, holding ./quirlzug and ./quirlzug-sim.
set -u
. "$(dirname "$0")/tmux_lib.bash" "$1"
keepRealPauses  # it looks at what the real pauses do
sim="$build/quirlzug-sim"
for tool in Xvfb xdotool "$sim"; do
    command -v "$tool" > /dev/null || { echo "FAIL: $tool is missing"; exit 1; }
done
replays="$work/state/quirlzug/replays"

# A game at base speed 100, so that its race is still running when it is cut
# short; more options for the game in $gameArgs.
startSlowGame() {
    rm -rf "$work/state"
    mkdir -p "$work/state"
    startGame DISPLAY="$DISPLAY" XDG_STATE_HOME="$work/state"
    setBaseSpeed 100
}

# Starts a race and waits until its passes run (the start pause is ten
# seconds from the window's opening); sets $window.
raceUntilItsPasses() {
    "${tm[@]}" send-keys -t qz 1
    window=$(gameWindow) || { fail "$1: no window for the race"; return 1; }
    sleep 11
    [ -z "$(ls -A "$replays" 2>/dev/null)" ] || fail "$1: a replay was saved while the race ran"
}

# The one replay, cut short by $2 with no winner; sets $replay and $passes.
expectCutShortReplay() {
    local files endLine
    files=$(ls -A "$replays" 2>/dev/null)
    replay="$replays/$files"
    [ "$(echo "$files" | wc -w)" = 1 ] && [ -f "$replay" ] || { fail "$1: the replay folder holds: $files"; return 1; }
    endLine=$(grep '^end ' "$replay")
    [[ $endLine =~ ^end\ passes=([0-9]+)\ by=$2\ winner=0\ picture=[0-9a-f]{8}$ ]] ||
        { fail "$1: the end line is $endLine, wanted by=$2 after some passes"; return 1; }
    passes=${BASH_REMATCH[1]}
    [ "$passes" -gt 0 ] || fail "$1: no passes in the replay"
}

# The simulator plays the replay to its last pass and says how the race ended.
expectTheSimulatorToPlayIt() {
    local how
    how="the game was ended by a signal"
    [ "$2" = display ] && how="the game lost its display"
    rm -rf "$work/sim"
    "$sim" --replay "$replay" --out "$work/sim" 2> "$work/sim.err"
    status=$?
    [ "$status" = 0 ] || fail "$1: the simulator ended with status $status: $(cat "$work/sim.err")"
    [ "$(cat "$work/sim.err")" = "quirlzug-sim: $replay: the race was cut short after pass $passes: $how" ] ||
        fail "$1: the simulator said: $(cat "$work/sim.err")"
    grep -q "^{\"passes\": $passes, \"endedBy\": \"$2\", \"winner\": 0," "$work/sim/race-1.json" ||
        fail "$1: race-1.json: $(head -c 80 "$work/sim/race-1.json")"
}

# Starts the viewer on the replay with no terminal; sets $viewerPid and $window.
watch() {
    rm -f "$work/viewer.raw"
    QUIRLZUG_DUMP_SURFACE="$work/viewer.raw" "$game" --replay "$replay" < /dev/null > "$work/viewer.out" 2> "$work/viewer.err" &
    viewerPid=$!
    window=$(gameWindow) || fail "the viewer opened no window"
}

# Waits until the viewer's title says the race was cut short for reason $2
# (after the replay it names).
expectTheTitle() {
    local title=""
    for _ in $(seq 300); do
        title=$(xdotool getwindowname "$window" 2>/dev/null)
        [[ $title == *"Rennen abgebrochen"* ]] && break
        sleep 0.1
    done
    [[ $title == "Quirlzug 360° – Wiederholung: "*".qzr – Rennen abgebrochen: $2" ]] ||
        fail "$1: the viewer's title is \"$title\""
}

startXvfb 1280x1024

# --- SIGTERM while the worms run; the viewer waits out the end pause itself.
startSlowGame
if raceUntilItsPasses SIGTERM; then
    kill -s TERM "$(gamePid)"
    expectEndedWith 143
    shows "Starte Spiel" || fail "SIGTERM: the menu did not stay visible"
    if expectCutShortReplay SIGTERM signal; then
        expectTheSimulatorToPlayIt SIGTERM signal
        watch
        xdotool key --window "$window" f
        expectTheTitle SIGTERM "Spiel beendet"
        sleep 2
        kill -0 "$viewerPid" 2>/dev/null || fail "SIGTERM: the viewer did not wait out the end pause"
        ended 300
        [ "$status" = 0 ] || fail "SIGTERM: the viewer ended with status $status: $(cat "$work/viewer.err")"
        [ -s "$work/viewer.err" ] && fail "SIGTERM: the viewer wrote to stderr: $(cat "$work/viewer.err")"
        cmp -s "$work/viewer.raw" "$work/sim/race-1.pix" || fail "SIGTERM: the viewer's last picture is not the simulator's"
    fi
fi

# --- Ctrl+C in the terminal while the worms run.
startSlowGame
if raceUntilItsPasses Ctrl+C; then
    "${tm[@]}" send-keys -t qz C-c
    expectEndedWith 130
    expectCutShortReplay Ctrl+C signal && expectTheSimulatorToPlayIt Ctrl+C signal
fi

# --- SIGTERM while the race is paused: the wait that sleeps until a key comes wakes for it.
startSlowGame
if raceUntilItsPasses "paused"; then
    xdotool key --window "$window" p
    sleep 0.5
    kill -s TERM "$(gamePid)"
    expectEndedWith 143
    expectCutShortReplay "paused" signal && expectTheSimulatorToPlayIt "paused" signal
fi

# --- A replay that cannot be saved: the line comes after a signal too, below the screen.
echo "not a folder" > "$work/a-file"
gameArgs="--replays $work/a-file/replays"
startSlowGame
if raceUntilItsPasses "unsaved"; then
    kill -s TERM "$(gamePid)"
    expectEndedWith 143
    line="quirlzug: 1 Wiederholung ließ sich nicht speichern in $work/a-file/replays: der Ordner lässt sich nicht anlegen: Not a directory"
    screen -J | grep -qxF "$line" || fail "unsaved: no line on the unsaved replay; wanted: $line"
    [ "$(screen -J | grep -A1 -xF "$line" | tail -1)" = "$afterGame" ] || fail "unsaved: the line is not the game's last"
    screen -J | grep -B 20 -xF "$line" | grep -q "^   3\. Ende" || fail "unsaved: the line is not below the menu"
fi
gameArgs=""

# --- The display goes away while the worms run.
startSlowGame
if raceUntilItsPasses "display lost"; then
    stopXvfb
    expectEndedWith 1
    screen | grep -q "^Graphics error: Connection to the display :[0-9]* lost$" ||
        fail "display lost: no graphics error line on the terminal"
    if expectCutShortReplay "display lost" display; then
        expectTheSimulatorToPlayIt "display lost" display
        startXvfb 1280x1024
        watch
        xdotool key --window "$window" f
        expectTheTitle "display lost" "Anzeige verloren"
        typeInWindow "$window" Escape
        ended 300
        [ "$status" = 0 ] || fail "display lost: Escape in the viewer's end pause: status $status"
        cmp -s "$work/viewer.raw" "$work/sim/race-1.pix" || fail "display lost: the viewer's last picture is not the simulator's"

        # --- The viewer losing its own display says so on standard error.
        watch
        sleep 1
        stopXvfb
        ended 300
        [ "$status" = 1 ] || fail "the viewer without its display: status $status"
        grep -qx "quirlzug: die Verbindung zur Anzeige :[0-9]* ist abgerissen" "$work/viewer.err" ||
            fail "the viewer without its display said: $(cat "$work/viewer.err")"
        [ -s "$work/viewer.out" ] && fail "the viewer without its display wrote to stdout: $(cat "$work/viewer.out")"
    fi
fi

finish "races cut short"
