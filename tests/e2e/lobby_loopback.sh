#!/usr/bin/env bash
# The real quirlzug-lobby on loopback: a test client talks to it as hosts,
# guests and strangers would (probes on both ports, a code registered and
# joined, a relay, garbage, refusals); SIGUSR1 prints a line of counts that
# holds no address; a second lobby on the same ports says it cannot listen
# (status 1); a wrong argument gets the usage (status 2); SIGTERM ends it with
# status 0. Every wait is bounded and every process it starts is ended.
# $1: the build folder, holding ./quirlzug-lobby and tests/tools/quirlzug-lobby-client.
set -u
build=$(cd "${1:?build folder}" && pwd)
lobby="$build/quirlzug-lobby"
client="$build/tests/tools/quirlzug-lobby-client"
e2e=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$e2e/checks_lib.bash"
work=$(mktemp -d)
lobbyPid=""
cleanup() {
    killOwn -9 "$lobbyPid"
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

# waitForLine FILE TEXT: up to 5 s for the text to appear in the file.
waitForLine() {
    for _ in $(seq 50); do
        grep -qF -- "$2" "$1" 2> /dev/null && return 0
        sleep 0.1
    done
    return 1
}

# A free pair of ports: a lobby that cannot listen ends at once with status 1, and the next pair is tried.
port=""
for _ in $(seq 10); do
    try=$((20000 + RANDOM % 40000))
    "$lobby" --port "$try" 2> "$work/lobby.err" &
    lobbyPid=$!
    if waitForLine "$work/lobby.err" "listening on UDP ports $try and $((try + 1))"; then
        port=$try
        break
    fi
    wait "$lobbyPid"
    lobbyPid=""
done
[ -n "$port" ] || { fail "the lobby never listened: $(cat "$work/lobby.err")"; finish "the lobby on loopback"; }

timeout 30 "$client" talk "$port" > "$work/talk.out" 2>&1
status=$?
cat "$work/talk.out"
[ "$status" = 0 ] || fail "the client's talk ended with status $status"
[ "$(grep -c '^ok ' "$work/talk.out")" -ge 10 ] || fail "the client's talk did not get through its steps"

# The counts, on SIGUSR1: totals, and no address of anyone.
kill -USR1 "$lobbyPid"
waitForLine "$work/lobby.err" "since the start" || fail "SIGUSR1 printed no counts"
counts=$(grep "since the start" "$work/lobby.err" | tail -1)
echo "$counts"
grep -q "codes registered 1," <<< "$counts" || fail "the counts miss the registration: $counts"
grep -q "punch 1, relay 1," <<< "$counts" || fail "the counts miss the matches: $counts"
grep -q "relayed 2 datagrams" <<< "$counts" || fail "the counts miss the relayed datagrams: $counts"
grep -q "127\.0\." "$work/lobby.err" && fail "the lobby wrote an address: $(cat "$work/lobby.err")"

# A second lobby on the same ports cannot listen, and says so.
"$lobby" --port "$port" 2> "$work/second.err" < /dev/null &
second=$!
for _ in $(seq 50); do kill -0 "$second" 2> /dev/null || break; sleep 0.1; done
if kill -0 "$second" 2> /dev/null; then
    kill -9 "$second"
    fail "a second lobby on the same ports kept running"
fi
wait "$second"
status=$?
[ "$status" = 1 ] || fail "a second lobby on the same ports: status $status, wanted 1"
grep -q "cannot listen on UDP ports $port and $((port + 1))" "$work/second.err" || fail "the second lobby said: $(cat "$work/second.err")"

for args in "--port" "--port 80" "--port 65535" "--port 4x" "--bogus"; do
    # shellcheck disable=SC2086
    timeout 5 "$lobby" $args > /dev/null 2> "$work/usage.err"
    status=$?
    [ "$status" = 2 ] || fail "'$args' ended with $status, wanted 2"
    grep -q "^usage: quirlzug-lobby" "$work/usage.err" || fail "'$args' gave no usage: $(cat "$work/usage.err")"
done

# SIGTERM ends it, with its counts, status 0.
kill -TERM "$lobbyPid"
for _ in $(seq 50); do kill -0 "$lobbyPid" 2> /dev/null || break; sleep 0.1; done
if kill -0 "$lobbyPid" 2> /dev/null; then
    fail "the lobby did not end on SIGTERM"
else
    wait "$lobbyPid"
    status=$?
    [ "$status" = 0 ] || fail "the lobby ended on SIGTERM with status $status"
    lobbyPid=""
    [ "$(grep -c "since the start" "$work/lobby.err")" = 2 ] || fail "no counts at the end: $(cat "$work/lobby.err")"
fi
finish "the lobby on loopback"
