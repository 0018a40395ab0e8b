# Shared by the network play scripts: two machines on this one, a host and a
# guest network namespace joined by a wire with delay, jitter and loss
# (vde_switch in the host's namespace, wirefilter in the guest's, on tap
# devices with fixed addresses), each game on its own virtual display.
# Source it after tmux_lib.bash. Every namespace, device and process it makes
# is removed again when the script ends, however it ends.

hostNs="qzh$$"
guestNs="qzg$$"
hostIp=10.77.0.1
guestIp=10.77.0.2
wireDir=""
netPids=()

# Skips the script (status 77) with a reason where this machine cannot make
# network namespaces; a missing tool is a failure (the test command installs them).
requireNamespaces() {
    for tool in ip vde_switch wirefilter nft Xvfb xdotool import; do
        command -v "$tool" > /dev/null || { echo "FAIL: $tool is not installed (./run test installs it)"; exit 1; }
    done
    if [ "$(id -u)" != 0 ]; then
        echo "SKIP: network namespaces need root"
        exit 77
    fi
    if ! ip netns add "qzprobe$$" 2> "$work/netns.err"; then
        echo "SKIP: this machine cannot make network namespaces: $(cat "$work/netns.err")"
        exit 77
    fi
    ip netns del "qzprobe$$"
    reapStaleNamespaces
}

# A run killed outright (SIGKILL, a machine stopped) runs no trap: the
# namespaces it named after its process are removed by the next run, once
# that process is gone. Whatever ran in them went with it.
reapStaleNamespaces() {
    local ns pid
    for ns in $(ip netns list | awk '{print $1}'); do
        case $ns in
        qzh[0-9]* | qzg[0-9]*) pid=${ns#qz?} ;;
        qzprobe[0-9]*) pid=${ns#qzprobe} ;;
        *) continue ;;
        esac
        kill -0 "$pid" 2> /dev/null || ip netns del "$ns" 2> /dev/null
    done
}

stopNetwork() {
    killOwn "${netPids[@]}"
    [ -n "$wireDir" ] && [ -f "$wireDir/switch.pid" ] && kill "$(cat "$wireDir/switch.pid")" 2> /dev/null
    # The wire runs in a session of its own: all of it goes (sh, sleep and wirefilter).
    local filter sid
    if [ -n "$wireDir" ] && filter=$(pgrep -f "wirefilter -v $wireDir/" | head -1); then
        sid=$(ps -o sid= -p "$filter" | tr -d ' ')
        [ -n "$sid" ] && pkill -s "$sid" 2> /dev/null
    fi
    ip netns del "$hostNs" 2> /dev/null
    ip netns del "$guestNs" 2> /dev/null
}

