#!/usr/bin/env bash
# The settings and the evening's results kept between runs, in the real game
# (tmux, Xvfb) with a state folder of its own: the pace and player 1's name
# changed, the game ended, started again: the settings show them; the file
# says them in its readable form. --defaults starts from the defaults and
# keeps nothing. A file with a mistake is named below the menu and the
# defaults are used. A race played to its end leaves its line in the
# results, and --results (and --results --today) prints the standings. The
# end pause's standings say today's wins from the results ("heute: ..."),
# over the picture only.
# $1: the build folder, holding ./quirlzug.
set -u
. "$(dirname "$0")/tmux_lib.bash" "$1"
state="$work/state"
settings="$state/quirlzug/settings"
results="$state/quirlzug/results"

# Ends the game from the menu with the farewell.
quitGame() {
    "${tm[@]}" send-keys -t qz 3
    waitFor "Vielen Dank"
    expectEndedWith 0
}
# Opens the settings screen and waits for it.
openSettings() {
    "${tm[@]}" send-keys -t qz 2
    waitFor "Grundeinstellungen:"
}
backToMenu() {
    "${tm[@]}" send-keys -t qz 0
    waitFor "Starte Spiel"
}

# --- The first evening: pace 40, player 1 is "Anna Bo".
startGame XDG_STATE_HOME="$state"
openSettings
setSetting 2 40 "2. Grundgeschwindigkeit:       40 (1 = schnell)"
"${tm[@]}" send-keys -t qz 8
waitFor "Name:"
"${tm[@]}" send-keys -t qz "Anna Bo" Enter
waitFor "8. Name Spieler 1:             Anna Bo"
backToMenu
quitGame
grep -qx "baseSpeed = 40" "$settings" || fail "the settings file does not say the pace: $(cat "$settings" 2>&1)"
grep -qx "playerName1 = Anna Bo" "$settings" || fail "the settings file does not name player 1"
head -1 "$settings" | grep -qx "quirlzug-settings 1" || fail "the settings file names no format and version"

# --- The next evening: as they were left.
startGame XDG_STATE_HOME="$state"
openSettings
shows "2. Grundgeschwindigkeit:       40 (1 = schnell)" || fail "the pace was not kept"
shows "8. Name Spieler 1:             Anna Bo" || fail "player 1's name was not kept"
backToMenu
quitGame

# --- --defaults: the defaults, and the kept file stays as it was.
before=$(cat "$settings")
gameArgs="--defaults" startGame XDG_STATE_HOME="$state"
openSettings
shows "2. Grundgeschwindigkeit:       6 (1 = schnell)" || fail "--defaults did not start from the default pace"
shows "8. Name Spieler 1:             Spieler 1" || fail "--defaults did not start from the default name"
setSetting 3 9 "3. Geschw.-Erholung/Verbrauch: 9 (1 = schnell)"
backToMenu
quitGame
[ "$(cat "$settings")" = "$before" ] || fail "--defaults changed the kept settings"

# --- A mistake: named below the menu, the defaults used, the file left.
printf 'quirlzug-settings 1\nturnStep = 0\n' > "$settings"
startGame XDG_STATE_HOME="$state"
shows "$settings" || fail "the menu does not name the settings file at fault"
shows "Zeile 2: turnStep nimmt eine Zahl von 1 bis 255; es gelten die" || fail "the menu does not say what is wrong"
openSettings
shows "1. Drehwinkel:                 30" || fail "a file with a mistake was used"
backToMenu
quitGame
[ "$(cat "$settings")" = "$(printf 'quirlzug-settings 1\nturnStep = 0\n')" ] || fail "the file with a mistake was written over"
rm "$settings"

# --- A race to its end, with a name that holds spaces: its line in the results.
startXvfb 1280x1024
startGame XDG_STATE_HOME="$state" DISPLAY="$DISPLAY" SDL_AUDIODRIVER=dummy
setQuickRaces
openSettings
"${tm[@]}" send-keys -t qz 9
waitFor "Name:"
"${tm[@]}" send-keys -t qz "Bo = Bo" Enter
waitFor "9. Name Spieler 2:             Bo = Bo"
backToMenu
"${tm[@]}" send-keys -t qz 1
for _ in $(seq 300); do
    [ -s "$results" ] && break
    sleep 0.1
