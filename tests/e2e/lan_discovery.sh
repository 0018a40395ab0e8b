#!/usr/bin/env bash
# Finding the hosts on the local network: three namespaces on one link (a
# bridge in a fourth), a guest and two hosts' responders. With one host
# answering, the guest finds it (its name, its address on the link, its game
# port); with two, it lists both; a host's responder that was sent garbage
# still answers; two games hosting on one machine are both listed, and a
# guest on a host's own machine finds it too; a guest alone finds none, in its bounded time. Every
# namespace and process is removed when the script ends.
# $1: the build folder, holding tests/tools/quirlzug-lan-probe.
set -u
build=$1
e2e=$(dirname "$0")
. "$e2e/checks_lib.bash"
probe="$build/tests/tools/quirlzug-lan-probe"
work=$(mktemp -d)

link="qzll$$"
guest="qzlg$$"
hostA="qzla$$"
hostB="qzlb$$"
pids=()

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
    for ns in "$link" "$guest" "$hostA" "$hostB"; do removeNamespace "$ns"; done
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

command -v ip > /dev/null || { echo "FAIL: ip is not installed (./run test installs it)"; exit 1; }
if [ "$(id -u)" != 0 ]; then
    echo "SKIP: network namespaces need root"
    exit 77
fi
if ! ip netns add "$link" 2> "$work/netns.err"; then
    echo "SKIP: this machine cannot make network namespaces: $(cat "$work/netns.err")"
    exit 77
fi
# Namespaces of a run killed outright (no trap ran), and what still runs in
# them, go once that run's process has.
for ns in $(ip netns list | awk '{print $1}'); do
    case $ns in qzl[lgab][0-9]*) kill -0 "${ns#qzl?}" 2> /dev/null || removeNamespace "$ns" ;; esac
done

ip netns exec "$link" ip link add lanbr type bridge
ip netns exec "$link" ip link set lanbr up
n=1
for ns in "$guest" "$hostA" "$hostB"; do
    ip netns add "$ns" || { echo "FAIL: cannot make the namespace $ns"; exit 1; }
    ip link add eth netns "$ns" type veth peer name "port$n" netns "$link"
    ip netns exec "$link" ip link set "port$n" master lanbr up
    ip netns exec "$ns" ip link set lo up
    ip netns exec "$ns" ip addr add "10.1.0.$n/24" dev eth
    ip netns exec "$ns" ip link set eth up
    n=$((n + 1))
done

# answer NS NAME GAME_PORT: a host's responder in NS, until the script ends.
answer() {
    ip netns exec "$1" "$probe" answer "$2" "$3" > "$work/$2.out" 2>&1 &
    pids+=($!)
    for _ in $(seq 50); do grep -q answering "$work/$2.out" && return 0; sleep 0.1; done
    fail "the responder $2 did not start: $(cat "$work/$2.out")"
}

# search CASE EXPECTED-COUNT LINES...: the guest's search (in the namespace
# $from, the guest's unless set) finds that many hosts, each line among them.
search() {
    local name=$1 count=$2 line
    shift 2
    ip netns exec "${from:-$guest}" "$probe" find > "$work/$name.found" 2>&1
    echo "$name: $(tail -1 "$work/$name.found")"
    grep -q "^found $count in" "$work/$name.found" || fail "$name: expected $count host(s): $(cat "$work/$name.found")"
    for line in "$@"; do
        grep -qx "$line" "$work/$name.found" || fail "$name: \"$line\" not found: $(cat "$work/$name.found")"
    done
}

search alone 0
answer "$hostA" Anna 47360
search one 1 "host Anna 10.1.0.2:47360 protocol 1"
answer "$hostB" Bert 47400
search two 2 "host Anna 10.1.0.2:47360 protocol 1" "host Bert 10.1.0.3:47400 protocol 1"

# Garbage at Anna's responder: too short, another version, a query too long.
ip netns exec "$guest" bash -c 'printf x > /dev/udp/10.1.0.2/47358;
    printf "QZLD\002\001%058d" 0 > /dev/udp/10.1.0.2/47358;
    printf "QZLD\001\001%080d" 0 > /dev/udp/10.1.0.2/47358'
search after-garbage 2 "host Anna 10.1.0.2:47360 protocol 1" "host Bert 10.1.0.3:47400 protocol 1"

# A second game hosting on Bert's machine is a host of its own.
answer "$hostB" Cora 47410
search same-machine 3 "host Anna 10.1.0.2:47360 protocol 1" "host Bert 10.1.0.3:47400 protocol 1" \
    "host Cora 10.1.0.3:47410 protocol 1"
# A guest on a host's own machine finds it too.
from=$hostA search guest-beside-host 3 "host Anna 10.1.0.2:47360 protocol 1"

finish "LAN discovery"