# makeWire DELAY JITTER LOSS: the two namespaces and the wire between them,
# DELAY +- JITTER milliseconds each way and LOSS percent of the frames lost.
makeWire() {
    wireDir="$work/wire"
    mkdir -p "$wireDir"
    cleanupHooks+=(stopNetwork)
    ip netns add "$hostNs" && ip netns add "$guestNs" || { echo "FAIL: cannot make the namespaces"; exit 1; }
    local ns dev mac ip peerIp peerMac
    for side in host guest; do
        if [ "$side" = host ]; then
            ns=$hostNs dev=qztapa mac=02:51:5a:00:00:01 ip=$hostIp peerIp=$guestIp peerMac=02:51:5a:00:00:02
        else
            ns=$guestNs dev=qztapb mac=02:51:5a:00:00:02 ip=$guestIp peerIp=$hostIp peerMac=02:51:5a:00:00:01
        fi
        ip netns exec "$ns" ip link set lo up
        ip netns exec "$ns" ip tuntap add "$dev" mode tap
        ip netns exec "$ns" ip link set "$dev" address "$mac"
        ip netns exec "$ns" ip addr add "$ip/24" dev "$dev"
        ip netns exec "$ns" ip link set "$dev" up
        # A restarted wire must not wait for a stale neighbour entry.
        ip netns exec "$ns" ip neigh replace "$peerIp" lladdr "$peerMac" dev "$dev" nud permanent
    done
    ip netns exec "$hostNs" vde_switch --daemon --hub --tap qztapa --sock "$wireDir/switch" \
        --pidfile "$wireDir/switch.pid" < /dev/null > "$wireDir/switch.log" 2>&1
    for _ in $(seq 50); do [ -e "$wireDir/switch/ctl" ] && break; sleep 0.1; done
    ip netns exec "$guestNs" setsid -f sh -c "sleep 600 | wirefilter -v $wireDir/switch:tap://qztapb -d $1+$2 -l $3 -M $wireDir/filter" \
        < /dev/null > "$wireDir/filter.log" 2>&1
    for _ in $(seq 50); do [ -e "$wireDir/filter" ] && break; sleep 0.1; done
    [ -e "$wireDir/filter" ] || { echo "FAIL: the wire did not start"; cat "$wireDir"/*.log; exit 1; }
}

# cutWire MILLIS: nothing gets through either way for that long (returns at
# once). The kernel ends the cut itself (a set element with a timeout), so
# a busy machine cannot make it longer.
cutWire() {
    local ns dev
    for ns in "$hostNs" "$guestNs"; do
        [ "$ns" = "$hostNs" ] && dev=qztapa || dev=qztapb
        ip netns exec "$ns" nft -f - <<EOF
table inet qzcut {
    set cut { type ifname; flags timeout; }
    chain input { type filter hook input priority 0; iifname @cut drop; }
}
add element inet qzcut cut { "$dev" timeout ${1}ms }
EOF
    done
}

# startDisplay NAME: a virtual display of its own (the server picks a free
# number); its name (":N") goes to the variable NAME.
startDisplay() {
    local fd="$work/display-$1"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3> "$fd" > "$work/xvfb-$1.log" 2>&1 &
    netPids+=($!)
    for _ in $(seq 100); do [ -s "$fd" ] && break; sleep 0.1; done
    [ -s "$fd" ] || { echo "FAIL: Xvfb did not start"; cat "$work/xvfb-$1.log"; exit 1; }
    printf -v "$1" ':%s' "$(head -1 "$fd")"
}

# The id of the game's window on display $1, waiting up to 10 s; empty if none.
windowOn() {
    local id
    for _ in $(seq 100); do
        id=$(DISPLAY=$1 xdotool search --name '^Quirlzug' 2> /dev/null | head -1)
        [ -n "$id" ] && { echo "$id"; return 0; }
        nap 0.1
    done
    return 1
}

# Types the keys $3... into window $2 on display $1.
typeOn() {
    local display=$1 window=$2 key
    shift 2
    for key in "$@"; do
        DISPLAY=$display xdotool keydown --window "$window" "$key" 2> /dev/null
        DISPLAY=$display xdotool keyup "$key" 2> /dev/null
    done
}

# Waits (up to 90 s) until the race in window $2 on display $1 runs its
# passes: the start pause's key table (light grey) has shown and gone.
raceRunsOn() {
    local shot="$work/running-$1.png" deadline=$((SECONDS + 90)) grey="" seen=""
    while [ "$SECONDS" -lt "$deadline" ]; do
        if DISPLAY=$1 import -window "$2" "$shot" 2> /dev/null; then
            grey=$(countColour "$shot" AAAAAA)
            [ "$grey" != 0 ] && seen=yes
            [ -n "$seen" ] && [ "$grey" = 0 ] && return 0
        fi
        nap 0.25
    done
    return 1
}

# A replay without its comment lines.
withoutComments() { grep -v '^#' "$1"; }

# The games run in their namespaces: $work/in-host-ns and $work/in-guest-ns
# start the game there (exec keeps the pid). The host's game is the one the
# pane starts (--host); a guest started in the background keeps its pid in
# $guestPid and is ended with the script.
gamesInNamespaces() {
    local side ns
    for side in host guest; do
        ns=$([ "$side" = host ] && echo "$hostNs" || echo "$guestNs")
        printf '#!/bin/sh\nexec ip netns exec %s "%s" "$@"\n' "$ns" "$build/quirlzug" > "$work/in-$side-ns"
        chmod +x "$work/in-$side-ns"
    done
    guestPid=""
    cleanupHooks+=(stopGuest)
    game="$work/in-host-ns"
    gameArgs="--host"
}
stopGuest() { killOwn "$guestPid"; }
