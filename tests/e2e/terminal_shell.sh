#!/usr/bin/env bash
# The real game in a real terminal (a detached tmux pane): the menu in colour,
# editing a setting, Escape back to the menu, the farewell with exit status 0
# and the terminal's modes as they were; Ctrl+C ends at once, restored too;
# started without a terminal it says so and exits with status 2.
# $1: the build folder, holding ./quirlzug.
set -u

. "$(dirname "$0")/tmux_lib.bash" "$1"

# --- Menu, settings, Escape, farewell.
startGame
shows "           Q u i r l z u g   3 6 0 °" || fail "title line"
shows "           ~~~~~~~~~~~~~~~~~~~~~~~~~" || fail "title underline"
screen -e | grep -qF $'\e[96mQ u i r l z u g' || fail "title not in light cyan (SGR 96)"
screen -e | grep -qF $'\e[36m~~~~' || fail "underline not in cyan (SGR 36)"
screen -e | grep -qF $'\e[93m1. Starte Spiel' || fail "menu not in yellow (SGR 93)"
[ "$(cursorRow)" = 12 ] || fail "cursor on row $(cursorRow) of the menu, wanted 12 (line 13)"

# A resized terminal may reflow or lose what it showed: the game draws it all again.
printf '\033[H\033[2J' > "$("${tm[@]}" display -p -t qz '#{pane_tty}')"
sleep 0.2
shows "Starte Spiel" && fail "the pane was not wiped for the resize check"
"${tm[@]}" resize-window -t qz -x 90 -y 30
waitFor "Starte Spiel" 30
shows "           Q u i r l z u g   3 6 0 °" || fail "title after a resize"

# Function and cursor keys are whole keys: none of their bytes acts as Escape.
"${tm[@]}" send-keys -t qz Up Left F1 F5 F12 Home End PageDown Insert Delete
sleep 0.3
shows "Vielen Dank" && fail "a cursor or function key ended the program"

"${tm[@]}" send-keys -t qz 2
waitFor "Grundeinstellungen:"
shows "1. Drehwinkel:                 30" || fail "default turn step"
setSetting 1 45 "1. Drehwinkel:                 45"

"${tm[@]}" send-keys -t qz Escape
waitFor "Starte Spiel"
shows "Grundeinstellungen:" && fail "settings still shown after Escape"

"${tm[@]}" send-keys -t qz 3
waitFor "Vielen Dank, daß sie QUIRLZUG 360°"
shows "                gespielt haben!" || fail "farewell line 3"
expectEndedWith 0
shows "Starte Spiel" && fail "menu text left on the farewell screen"
[ "$(cursorRow)" = 6 ] || fail "cursor on row $(cursorRow) after the farewell, wanted 6 (line 7)"

# --- Ctrl+C at the menu ends the program at once, the terminal restored.
startGame
"${tm[@]}" send-keys -t qz C-c
expectEndedWith 130
shows "Starte Spiel" || fail "the menu did not stay visible after Ctrl+C"

# --- No terminal: one line on stderr, status 2.
"$game" < /dev/null > "$work/out" 2> "$work/err"
status=$?
[ "$status" = 2 ] || fail "without a terminal: status $status, wanted 2"
[ "$(wc -l < "$work/err")" = 1 ] || fail "without a terminal: stderr was: $(cat "$work/err")"
[ -s "$work/out" ] && fail "without a terminal: wrote to stdout: $(cat "$work/out")"

finish "terminal shell"
