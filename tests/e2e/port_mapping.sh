#!/usr/bin/env bash
# The port mapping against a real home router: Debian's miniupnpd on a
# router namespace, between a player's namespace (the LAN, 10.0.0.0/24) and
# an "internet" namespace (198.51.100.0/24) that also holds a small STUN
# server (203.0.113.10 and .11), which miniupnpd needs to accept a WAN
# address in a documentation range. Cases: NAT-PMP maps, UPnP maps where
# the router speaks no NAT-PMP, each renewing a lease of 4 s; each mapping is in
# the router's rules while held (a datagram from outside to the public port
# reaches the game) and gone once removed; behind a carrier's
# NAT (one more namespace masquerading 100.64.0.0/24) both are refused with
# the reason. Every namespace and process is removed when the script ends.
# $1: the build folder, holding tests/tools/quirlzug-map-probe and
# tests/tools/quirlzug-stun-responder.
set -u
build=$1
e2e=$(dirname "$0")
. "$e2e/checks_lib.bash"
. "$e2e/nat_lib.bash"
probe="$build/tests/tools/quirlzug-map-probe"
stun="$build/tests/tools/quirlzug-stun-responder"
work=$(mktemp -d)

internet="qzmi$$"
router="qzmr$$"
player="qzmp$$"
carrier="qzmc$$"
pids=()
gamePort=47370

# removeNamespace NS: ends what still runs in NS (only this script's programs
# run there), then removes it.
removeNamespace() {
    local pid
    for pid in $(ip netns pids "$1" 2> /dev/null); do kill "$pid" 2> /dev/null; done
    ip netns del "$1" 2> /dev/null
}

cleanup() {
    killOwn "${pids[@]}"
    for pid in "${pids[@]}"; do wait "$pid" 2> /dev/null; done
    for ns in "$internet" "$router" "$player" "$carrier"; do removeNamespace "$ns"; done
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

for tool in ip nft miniupnpd; do
    command -v "$tool" > /dev/null || { echo "FAIL: $tool is not installed (./run test installs it)"; exit 1; }
done
if [ "$(id -u)" != 0 ]; then
    echo "SKIP: network namespaces need root"
    exit 77
fi
if ! ip netns add "$internet" 2> "$work/netns.err"; then
    echo "SKIP: this machine cannot make network namespaces: $(cat "$work/netns.err")"
    exit 77
fi
ip netns del "$internet"
# Namespaces of a run killed outright (no trap ran), and what still runs in
# them, go once that run's process has.
for ns in $(ip netns list | awk '{print $1}'); do
    case $ns in qzm[irpc][0-9]*) kill -0 "${ns#qzm?}" 2> /dev/null || removeNamespace "$ns" ;; esac
done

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

