#!/usr/bin/env bash
# The real game with no display to open a window on: "1" at the menu writes
# the graphics error line on the text screen, and below it the line that says
# why there is no window (DISPLAY not set, or no X display answering there),
# and ends with status 1, the terminal's modes restored. The replay viewer
# says the same on standard error, with status 1.
# $1: the build folder, holding ./quirlzug.
set -u
. "$(dirname "$0")/tmux_lib.bash" "$1"

# The game started with the environment changes $2..., at the menu "1"; the
# cause $1 must follow the graphics error.
expectCause() {
    local cause=$1 error
    shift
    startGame "$@"
    "${tm[@]}" send-keys -t qz 1
    waitFor "Graphics error: Graphics not initialized (use initgraph)"
    expectEndedWith 1
    shows "Starte Spiel" || fail "the menu did not stay above the error line"
    # The lines as shown, without the blanks that fill the text screen's rows.
    screen -J | sed 's/ *$//' > "$work/shown"
    error=$(grep -n "^Graphics error: " "$work/shown" | head -1 | cut -d: -f1)
    [ -n "$error" ] || return
    [ "$(sed -n "$((error + 1))p" "$work/shown")" = "Kein Rennfenster: $cause" ] ||
        fail "the line after the graphics error is \"$(sed -n "$((error + 1))p" "$work/shown")\", wanted the cause: $cause"
    [ "$(sed -n "$((error + 2))p" "$work/shown")" = "$afterGame" ] || fail "the shell's line does not follow the cause"
}

expectCause "DISPLAY ist nicht gesetzt (keine Anzeige für das Fenster)" -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER
# A display number no X server has here. SDL's video, trying it, loads D-Bus,
# which keeps an allocation for the life of the process: no leak check there.
for n in $(seq 990 999); do [ -e "/tmp/.X11-unix/X$n" ] || break; done
expectCause "keine X-Anzeige antwortet unter DISPLAY=:$n" -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=":$n" \
    ASAN_OPTIONS=detect_leaks=0

# The viewer, with a replay it can play, says it on standard error.
printf 'quirlzug-replay 1\nturnStep = 30\nbaseSpeed = 6\nreserveRate = 7\ncomputerSkill = 5\nshieldBudget = 100\n' > "$work/race.qzr"
printf 'wormColour = 11 14 10 12\nplayerName1 = A\nplayerName2 = B\nlastBoostMark = 0 0 0 0\n' >> "$work/race.qzr"
printf 'lastBrakeMark = 0 0 0 0\nseed = 1\n@1 \\e\nend passes=1 by=escape winner=0\n' >> "$work/race.qzr"
env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$game" --replay "$work/race.qzr" < /dev/null > "$work/out" 2> "$work/err"
status=$?
[ "$status" = 1 ] || fail "the viewer without a display: status $status, wanted 1 ($(cat "$work/err"))"
[ "$(cat "$work/err")" = "quirlzug: das Rennfenster lässt sich nicht öffnen: DISPLAY ist nicht gesetzt (keine Anzeige für das Fenster)" ] ||
    fail "the viewer without a display said: $(cat "$work/err")"
# In English as the README gives it.
env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$game" --lang en --replay "$work/race.qzr" < /dev/null > "$work/out" 2> "$work/err"
[ "$(cat "$work/err")" = "quirlzug: the race window cannot be opened: DISPLAY is not set (no display to show it on)" ] ||
    fail "the viewer without a display said in English: $(cat "$work/err")"

finish "game without a display"
