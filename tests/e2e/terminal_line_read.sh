#!/usr/bin/env bash
# The real game in a real terminal (tmux): an arrow key in the settings editor
# types nothing into the line that follows. Up at "Nummer: " asks for a value
# (its lead code is below "8"); its second code must not show behind
# "Neuer Wert: ", and a number typed then is well-formed. Up in the middle
# of a value adds nothing to it either.
# $1: the build folder, holding ./quirlzug.
set -u

. "$(dirname "$0")/tmux_lib.bash" "$1"

startGame
"${tm[@]}" send-keys -t qz 2
waitFor "Grundeinstellungen:"

"${tm[@]}" send-keys -t qz Up
waitFor "Neuer Wert:"
sleep 0.3
line=$(screen | grep -F "Neuer Wert:")
[ "$line" = "Neuer Wert:" ] || fail "the arrow's second code was typed into the value: \"$line\""
"${tm[@]}" send-keys -t qz 7 Enter
# The editor draws itself anew: the prompt goes.
for _ in $(seq 50); do
    shows "Neuer Wert:" || break
    sleep 0.1
done
sleep 0.2
shows "Ungültige Zahl!" && fail "7 after the arrow was taken as a malformed number"
shows "Runtime error" && fail "7 after the arrow ended the program"
shows "1. Drehwinkel:                 30" || fail "the value after an arrow changed a setting"

# "1", then 4, Up, 5: the arrow adds nothing, 45 is stored.
"${tm[@]}" send-keys -t qz 1
waitFor "Neuer Wert:"
"${tm[@]}" send-keys -t qz 4 Up 5 Enter
waitFor "1. Drehwinkel:                 45"

"${tm[@]}" send-keys -t qz Escape
waitFor "Starte Spiel"
"${tm[@]}" send-keys -t qz 3
waitFor "Vielen Dank, daß sie QUIRLZUG 360°"
expectEndedWith 0

finish "line reads in the terminal"
