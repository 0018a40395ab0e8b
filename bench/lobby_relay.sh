#!/usr/bin/env bash
# The real quirlzug-lobby on loopback, measured by the processor time it
# takes (from /proc): codes registered and joins answered per second, each
# host and guest on a loopback address of its own; relayed matches at the
# game's traffic (60-byte datagrams, 64 a second each way) with the share of
# a core the lobby took and the loss, and the bandwidth one relayed match
# costs the lobby's link. Each figure from a lobby started afresh. The test
# client is one process: on this kind of machine it keeps up with about 500
# matches, so the matches a core carries are reckoned from what it sent.
# $1: the build folder, holding ./quirlzug-lobby and tests/tools/quirlzug-lobby-client.
set -u
build=$(cd "${1:?build folder}" && pwd)
client="$build/tests/tools/quirlzug-lobby-client"
work=$(mktemp -d)
lobbyPid=""
trap '[ -n "$lobbyPid" ] && kill "$lobbyPid" 2>/dev/null; rm -rf "$work"' EXIT
cmake --build "$build" --target quirlzug-lobby quirlzug-lobby-client > /dev/null || exit 1

# Starts a lobby on a free pair of ports: sets $port and $lobbyPid.
startLobby() {
    local try
    for _ in $(seq 10); do
        try=$((20000 + RANDOM % 40000))
        "$build/quirlzug-lobby" --port "$try" 2> "$work/lobby.err" &
        lobbyPid=$!
        for _ in $(seq 50); do
            grep -q "listening" "$work/lobby.err" && { port=$try; return 0; }
            kill -0 "$lobbyPid" 2> /dev/null || break
            sleep 0.1
        done
        kill "$lobbyPid" 2> /dev/null
        wait "$lobbyPid" 2> /dev/null
    done
    echo "no lobby would start: $(cat "$work/lobby.err")" >&2
    exit 1
}
stopLobby() {
    kill "$lobbyPid"
    wait "$lobbyPid"
    lobbyPid=""
}

startLobby
timeout 120 "$client" rate "$port" 10000 "$lobbyPid"
stopLobby

seconds=10
for matches in 250 500; do
    startLobby
    timeout 120 "$client" load "$port" "$matches" "$seconds" "$lobbyPid"
    stopLobby
    # The bandwidth per match from the lobby's own counts: what it relayed,
    # with 28 bytes of IPv4 and UDP headers a datagram, in and out alike.
    grep "since the start" "$work/lobby.err" | tail -1 |
        sed -E 's/.*relayed ([0-9]+) datagrams, ([0-9]+) bytes.*/\1 \2/' |
        awk -v m="$matches" -v s="$seconds" '{
            perMatch = ($2 + 28 * $1) / s / m
            printf "  per relayed match: %.0f datagrams/s, %.0f payload bytes/s, %.1f KB/s in and as much out (%.0f kbit/s each way, headers included)\n",
                $1 / s / m, $2 / s / m, perMatch / 1000, perMatch * 8 / 1000 }'
done
