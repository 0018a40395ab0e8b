#!/usr/bin/env bash
# Network play through what a real home network does to it, the guest run
# from a terminal (tmux) that shows its one status line, renewed in place:
# whom it is joined to, the ping, waiting, a break with the seconds left,
# knocking again. Four races, each skipped to its countdown from one window
# only (both sides start their passes together: neither waits for the
# other):
# 1. the countdown skip alone;
# 2. a cut of 20 s between races (both links give up in it, the guest
#    knocks again by itself), the host starting the race within it, then a
#    cut of 20 s in the middle of the race: held (the host's menu, the guest's
#    window and terminal count the seconds down), and once the wire is back
#    the race goes on where it stood;
# 3. the guest's address changed in the middle of the race: its link dies,
#    it knocks again from the new address, the host takes it back in;
# 4. a cut of 40 s (past the 30 s the game holds): both sides end the race,
#    saved as ended by the connection, the host's menu and the guest's
#    window and terminal say so, and Escape ends the guest.
# Races 1 to 3 end by Escape with both replays the same race.
# $1: the build folder, holding ./quirlzug.
set -u
. "$(dirname "$0")/tmux_lib.bash" "$1"
. "$e2e/net_lib.bash"
# The start pause's wait as the game has it (ten seconds): a countdown skip
# that did not reach both sides would leave one waiting for seconds.
export QUIRLZUG_TEST_PAUSE_MILLIS=10000
requireNamespaces
makeWire 5 1 0
startDisplay hostDisplay
startDisplay guestDisplay
# ENet gives a silent link up after 8 s, but notices it only at its next
# resend, which doubles each time: 8 to 16 s. A cut of 20 s outlasts that,
# so the guest knocks again, and stays within the 30 s the game holds.
cut=20000

gamesInNamespaces
startGame DISPLAY="$hostDisplay" XDG_STATE_HOME="$work/host" QUIRLZUG_NET_STATS="$work/host.stats"
waitFor " --join $hostIp:47360 --code "
code=$(screen | grep -o -- '--code [0-9]*' | awk '{print $2}')

# The guest in a terminal of its own, as a friend starts it.
cat > "$work/guest.sh" << EOF
echo \$\$ > "$work/guest-shell.pid"
env DISPLAY=$guestDisplay XDG_STATE_HOME=$work/guest QUIRLZUG_NET_STATS=$work/guest.stats \
    "$work/in-guest-ns" --join $hostIp --code $code
echo "GUEST-EXIT=\$?"
exec sleep 600
EOF
"${tm[@]}" new-session -d -x 120 -y 8 -s guest "sh $work/guest.sh"
for _ in $(seq 100); do
    [ -s "$work/guest-shell.pid" ] && guestPid=$(pgrep -P "$(cat "$work/guest-shell.pid")" -x quirlzug) && break
    sleep 0.1
done
[ -n "$guestPid" ] || fail "the guest did not start"
guestTerminal() { "${tm[@]}" capture-pane -p -t guest | grep -v '^$'; }
# Waits up to $2 tenths of a second until the guest's status line shows $1.
waitForGuest() {
    for _ in $(seq "${2:-200}"); do
        guestTerminal | grep -qF -- "$1" && return 0
        sleep 0.1
    done
    fail "the guest's terminal never showed \"$1\": $(guestTerminal)"
    return 1
}
oneStatusLine() {
    [ "$(guestTerminal | wc -l)" = 1 ] || fail "the guest's terminal holds more than its status line: $(guestTerminal)"
}
now() { date +%s%N; }
millisSince() { echo $((($(now) - $1) / 1000000)); }

waitFor "Mitspieler $guestIp ist dabei"
waitForGuest "Verbunden mit $hostIp:47360, Ping "
waitForGuest "Warte auf den Gastgeber ..."
oneStatusLine
guestWindow=$(windowOn "$guestDisplay") || fail "the guest opened no window"
# Slow worms, so that the races outlast the cuts.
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
# Race $1 ended by Escape on both sides, and both replays hold the same race.
sameRace() {
    waitForReplays "$1" 150 || return
    local host guest
    host=$(newest host)
    guest=$(newest guest)
    cmp -s <(withoutComments "$host") <(withoutComments "$guest") ||
        fail "race $1: the replays differ: $(diff <(withoutComments "$host") <(withoutComments "$guest") | head -5)"
    grep -q "by=escape" "$host" || fail "race $1 did not end by Escape: $(tail -1 "$host")"
}
# The figures of race $1 on side $2: passes, and the milliseconds its passes stalled.
figures() {
    for _ in $(seq 100); do grep -q "^race $1 " "$work/$2.stats" 2> /dev/null && break; sleep 0.1; done
    grep "^race $1 " "$work/$2.stats" | awk '{print $4, $8}'
}
# Race $1 ran passes, and neither side stalled for long: both started them together.
startedTogether() {
    local side passes stalled
    for side in host guest; do
        read -r passes stalled <<< "$(figures "$1" $side)"
        echo "race $1, $side: ${passes:-?} passes, stalled ${stalled:-?} ms"
        [ "${passes:-0}" -gt 0 ] || fail "race $1: the $side ran no passes (the countdown was not skipped)"
        [ "${stalled:-99999}" -le 1500 ] || fail "race $1: the $side stalled $stalled ms: the sides did not start together"
    done
}
# Starts a race from the host's menu and skips its countdown from the
# window of side $1 alone once the guest has the race; the passes run 3 s later.
startRace() {
    "${tm[@]}" send-keys -t qz 1
    hostWindow=$(windowOn "$hostDisplay") || fail "no race window on the host"
    waitForGuest "Im Rennen" 300
    if [ "$1" = host ]; then
        typeOn "$hostDisplay" "$hostWindow" Return
    else
        typeOn "$guestDisplay" "$guestWindow" Return
    fi
}
# The race goes on on both sides: the guest is back and the keys it types arrive.
resumed() {
    waitForGuest "Im Rennen" 300
    oneStatusLine
}

