#!/usr/bin/env bash
# Network play found on the local network: a host and a guest namespace on
# one link (198.51.100.0/24). A guest alone finds no host, says so in one
# line and ends with status 1; the host's menu says it can be found and that
# no router answers; the guest's --join without an address finds it and
# joins at once, and a short race follows whose two replays hold the same
# race; with a second host on the link, a guest without a terminal lists
# both and ends (status 2), and one in a terminal asks which and joins the
# one chosen. Every namespace and process is removed when the script ends.
# $1: the build folder, holding ./quirlzug and tests/tools/quirlzug-lan-probe.
set -u
. "$(dirname "$0")/tmux_lib.bash" "$1"
. "$e2e/net_lib.bash"
probe="$build/tests/tools/quirlzug-lan-probe"
hostIp=198.51.100.20
guestIp=198.51.100.21
requireNamespaces

cleanupHooks+=(stopNetwork)
ip netns add "$hostNs" && ip netns add "$guestNs" || { echo "FAIL: cannot make the namespaces"; exit 1; }
ip link add eth netns "$hostNs" type veth peer name eth netns "$guestNs"
for side in host guest; do
    ns=$([ "$side" = host ] && echo "$hostNs" || echo "$guestNs")
    ip=$([ "$side" = host ] && echo "$hostIp" || echo "$guestIp")
    ip netns exec "$ns" ip link set lo up
    ip netns exec "$ns" ip addr add "$ip/24" dev eth
    ip netns exec "$ns" ip link set eth up
done
startDisplay hostDisplay
startDisplay guestDisplay
gamesInNamespaces

# joinAs NAME ARGS...: a guest without a terminal; its status in $status.
joinAs() {
    local name=$1
    shift
    DISPLAY="$guestDisplay" XDG_STATE_HOME="$work/$name" timeout 20 "$work/in-guest-ns" "$@" \
        < /dev/null > "$work/$name.out" 2> "$work/$name.err"
    status=$?
}

# --- No host on the link: one line, status 1, within the search's bounded time.
started=$(date +%s%N)
joinAs alone --join --code 123456
took=$((($(date +%s%N) - started) / 1000000))
[ "$status" = 1 ] || fail "no host: status $status, wanted 1"
[ "$(wc -l < "$work/alone.err")" = 1 ] || fail "no host: the guest said more than one line: $(cat "$work/alone.err")"
grep -q "kein Gastgeber im lokalen Netz gefunden" "$work/alone.err" || fail "no host: the guest said $(cat "$work/alone.err")"
echo "no host found in $took ms"

# --- The host: found on the link; no router answers (there is none).
startGame DISPLAY="$hostDisplay" XDG_STATE_HOME="$work/host"
waitFor " --join $hostIp:47360 --code "
waitFor "Im lokalen Netz zu finden (--join ohne Adresse)"
waitFor "Kein Router antwortet (NAT-PMP, UPnP); von au" 60
code=$(screen | grep -o -- '--code [0-9]*' | awk '{print $2}')

# --- One host: the guest joins it at once.
started=$(date +%s%N)
DISPLAY="$guestDisplay" XDG_STATE_HOME="$work/guest" \
    "$work/in-guest-ns" --join --code "$code" < /dev/null > "$work/guest.out" 2> "$work/guest.err" &
guestPid=$!
waitFor "Mitspieler $guestIp ist dabei"
echo "found and joined in $((($(date +%s%N) - started) / 1000000)) ms"
grep -q "Gastgeber im lokalen Netz gefunden: .* $hostIp:47360" "$work/guest.err" ||
    fail "the guest did not say whom it found: $(cat "$work/guest.err")"
shows "Im lokalen Netz zu finden" && fail "the menu still says it can be found while a guest is joined"
guestWindow=$(windowOn "$guestDisplay") || fail "the guest opened no window"

