#!/usr/bin/env bash
# Two friends meet by an invite code: the real game on both sides, the real
# quirlzug-lobby on an "internet" between two home routers doing NAT with
# nftables (network namespaces), each game on its own virtual display. The
# host's menu shows the code and the join line; the guest types
# --join CODE --lobby HOST. A table of cases, each with the way it must take
# (the lobby's counts say which it took) and the word the host's menu gives
# it: both routers keep the port (punched), a symmetric router (relayed), a
# host on a public address (direct). Through each a short race, steered from
# both sides and ended by Escape, whose two replays hold the same race; the
# punched race is cut off for longer than the link lasts, and goes on once
# the guest has knocked again through its holes; a code the lobby does not
# know ends a guest as a wrong code does. Then the lobby is killed during a
# relayed race: both sides end it as lost, and the host's menu says the
# lobby does not answer.
# Documentation addresses only, inside the namespaces; skipped with a reason
# where namespaces cannot be made. Every namespace and process is removed,
# also on failure.
# $1: the build folder, holding ./quirlzug and ./quirlzug-lobby.
set -u
. "$(dirname "$0")/tmux_lib.bash" "$1"
. "$e2e/net_lib.bash"
# Short start and end pauses: the races here need no more.
export QUIRLZUG_TEST_PAUSE_MILLIS=2000

for tool in ip nft Xvfb xdotool; do
    command -v "$tool" > /dev/null || { echo "FAIL: $tool is not installed (./run test installs it)"; exit 1; }
done
if [ "$(id -u)" != 0 ]; then
    echo "SKIP: network namespaces need root"
    exit 77
fi
inet="qzmi$$" routerA="qzmra$$" routerB="qzmrb$$" playerA="qzmpa$$" playerB="qzmpb$$" public="qzmpp$$" server="qzmps$$"
namespaces=("$inet" "$routerA" "$routerB" "$playerA" "$playerB" "$public" "$server")
# Namespaces a run killed outright left behind (named after its process).
for ns in $(ip netns list | awk '{print $1}'); do
    case $ns in
    qzmi[0-9]*) pid=${ns#qzmi} ;;
    qzmr[ab][0-9]* | qzmp[abps][0-9]*) pid=${ns#qzm??} ;;
    *) continue ;;
    esac
    kill -0 "$pid" 2> /dev/null || ip netns del "$ns" 2> /dev/null
done
removeAll() {
    killOwn -9 "${netPids[@]}"
    for ns in "${namespaces[@]}"; do ip netns del "$ns" 2> /dev/null; done
}
cleanupHooks+=(removeAll)
if ! ip netns add "$inet" 2> "$work/netns.err"; then
    echo "SKIP: this machine cannot make network namespaces: $(cat "$work/netns.err")"
    exit 77
fi
for ns in "$routerA" "$routerB" "$playerA" "$playerB" "$public" "$server"; do
    ip netns add "$ns" || { echo "FAIL: cannot make $ns"; exit 1; }
done
. "$e2e/nat_lib.bash"
for ns in "${namespaces[@]}"; do nsRun "$ns" ip link set lo up; done

# The internet: home A's router, a host on a public address and the lobby's
# server (one address, as a server has) in 198.51.100.0/24, home B's router
# in 203.0.113.0/24.
link "$inet" toa 198.51.100.1/26 "$routerA" wan 198.51.100.2/26
link "$inet" top 198.51.100.65/26 "$public" eth0 198.51.100.66/26
link "$inet" tos 198.51.100.129/26 "$server" eth0 198.51.100.130/26
link "$inet" tob 203.0.113.1/24 "$routerB" wan 203.0.113.2/24
link "$routerA" lan 10.1.0.1/24 "$playerA" eth0 10.1.0.2/24
link "$routerB" lan 10.2.0.1/24 "$playerB" eth0 10.2.0.2/24
for ns in "$inet" "$routerA" "$routerB"; do nsRun "$ns" sysctl -qw net.ipv4.ip_forward=1; done
nsRun "$routerA" ip route add default via 198.51.100.1
nsRun "$routerB" ip route add default via 203.0.113.1
nsRun "$public" ip route add default via 198.51.100.65
nsRun "$server" ip route add default via 198.51.100.129
nsRun "$playerA" ip route add default via 10.1.0.1
nsRun "$playerB" ip route add default via 10.2.0.1

