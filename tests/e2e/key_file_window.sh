#!/usr/bin/env bash
# The key file in the real game (tmux, Xvfb): a malformed one is named, with
# its line, below the menu until the first race and again after the game,
# and the default keys are used; a good one ($XDG_CONFIG_HOME/quirlzug/
# keys.conf, US keyboard: slower on z) makes z type player 1's "slower", y
# nothing, j player 2's left turn, as the race's replay shows; a file named
# by --keys-file that is not there is named too. Leaves the start with the
# file's keys in build/e2e-screenshots/key-file-start.png.
# $1: the build folder, holding ./quirlzug.
set -u
. "$(dirname "$0")/tmux_lib.bash" "$1"

startXvfb 1280x1024
config="$work/config"
state="$work/state"
mkdir -p "$config/quirlzug"
keys="$config/quirlzug/keys.conf"

# Expects text $1 on the pane, its wrapped lines joined.
joined() {
    for _ in $(seq 50); do
        screen -J | grep -qF -- "$1" && return 0
        sleep 0.1
    done
    fail "the pane never showed \"$1\""
}
# The replay of the last race, once it is saved.
lastReplay() {
    for _ in $(seq 50); do
        file=$(ls "$state"/quirlzug/replays/*.qzr 2>/dev/null | tail -1)
        [ -n "$file" ] && { echo "$file"; return 0; }
        sleep 0.1
    done
    return 1
}
# Starts a slow race, types keys $@ in its start pause, ends it with Escape after its first pass.
raceWithKeys() {
    "${tm[@]}" send-keys -t qz 1
    window=$(gameWindow) || { fail "no window opened for the race"; return 1; }
    sleep 0.5
    typeInWindow "$window" "$@"
    sleep 0.5
    import -window "$window" "$work/start.png"
    typeInWindow "$window" Return
    sleep 3.5
    typeInWindow "$window" Escape
    windowGone 50 || fail "Escape did not end the race"
}

# --- A malformed file: named below the menu, the default keys in force.
printf '# US keyboard\nplayer1.slower = Z\nplayer1.faster = Zett\n' > "$keys"
startGame DISPLAY="$DISPLAY" XDG_CONFIG_HOME="$config" XDG_STATE_HOME="$state" SDL_AUDIODRIVER=dummy
waitFor "$keys" 20
waitFor "Zeile 3: unbekannte Taste \"Zett\"; es gelten die Standardtasten" 20
raceWithKeys z y
waitFor "Starte Spiel"
# The menu is drawn anew as the race's window closes: the notice goes with it.
for _ in $(seq 50); do shows "unbekannte Taste" || break; sleep 0.1; done
shows "unbekannte Taste" && fail "the notice stays after the first race"
grep -q '^@1 zy$' "$(lastReplay)" || fail "with the default keys z is not a key of its own, y not player 1's slower: $(grep '^@' "$(lastReplay)")"
"${tm[@]}" send-keys -t qz 3
expectEndedWith 0
joined "quirlzug: $keys Zeile 3: unbekannte Taste \"Zett\"; es gelten die Standardtasten"
rm -rf "$state"

# --- A good file: z is player 1's slower, y gives nothing, j is player 2's left.
printf '# US keyboard\nplayer1.slower = Z\nplayer2.left = J\nplayer2.left = Keypad 4\n' > "$keys"
startGame DISPLAY="$DISPLAY" XDG_CONFIG_HOME="$config" XDG_STATE_HOME="$state" SDL_AUDIODRIVER=dummy
shows "keys.conf" && fail "a good key file is named on the menu"
raceWithKeys z y j KP_4
keepShot "$work/start.png" key-file-start.png
waitFor "Starte Spiel"
grep -q '^@1 y44$' "$(lastReplay)" || fail "the key file's keys did not type their codes: $(grep '^@' "$(lastReplay)")"
"${tm[@]}" send-keys -t qz 3
expectEndedWith 0
sleep 0.5
shows "quirlzug:" && fail "a good key file gets a message after the game"

# --- --keys-file names a file that is not there.
gameArgs="--keys-file $work/none.conf"
startGame DISPLAY="$DISPLAY" XDG_CONFIG_HOME="$config" XDG_STATE_HOME="$state" SDL_AUDIODRIVER=dummy
waitFor "$work/none.conf" 20
waitFor "No such file or directory; es gelten die Standardtasten"
"${tm[@]}" send-keys -t qz 3
expectEndedWith 0

finish "the key file"
