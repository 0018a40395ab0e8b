#!/usr/bin/env bash
# The game's sound with SDL's other audio drivers (tmux, Xvfb): under the
# dummy driver a race sounds as ever and nothing is said; with no audio
# device at all (a driver that does not exist) the game plays silently, the
# terminal shows nothing but the game's own screens and nothing is written to
# standard error; --mute starts with the sound off (the title says "Ton
# aus", the disk driver writes silence) and m turns it on again.
# $1: the build folder, holding ./quirlzug.
set -u
. "$(dirname "$0")/tmux_lib.bash" "$1"
keepRealPauses  # it looks at what the real pauses do

startXvfb 1280x1024
log="$work/sound.log"
title() { xdotool getwindowname "$window" 2> /dev/null; }

# One quick race to its end pause, then back to the menu and the game's end.
# The game's standard error goes to $work/stderr.
quickRace() {
    beforeGame="exec 2> '$work/stderr'"
    startGame DISPLAY="$DISPLAY" QUIRLZUG_SOUND_LOG="$log" "$@"
    setQuickRaces
    "${tm[@]}" send-keys -t qz 1
    window=$(gameWindow) || { fail "no window"; return 1; }
    sleep 0.5
    [ -n "${beforeRace:-}" ] && "$beforeRace"
    typeInWindow "$window" Return
    placePicture
    shot="$work/shot.png"
    for _ in $(seq 120); do
        sleep 0.25
        import -window "$window" "$shot" 2> /dev/null && allCrashed && break
    done
    allCrashed || fail "the race did not end by crashes"
    typeInWindow "$window" Return
    windowGone 50 || fail "Enter did not end the end pause"
    waitFor "Starte Spiel"
    "${tm[@]}" send-keys -t qz 3
    expectEndedWith 0
}
# The pane shows the game's screens and the test's shell line, nothing else.
quietPane() {
    screen | grep -v -e '^ *$' -e 'Vielen Dank' -e 'gespielt haben' -e 'Neu geschrieben' -e "$afterGame" |
        grep -q . && fail "$1: the terminal shows more than the game's screens: $(screen)"
    [ -s "$work/stderr" ] && fail "$1: the game wrote to standard error: $(cat "$work/stderr")"
}

# --- The dummy driver: the sounds are played, nothing is said.
rm -f "$log"
quickRace SDL_AUDIODRIVER=dummy
[ "$(grep -c ' crash ' "$log" 2> /dev/null)" = 4 ] || fail "dummy driver: wanted four crash sounds: $(cat "$log" 2> /dev/null)"
grep -q ' race-won ' "$log" 2> /dev/null || fail "dummy driver: no winner's tune"
quietPane "the dummy driver"

# --- No audio device: silent, and nothing said.
rm -f "$log"
quickRace SDL_AUDIODRIVER=no-such-driver
[ -e "$log" ] && fail "without an audio device sounds were played: $(cat "$log")"
quietPane "no audio device"

# --- --mute: the title says so, the disk driver writes silence; m turns the sound on.
rm -f "$log"
gameArgs="--mute"
checkMuted() {
    for _ in $(seq 20); do
        [[ "$(title)" == *"Ton aus"* ]] && break
        sleep 0.1
    done
    [[ "$(title)" == *"Ton aus"* ]] || fail "--mute: the title does not say the sound is off: $(title)"
    sleep 2
    cp "$work/audio.raw" "$work/muted.raw"
    [ -s "$work/muted.raw" ] || fail "the disk driver wrote nothing"
    [ "$(tr -d '\0' < "$work/muted.raw" | wc -c)" = 0 ] || fail "--mute: the disk driver wrote sound"
    typeInWindow "$window" m
    sleep 0.3
    [[ "$(title)" == *"Ton aus"* ]] && fail "m did not turn the sound on: $(title)"
}
beforeRace=checkMuted
quickRace SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/audio.raw"
beforeRace=""
grep -q ' tick ' "$log" 2> /dev/null || fail "m: no countdown's tick after the sound went on: $(cat "$log" 2> /dev/null)"
[ "$(grep -c ' crash ' "$log" 2> /dev/null)" = 4 ] || fail "m: wanted four crash sounds once the sound was on"
[ "$(tr -d '\0' < "$work/audio.raw" | wc -c)" -gt 0 ] || fail "m: the disk driver wrote nothing but silence"

finish "sound drivers"
