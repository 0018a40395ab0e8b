#!/usr/bin/env bash
# The real game in terminals smaller than its 80 x 25 text screen. At 80 x 24
# the 24 rows that hold the cursor show, so the line being typed on stays
# visible when the settings editor reaches the last row. Narrower than 80 or
# shorter than 24: a notice asks for a larger terminal, wrapped to its width,
# and the screen is drawn again as soon as a resize makes it fit.
# $1: the build folder, holding ./quirlzug.
set -u
. "$(dirname "$0")/tmux_lib.bash" "$1"

notice="Bitte das Terminal auf mindestens 80 × 24 Zeichen vergrößern"
# The pane's lines joined by single blanks.
paneText() { screen | tr -s ' \n' '  ' | sed 's/ *$//'; }
resize() { "${tm[@]}" resize-window -t qz -x "$1" -y "$2"; }
# Waits up to 3 s until the joined lines of the pane read $1.
waitForPaneText() {
    for _ in $(seq 30); do
        [ "$(paneText)" = "$1" ] && return 0
        sleep 0.1
    done
    fail "the pane never read \"$1\", it reads \"$(paneText)\""
}
# Four malformed numbers typed at the editor's "Neuer Wert:", each with Enter.
typeMalformedNumbers() {
    for _ in 1 2 3 4; do
        "${tm[@]}" send-keys -t qz x Enter
        sleep 0.2
    done
}
# The number of the pane's line that reads $1.
lineOf() { screen | grep -n -x -F -- "$1" | head -1 | cut -d: -f1; }

# --- Too small: the notice, whole at every width, then the menu once it fits.
paneColumns=50 paneRows=12 launchGame
waitFor "Bitte"
waitForPaneText "$notice (jetzt 50 × 12)."
resize 20 6
waitForPaneText "$notice (jetzt 20 × 6)."
resize 100 30
waitFor "Starte Spiel" 30
[ "$(screen | sed -n 2p)" = "           Q u i r l z u g   3 6 0 °" ] || fail "no title on line 2 after the resize"
shows "Bitte" && fail "the notice stayed after the resize"
resize 79 30
waitForPaneText "$notice (jetzt 79 × 30)."
# Keys still reach the game while the notice shows; it draws what they lead to.
"${tm[@]}" send-keys -t qz 2
sleep 0.3
resize 80 24
waitFor "0. Ende" 30
shows "Grundeinstellungen:" || fail "the settings screen is not back at 80 x 24"
"${tm[@]}" send-keys -t qz Escape
waitFor "Starte Spiel"
"${tm[@]}" send-keys -t qz 3
waitFor "gespielt haben!"
expectEndedWith 0

# --- 80 x 24: the editor's malformed numbers fill the screen down to row 25;
# the rows shown follow the cursor, the prompt stays on the last line.
paneColumns=80 paneRows=24 startGame
"${tm[@]}" send-keys -t qz 2
waitFor "Grundeinstellungen:"
"${tm[@]}" send-keys -t qz 1
waitFor "Neuer Wert:"
typeMalformedNumbers
waitFor "Ungültige Zahl!"
[ "$(screen | sed -n 23p)" = "Ungültige Zahl!" ] || fail "line 23 at 80 x 24: \"$(screen | sed -n 23p)\""
[ "$(screen | sed -n 24p)" = "Neuer Wert:" ] || fail "line 24 at 80 x 24: \"$(screen | sed -n 24p)\""
[ "$(cursorRow)" = 23 ] || fail "cursor on row $(cursorRow) at 80 x 24, wanted 23 (the last line)"
"${tm[@]}" send-keys -t qz 1 2
waitFor "Neuer Wert: 12"
[ "$(screen | sed -n 24p)" = "Neuer Wert: 12" ] || fail "the typed number is not on the last line"
"${tm[@]}" send-keys -t qz Enter
waitFor "1. Drehwinkel:                 12"
[ "$(screen | sed -n 1p)" = "Grundeinstellungen:" ] || fail "the redrawn settings screen does not start on line 1"

# Ended at the bottom row: the shell's next line comes below the last text line.
"${tm[@]}" send-keys -t qz 1
waitFor "Neuer Wert:"
typeMalformedNumbers
"${tm[@]}" send-keys -t qz 4 2
waitFor "Neuer Wert: 42"
"${tm[@]}" send-keys -t qz C-c
expectEndedWith 130
typed=$(lineOf "Neuer Wert: 42")
if [ -z "$typed" ] || [ "$(lineOf "$afterGame")" != $((typed + 1)) ]; then
    fail "after Ctrl+C at 80 x 24 the shell's line is not right below the last text line"
fi

finish "small terminals"
