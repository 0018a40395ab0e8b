#!/usr/bin/env bash
# The real game in a real terminal (a detached tmux pane): the menu in colour,
# editing a setting, Escape back to the menu, the farewell with exit status 0
# and the terminal's modes as they were; Ctrl+C ends at once, restored too;
# started without a terminal it says so and exits with status 2.
# $1: the build folder, holding ./quirlzug.
set -u

build=$(cd "${1:?build folder}" && pwd)
game="$build/quirlzug"
work=$(mktemp -d)
tm=(tmux -L "qz-$$" -f /dev/null)
export LANG=C.UTF-8 LC_ALL=C.UTF-8  # capture-pane gives UTF-8 only under a UTF-8 locale

cleanup() {
    "${tm[@]}" kill-server 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() {
    echo "FAIL: $*"
    echo "--- the pane:"
    "${tm[@]}" capture-pane -p -t qz 2>/dev/null
    echo "---"
    failures=$((failures + 1))
}
screen() { "${tm[@]}" capture-pane -p -t qz "$@"; }
shows() { screen | grep -qF -- "$1"; }

# Waits up to 10 s until the pane shows the text.
waitFor() {
    for _ in $(seq 100); do
        shows "$1" && return 0
        sleep 0.1
    done
    fail "the pane never showed \"$1\""
    return 1
}

# Waits up to 10 s until the file exists.
waitForFile() {
    for _ in $(seq 100); do
        [ -s "$1" ] && return 0
        sleep 0.1
    done
    fail "$1 never written (the game did not end)"
    return 1
}

# Starts the game in a fresh 100 x 30 pane; the pane stays after it ends.
startGame() {
    "${tm[@]}" kill-session -t qz 2>/dev/null
    rm -f "$work"/before "$work"/after "$work"/exit
    cat > "$work/run.sh" <<EOF
cd "$work"
stty -g > before
"$game"
echo "EXIT=\$?" > exit
stty -g > after
exec sleep 600
EOF
    "${tm[@]}" new-session -d -x 100 -y 30 -s qz "sh $work/run.sh"
    waitFor "Starte Spiel"
}

expectEndedWith() {
    waitForFile "$work/after" || return
    [ "$(cat "$work/exit")" = "EXIT=$1" ] || fail "exit: $(cat "$work/exit"), wanted status $1"
    cmp -s "$work/before" "$work/after" || fail "terminal modes not restored: $(cat "$work/before") became $(cat "$work/after")"
}

cursorRow() { "${tm[@]}" display -p -t qz '#{cursor_y}'; }

# --- Menu, settings, Escape, farewell.
startGame
shows "           Q u i r l z u g   3 6 0 °" || fail "title line"
shows "           ~~~~~~~~~~~~~~~~~~~~~~~~~" || fail "title underline"
screen -e | grep -qF $'\e[96mQ u i r l z u g' || fail "title not in light cyan (SGR 96)"
screen -e | grep -qF $'\e[36m~~~~' || fail "underline not in cyan (SGR 36)"
screen -e | grep -qF $'\e[93m1. Starte Spiel' || fail "menu not in yellow (SGR 93)"
[ "$(cursorRow)" = 12 ] || fail "cursor on row $(cursorRow) of the menu, wanted 12 (line 13)"

# Function and cursor keys are whole keys: none of their bytes acts as Escape.
"${tm[@]}" send-keys -t qz Up Left F1 F5 F12 Home End PageDown Insert Delete
sleep 0.3
shows "Vielen Dank" && fail "a cursor or function key ended the program"

"${tm[@]}" send-keys -t qz 2
waitFor "Grundeinstellungen:"
shows "1. Drehwinkel:                 30" || fail "default turn step"
"${tm[@]}" send-keys -t qz 1
waitFor "Neuer Wert:"
"${tm[@]}" send-keys -t qz 45 Enter
waitFor "1. Drehwinkel:                 45"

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

if [ "$failures" -gt 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "terminal shell: all checks passed"