# The lobby, on a free pair of ports on its server.
startLobby "$server" || { fail "the lobby never listened: $(cat "$work/lobby.err")"; finish "meeting through the lobby"; }
netPids+=("$lobby")
lobbyAt="198.51.100.130:$port"

startDisplay hostDisplay
startDisplay guestDisplay
for ns in "$playerA" "$playerB" "$public"; do
    printf '#!/bin/sh\nexec ip netns exec %s "%s" "$@"\n' "$ns" "$build/quirlzug" > "$work/in-$ns"
    chmod +x "$work/in-$ns"
done

# The lobby's count of the matches by way: "direct N, punch N, relay N".
matches() {
    local before
    before=$(grep -c "since the start" "$work/lobby.err")
    kill -USR1 "$lobby"
    for _ in $(seq 50); do
        [ "$(grep -c "since the start" "$work/lobby.err")" -gt "$before" ] && break
        sleep 0.1
    done
    grep "since the start" "$work/lobby.err" | tail -1 | grep -o "matches direct [0-9]*, punch [0-9]*, relay [0-9]*"
}

guestPid=""
hostPort=47360
field() { grep -o "$1 [0-9]*" <<< "$2" | awk '{print $2}'; }
stopGuest() { killOwn -9 "$guestPid"; }
cleanupHooks+=(stopGuest)
# The newest replay in folder $1.
newest() { ls -t "$1"/quirlzug/replays/*.qzr 2> /dev/null | head -1; }
replays() { ls "$1"/quirlzug/replays/ 2> /dev/null | wc -l; }

# meet CASE HOST-NS GUEST-NS: the host started in HOST-NS at the lobby, the
# guest in GUEST-NS by the code its menu shows; true once the host's menu
# says the guest is in. Sets $hostState, $guestState, $guestWindow.
meet() {
    hostState="$work/$1-host" guestState="$work/$1-guest"
    game="$work/in-$2"
    # A port of its own in each case: the routers' connection tracking keeps
    # the mappings of the case before, whatever their NAT is now.
    hostPort=$((hostPort + 1))
    gameArgs="--host $hostPort --lobby $lobbyAt"
    startGame DISPLAY="$hostDisplay" XDG_STATE_HOME="$hostState" || return 1
    waitFor "Einladungscode " || return 1
    local code
    code=$(screen | sed -n 's/.*Einladungscode \([A-Z0-9]\{3\}-[A-Z0-9]\{3\}\):.*/\1/p' | head -1)
    screen | tr -d '\n' | grep -qF -- "--join $code --lobby $lobbyAt" || fail "$1: the menu shows no join line for $code"
    DISPLAY="$guestDisplay" XDG_STATE_HOME="$guestState" "$work/in-$3" --join "$code" --lobby "$lobbyAt" \
        < /dev/null > "$work/$1-guest.out" 2> "$work/$1-guest.err" &
    guestPid=$!
    waitFor "ist dabei als " || { fail "$1: the guest said: $(cat "$work/$1-guest.err")"; return 1; }
    guestWindow=$(windowOn "$guestDisplay") || { fail "$1: the guest opened no window"; return 1; }
}

