#!/usr/bin/env bash
# Game controllers in the race window on a virtual X display (Xvfb): the probe
# plays SDL's virtual controllers into the window and checks the key codes
# that reach the key queue (every control of both players, held turns through
# race passes and a pause, plugging in and out, a second window); see
# tests/tools/gamepad_probe.cpp. Without a display no window opens.
# $1: the build folder, holding tests/tools/quirlzug-gamepad-probe.
set -u
. "$(dirname "$0")/tmux_lib.bash" "$1"
probe="$build/tests/tools/quirlzug-gamepad-probe"

env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER timeout 60 "$probe" > /dev/null 2> "$work/report"
status=$?
if [ "$status" != 1 ] || [ "$(cat "$work/report")" != "no window" ]; then
    echo "FAIL: without a display: status $status, report: $(cat "$work/report")"
    failures=$((failures + 1))
fi

startXvfb 1280x1024
timeout 120 "$probe" > /dev/null 2> "$work/report"
status=$?
cat "$work/report"
if [ "$status" != 0 ] || ! grep -qx "gamepads: all passed" "$work/report"; then
    echo "FAIL: the probe ended with status $status"
    failures=$((failures + 1))
fi
finish "gamepads in the race window"
