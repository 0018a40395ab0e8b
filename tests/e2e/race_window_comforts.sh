#!/usr/bin/env bash
# The race window's comforts, in the real game under Xvfb (no window manager):
# - with --classic: "p" freezes the picture (two screenshots a second apart
#   are the same) and keys typed meanwhile are dropped (the shield keys leave
#   no dark trail); F12 saves a PNG equal to the window's picture, named by
#   the date and time, a second one beside it, the title names the file;
#   "p" lets the race go on (the trails grow); the Pause key pauses again;
#   Escape while paused ends the race;
# - without it: the start pause shows the worms' names in their colours, and
#   a paused race shows its notice; F12 into a folder that does not exist
#   says so in the title and the race goes on; F11 covers the display with
#   the whole picture at double size, the next race opens so, and F11 brings
#   back the window of the picture's size.
# Leaves screenshots in BUILD/e2e-screenshots: start-overlay.png, paused.png
# and full-screen.png.
# $1: the build folder, holding ./quirlzug.
set -u
. "$(dirname "$0")/tmux_lib.bash" "$1"
keepRealPauses  # its looks at the start pause need the seconds before the countdown

startXvfb 1280x1024
shots="$work/shots"
mkdir -p "$shots"
shot="$work/shot.png"

# Lit (not black) pixels of a picture.
nonBlack() { convert "$1" -fill white +opaque black -format '%[fx:int(mean*w*h+0.5)]' info:; }
title() { xdotool getwindowname "$window" 2>/dev/null; }
# Waits up to 10 s until the window's title holds $1.
waitForTitle() {
    for _ in $(seq 100); do
        [[ "$(title)" == *"$1"* ]] && return 0
        sleep 0.1
    done
    return 1
}
# Waits up to 10 s until the folder $1 holds $2 files.
waitForFiles() {
    for _ in $(seq 100); do
        [ "$(ls "$1" | wc -l)" -ge "$2" ] && return 0
        sleep 0.1
    done
    return 1
}
# Waits up to 10 s until the window is at $1 ("X,Y WxH", or "WxH" alone) and
# shows the whole picture there; false if it never is.
waitForPlace() {
    for _ in $(seq 40); do
        placePicture
        if [ "$X,$Y ${WIDTH}x$HEIGHT" = "$1" ] || [ "${WIDTH}x$HEIGHT" = "$1" ]; then
            waitForPicture && return 0
        fi
        sleep 0.25
    done
    return 1
}
# Waits up to 20 s until the window's picture has more lit pixels than $1: the trails grow.
waitForTrails() {
    for _ in $(seq 40); do
        sleep 0.5
        import -window "$window" "$shot"
        [ "$(nonBlack "$shot")" -gt "$1" ] && return 0
    done
    return 1
}
# The border's corners and middles, and the status strip's outer slots: the
# whole picture is shown. A slot shows its white centre mark, or the red box
# of a worm that has crashed already (the start pixels are random: a worm can
# start close to the border, heading for it).
expectWholePicture() {
    local point colour what=$1
    placePicture
    import -window "$window" "$shot"
    for point in "0 20" "639 20" "0 479" "639 479" "320 479" "639 250"; do
        set -- $point
        [ "$(surfaceColour "$shot" "$1" "$2" "$scale" "$offsetX" "$offsetY")" = FFFFFF ] ||
            { fail "$what: surface pixel ($1, $2) is not white at scale $scale"; return; }
    done
    for point in "70 16" "520 17"; do
        set -- $point
        colour=$(surfaceColour "$shot" "$1" "$2" "$scale" "$offsetX" "$offsetY")
        [ "$colour" = FFFFFF ] || [ "$colour" = AA0000 ] ||
            { fail "$what: surface pixel ($1, $2) is #$colour, not a centre mark or a crash box, at scale $scale"; return; }
    done
    [ "$(surfaceColour "$shot" 320 250 "$scale" "$offsetX" "$offsetY")" != FFFFFF ] || fail "$what: the middle is white"
}
setSlowRace() {
    "${tm[@]}" send-keys -t qz 2
    waitFor "Grundeinstellungen:"
    setSetting 2 100 "2. Grundgeschwindigkeit:       100 (1 = schnell)"
    "${tm[@]}" send-keys -t qz 0
    waitFor "Starte Spiel"
}
# Starts the game with options $1, sets the slow race and starts it: $window.
openSlowRace() {
    gameArgs=$1
    startGame DISPLAY="$DISPLAY"
    setSlowRace
    "${tm[@]}" send-keys -t qz 1
    window=$(gameWindow) || fail "no window opened for the race"
}

