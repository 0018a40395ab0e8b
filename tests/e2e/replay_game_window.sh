#!/usr/bin/env bash
# The real game in tmux with its window under Xvfb, steered by real keys, saves
# every race as a replay in the default folder ($XDG_STATE_HOME/quirlzug/replays):
# a race ended by crashes, one ended by Escape and one ended by the window's
# close button. The names sort in the order the races ended; each replay has
# the keys the race read (shield, speed and turn keys, an arrow key as an
# extended key), the second race starts from the gauge marks the first left,
# and the simulator's race-1.pix of each replay is, byte for byte, the
# surface the game's window showed as the race closed (QUIRLZUG_DUMP_SURFACE,
# the game's test hook). Then a game whose replay folder cannot be made: the
# menu goes on as ever, and one line after the farewell says what was lost.
# $1: the build folder, holding ./quirlzug and ./quirlzug-sim.
set -u
. "$(dirname "$0")/tmux_lib.bash" "$1"
sim="$build/quirlzug-sim"
closer="$build/tests/tools/quirlzug-close-window"
for tool in Xvfb xdotool "$closer" "$sim"; do
    command -v "$tool" > /dev/null || { echo "FAIL: $tool is missing"; exit 1; }
done

startXvfb 1280x1024
state="$work/state"
replays="$state/quirlzug/replays"
dump="$work/surfaces.raw"
startGame DISPLAY="$DISPLAY" XDG_STATE_HOME="$state" QUIRLZUG_DUMP_SURFACE="$dump"

# Waits until the surface dump holds $1 races.
dumped() {
    for _ in $(seq 300); do
        [ "$(stat -c %s "$dump" 2>/dev/null || echo 0)" -ge $(($1 * 307200)) ] && return 0
        sleep 0.1
    done
    fail "the surface of race $1 was never dumped"
    return 1
}

# Waits until the start pause is over: the first pass takes the overlay's
# grey key labels away. False if they stay for 30 s.
startPauseOver() {
    local shot="$work/start.png" n deadline=$((SECONDS + 90))
    # Bounded in time: on a loaded machine a screenshot takes a second, and
    # one may fail while the window is busy; the next is tried.
    while [ "$SECONDS" -lt "$deadline" ]; do
        if import -window "$window" "$shot" 2>/dev/null; then
            n=$(countColour "$shot" AAAAAA)
            [ "$n" = 0 ] && return 0
        fi
        sleep 0.25
    done
    return 1
}

# --- Race 1, default settings, ended by crashes: shields and faster keys in
# the start pause, turns and an arrow key while the worms run.
"${tm[@]}" send-keys -t qz 1
window=$(gameWindow) || { fail "no window for race 1"; finish "replays of the game"; }
waitForPicture || fail "the window of race 1 never showed the arena"
xdotool key --window "$window" s KP_5 w 8
startPauseOver || fail "the start pause of race 1 did not end"
for _ in 1 2 3; do
    xdotool key --window "$window" d KP_6 Up
    sleep 0.4
done
# The worms crash within seconds; the end pause lasts twenty.
windowGone 900 || fail "race 1 did not end by crashes"
dumped 1
waitFor "Starte Spiel"

# --- Races 2 and 3 at a slow pace, so that they are still running when they are ended.
setBaseSpeed 100

"${tm[@]}" send-keys -t qz 1
window=$(gameWindow) || fail "no window for race 2"
waitForPicture || fail "the window of race 2 never showed the arena"
xdotool key --window "$window" a KP_4 y KP_2
startPauseOver || fail "the start pause of race 2 did not end"
xdotool key --window "$window" s Right 5
sleep 1
typeInWindow "$window" s Escape  # Escape let go even once the window has closed
windowGone 100 || fail "Escape did not end race 2"
dumped 2
waitFor "Starte Spiel"

"${tm[@]}" send-keys -t qz 1
window=$(gameWindow) || fail "no window for race 3"
waitForPicture || fail "the window of race 3 never showed the arena"
startPauseOver || fail "the start pause of race 3 did not end"
xdotool key --window "$window" d
sleep 1
"$closer" "$window"
windowGone 100 || fail "the close button did not end race 3"
dumped 3
waitFor "Starte Spiel"
"${tm[@]}" send-keys -t qz 3
waitFor "Vielen Dank, daß sie QUIRLZUG 360°"
expectEndedWith 0

