#!/usr/bin/env bash
# The game in English, in a real terminal (tmux) and a real window (Xvfb).
# Under LANG=en_US.UTF-8 (no English locale need be installed) and with
# --lang en the menu, the settings editor and the farewell are English, in
# the German screens' columns; LC_ALL=C with LANGUAGE=en (gettext ignores
# LANGUAGE in the C locale) and --lang de give the German screens. In the
# window: the title says "Sound off"; the start's key table of the README's
# US key file and of a key file with two keys for every action keeps to the
# arena and off the status strip, checked on the pixels; the pause notice
# and the end pause show. The pictures are kept as english-*.png in
# build/e2e-screenshots/ for a person to look at.
# $1: the build folder, holding ./quirlzug.
set -u
. "$(dirname "$0")/tmux_lib.bash" "$1"

english=(LC_ALL= LANG=en_US.UTF-8)
menu=$'\n           Q u i r l z u g   3 6 0 °\n           ~~~~~~~~~~~~~~~~~~~~~~~~~\n\n\n\n   1. Start game\n\n   2. Settings\n\n   3. Quit'
settings='Settings:


1. Turn angle:                 30
2. Base speed:                 6 (1 = fast)
3. Boost/brake refill & use:   7 (1 = fast)
4. Computer skill:             5 (1 = dumb)
5. Shield length (steps):      100 (1 = short)
6. Player 1 colour:            11
7. Player 2 colour:            14
8. Player 1 name:              Spieler 1
9. Player 2 name:              Spieler 2

0. Back

Number:'
farewell=$'\n   Thanks for playing QUIRLZUG 360°!\n                Come back soon!\n\n   Rewritten for today\'s computers, 2026.'

# The pane's first lines, trailing blanks removed, as one text.
paneTop() { screen | head -"$1" | sed 's/ *$//'; }
expectPane() {
    local got
    for _ in $(seq 50); do
        got=$(paneTop "$(wc -l <<<"$2")")
        [ "$got" = "$2" ] && return 0
        sleep 0.1
    done
    fail "$1: the pane showed
$got"
}

# --- The shell in English, by the locale and by --lang.
for how in locale option; do
    # Each run in a state folder of its own: the settings changed below are kept for the next run.
    state="XDG_STATE_HOME=$work/state-$how"
    if [ "$how" = locale ]; then gameArgs=""; launchGame "$state" "${english[@]}"; else gameArgs="--lang en"; launchGame "$state"; fi
    waitFor "1. Start game" || continue
    expectPane "the menu ($how)" "$menu"
    "${tm[@]}" send-keys -t qz 2
    expectPane "the settings ($how)" "$settings"
    "${tm[@]}" send-keys -t qz 1
    waitFor "New value:"
    "${tm[@]}" send-keys -t qz 45 Enter
    waitFor "1. Turn angle:                 45"
    "${tm[@]}" send-keys -t qz 0
    waitFor "1. Start game"
    "${tm[@]}" send-keys -t qz 3
    expectPane "the farewell ($how)" "$farewell"
    expectEndedWith 0
done