# --- Race 1: the countdown skipped from the guest's window alone.
startRace guest
sleep 4.5  # the countdown's three seconds, and some passes
typeOn "$hostDisplay" "$hostWindow" d w
typeOn "$guestDisplay" "$guestWindow" KP_4 a
sleep 0.5
typeOn "$hostDisplay" "$hostWindow" Escape
sameRace 1
startedTogether 1
waitFor "Starte Spiel"
waitForGuest "Warte auf den Gastgeber ..."

# --- Race 2: a cut between races, the race started in it, a cut in the race.
cutWire $cut
cutAt=$(now)
waitForGuest "$hostIp:47360: Warte auf Spieler 1 ... noch "
oneStatusLine
waitFor "Mitspieler $guestIp: Warte auf Spieler 2 ... noch "
DISPLAY="$guestDisplay" xdotool getwindowname "$guestWindow" | grep -q "Warte auf Spieler 1 ... noch" ||
    fail "the guest's window does not say it waits: $(DISPLAY="$guestDisplay" xdotool getwindowname "$guestWindow")"
waitForGuest "Verbindung zu $hostIp:47360 unterbrochen, klopfe wieder an ... noch " 200
oneStatusLine
startRace host
echo "between races: the race went on $(($(millisSince "$cutAt") - cut)) ms after the wire came back"
kill -0 "$guestPid" 2> /dev/null || fail "the guest ended in the cut"
sleep 4
typeOn "$hostDisplay" "$hostWindow" d w
typeOn "$guestDisplay" "$guestWindow" KP_4 a
sleep 0.5
cutWire $cut
cutAt=$(now)
DISPLAY="$hostDisplay" xdotool getwindowname "$hostWindow" > /dev/null
waitForGuest "klopfe wieder an ... noch " 200
DISPLAY="$guestDisplay" import -window "$guestWindow" "$work/held.png"
keepShot "$work/held.png" net-break-held.png
resumed
echo "in the race: it went on $(($(millisSince "$cutAt") - cut)) ms after the wire came back"
typeOn "$hostDisplay" "$hostWindow" a s
typeOn "$guestDisplay" "$guestWindow" KP_6 d
sleep 1
typeOn "$hostDisplay" "$hostWindow" Escape
sameRace 2
[ "$(grep -c '^@' "$(newest host)")" -ge 2 ] || fail "the keys typed around the cut are not in the replay: $(cat "$(newest host)")"
waitFor "Starte Spiel"
shows "Mitspieler $guestIp ist dabei" || fail "the host's menu lost the guest after the cuts"

# --- Race 3: the guest's address changes in the middle of the race (a new
# lease: the new address added, the old one removed).
startRace guest
sleep 4
typeOn "$hostDisplay" "$hostWindow" d
typeOn "$guestDisplay" "$guestWindow" a
newIp=10.77.0.3
ip netns exec "$guestNs" sysctl -qw net.ipv4.conf.qztapb.promote_secondaries=1
ip netns exec "$guestNs" ip addr add "$newIp/24" dev qztapb
ip netns exec "$guestNs" ip addr del "$guestIp/24" dev qztapb
movedAt=$(now)
# The host hears nothing from the new address on the old link, and the old
# address hears nothing: both wait until ENet gives the link up; then the
# guest knocks from the new address and is in again at once.
waitForGuest "$hostIp:47360: Warte auf Spieler 1 ... noch " 100
waitFor "Mitspieler $guestIp: Warte auf Spieler 2 ... noch " 100
waitFor "Mitspieler $newIp ist dabei" 300
resumed
echo "a new address: the race went on $(millisSince "$movedAt") ms after the change"
typeOn "$hostDisplay" "$hostWindow" a
typeOn "$guestDisplay" "$guestWindow" KP_6
sleep 1
typeOn "$guestDisplay" "$guestWindow" Escape
sameRace 3

# --- Race 4: a cut of 40 s: both sides end the race after 30 s, by the connection.
waitFor "Starte Spiel"
startRace host
sleep 4
cutWire 40000
waitForReplays 4 450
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
waitForGuest "Verbindung zum Gastgeber verloren"
oneStatusLine
kill -0 "$guestPid" 2> /dev/null || fail "the guest ended instead of offering to wait again"
DISPLAY="$guestDisplay" import -window "$guestWindow" "$work/offer.png"
keepShot "$work/offer.png" net-guest-offer.png
typeOn "$guestDisplay" "$guestWindow" Escape
for _ in $(seq 100); do kill -0 "$guestPid" 2> /dev/null || break; sleep 0.1; done
kill -0 "$guestPid" 2> /dev/null && fail "Escape did not end the guest"
guestPid=""
# The status line stays, ended: what comes after it starts on a line of its own.
waitForGuest "GUEST-EXIT=0" 50
guestTerminal | grep -q "^GUEST-EXIT=0" || fail "the status line was not ended by a new line: $(guestTerminal)"

"${tm[@]}" send-keys -t qz 3
waitFor "Vielen Dank"
expectEndedWith 0
finish "network play through breaks"
