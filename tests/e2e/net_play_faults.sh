#!/usr/bin/env bash
# Network play's faults, each where a user meets it: a game of another
# protocol version is refused on either side with a message naming both
# versions; a guest that breaks the protocol loses its connection and the
# host's menu says so; a hundred strangers, each from an address of its own,
# guessing codes and holding connections, keep no friend out: a guest asked
# for the code on its terminal joins at its first try, and
# Escape in its window between races leaves (status 0) with the host's menu
# going on (it goes by its kept name); SIGTERM on the guest in a race: both save it, the host says
# "gegangen" at once; the host killed during a race: the guest holds it 30 s, then its
# window says the host is gone and offers to wait again; Escape ends it.
# $1: the build folder, holding ./quirlzug and tests/tools/quirlzug-net-peer.
set -u
. "$(dirname "$0")/tmux_lib.bash" "$1"
. "$e2e/net_lib.bash"
peer="$build/tests/tools/quirlzug-net-peer"
requireNamespaces
makeWire 5 1 0
startDisplay hostDisplay
startDisplay guestDisplay
cat > "$work/in-host-ns" <<EOS
#!/bin/sh
exec ip netns exec $hostNs "$build/quirlzug" "\$@"
EOS
chmod +x "$work/in-host-ns"
inGuestNs() { ip netns exec "$guestNs" "$@"; }
# The protocol version this game speaks.
version=$(sed -n 's/.*netProtocolVersion = \([0-9]*\);.*/\1/p' "$e2e/../../net/net_messages.h")

# --- A host of another protocol version turns the real guest away.
ip netns exec "$hostNs" "$peer" refuse 47361 9 > "$work/fake-host.out" &
fakeHost=$!
sleep 0.3
inGuestNs env DISPLAY="$guestDisplay" "$build/quirlzug" --join "$hostIp:47361" --code 123456 \
    < /dev/null > "$work/v.out" 2> "$work/v.err"
status=$?
wait "$fakeHost"
[ "$status" = 2 ] || fail "another version: the guest's status $status, wanted 2"
grep -q "der Gastgeber spricht Netzwerkprotokoll Version 9, dieses Spiel Version $version" "$work/v.err" ||
    fail "another version: the guest said $(cat "$work/v.err")"

game="$work/in-host-ns"
gameArgs="--host"
startGame DISPLAY="$hostDisplay" XDG_STATE_HOME="$work/host"
waitFor " --join $hostIp:47360 --code "
code=$(screen | grep -o -- '--code [0-9]*' | awk '{print $2}')
# The host's screen is whole once the router's search has ended (there is
# none in the namespace); only then is it kept to compare.
waitFor "Kein Router antwortet"
before=$(screen)

# --- The real host turns a guest of another version away, its screen unchanged.
answer=$(inGuestNs "$peer" knock "$hostIp" 47360 7 "$code")
[ "$answer" = "refused 3 (host version $version)" ] || fail "another version at the host: $answer"
sleep 0.3
[ "$(screen)" = "$before" ] || fail "a guest of another version changed the host's screen"

# --- A guest that breaks the protocol is dropped, and the menu says so.
answer=$(inGuestNs "$peer" break "$hostIp" 47360 "$code")
[ "$answer" = dropped ] || fail "a guest breaking the protocol: $answer"
waitFor "Protokollfehler des Mitspielers"

# --- A hundred strangers knock at once, each from an address of its own:
# each guesses codes as fast as the door lets it and holds a silent
# connection besides. The friend, asked for the code on its terminal (typed
# without echo), joins at its first try all the same, and the host's menu
# counts the wrong codes of an address.
flood=()
for i in $(seq 100 199); do flood+=("10.77.0.$i"); done
for address in "${flood[@]}"; do ip netns exec "$guestNs" ip addr add "$address/24" dev qztapb; done
# Started by ip itself, not by a function in a subshell: the pid is the peer's (ip execs it).
ip netns exec "$guestNs" "$peer" flood "$hostIp" 47360 "$code" 60 "${flood[@]}" > "$work/flood.out" 2> "$work/flood.err" &
floodPid=$!
stopFlood() { killOwn "$floodPid"; }
cleanupHooks+=(stopFlood)
# Each address's first code is read first (ten a second), then its second.
waitFor "falsche Codes von 10.77.0.1" 300
# --- The guest asked for the code on its terminal, typed without echo,
# without --name: it goes by the name its kept settings keep.
mkdir -p "$work/guest/quirlzug"
printf 'quirlzug-settings 1\nturnStep = 30\nbaseSpeed = 6\nreserveRate = 7\ncomputerSkill = 5\nshieldBudget = 100\nwormColour = 11 14 10 12\nplayerName1 = Spieler 1\nplayerName2 = Spieler 2\nguestName = Kept Kim\n' \
    > "$work/guest/quirlzug/settings"
"${tm[@]}" new-session -d -x 100 -y 10 -s guest \
    "ip netns exec $guestNs env DISPLAY=$guestDisplay XDG_STATE_HOME=$work/guest $build/quirlzug --join $hostIp; echo GUEST-EXIT=\$?; sleep 600"