# --- A short race, keys from both sides, ended by Escape from the host.
setBaseSpeed 100
"${tm[@]}" send-keys -t qz 1
hostWindow=$(windowOn "$hostDisplay") || fail "no race window on the host"
# The start pause (at most 5 s in the tests), then a second of passes.
sleep 6
typeOn "$hostDisplay" "$hostWindow" d d
typeOn "$guestDisplay" "$guestWindow" a s
sleep 1
typeOn "$hostDisplay" "$hostWindow" Escape
for _ in $(seq 200); do
    [ -n "$(ls "$work/host/quirlzug/replays/" 2> /dev/null)" ] &&
        [ -n "$(ls "$work/guest/quirlzug/replays/" 2> /dev/null)" ] && break
    sleep 0.1
done
hostReplay=$(ls "$work/host/quirlzug/replays/"*.qzr 2> /dev/null | head -1)
guestReplay=$(ls "$work/guest/quirlzug/replays/"*.qzr 2> /dev/null | head -1)
if [ -z "$hostReplay" ] || [ -z "$guestReplay" ]; then
    fail "the race was not saved on both sides"
else
    cmp -s <(withoutComments "$hostReplay") <(withoutComments "$guestReplay") ||
        fail "the replays differ: $(diff <(withoutComments "$hostReplay") <(withoutComments "$guestReplay") | head -5)"
    # Keys of both sides that meet in one pass share its line, the host's first.
    grep -q "^@[0-9]* .*4" "$hostReplay" ||
        fail "the guest's a (player 2's left) is not in the replay: $(grep '^@' "$hostReplay" | head -5)"
    grep -q "by=escape" "$hostReplay" || fail "the replay ends $(tail -1 "$hostReplay")"
fi
waitFor "Starte Spiel"

# --- The guest leaves; the host can be found again.
typeOn "$guestDisplay" "$guestWindow" Escape
for _ in $(seq 100); do kill -0 "$guestPid" 2> /dev/null || break; sleep 0.1; done
guestPid=""
waitFor "Im lokalen Netz zu finden"

# --- Two hosts on the link (a second address answering as one more host).
ip netns exec "$hostNs" ip addr add 198.51.100.30/24 dev eth
ip netns exec "$hostNs" "$probe" answer zweiter 47999 > "$work/second.out" 2>&1 &
netPids+=($!)
for _ in $(seq 50); do grep -q answering "$work/second.out" && break; sleep 0.1; done
joinAs several --join --code "$code"
[ "$status" = 2 ] || fail "two hosts without a terminal: status $status, wanted 2"
grep -q "2 Gastgeber im lokalen Netz gefunden" "$work/several.err" || fail "two hosts: the guest said $(cat "$work/several.err")"
grep -q "zweiter" "$work/several.err" || fail "two hosts: the second is not listed: $(cat "$work/several.err")"
grep -q "ohne Terminal" "$work/several.err" || fail "two hosts: the guest did not say why it ends: $(cat "$work/several.err")"

# In a terminal it asks which, and joins the one chosen.
cat > "$work/chooser.sh" << EOF2
DISPLAY="$guestDisplay" XDG_STATE_HOME="$work/chooser" "$work/in-guest-ns" --join --code "$code"
echo "chooser ended \$?"
exec sleep 600
EOF2
"${tm[@]}" new-session -d -x 100 -y 30 -s chooser "sh $work/chooser.sh"
chooserShows() { "${tm[@]}" capture-pane -p -t chooser | grep -qF -- "$1"; }
for _ in $(seq 100); do chooserShows "Welcher?" && break; sleep 0.1; done
chooserShows "Welcher? (1 bis 2" || fail "the guest in a terminal did not ask which host: $("${tm[@]}" capture-pane -p -t chooser)"
number=$("${tm[@]}" capture-pane -p -t chooser | grep -F "$hostIp:47360" | awk '{print $1}')
"${tm[@]}" send-keys -t chooser "$number" Enter
waitFor "Mitspieler $guestIp ist dabei"
"${tm[@]}" kill-session -t chooser

"${tm[@]}" send-keys -t qz 3
waitFor "Vielen Dank"
expectEndedWith 0
finish "network play found on the local network"