# --- The replays: three files named by the time their race ended.
mapfile -t files < <(cd "$replays" 2>/dev/null && ls -A)
[ "${#files[@]}" = 3 ] || fail "wanted 3 files in $replays, found: ${files[*]}"
for name in "${files[@]}"; do
    [[ "$name" =~ ^[0-9]{4}-[0-9]{2}-[0-9]{2}_[0-9]{2}-[0-9]{2}-[0-9]{2}(_[0-9]+)?\.qzr$ ]] || fail "file name $name"
done
mapfile -t sorted < <(printf '%s\n' "${files[@]}" | LC_ALL=C sort)
endsWith() { grep -q "^end passes=[0-9]* by=$2 " "$replays/${sorted[$1]}" || fail "race $(($1 + 1)) did not end by $2: $(tail -1 "$replays/${sorted[$1]}")"; }
endsWith 0 crashes
endsWith 1 escape
endsWith 2 escape
first="$replays/${sorted[0]}"
second="$replays/${sorted[1]}"
third="$replays/${sorted[2]}"
head -1 "$first" | grep -qx "quirlzug-replay 1" || fail "first line: $(head -1 "$first")"
grep -qx "@1 s5w8" "$first" || fail "race 1 lacks the start-pause keys: $(grep '^@' "$first" | head -3)"
grep -q '^@[0-9]* .*\\0H' "$first" || fail "race 1 lacks the arrow key as \\0H"
grep -qx "lastBoostMark = 0 0 0 0" "$first" || fail "race 1 of the run starts from marks 0"
grep -q "^lastBoostMark = 0 0 0 0$" "$second" && fail "race 2 does not start from the marks race 1 left"
grep -qx "baseSpeed = 100" "$second" || fail "race 2 lacks its base speed"
grep -qx "@1 a4y2" "$second" || fail "race 2 lacks its start-pause keys"
grep -q '\\0M' "$second" || fail "race 2 lacks the arrow key as \\0M"
[ "$(grep '^@' "$second" | tail -1 | grep -o '.\{2\}$')" = '\e' ] || fail "race 2 does not end with its Escape key"
[ "$(grep '^@' "$third" | tail -1 | grep -o '.\{2\}$')" = '\e' ] || fail "race 3 does not end with the close button's Escape"

# --- The simulator runs each replay to the very surface the window showed.
for k in 0 1 2; do
    out="$work/sim-$k"
    "$sim" --replay "$replays/${sorted[$k]}" --out "$out" 2> "$work/sim-$k.err" ||
        fail "the simulator refused race $((k + 1)): $(cat "$work/sim-$k.err")"
    dd if="$dump" of="$work/game-$k.pix" bs=307200 skip="$k" count=1 status=none
    cmp -s "$out/race-1.pix" "$work/game-$k.pix" || fail "race $((k + 1)): the simulator's pixels differ from the window's"
done
keepShot "$work/sim-0/race-1.png" replay-race-1.png

# --- A replay folder that cannot be made: the game goes on, and says so once at the end.
"${tm[@]}" kill-session -t qz
echo "not a folder" > "$work/a-file"
cat > "$work/run2.sh" <<EOF
cd "$work"
env DISPLAY="$DISPLAY" "$game" --replays "$work/a-file/replays"
echo "EXIT=\$?" > exit2
exec sleep 600
EOF
"${tm[@]}" new-session -d -x 100 -y 30 -s qz "sh $work/run2.sh"
waitFor "Starte Spiel"
menu=$(screen)
"${tm[@]}" send-keys -t qz 1
window=$(gameWindow) || fail "no window in the game without a replay folder"
"$closer" "$window"
windowGone 100 || fail "the close button did not end the race"
for _ in $(seq 100); do
    [ "$(screen)" = "$menu" ] && break
    sleep 0.1
done
[ "$(screen)" = "$menu" ] || fail "the menu after an unsaved replay is not the menu as before"
"${tm[@]}" send-keys -t qz 3
line="quirlzug: 1 Wiederholung ließ sich nicht speichern in $work/a-file/replays: der Ordner lässt sich nicht anlegen: Not a directory"
for _ in $(seq 100); do
    screen -J | grep -qxF "$line" && break
    sleep 0.1
done
screen -J | grep -qxF "$line" || fail "no line on the unsaved replay; wanted: $line"
screen -J | grep -A 20 "gespielt haben" | grep -qxF "$line" || fail "the line did not come after the farewell"
[ "$(screen -J | grep -c "nicht speichern")" = 1 ] || fail "more than one line on unsaved replays"
waitForFile "$work/exit2"  # the shell writes it a moment after the game has gone
[ "$(cat "$work/exit2" 2>/dev/null)" = "EXIT=0" ] || fail "the game without a replay folder: $(cat "$work/exit2" 2>/dev/null)"

finish "replays of the game"