done
[ -s "$results" ] || fail "the race left no line in the results"
window=$(xdotool search --name '^Quirlzug' 2>/dev/null | head -1)
[ -n "$window" ] && typeInWindow "$window" Escape
# The terminal shows the menu all through the race, and a key typed there
# before the race has closed its window belongs to the race: wait for that.
windowGone 300 || fail "Escape did not close the race's window"
waitFor "Starte Spiel"
quitGame
grep -q '^quirlzug-race 1 when=[0-9_:-]* name1=Spieler\\s1 name2=Bo\\s=\\sBo name3=Computer\\s1 name4=Computer\\s2 winner=[1-4] passes=[0-9]* steps=[0-9]* by=crashes firstTo=0 matchWinner=0$' "$results" ||
    fail "the results line is not as expected: $(cat "$results")"

# --- --results: the standings, a foreign line skipped and counted.
echo "something else" >> "$results"
for args in "--results" "--results --today"; do
    out=$("$game" $args 2>&1) || fail "$args ended with status $?"
    grep -q "Ergebnisse.*: 1 Rennen" <<< "$out" || fail "$args: no count of the races: $out"
    grep -q "^Bo = Bo  *[01]  *1  *0$" <<< "$out" || fail "$args: no row for player 2: $out"
    grep -q "^Computer 2  *[01]  *1  *0$" <<< "$out" || fail "$args: no row for computer 2: $out"
    grep -q "1 Zeile der Datei ist keine Ergebniszeile" <<< "$out" || fail "$args: the foreign line was not counted: $out"
done
"$game" --results --defaults > /dev/null 2>&1 && fail "--results took another option"

# --- The end pause's standings say today's wins from the results: with a
# file of today's races and one of yesterday's, "heute: ..." shows (grey
# text the same race's end pause has not without a results file); it is
# drawn over the picture only: F12 saves the surface as the simulator's run
# of the race's replay ends it.
sim="$build/quirlzug-sim"
# A race of day $1 won by worm $2, in the results file's form.
resultOf() {
    printf 'quirlzug-race 1 when=%s_20:00:00 name1=Anna name2=Bo name3=Computer\\s1 name4=Computer\\s2 winner=%s passes=3000 steps=500 by=crashes firstTo=0 matchWinner=0\n' "$1" "$2"
}
# Plays a race to its end pause; leaves the window's picture there in
# $work/end-$1.png and its F12 screenshot in $work/shots-$1.
endPauseOf() {
    startGame XDG_STATE_HOME="$state" DISPLAY="$DISPLAY" SDL_AUDIODRIVER=dummy
    "${tm[@]}" send-keys -t qz 1
    window=$(gameWindow) || { fail "$1: no race window"; return 1; }
    placePicture
    shot="$work/shot.png"
    local ended="" deadline=$((SECONDS + 150))
    while [ "$SECONDS" -lt "$deadline" ]; do
        sleep 0.2
        import -window "$window" "$shot" 2> /dev/null && allCrashed && { ended=yes; break; }
    done
    [ -n "$ended" ] || { fail "$1: the race did not end"; return 1; }
    sleep 0.5
    import -window "$window" "$work/end-$1.png"
    typeInWindow "$window" F12
    for _ in $(seq 50); do
        ls "$work/shots-$1"/*.png > /dev/null 2>&1 && break
        sleep 0.1
    done
    typeInWindow "$window" Escape
    waitFor "Starte Spiel"
    quitGame
}
mkdir -p "$work/shots-with" "$work/shots-without"
{ resultOf "$(date -d yesterday +%Y-%m-%d)" 1; resultOf "$(date +%Y-%m-%d)" 1; resultOf "$(date +%Y-%m-%d)" 2; } > "$results"
gameArgs="--screenshots $work/shots-with" endPauseOf with
grep -c "when=$(date +%Y-%m-%d)" "$results" | grep -qx 3 || fail "the race with today's results left no line: $(cat "$results")"
replay=$(ls -t "$state/quirlzug/replays/"*.qzr 2> /dev/null | head -1)
"$sim" --out "$work/sim-today" --replay "$replay" > /dev/null 2>&1 || fail "the simulator refused the replay of the race with today's wins"
shotFile=$(ls "$work/shots-with"/*.png 2> /dev/null | head -1)
[ -n "$shotFile" ] || fail "F12 saved no screenshot in the end pause"
[ -n "$shotFile" ] && samePicture "$shotFile" "$work/sim-today/race-1.png" ||
    fail "the screenshot of the end pause with today's wins is not the simulator's picture of the race"
# A race's end pause without a results file (a folder in its place): no line of today.
rm -f "$results"
mkdir "$results"
gameArgs="--screenshots $work/shots-without" endPauseOf without
rmdir "$results"
keepShot "$work/end-with.png" end-pause-today.png
with=$(countColour "$work/end-with.png" AAAAAA)
without=$(countColour "$work/end-without.png" AAAAAA)
[ "$((with - without))" -gt 150 ] || fail "the end pause shows no line of today's wins ($with grey pixels with today's races, $without without)"

finish "settings and results kept between runs"