# ---- With --classic: pausing, screenshots.
openSlowRace "--classic --screenshots $shots"
if [ -n "$window" ]; then
    waitForPicture || fail "the window never showed the arena"
    atStart=$(nonBlack "$work/picture.png")
    waitForTrails "$((atStart + 20))" || fail "the trails did not grow after the start pause"

    typeInWindow "$window" p
    waitForStill "$window" "$work/paused-1.png" || fail "the picture did not stand still after p"
    typeInWindow "$window" s KP_5 a d
    sleep 1
    import -window "$window" "$work/paused-2.png"
    samePicture "$work/paused-1.png" "$work/paused-2.png" || fail "the picture changed while paused"

    typeInWindow "$window" F12
    waitForFiles "$shots" 1
    first=$(ls "$shots" | head -1)
    if [[ "$first" =~ ^quirlzug-[0-9]{4}-[0-9]{2}-[0-9]{2}_[0-9]{2}-[0-9]{2}-[0-9]{2}\.png$ ]]; then
        identify -format '%w %h' "$shots/$first" | grep -qx '640 480' || fail "F12's picture is not 640 x 480"
        # The window shows the surface at scale 1 here: the two are the same picture.
        samePicture "$shots/$first" "$work/paused-2.png" || fail "F12's picture differs from the window's"
        waitForTitle "Bild gespeichert: $first" || fail "the title does not name the picture: $(title)"
    else
        fail "F12 saved \"$first\" in $shots, wanted quirlzug-DATE_TIME.png"
    fi
    typeInWindow "$window" F12
    waitForFiles "$shots" 2
    [ "$(ls "$shots" | wc -l)" = 2 ] || fail "a second F12 did not save a second picture: $(ls "$shots")"
    samePicture "$shots/$(ls "$shots" | tail -1)" "$shots/$first" || fail "the second picture differs from the first"

    typeInWindow "$window" p
    waitForTrails "$(nonBlack "$work/paused-2.png")" || fail "the race did not go on after the second p"
    sleep 1
    import -window "$window" "$shot"
    [ "$(countColour "$shot" 00AAAA)" = 0 ] || fail "player 1's shield key typed while paused was not dropped"
    [ "$(countColour "$shot" AA5500)" = 0 ] || fail "player 2's shield key typed while paused was not dropped"

    typeInWindow "$window" Pause
    waitForStill "$window" "$work/paused-1.png" || fail "the picture did not stand still after the Pause key"
    sleep 1
    import -window "$window" "$work/paused-2.png"
    samePicture "$work/paused-1.png" "$work/paused-2.png" || fail "the picture changed while paused by the Pause key"
    typeInWindow "$window" Escape
    windowGone 100 || fail "Escape while paused did not end the race"
fi
waitFor "Starte Spiel"
"${tm[@]}" send-keys -t qz 3
expectEndedWith 0

# ---- The overlay, a folder that cannot be written, full screen.
openSlowRace "--screenshots $work/missing"
if [ -n "$window" ]; then
    waitForPicture || fail "the window never showed the arena"
    shot="$work/picture.png"
    keepShot "$shot" start-overlay.png
    # Names, rings and arrows in the worms' colours, the keys in grey.
    for colour in 55FFFF FFFF55 55FF55 FF5555 AAAAAA; do
        [ "$(countColour "$shot" $colour)" -gt 100 ] || fail "the start overlay shows little of #$colour"
    done
    shot="$work/shot.png"
    # The first pass takes it away.
    gone=""
    for _ in $(seq 40); do
        sleep 0.5
        import -window "$window" "$shot"
        [ "$(countColour "$shot" AAAAAA)" = 0 ] && { gone=yes; break; }
    done
    [ -n "$gone" ] || fail "the start overlay is still there after twenty seconds"

    typeInWindow "$window" F12
    waitForTitle "Bild nicht gespeichert: $work/missing: Ordner nicht gefunden" ||
        fail "the title does not say the picture was not saved: $(title)"
    [ -e "$work/missing" ] && fail "F12 made the missing folder"
    import -window "$window" "$work/before.png"
    waitForTrails "$(nonBlack "$work/before.png")" || fail "the race did not go on after the failed F12"

    typeInWindow "$window" p
    for _ in $(seq 40); do
        sleep 0.25
        import -window "$window" "$shot"
        [ "$(countColour "$shot" FFFFFF)" -gt 2400 ] && break
    done
    keepShot "$shot" paused.png
    [ "$(countColour "$shot" FFFFFF)" -gt 2400 ] || fail "the paused race shows no notice"
    typeInWindow "$window" p

    typeInWindow "$window" F11
    waitForPlace "0,0 1280x1024"
    [ "$X,$Y ${WIDTH}x$HEIGHT" = "0,0 1280x1024" ] || fail "F11: window at $X,$Y ${WIDTH}x$HEIGHT, wanted the display"
    expectWholePicture "full screen"
    keepShot "$shot" full-screen.png
    typeInWindow "$window" Escape
    windowGone 100 || fail "Escape did not end the race in full screen"
fi
waitFor "Starte Spiel"
"${tm[@]}" send-keys -t qz 1
window=$(gameWindow) || fail "no window opened for the second race"
if [ -n "$window" ]; then
    waitForPlace "0,0 1280x1024"
    [ "$X,$Y ${WIDTH}x$HEIGHT" = "0,0 1280x1024" ] || fail "the next race: window at $X,$Y ${WIDTH}x$HEIGHT, wanted full screen"
    expectWholePicture "the next race in full screen"
    typeInWindow "$window" F11
    waitForPlace 640x480
    [ "${WIDTH}x$HEIGHT" = 640x480 ] || fail "F11 again: window of ${WIDTH}x$HEIGHT, wanted 640x480"
    expectWholePicture "back from full screen"
    typeInWindow "$window" Escape
    # A key typed in the terminal before the window has closed belongs to the race.
    windowGone 300 || fail "Escape did not close the window"
fi
waitFor "Starte Spiel"
"${tm[@]}" send-keys -t qz 3
expectEndedWith 0

finish "comforts of the race window"