# race CASE: a race from the host's menu, both sides steering, the start
# pause skipped, ended by Escape from the guest; both replays hold the same race.
race() {
    local before hostWindow
    # A slow race (a step every 500 passes), so that the guest's Escape always
    # meets it running, however late a loaded machine takes the keys.
    setBaseSpeed 100
    before=$(replays "$hostState")
    "${tm[@]}" send-keys -t qz 1
    hostWindow=$(windowOn "$hostDisplay") || { fail "$1: no race window on the host"; return 1; }
    typeOn "$hostDisplay" "$hostWindow" Return
    sleep 3.5
    typeOn "$hostDisplay" "$hostWindow" d d
    typeOn "$guestDisplay" "$guestWindow" a s
    sleep 0.5
    typeOn "$guestDisplay" "$guestWindow" Escape
    for _ in $(seq 150); do
        [ "$(replays "$hostState")" -gt "$before" ] && [ "$(replays "$guestState")" -gt "$before" ] && break
        sleep 0.1
    done
    local host guest
    host=$(newest "$hostState") guest=$(newest "$guestState")
    [ -n "$host" ] && [ -n "$guest" ] || { fail "$1: the sides saved no replay"; return 1; }
    cmp -s <(withoutComments "$host") <(withoutComments "$guest") ||
        fail "$1: the replays differ: $(diff <(withoutComments "$host") <(withoutComments "$guest") | head -5)"
    grep -q "by=escape" "$host" || fail "$1: the race ends $(tail -1 "$host")"
    # Keys of both sides that meet in one pass share its line, the host's first.
    grep -q "^@[0-9]* .*4" "$host" || fail "$1: the guest's key is not in the host's replay"
    waitFor "Starte Spiel"
}

# breakRace CASE: a race cut off for 10 s at router B (longer than the link
# lasts without an answer: the guest knocks again, through the holes it
# punched, from the socket it punched them from); it goes on, and the two
# replays still hold the same race.
breakRace() {
    local before hostWindow host guest
    before=$(replays "$hostState")
    "${tm[@]}" send-keys -t qz 1
    hostWindow=$(windowOn "$hostDisplay") || { fail "$1: no race window on the host"; return 1; }
    typeOn "$hostDisplay" "$hostWindow" Return
    sleep 3.5
    printf 'table ip qzcut {\n chain forward {\n  type filter hook forward priority -10; policy drop;\n }\n}\n' |
        nsRun "$routerB" nft -f -
    sleep 10
    nsRun "$routerB" nft delete table ip qzcut
    # A key typed now goes once the guest is back in (it knocks every 3 s).
    typeOn "$guestDisplay" "$guestWindow" d
    sleep 6
    kill -0 "$guestPid" 2> /dev/null || fail "$1: the guest ended in the cut: $(cat "$work/$1-guest.err")"
    typeOn "$hostDisplay" "$hostWindow" Escape
    for _ in $(seq 150); do
        [ "$(replays "$hostState")" -gt "$before" ] && [ "$(replays "$guestState")" -gt "$before" ] && break
        sleep 0.1
    done
    host=$(newest "$hostState") guest=$(newest "$guestState")
    [ -n "$host" ] && [ -n "$guest" ] || { fail "$1: the sides saved no replay after the break"; return 1; }
    cmp -s <(withoutComments "$host") <(withoutComments "$guest") ||
        fail "$1: the replays differ after the break: $(diff <(withoutComments "$host") <(withoutComments "$guest") | head -5)"
    grep -q "by=escape" "$host" || fail "$1: the race after the break ends $(tail -1 "$host")"
    grep -q "^@[0-9]* .*6" "$host" || fail "$1: the guest's key after the break is not in the replay"
    waitFor "Starte Spiel"
}

# leave: the host quits from its menu, the guest is ended.
leave() {
    "${tm[@]}" send-keys -t qz 3
    waitFor "Vielen Dank"
    expectEndedWith 0
    killOwn "$guestPid"
    for _ in $(seq 50); do kill -0 "$guestPid" 2> /dev/null || break; sleep 0.1; done
    killOwn -9 "$guestPid"
    guestPid=""
}

