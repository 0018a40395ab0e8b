#!/usr/bin/env bash
# The real game with no display to open a window on: "1" at the menu writes
# the graphics error line on the text screen and ends with status 1, the
# terminal's modes restored.
# $1: the build folder, holding ./quirlzug.
set -u
. "$(dirname "$0")/tmux_lib.bash" "$1"

startGame -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER
"${tm[@]}" send-keys -t qz 1
waitFor "Graphics error: Graphics not initialized (use initgraph)"
expectEndedWith 1
shows "Starte Spiel" || fail "the menu did not stay above the error line"

finish "game without a display"
