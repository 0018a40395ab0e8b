#!/usr/bin/env bash
# Network play through breaks of the wire, as a Wi-Fi that drops out would
# make them: a cut of 20 s in the middle of a race holds it on both sides
# (ENet gives the link up meanwhile and the guest knocks again by itself);
# once the wire is back the race goes on where it stood, keys typed after
# it reach both races, and both replays hold the same race. A cut of 40 s
# ends the race on both sides after 30 s: both save it as ended by the
# connection, the host's menu and the guest's window say so, and the guest
# stays, offering to wait for the host again.
# $1: the build folder, holding ./quirlzug.
set -u
. "$(dirname "$0")/tmux_lib.bash" "$1"
. "$e2e/net_lib.bash"
requireNamespaces
makeWire 5 1 0
startDisplay hostDisplay
startDisplay guestDisplay

gamesInNamespaces
startGame DISPLAY="$hostDisplay" XDG_STATE_HOME="$work/host"
waitFor " --join $hostIp:47360 --code "
code=$(screen | grep -o -- '--code [0-9]*' | awk '{print $2}')
DISPLAY="$guestDisplay" XDG_STATE_HOME="$work/guest" "$work/in-guest-ns" --join "$hostIp" --code "$code" \
    < /dev/null > "$work/guest.out" 2> "$work/guest.err" &
guestPid=$!
waitFor "Mitspieler $guestIp ist dabei"
guestWindow=$(windowOn "$guestDisplay") || fail "the guest opened no window"
# Slow worms, so that the race outlasts the cut.
setBaseSpeed 100

replays() { ls "$work/$1/quirlzug/replays/" 2> /dev/null | grep -c qzr; }
newest() { ls -t "$work/$1/quirlzug/replays/"*.qzr 2> /dev/null | head -1; }
# Waits up to $2 tenths of a second until both sides have saved $1 replays.
waitForReplays() {
    for _ in $(seq "$2"); do
        [ "$(replays host)" -ge "$1" ] && [ "$(replays guest)" -ge "$1" ] && return 0
        sleep 0.1
    done
    fail "the sides did not save replay $1"
    return 1
}

# --- A cut of 20 s in the middle of a race: held, and then it goes on.
"${tm[@]}" send-keys -t qz 1
hostWindow=$(windowOn "$hostDisplay") || fail "no race window on the host"
sleep 5
DISPLAY="$guestDisplay" import -window "$guestWindow" "$work/guest-start.png"
keepShot "$work/guest-start.png" net-guest-start.png
sleep 5.5
typeOn "$hostDisplay" "$hostWindow" d w
typeOn "$guestDisplay" "$guestWindow" KP_4 a
sleep 0.5
cutWire 20000
sleep 10
DISPLAY="$guestDisplay" import -window "$guestWindow" "$work/held.png"
keepShot "$work/held.png" net-break-held.png
sleep 11
# The wire is back: the guest knocks again within its next try (3 s).
sleep 4
kill -0 "$guestPid" 2> /dev/null || fail "the guest ended in the cut: $(cat "$work/guest.err")"
typeOn "$hostDisplay" "$hostWindow" a s
typeOn "$guestDisplay" "$guestWindow" KP_6 d
sleep 1
typeOn "$hostDisplay" "$hostWindow" Escape
waitForReplays 1 100
host=$(newest host)
guest=$(newest guest)
cmp -s <(withoutComments "$host") <(withoutComments "$guest") ||
    fail "the cut race's replays differ: $(diff <(withoutComments "$host") <(withoutComments "$guest") | head -5)"
grep -q "by=escape" "$host" || fail "the cut race did not end by the host's Escape: $(tail -1 "$host")"
[ "$(grep -c '^@' "$host")" -ge 2 ] || fail "the keys typed around the cut are not in the replay: $(cat "$host")"
waitFor "Starte Spiel"
shows "Mitspieler $guestIp ist dabei" || fail "the host's menu lost the guest after the cut"

# --- A cut of 40 s: both sides end the race after 30 s, by the connection.
"${tm[@]}" send-keys -t qz 1
hostWindow=$(windowOn "$hostDisplay") || fail "no race window on the host"
sleep 11
cutWire 40000
waitForReplays 2 450
for side in host guest; do
    grep -q "by=connection" "$(newest $side)" || fail "the $side's race ends $(tail -1 "$(newest $side)")"
done
waitFor "Verbindung zum Mitspieler verloren" 100
said=""
for _ in $(seq 100); do
    said=$(DISPLAY="$guestDisplay" xdotool getwindowname "$guestWindow" 2> /dev/null)
    case $said in *"Verbindung zum Gastgeber verloren"*) break ;; esac
    sleep 0.1
done
case $said in *"Verbindung zum Gastgeber verloren"*) ;; *) fail "the guest's window says \"$said\"" ;; esac
kill -0 "$guestPid" 2> /dev/null || fail "the guest ended instead of offering to wait again"
DISPLAY="$guestDisplay" import -window "$guestWindow" "$work/offer.png"
keepShot "$work/offer.png" net-guest-offer.png
typeOn "$guestDisplay" "$guestWindow" Escape
for _ in $(seq 100); do kill -0 "$guestPid" 2> /dev/null || break; sleep 0.1; done
kill -0 "$guestPid" 2> /dev/null && fail "Escape did not end the guest"
guestPid=""

"${tm[@]}" send-keys -t qz 3
waitFor "Vielen Dank"
expectEndedWith 0
finish "network play through breaks"
