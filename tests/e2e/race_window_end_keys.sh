#!/usr/bin/env bash
# Keys typed while the winner is shown go with the race (Xvfb, real game):
# a race at base speed 1 ends by crashes within seconds; in its end pause
# "2", "8" and the steering keys are typed, in the window for one race and
# in the terminal for the next, and an Escape in the terminal; the window's
# close button then ends the pause at once. The menu comes back and waits:
# the keys did not open the settings editor, nor name player 1, nor end the
# program. (An Escape in the window would end the pause itself.)
# $1: the build folder, holding ./quirlzug.
set -u
. "$(dirname "$0")/tmux_lib.bash" "$1"
keepRealPauses  # it looks at what the real pauses do
closer="$build/tests/tools/quirlzug-close-window"

startXvfb 1280x1024
startGame DISPLAY="$DISPLAY"

# Starts a race and waits for its end pause; sets $window.
raceToItsEndPause() {
    "${tm[@]}" send-keys -t qz 1
    window=$(gameWindow) || { fail "no window opened for the race"; return 1; }
    placePicture "$window"
    shot="$work/race.png"
    for _ in $(seq 120); do
        sleep 0.25
        if import -window "$window" "$shot" 2>/dev/null && allCrashed; then
            keepShot "$shot" race-end-pause.png
            return 0
        fi
    done
    fail "the race did not end by crashes"
    return 1
}

# Closes the window in the end pause and expects the menu back, waiting.
closeAndExpectTheMenu() {
    "$closer" "$window"
    windowGone 100 || fail "the close button did not close the window"
    waitFor "Starte Spiel"
    sleep 0.5
    shows "Grundeinstellungen:" && fail "$1: keys typed in the end pause opened the settings editor"
    shows "Vielen Dank" && fail "$1: keys typed in the end pause ended the program"
    shows "Starte Spiel" || fail "$1: the menu did not stay"
}

setBaseSpeed 1

if raceToItsEndPause; then
    typeInWindow "$window" 2 8 a d w s
    "${tm[@]}" send-keys -t qz Escape
    sleep 1
    closeAndExpectTheMenu "in the window"
fi

if raceToItsEndPause; then
    "${tm[@]}" send-keys -t qz 2 8 a d w s Escape
    sleep 1
    closeAndExpectTheMenu "in the terminal"
fi

# The menu still takes a fresh key: the settings show player 1's name unchanged.
"${tm[@]}" send-keys -t qz 2
waitFor "Grundeinstellungen:"
shows "8. Name Spieler 1:             Spieler 1" || fail "player 1's name changed"
"${tm[@]}" send-keys -t qz Escape
waitFor "Starte Spiel"
"${tm[@]}" send-keys -t qz 3
waitFor "Vielen Dank, daß sie QUIRLZUG 360°"
expectEndedWith 0

finish "keys in the race's end pause"
