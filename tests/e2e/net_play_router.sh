#!/usr/bin/env bash
# Network play through a home router: the host's namespace behind a router
# namespace running Debian's miniupnpd (its LAN 203.0.113.64/26, its WAN
# 198.51.100.2 towards an "internet" namespace that holds the friend and a
# small STUN server, which miniupnpd needs to accept a WAN address in a
# documentation range). --no-port-mapping asks the router nothing; the host
# asks by NAT-PMP, its join line shows the router's public address, a guest
# on the internet side joins through it and the host's menu says "durch den
# Router"; a lease of 4 s (the tests' hook) is renewed while the host waits;
# the mapping is gone once the host ends by its menu. With NAT-PMP
# off, UPnP maps, and the mapping is gone once the host is ended by SIGTERM;
# without miniupnpd the menu says that no router answers.
# Every namespace and process is removed when the script ends.
# $1: the build folder, holding ./quirlzug and tests/tools/quirlzug-stun-responder.
set -u
. "$(dirname "$0")/tmux_lib.bash" "$1"
. "$e2e/net_lib.bash"
. "$e2e/nat_lib.bash"
stun="$build/tests/tools/quirlzug-stun-responder"
command -v miniupnpd > /dev/null || { echo "FAIL: miniupnpd is not installed (./run test installs it)"; exit 1; }
requireNamespaces
routerNs="qzr$$"
for ns in $(ip netns list | awk '{print $1}'); do
    case $ns in qzr[0-9]*) kill -0 "${ns#qzr}" 2> /dev/null || ip netns del "$ns" 2> /dev/null ;; esac
done
hostIp=203.0.113.66
publicIp=198.51.100.2
friendIp=198.51.100.1

# Ends what runs in the three namespaces (only this script's programs), then removes them.
removeHome() {
    local ns pid
    for ns in "$hostNs" "$routerNs" "$guestNs"; do
        for pid in $(ip netns pids "$ns" 2> /dev/null); do kill "$pid" 2> /dev/null; done
    done
    for ns in "$hostNs" "$routerNs" "$guestNs"; do ip netns del "$ns" 2> /dev/null; done
}
cleanupHooks+=(removeHome stopNetwork)
inNs() {
    local ns=$1
    shift
    ip netns exec "$ns" "$@"
}
# veth NS_A DEV_A ADDR_A NS_B DEV_B ADDR_B: a wire between two namespaces.
veth() {
    ip link add "$2" netns "$1" type veth peer name "$5" netns "$4"
    inNs "$1" ip addr add "$3" dev "$2"
    inNs "$4" ip addr add "$6" dev "$5"
    inNs "$1" ip link set "$2" up
    inNs "$4" ip link set "$5" up
}
for ns in "$guestNs" "$routerNs" "$hostNs"; do
    ip netns add "$ns" || { echo "FAIL: cannot make the namespace $ns"; exit 1; }
    inNs "$ns" ip link set lo up
done
inNs "$routerNs" sysctl -qw net.ipv4.ip_forward=1
inNs "$guestNs" ip addr add 203.0.113.10/32 dev lo
inNs "$guestNs" ip addr add 203.0.113.11/32 dev lo
veth "$guestNs" home "$friendIp/24" "$routerNs" wan "$publicIp/24"
veth "$routerNs" lan 203.0.113.65/26 "$hostNs" eth "$hostIp/26"
inNs "$routerNs" ip route add default via "$friendIp"
inNs "$hostNs" ip route add default via 203.0.113.65
# The home router: NAT for the LAN, a WAN firewall that lets in what it
# asked for, the STUN server's answers and the mapped ports (miniupnpd's
# chains); a count of what the LAN asked it by NAT-PMP or UPnP.
inNs "$routerNs" nft -f - << 'EOF2' || { echo "FAIL: the router's rules"; exit 1; }
table ip homenat {
    chain post { type nat hook postrouting priority srcnat; iifname "lan" oifname "wan" masquerade; }
    chain wanin { type filter hook input priority 0; policy accept;
        iifname "wan" ct state established,related accept;
        iifname "wan" ip saddr { 203.0.113.10, 203.0.113.11 } udp sport { 3478, 3479 } accept;
        iifname "wan" drop; }
    chain asked { type filter hook input priority -10; policy accept;
        iifname "lan" udp dport { 1900, 5351 } counter name asked; }
    counter asked { }
}
table inet qzupnp {
    chain forward { type filter hook forward priority 0; policy drop;
        ct state established,related accept; iifname "lan" oifname "wan" accept; jump miniupnpd; }
    chain miniupnpd { }
    chain prerouting { type nat hook prerouting priority dstnat; policy accept; jump prerouting_miniupnpd; }
    chain postrouting { type nat hook postrouting priority srcnat; policy accept; jump postrouting_miniupnpd; }
    chain prerouting_miniupnpd { }
    chain postrouting_miniupnpd { }
}
EOF2
ip netns exec "$guestNs" "$stun" 203.0.113.10 203.0.113.11 3478 > "$work/stun.out" 2>&1 &
netPids+=($!)
for _ in $(seq 50); do grep -q listening "$work/stun.out" && break; sleep 0.1; done