# Case: router A's NAT, router B's NAT, where the host is, the way, the host's word.
cases=(
    "punched keeps keeps $playerA punch direkt"
    "direct keeps keeps $public direct direkt"
    "relayed random keeps $playerA relay über_die_Lobby"
)
for row in "${cases[@]}"; do
    read -r name a b hostNs way word <<< "$row"
    [ "$a" = keeps ] && a=""
    [ "$b" = keeps ] && b=""
    nat "$routerA" "$a"
    nat "$routerB" "$b"
    before=$(matches)
    started=$(date +%s%N)
    if meet "$name" "$hostNs" "$playerB"; then
        echo "--- $name: met in $((($(date +%s%N) - started) / 1000000)) ms"
        # The guest as its router's address, also when it comes through the relay.
        waitFor "Mitspieler 203.0.113.2 ist dabei als Spieler 2 (${word//_/ })" 100 ||
            fail "$name: the host's menu says $(screen | grep 'ist dabei')"
        after=$(matches)
        # One more match by its way, and none by another (a punch that failed first would count).
        for each in direct punch relay; do
            added=$(($(field "$each" "$after") - $(field "$each" "$before")))
            [ "$added" = "$([ "$each" = "$way" ] && echo 1 || echo 0)" ] ||
                fail "$name: the lobby's matches went from \"$before\" to \"$after\", not one more by $way alone"
        done
        race "$name"
        if [ "$name" = punched ]; then
            # A code the lobby does not know: one line, and the status of a wrong code.
            DISPLAY="$guestDisplay" XDG_STATE_HOME="$work/wrong" timeout 20 "$work/in-$playerB" --join 22A-2A2 \
                --lobby "$lobbyAt" < /dev/null > /dev/null 2> "$work/wrong.err"
            status=$?
            [ "$status" = 2 ] || fail "an unknown code: status $status, wanted 2"
            [ "$(cat "$work/wrong.err")" = "quirlzug: die Lobby kennt den Einladungscode 22A-2A2 nicht" ] ||
                fail "an unknown code: the guest said $(cat "$work/wrong.err")"
        fi
        # Slow worms (a step every 500 passes), so that the race outlasts the cut.
        [ "$name" = punched ] && breakRace "$name"
    fi
    [ "$name" = relayed ] && break  # the lobby is killed in its second race, below
    leave
done

# --- The lobby killed during a relayed race: both sides end it as lost.
"${tm[@]}" send-keys -t qz 1
hostWindow=$(windowOn "$hostDisplay") || fail "no race window on the host for the lobby's end"
typeOn "$hostDisplay" "$hostWindow" Return
sleep 3.5
kill -9 "$lobby"
killedAt=$(date +%s%N)
gone=""
DISPLAY="$hostDisplay" windowGone 450 && gone=yes
[ -n "$gone" ] || fail "the host's window stayed after the lobby was killed"
echo "--- the race ended $((($(date +%s%N) - killedAt) / 1000000)) ms after the lobby was killed"
waitFor "Verbindung zum Mitspieler verloren"
grep -q "by=connection" "$(newest "$hostState")" || fail "the host's race ends $(tail -1 "$(newest "$hostState")")"
for _ in $(seq 100); do
    DISPLAY="$guestDisplay" xdotool getwindowname "$guestWindow" 2> /dev/null | grep -q "Verbindung zum Gastgeber verloren" && break
    sleep 0.1
done
DISPLAY="$guestDisplay" xdotool getwindowname "$guestWindow" 2> /dev/null | grep -q "Verbindung zum Gastgeber verloren" ||
    fail "the guest's window says $(DISPLAY="$guestDisplay" xdotool getwindowname "$guestWindow" 2>&1)"
for _ in $(seq 100); do grep -q "by=connection" "$(newest "$guestState")" 2> /dev/null && break; sleep 0.1; done
grep -q "by=connection" "$(newest "$guestState")" || fail "the guest's race ends $(tail -1 "$(newest "$guestState")")"
# The host's menu goes on, and says that the lobby does not answer.
waitFor "Die Lobby $lobbyAt antwortet gerade nicht" 200
leave

finish "meeting through the lobby"
