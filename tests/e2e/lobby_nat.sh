#!/usr/bin/env bash
# The real quirlzug-lobby on an "internet" between two home routers doing NAT
# with nftables, a player behind each (network namespaces): the lobby judges
# each router by its probe port and sends the two players the way they must
# take, and they meet that way through the real routers. A table of cases:
# two routers that keep the source port punch; a router that gives each
# destination a new port (masquerade random or fully-random) on either side
# is relayed. The players are the test client (tests/tools), speaking the
# lobby's protocol as the game does. Documentation addresses only, inside the
# namespaces; skipped with a reason where namespaces cannot be made. Every
# namespace and process is removed, also on failure.
# $1: the build folder, holding ./quirlzug-lobby and tests/tools/quirlzug-lobby-client.
set -u
build=$(cd "${1:?build folder}" && pwd)
client="$build/tests/tools/quirlzug-lobby-client"
e2e=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$e2e/checks_lib.bash"
work=$(mktemp -d)
inet="qzli$$" routerA="qzlra$$" routerB="qzlrb$$" playerA="qzlpa$$" playerB="qzlpb$$"
namespaces=("$inet" "$routerA" "$routerB" "$playerA" "$playerB")
pids=()
cleanup() {
    killOwn -9 "${pids[@]}"
    for ns in "${namespaces[@]}"; do ip netns del "$ns" 2> /dev/null; done
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

for tool in ip nft; do
    command -v "$tool" > /dev/null || { echo "FAIL: $tool is not installed (./run test installs it)"; exit 1; }
done
if [ "$(id -u)" != 0 ]; then
    echo "SKIP: network namespaces need root"
    exit 77
fi
# Namespaces a run killed outright left behind (named after its process).
for ns in $(ip netns list | awk '{print $1}'); do
    case $ns in
    qzli[0-9]*) pid=${ns#qzli} ;;
    qzlr[ab][0-9]* | qzlp[ab][0-9]*) pid=${ns#qzl??} ;;
    *) continue ;;
    esac
    kill -0 "$pid" 2> /dev/null || ip netns del "$ns" 2> /dev/null
done
if ! ip netns add "$inet" 2> "$work/netns.err"; then
    echo "SKIP: this machine cannot make network namespaces: $(cat "$work/netns.err")"
    exit 77
fi
for ns in "$routerA" "$routerB" "$playerA" "$playerB"; do ip netns add "$ns" || { echo "FAIL: cannot make $ns"; exit 1; }; done
. "$e2e/nat_lib.bash"
for ns in "${namespaces[@]}"; do nsRun "$ns" ip link set lo up; done

# The internet: home A's side 198.51.100.0/24, home B's 203.0.113.0/24; the lobby on it.
link "$inet" toa 198.51.100.1/24 "$routerA" wan 198.51.100.2/24
link "$inet" tob 203.0.113.1/24 "$routerB" wan 203.0.113.2/24
link "$routerA" lan 10.1.0.1/24 "$playerA" eth0 10.1.0.2/24
link "$routerB" lan 10.2.0.1/24 "$playerB" eth0 10.2.0.2/24
for ns in "$inet" "$routerA" "$routerB"; do nsRun "$ns" sysctl -qw net.ipv4.ip_forward=1; done
nsRun "$routerA" ip route add default via 198.51.100.1
nsRun "$routerB" ip route add default via 203.0.113.1
nsRun "$playerA" ip route add default via 10.1.0.1
nsRun "$playerB" ip route add default via 10.2.0.1

# The lobby, on a free pair of ports in the internet's namespace.
startLobby "$inet" || { fail "the lobby never listened: $(cat "$work/lobby.err")"; finish "the lobby between two routers"; }
pids+=("$lobby")

# Case: router A's NAT, router B's NAT, the way the players must take.
cases=(
    "keeps keeps punch"
    "random keeps relay"
    "keeps fully-random relay"
    "fully-random random relay"
)
for row in "${cases[@]}"; do
    read -r a b way <<< "$row"
    [ "$a" = keeps ] && a=""
    [ "$b" = keeps ] && b=""
    nat "$routerA" "$a"
    nat "$routerB" "$b"
    # The host behind A (the lobby at A's side of the internet), the guest behind B.
    timeout 20 ip netns exec "$playerA" "$client" meet 198.51.100.1 "$port" host > "$work/host.out" 2>&1 &
    host=$!
    pids+=("$host")
    code=""
    for _ in $(seq 50); do
        code=$(sed -n 's/^code //p' "$work/host.out")
        [ -n "$code" ] && break
        sleep 0.1
    done
    if [ -z "$code" ]; then
        fail "$row: the host got no code: $(cat "$work/host.out")"
        kill -9 "$host" 2> /dev/null
        continue
    fi
    timeout 20 ip netns exec "$playerB" "$client" meet 203.0.113.1 "$port" guest "$code" > "$work/guest.out" 2>&1
    guestStatus=$?
    wait "$host"
    hostStatus=$?
    echo "--- $row: host: $(tr '\n' ' ' < "$work/host.out")"
    echo "--- $row: guest: $(tr '\n' ' ' < "$work/guest.out")"
    [ "$hostStatus" = 0 ] && [ "$guestStatus" = 0 ] || fail "$row: the players did not meet (host $hostStatus, guest $guestStatus)"
    grep -q "^met $way\$" "$work/host.out" || fail "$row: the host did not meet by $way"
    grep -q "^met $way\$" "$work/guest.out" || fail "$row: the guest did not meet by $way"
    # Each was told the other's public side: the router's address, never a private one.
    grep -q "^way $way peer 203\.0\.113\.2:" "$work/host.out" || fail "$row: the host was not told the guest's router"
    grep -q "^way $way peer 198\.51\.100\.2:" "$work/guest.out" || fail "$row: the guest was not told the host's router"
done

kill -USR1 "$lobby"
for _ in $(seq 50); do grep -q "since the start" "$work/lobby.err" && break; sleep 0.1; done
counts=$(grep "since the start" "$work/lobby.err" | tail -1)
echo "$counts"
grep -q "punch 1, relay 3," <<< "$counts" || fail "the lobby's counts miss the matches: $counts"
grep -Eq "(198\.51|203\.0|10\.[12]\.)" "$work/lobby.err" && fail "the lobby wrote an address"
kill "$lobby"
wait "$lobby" || fail "the lobby did not end cleanly on SIGTERM"
pids=()
finish "the lobby between two routers"