# --- German: the C locale whatever LANGUAGE says, and --lang de under an English locale.
for case in "|LC_ALL=C LANGUAGE=en" "--lang de|LC_ALL= LANG=en_US.UTF-8"; do
    gameArgs=${case%%|*}
    # shellcheck disable=SC2086
    launchGame ${case#*|}
    waitFor "1. Starte Spiel" || continue
    "${tm[@]}" send-keys -t qz 3
    waitFor "Vielen Dank, daß sie QUIRLZUG 360°"
    expectEndedWith 0
done

# --- The race window in English.
startXvfb 1280x1024
keys="$work/us.conf"
printf 'player1.slower = Z\nplayer2.left = Keypad 4\nplayer2.left = Left\nplayer2.right = Keypad 6\nplayer2.right = Right
player2.faster = Keypad 8\nplayer2.faster = Up\nplayer2.slower = Keypad 2\nplayer2.slower = Down\n' > "$keys"
two="$work/two.conf"
printf 'player1.left = A\nplayer1.left = Q\nplayer1.right = D\nplayer1.right = E\nplayer1.faster = W\nplayer1.faster = R
player1.slower = Y\nplayer1.slower = Z\nplayer1.shield = S\nplayer1.shield = X\nplayer2.left = Keypad 4\nplayer2.left = Left
player2.right = Keypad 6\nplayer2.right = Right\nplayer2.faster = Keypad 8\nplayer2.faster = Up\nplayer2.slower = Keypad 2
player2.slower = Down\nplayer2.shield = Keypad 5\nplayer2.shield = Right Ctrl\nwindow.end = Escape\nwindow.end = Backspace
window.pause = P\nwindow.pause = Pause\nwindow.go = Return\nwindow.go = Space\nwindow.mute = M\nwindow.mute = F5
window.fullscreen = F11\nwindow.fullscreen = F10\nwindow.screenshot = F12\nwindow.screenshot = F9\n' > "$two"

# The surface's 640 x 480 pixels in screenshot $1 (placed by placePicture), as $2.
surfaceOf() {
    convert "$1" -crop "$((640 * scale))x$((480 * scale))+$offsetX+$offsetY" +repage -sample 640x480 "$2"
}
# How many pixels of the surface picture $1 in the rectangle WxH+X+Y are not black.
litIn() { convert "$1" -crop "$2" +repage -fill white +opaque black -format '%[fx:int(mean*w*h+0.5)]' info:; }

# The start of a race, its picture checked: nothing over the status strip
# (its 8 centre marks alone) and nothing on the arena's outermost pixels.
checkStart() {
    local name=$1 surface="$work/surface.png"
    "${tm[@]}" send-keys -t qz 1
    window=$(gameWindow) || { fail "$name: no window opened for the race"; return 1; }
    placePicture "$window"
    sleep 1.5  # the overlay is painted from the first frame; give a loaded machine time
    import -window "$window" "$work/start.png" 2>/dev/null
    keepShot "$work/start.png" "english-start-$name.png"
    surfaceOf "$work/start.png" "$surface"
    [ "$(litIn "$surface" 640x20+0+0)" = 8 ] || fail "$name: the start paints over the status strip"
    for edge in 638x1+1+21 638x1+1+478 1x458+1+21 1x458+638+21; do
        [ "$(litIn "$surface" "$edge")" = 0 ] || fail "$name: the start paints on the arena's edge ($edge)"
    done
    [ "$(litIn "$surface" 636x456+2+22)" -gt 3000 ] || fail "$name: the start shows no key table"
    title=$(xdotool getwindowname "$window")
    grep -q 'Sound off' <<<"$title" || fail "$name: the title is \"$title\""
}

gameArgs="--lang en --mute --no-replays --keys-file $keys"
launchGame DISPLAY="$DISPLAY" SDL_AUDIODRIVER=dummy
waitFor "1. Start game"
if checkStart us; then
    typeInWindow "$window" Return
    sleep 4.5  # the countdown's three seconds; the race runs
    typeInWindow "$window" p
    sleep 1
    import -window "$window" "$work/paused.png" 2>/dev/null
    keepShot "$work/paused.png" english-paused.png
    surfaceOf "$work/paused.png" "$work/surface.png"
    [ "$(litIn "$work/surface.png" 400x100+120+190)" -gt 800 ] || fail "the pause notice does not show"
    typeInWindow "$window" Escape
    windowGone 70 || fail "Escape did not end the paused race"
fi
waitFor "1. Start game"
# Quick races, set in the English editor: base speed 1, computers of skill 1.
"${tm[@]}" send-keys -t qz 2
waitFor "Number:"
"${tm[@]}" send-keys -t qz 2
waitFor "New value:"
"${tm[@]}" send-keys -t qz 1 Enter
waitFor "2. Base speed:                 1 (1 = fast)"
"${tm[@]}" send-keys -t qz 4
waitFor "New value:"
"${tm[@]}" send-keys -t qz 1 Enter
waitFor "4. Computer skill:             1 (1 = dumb)"
"${tm[@]}" send-keys -t qz 0
waitFor "1. Start game"
"${tm[@]}" send-keys -t qz 1
if window=$(gameWindow); then
    placePicture "$window"
    shot="$work/end.png"
    ended=""
    for _ in $(seq 120); do
        sleep 0.25
        import -window "$window" "$shot" 2>/dev/null && allCrashed && { ended=yes; break; }
    done
    if [ -n "$ended" ]; then
        sleep 1
        import -window "$window" "$shot" 2>/dev/null
        keepShot "$shot" english-end-pause.png
        surfaceOf "$shot" "$work/surface.png"
        [ "$(litIn "$work/surface.png" 300x80+170+250)" -gt 1000 ] || fail "the end pause shows no standings"
    else
        fail "the quick race did not end by crashes"
    fi
    typeInWindow "$window" Escape
    windowGone 100 || fail "Escape did not end the end pause"
else
    fail "no window opened for the quick race"
fi
waitFor "1. Start game"
"${tm[@]}" send-keys -t qz 3
expectEndedWith 0

gameArgs="--lang en --mute --no-replays --keys-file $two"
launchGame DISPLAY="$DISPLAY" SDL_AUDIODRIVER=dummy
waitFor "1. Start game"
if checkStart two-keys; then
    typeInWindow "$window" Escape
    windowGone 70 || fail "Escape did not end the start pause"
fi
waitFor "1. Start game"
"${tm[@]}" send-keys -t qz 3
expectEndedWith 0

finish "the game in English"