asked() { inNs "$routerNs" nft list counter ip homenat asked | grep -o 'packets [0-9]*' | awk '{print $2}'; }
rules() { inNs "$routerNs" nft list table inet qzupnp 2> /dev/null | grep -c "dport 47360"; }
routerPid=""
# startRouter yes|no: miniupnpd with NAT-PMP on or off; waits until it serves.
startRouter() {
    [ -n "$routerPid" ] && { killOwn "$routerPid"; for _ in $(seq 50); do kill -0 "$routerPid" 2> /dev/null || break; sleep 0.1; done; }
    miniupnpdConfig "$1" 203.0.113.64/26 0002 > "$work/miniupnpd.conf"
    : > "$work/miniupnpd.log"
    rm -f "$work/miniupnpd.pid"
    ip netns exec "$routerNs" miniupnpd -f "$work/miniupnpd.conf" -d -P "$work/miniupnpd.pid" > "$work/miniupnpd.log" 2>&1 &
    routerPid=$!
    netPids+=($routerPid)
    for _ in $(seq 150); do grep -q "HTTP listening on port" "$work/miniupnpd.log" && return 0; sleep 0.1; done
    echo "FAIL: miniupnpd did not start"
    cat "$work/miniupnpd.log"
    exit 1
}
startDisplay hostDisplay
startDisplay guestDisplay
gamesInNamespaces
startRouter yes

# hostUntil: the host's game in the pane; the milliseconds until its menu showed $1.
hostUntil() {
    local started
    started=$(date +%s%N)
    launchGame DISPLAY="$hostDisplay" XDG_STATE_HOME="$work/host" QUIRLZUG_TEST_MAPPING_LEASE=4
    waitFor "$1" 100
    tookMs=$((($(date +%s%N) - started) / 1000000))
}

# --- --no-port-mapping: the router is asked nothing, the menu says nothing of it.
before=$(asked)
gameArgs="--host --no-port-mapping"
hostUntil "Im lokalen Netz zu finden"
waitFor " --join $hostIp:47360 --code "
for _ in $(seq 10); do sleep 0.1; [ "$(asked)" = "$before" ] || break; done
[ "$(asked)" = "$before" ] || fail "--no-port-mapping: the router was asked $(($(asked) - before)) times"
shows "Router" && fail "--no-port-mapping: the menu speaks of the router"
"${tm[@]}" send-keys -t qz 3
expectEndedWith 0

# --- NAT-PMP maps; the join line shows the public address, the local one stays.
gameArgs="--host"
hostUntil "Router leitet weiter (NAT-PMP): $publicIp:47360"
echo "mapped by NAT-PMP, shown $tookMs ms after the start"
waitFor " --join $publicIp:47360 --code "
waitFor "Auch unter $hostIp"
[ "$(rules)" -ge 1 ] || fail "NAT-PMP: the router holds no rule for port 47360"
code=$(screen | grep -o -- '--code [0-9]*' | awk '{print $2}')

# The lease of 4 s (the tests' hook) is renewed while the host waits.
sleep 9
[ "$(rules)" -ge 1 ] || fail "NAT-PMP: the router dropped the mapping of a 4 s lease within 9 s (not renewed)"
shows "Router leitet weiter (NAT-PMP): $publicIp:47360" || fail "NAT-PMP: the menu lost the mapping within 9 s"

# A friend outside joins at the public address.
DISPLAY="$guestDisplay" XDG_STATE_HOME="$work/guest" \
    "$work/in-guest-ns" --join "$publicIp:47360" --code "$code" < /dev/null > "$work/guest.out" 2> "$work/guest.err" &
guestPid=$!
waitFor "Mitspieler $friendIp ist dabei als Spieler 2 (durch den Router)"
waitFor "Ping "
"${tm[@]}" send-keys -t qz 3
expectEndedWith 0
for _ in $(seq 50); do [ "$(rules)" = 0 ] && break; sleep 0.1; done
[ "$(rules)" = 0 ] || fail "NAT-PMP: the router still holds the mapping after the host ended"
grep -q "Gastgeber im lokalen Netz" "$work/guest.err" && fail "the guest searched the local network though given an address"
stopGuest
guestPid=""

# --- UPnP only: maps in the background; SIGTERM ends the host and removes it.
startRouter no
hostUntil "Router leitet weiter (UPnP): $publicIp:47360"
echo "mapped by UPnP, shown $tookMs ms after the start"
[ "$(rules)" -ge 1 ] || fail "UPnP: the router holds no rule for port 47360"
started=$(date +%s%N)
kill -TERM "$(gamePid)"
waitForFile "$work/after"
echo "ended by SIGTERM in $((($(date +%s%N) - started) / 1000000)) ms"
grep -q "EXIT=143" "$work/exit" || fail "SIGTERM: the host ended $(cat "$work/exit")"
[ "$(rules)" = 0 ] || fail "UPnP: the router still holds the mapping after SIGTERM ended the host"

# --- A router that answers neither protocol: the menu says so, and that the lobby helps.
killOwn "$routerPid"
for _ in $(seq 50); do kill -0 "$routerPid" 2> /dev/null || break; sleep 0.1; done
hostUntil "Kein Router antwortet (NAT-PMP, UPnP); von au"
echo "no router: said $tookMs ms after the start"
shows "(--lobby)" || fail "no router: the menu does not point to the lobby"
waitFor " --join $hostIp:47360 --code "
"${tm[@]}" send-keys -t qz 3
expectEndedWith 0

finish "network play through a home router"