# home [carrier]: the internet, the home router and the player; with
# "carrier", a carrier's NAT between the router and the internet.
home() {
    local ns
    for ns in "$internet" "$router" "$player" $([ "${1:-}" = carrier ] && echo "$carrier"); do
        ip netns add "$ns" || { echo "FAIL: cannot make the namespace $ns"; exit 1; }
        inNs "$ns" ip link set lo up
        inNs "$ns" sysctl -qw net.ipv4.ip_forward=1
    done
    inNs "$internet" ip addr add 203.0.113.10/32 dev lo
    inNs "$internet" ip addr add 203.0.113.11/32 dev lo
    if [ "${1:-}" = carrier ]; then
        veth "$internet" home 198.51.100.1/24 "$carrier" wan 198.51.100.2/24
        veth "$carrier" lan 100.64.0.1/24 "$router" wan 100.64.0.2/24
        inNs "$carrier" ip route add default via 198.51.100.1
        inNs "$router" ip route add default via 100.64.0.1
        inNs "$carrier" nft -f - << 'EOF' || { echo "FAIL: the carrier's rules"; exit 1; }
table ip carriernat {
    chain post { type nat hook postrouting priority srcnat; iifname "lan" oifname "wan" masquerade; }
    chain forwarding { type filter hook forward priority 0; policy drop;
        ct state established,related accept; iifname "lan" oifname "wan" accept; }
    chain wanin { type filter hook input priority 0; policy accept;
        iifname "wan" ct state established,related accept; iifname "wan" drop; }
}
EOF
    else
        veth "$internet" home 198.51.100.1/24 "$router" wan 198.51.100.2/24
        inNs "$router" ip route add default via 198.51.100.1
    fi
    veth "$router" lan 10.0.0.1/24 "$player" eth 10.0.0.2/24
    inNs "$player" ip route add default via 10.0.0.1
    # The home router: NAT for the LAN, a firewall on the WAN that lets in
    # what it asked for, the STUN server's answers and the mapped ports
    # (miniupnpd's chains, in its own table).
    inNs "$router" nft -f - << 'EOF' || { echo "FAIL: the router's rules"; exit 1; }
table ip homenat {
    chain post { type nat hook postrouting priority srcnat; iifname "lan" oifname "wan" masquerade; }
    chain wanin { type filter hook input priority 0; policy accept;
        iifname "wan" ct state established,related accept;
        iifname "wan" ip saddr { 203.0.113.10, 203.0.113.11 } udp sport { 3478, 3479 } accept;
        iifname "wan" drop; }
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
EOF
    ip netns exec "$internet" "$stun" 203.0.113.10 203.0.113.11 3478 > "$work/stun.out" 2>&1 &
    pids+=($!)
    waitFor "$work/stun.out" listening 50 || { echo "FAIL: the STUN server did not start"; cat "$work/stun.out"; exit 1; }
}

unhome() {
    killOwn "${pids[@]}"
    for pid in "${pids[@]}"; do wait "$pid" 2> /dev/null; done
    pids=()
    for ns in "$internet" "$router" "$player" "$carrier"; do removeNamespace "$ns"; done
}

# waitFor FILE TEXT TENTHS: until FILE holds TEXT, at most TENTHS tenths of a second.
waitFor() {
    for _ in $(seq "$3"); do
        grep -q "$2" "$1" 2> /dev/null && return 0
        sleep 0.1
    done
    return 1
}

# router NATPMP: miniupnpd on the router, NAT-PMP on or off; waits until it serves.
startRouter() {
    miniupnpdConfig "$1" 10.0.0.0/24 0001 > "$work/miniupnpd.conf"
    ip netns exec "$router" miniupnpd -f "$work/miniupnpd.conf" -d -P "$work/miniupnpd.pid" > "$work/miniupnpd.log" 2>&1 &
    pids+=($!)
    # It asks the STUN server first (up to 9 s where answers are filtered).
    waitFor "$work/miniupnpd.log" "HTTP listening on port" 150 || { echo "FAIL: miniupnpd did not start"; cat "$work/miniupnpd.log"; exit 1; }
}

rules() {
    inNs "$router" nft list table inet qzupnp 2> /dev/null | grep -c "dport $gamePort"
}

# mapCase NAME EXPECTED LEASE HOLD: runs the probe in the player's namespace;
# EXPECTED is the start of its first line; when mapped, the router must
# hold the mapping's rule for HOLD seconds, and none once it is removed.
mapCase() {
    local name=$1 expected=$2 lease=$3 hold=$4 out="$work/$1.out" go="$work/$1.go"
    ip netns exec "$player" "$probe" "$gamePort" "$lease" "$go" > "$out" 2>&1 &
    local prober=$!
    pids+=($prober)
    waitFor "$out" "^mapped\|^refused" 150 || fail "$name: no answer within 15 s"
    echo "$name: $(head -1 "$out")"
    grep -q "^$expected" "$out" || fail "$name: expected \"$expected ...\", got: $(head -1 "$out")"
    if grep -q "^mapped" "$out"; then
        [ "$(rules)" -ge 1 ] || fail "$name: the router holds no rule for port $gamePort"
        # A friend outside reaches the game through the mapping.
        inNs "$internet" bash -c "printf hello > /dev/udp/198.51.100.2/$gamePort"
        waitFor "$out" "^heard from 198.51.100.1" 50 || fail "$name: a datagram to the public port did not reach the game"
        if [ "$hold" -gt 0 ]; then
            sleep "$hold"
            [ "$(rules)" -ge 1 ] || fail "$name: the router dropped the mapping within $hold s (not renewed)"
        fi
        touch "$go"
    fi
    waitFor "$out" "^removed" 100 || fail "$name: the probe did not end"
    wait "$prober"
    if grep -q "^mapped" "$out"; then
        grep -q "^still mapped" "$out" || fail "$name: $(grep '^lost' "$out")"
        echo "$name: $(grep '^removed' "$out")"
        [ "$(rules)" = 0 ] || fail "$name: the router still holds the mapping after it was removed"
    fi
}

# --- A home router with both protocols: NAT-PMP maps at once (and renews a
# lease of 4 s twice over 9 s).
home
startRouter yes
mapCase natpmp "mapped NAT-PMP 198.51.100.2:$gamePort" 4 9
unhome

# --- A router that speaks UPnP only (the lease renewed by the thread).
home
startRouter no
mapCase upnp "mapped UPnP 198.51.100.2:$gamePort" 4 9
unhome

# --- Behind a carrier's NAT: both refuse, and the reason says why.
home carrier
startRouter yes
mapCase carrier "refused the router has no public address" 3600 0
grep -q "network failure (-52)" "$work/carrier.out" || fail "carrier: NAT-PMP did not answer network failure: $(cat "$work/carrier.out")"
grep -q "Action Failed (501)" "$work/carrier.out" || fail "carrier: UPnP did not answer Action Failed: $(cat "$work/carrier.out")"
unhome

finish "port mapping"
