# Shared by the end-to-end tests of homes behind NAT routers on an "internet"
# of network namespaces: the links between the namespaces, a router's NAT
# and firewall, and a lobby on a free pair of ports. Sourced, after the
# script has made its namespaces; it removes them itself.

# nsRun NS COMMAND...: the command in namespace NS.
nsRun() { local ns=$1; shift; ip netns exec "$ns" "$@"; }

# link NS-A DEV-A ADDR-A NS-B DEV-B ADDR-B: a veth pair between two namespaces,
# made inside them (nothing of it ever in this machine's own namespace).
link() {
    ip -n "$1" link add "$2" type veth peer name "$5" netns "$4" || { echo "FAIL: cannot link $1 and $4"; exit 1; }
    nsRun "$1" ip addr add "$3" dev "$2" && nsRun "$4" ip addr add "$6" dev "$5"
    nsRun "$1" ip link set "$2" up && nsRun "$4" ip link set "$5" up
}

# nat ROUTER MODE: the router's NAT, "" (keeps the port), "random" or
# "fully-random" (a new port per destination); and its firewall: from the
# WAN only what answers the LAN, to the LAN and to the router itself (a
# datagram the router took in itself would hold the port its player's punch
# needs).
nat() {
    nsRun "$1" nft -f - <<EOF
flush ruleset
table ip homenat {
    chain post { type nat hook postrouting priority srcnat; iifname "lan" oifname "wan" masquerade $2; }
    chain input { type filter hook input priority 0; policy accept;
        iifname "wan" ct state established,related accept
        iifname "wan" drop
    }
    chain forward { type filter hook forward priority 0; policy accept;
        iifname "wan" oifname "lan" ct state established,related accept
        iifname "wan" oifname "lan" drop
    }
}
EOF
}

# startLobby NS: the real quirlzug-lobby ($build/quirlzug-lobby) in namespace
# NS on a free pair of ports: its port in $port, its pid in $lobby; false if
# it never listened (its standard error is $work/lobby.err).
startLobby() {
    local try
    port=""
    for _ in $(seq 10); do
        try=$((20000 + RANDOM % 40000))
        ip netns exec "$1" "$build/quirlzug-lobby" --port "$try" 2> "$work/lobby.err" &
        lobby=$!
        for _ in $(seq 50); do
            grep -q "listening" "$work/lobby.err" && { port=$try; return 0; }
            kill -0 "$lobby" 2> /dev/null || break
            sleep 0.1
        done
        kill -9 "$lobby" 2> /dev/null
    done
    return 1
}
