#!/usr/bin/env bash
# The display goes away during a race: the real game in tmux races in its
# window on Xvfb, and the X server is killed. The game restores the terminal
# first, then writes its own line "Graphics error: ..." below the menu, with
# none of Xlib's text, and ends with status 1; the shell goes on below it in
# the terminal's own colours. With SDL's chosen renderer and with OpenGL.
# $1: the build folder, holding ./quirlzug.
set -u
. "$(dirname "$0")/tmux_lib.bash" "$1"

for renderer in "" opengl; do
    name="renderer ${renderer:-chosen}"
    startXvfb 1280x1024
    startGame DISPLAY="$DISPLAY" ${renderer:+SDL_RENDER_DRIVER=$renderer}
    "${tm[@]}" send-keys -t qz 1
    window=$(gameWindow) || fail "$name: no window opened for the race"
    # The start pause: the window open and showing the arena.
    [ -n "$window" ] && { waitForPicture || fail "$name: the window never showed the arena"; }
    stopXvfb
    expectEndedWith 1
    errors=$(screen | grep -c "^Graphics error: ")
    [ "$errors" = 1 ] || fail "$name: $errors lines begin with \"Graphics error: \", wanted 1"
    error=$(screen | grep -n "^Graphics error: " | head -1 | cut -d: -f1)
    if [ -z "$error" ] || [ "$(screen | sed -n "$((error + 1))p")" != "$afterGame" ]; then
        fail "$name: the shell's line does not follow the error line"
    fi
    screen | grep -qi -e "XIO" -e "X connection" -e "X server" -e "shutdown" && fail "$name: Xlib's text is on the screen"
    [ "$(screen | sed -n 11p)" = "   3. Ende" ] || fail "$name: the menu did not stay above the error"
    expectColours "Graphics error: " "39 49"
done

finish "display lost during a race"
