# Shared by the end-to-end tests of homes behind NAT routers on an "internet"
# of network namespaces: the links between the namespaces, a router's NAT
# and firewall, a lobby on a free pair of ports, and the configuration of
# miniupnpd on a router. Sourced; the script makes its namespaces and
# removes them itself.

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
            nap 0.1
        done
        kill -9 "$lobby" 2> /dev/null
    done
    return 1
}

# miniupnpdConfig NATPMP ALLOWED TAG: the configuration of Debian's miniupnpd
# on a test router (on standard output): its WAN and LAN devices "wan" and
# "lan", NAT-PMP on or off (yes|no), UPnP on, mappings allowed to the
# network ALLOWED only, its public address learnt from the test's STUN
# server at 203.0.113.10, its rules in the table qzupnp, leases of 2 s and
# more in $work; TAG tells one test's router from another's (its uuid).
miniupnpdConfig() {
    cat << EOF
ext_ifname=wan
listening_ip=lan
http_port=0
enable_upnp=yes
enable_natpmp=$1
ext_perform_stun=yes
ext_stun_host=203.0.113.10
ext_stun_port=3478
secure_mode=yes
system_uptime=no
min_lifetime=2
upnp_table_name=qzupnp
upnp_nat_table_name=qzupnp
lease_file=$work/miniupnpd.leases
uuid=3c8d8f2a-7f0e-4b7a-9a57-5a5f2f3e$3
allow 1024-65535 $2 1024-65535
deny 0-65535 0.0.0.0/0 0-65535
EOF
}
