#!/usr/bin/env bash
# The real game in a real terminal (a detached tmux pane): the menu in colour
# on black, editing a setting, Escape back to the menu, the farewell with exit
# status 0, left on black, and the terminal's modes and colours as they were;
# Ctrl+C ends at once, restored too; started without a terminal to play in
# (standard input or output not one, TERM=dumb) it says so in one line and
# exits with status 2; with TERM unset it plays.
# $1: the build folder, holding ./quirlzug.
set -u

. "$(dirname "$0")/tmux_lib.bash" "$1"

# --- Menu, settings, Escape, farewell.
startGame
shows "           Q u i r l z u g   3 6 0 °" || fail "title line"
shows "           ~~~~~~~~~~~~~~~~~~~~~~~~~" || fail "title underline"
# On black (SGR 40), as the PC showed it: light cyan, cyan and yellow.
expectColours "Q u i r l z u g" "96 40"
expectColours "~~~~" "36 40"
expectColours "1. Starte Spiel" "93 40"
[ "$(cursorRow)" = 12 ] || fail "cursor on row $(cursorRow) of the menu, wanted 12 (line 13)"

# A resized terminal may reflow or lose what it showed: the game draws it all again.
printf '\033[H\033[2J' > "$("${tm[@]}" display -p -t qz '#{pane_tty}')"
for _ in $(seq 50); do
    shows "Starte Spiel" || break
    sleep 0.1
done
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
# The farewell stays on black; the shell goes on below it (line 7) in the terminal's own colours.
expectColours "gespielt haben!" "93 40"
[ "$(screen | sed -n 7p)" = "$afterGame" ] || fail "the shell's next line is not line 7 below the farewell"
expectColours "$afterGame" "39 49"

# --- Ctrl+C at the menu ends the program at once, the terminal restored.
startGame
"${tm[@]}" send-keys -t qz C-c
expectEndedWith 130
shows "Starte Spiel" || fail "the menu did not stay visible after Ctrl+C"
expectColours "$afterGame" "39 49"

# --- No terminal to play in: one line on stderr at once, status 2, the
# terminal untouched. Standard input redirected, standard output redirected
# (the game would run blind), a terminal without cursor control.
"$game" < /dev/null > "$work/out" 2> "$work/err"
status=$?
[ "$status" = 2 ] || fail "without a terminal: status $status, wanted 2"
[ "$(wc -l < "$work/err")" = 1 ] || fail "without a terminal: stderr was: $(cat "$work/err")"
[ -s "$work/out" ] && fail "without a terminal: wrote to stdout: $(cat "$work/out")"

for case in "standard output redirected|> $work/out" "TERM=dumb|TERM=dumb"; do
    name=${case%%|*}
    rm -f "$work/out" "$work/err" "$work/status" "$work/before" "$work/after"
    "${tm[@]}" kill-session -t qz 2>/dev/null
    "${tm[@]}" new-session -d -x 100 -y 30 -s qz \
        "cd $work; stty -g > before; env ${case#*|} $game 2> err; echo \$? > status; stty -g > after; exec sleep 600"
    waitForFile "$work/status" || { "${tm[@]}" send-keys -t qz 3; continue; }
    [ "$(cat "$work/status")" = 2 ] || fail "$name: status $(cat "$work/status"), wanted 2"
    [ "$(wc -l < "$work/err")" = 1 ] || fail "$name: stderr was: $(cat "$work/err")"
    grep -q "braucht ein Terminal" "$work/err" || fail "$name: stderr was: $(cat "$work/err")"
    [ -s "$work/out" ] && fail "$name: wrote to stdout"
    cmp -s "$work/before" "$work/after" || fail "$name: terminal modes changed"
done

# --- TERM unset: the sequences are taken to work; the game plays.
startGame -u TERM
"${tm[@]}" send-keys -t qz 3
waitFor "Vielen Dank, daß sie QUIRLZUG 360°"
expectEndedWith 0

finish "terminal shell"