for _ in $(seq 100); do "${tm[@]}" capture-pane -p -t guest | grep -q "Code:" && break; sleep 0.1; done
"${tm[@]}" send-keys -t guest "$code" Enter
typedAt=$(date +%s%N)
waitFor "Mitspieler $guestIp ist dabei als Kept Kim" 150
took=$((($(date +%s%N) - typedAt) / 1000000))
echo "the friend joined through the flood in $took ms"
# Behind the strangers' hellos it would wait ten seconds and more.
[ "$took" -lt 5000 ] || fail "the friend waited $took ms behind the strangers"
kill -0 "$floodPid" 2> /dev/null || fail "the flood ended before the friend joined: $(cat "$work/flood.out" "$work/flood.err")"
# The strangers go on for a moment with the friend in, then stop and count.
sleep 1
kill -TERM "$floodPid"
wait "$floodPid"
floodPid=""
echo "the strangers: $(cat "$work/flood.out")"
read -r _ wrong _ busy _ silent < "$work/flood.out"
# The door checked codes until the friend was in, then refused every hello
# unread; each silent stranger was sent away (after a second) again and again.
[ "${wrong:-0}" -ge 10 ] && [ "${busy:-0}" -ge 100 ] && [ "${silent:-0}" -ge 200 ] ||
    fail "the strangers did not knock as they should: $(cat "$work/flood.out" "$work/flood.err")"
"${tm[@]}" capture-pane -p -t guest | grep -q "$code" && fail "the code was echoed on the guest's terminal"
guestWindow=$(windowOn "$guestDisplay") || fail "the guest opened no window"
typeOn "$guestDisplay" "$guestWindow" Escape
for _ in $(seq 50); do "${tm[@]}" capture-pane -p -t guest | grep -q "GUEST-EXIT=" && break; sleep 0.1; done
"${tm[@]}" capture-pane -p -t guest | grep -q "GUEST-EXIT=0" || fail "Escape between races: $("${tm[@]}" capture-pane -p -t guest)"
waitFor "Der Mitspieler ist gegangen"

# --- SIGTERM on the guest during a race: it saves its race (by=signal) and
# leaves first, so the host says "gegangen" at once and saves its race as
# ended by the connection.
cat > "$work/in-guest-ns" <<EOS
#!/bin/sh
exec ip netns exec $guestNs "$build/quirlzug" "\$@"
EOS
chmod +x "$work/in-guest-ns"
DISPLAY="$guestDisplay" XDG_STATE_HOME="$work/sig" "$work/in-guest-ns" --join "$hostIp" --code "$code" \
    < /dev/null > "$work/s.out" 2> "$work/s.err" &
guestPid=$!
waitFor "Mitspieler $guestIp ist dabei"
"${tm[@]}" send-keys -t qz 1
windowOn "$hostDisplay" > /dev/null || fail "no race window on the host"
# A second into the race's passes (a race is saved once its passes have begun).
guestWindow=$(windowOn "$guestDisplay") || fail "no race window on the guest"
raceRunsOn "$guestDisplay" "$guestWindow" || fail "the guest's race did not begin"
sleep 1
kill -TERM "$guestPid"
termAt=$(date +%s%N)
waitFor "Der Mitspieler ist gegangen" 100
took=$((($(date +%s%N) - termAt) / 1000000))
[ "$took" -lt 8000 ] || fail "the host heard of the guest's end after $took ms"
wait "$guestPid"
guestReplay=$(ls "$work/sig/quirlzug/replays/"*.qzr 2> /dev/null | head -1)
[ -n "$guestReplay" ] || fail "the guest did not save its race on SIGTERM"
grep -q "by=signal" "$guestReplay" || fail "the guest's race ends $(tail -1 "$guestReplay")"
for _ in $(seq 50); do ls "$work/host/quirlzug/replays/"*.qzr > /dev/null 2>&1 && break; sleep 0.1; done
hostReplay=$(ls -t "$work/host/quirlzug/replays/"*.qzr 2> /dev/null | head -1)
grep -q "by=connection" "$hostReplay" || fail "the host's race ends $(tail -1 "$hostReplay")"

# --- The host killed during a race: the guest holds it 30 s, then its window
# says so and offers to wait for the host again; Escape ends the guest.
DISPLAY="$guestDisplay" XDG_STATE_HOME="$work/guest" inGuestNs "$build/quirlzug" --join "$hostIp" --code "$code" \
    < /dev/null > "$work/g.out" 2> "$work/g.err" &
guestPid=$!
waitFor "Mitspieler $guestIp ist dabei"
"${tm[@]}" send-keys -t qz 1
windowOn "$hostDisplay" > /dev/null || fail "no race window on the host"
sleep 11
kill -9 "$(cat "$work/pid")"
said=""
for _ in $(seq 450); do
    said=$(DISPLAY="$guestDisplay" xdotool search --name '^Quirlzug' getwindowname %@ 2> /dev/null)
    case $said in *"Verbindung zum Gastgeber verloren"*) break ;; esac
    sleep 0.1
done
case $said in *"Verbindung zum Gastgeber verloren"*) ;; *) fail "the guest's window does not say the host is gone: $said" ;; esac
kill -0 "$guestPid" 2> /dev/null || fail "the guest ended instead of offering to wait again"
guestWindow=$(windowOn "$guestDisplay") || fail "the guest's window is gone"
typeOn "$guestDisplay" "$guestWindow" Escape
gone=""
for _ in $(seq 100); do kill -0 "$guestPid" 2> /dev/null || { gone=yes; break; }; sleep 0.1; done
[ -n "$gone" ] || fail "Escape did not end the guest without its host"
wait "$guestPid"
status=$?
[ "$status" = 0 ] || fail "the guest left without its host: status $status, wanted 0"
finish "network play's faults"
