#!/usr/bin/env bash
# Network play on a bad wire: 30 +- 10 ms each way and 5 % of the frames
# lost, and in the middle of the race a partition of 1.5 s in which nothing
# gets through. The race stalls (both windows say whom they wait for) but
# never diverges: both replays hold the same race, both windows end with the
# same picture, and the simulator's run of the replay ends with it too.
# $1: the build folder, holding ./quirlzug and ./quirlzug-sim.
set -u
. "$(dirname "$0")/tmux_lib.bash" "$1"
. "$e2e/net_lib.bash"
sim="$build/quirlzug-sim"
requireNamespaces
makeWire 30 10 ${WIRE_LOSS:-5}
startDisplay hostDisplay
startDisplay guestDisplay

cat > "$work/in-host-ns" <<EOF
#!/bin/sh
exec ip netns exec $hostNs "$build/quirlzug" "\$@"
EOF
chmod +x "$work/in-host-ns"
guestPid=""
stopGuest() { killOwn "$guestPid"; }
cleanupHooks+=(stopGuest)

game="$work/in-host-ns"
gameArgs="--host"
startGame DISPLAY="$hostDisplay" XDG_STATE_HOME="$work/host" QUIRLZUG_DUMP_SURFACE="$work/host.raw" \
    QUIRLZUG_NET_STATS="$work/host.stats"
waitFor " --join $hostIp:47360 --code "
code=$(screen | grep -o -- '--code [0-9]*' | awk '{print $2}')
DISPLAY="$guestDisplay" XDG_STATE_HOME="$work/guest" QUIRLZUG_DUMP_SURFACE="$work/guest.raw" \
    QUIRLZUG_NET_STATS="$work/guest.stats" ip netns exec "$guestNs" "$build/quirlzug" --join "$hostIp" --code "$code" \
    < /dev/null > "$work/guest.out" 2> "$work/guest.err" &
guestPid=$!
waitFor "Mitspieler $guestIp ist dabei"
waitFor " ms, Eingabeverz"
guestWindow=$(windowOn "$guestDisplay") || fail "the guest opened no window"

# Slow worms, so that the race outlasts the partition.
setBaseSpeed 60
"${tm[@]}" send-keys -t qz 1
hostWindow=$(windowOn "$hostDisplay") || fail "no race window on the host"
sleep 10.5
for _ in 1 2 3; do
    typeOn "$hostDisplay" "$hostWindow" d w
    typeOn "$guestDisplay" "$guestWindow" KP_4 a
    sleep 0.3
done
cutWire 1500
sleep 0.9
DISPLAY="$hostDisplay" import -window "$hostWindow" "$work/stalled.png"
DISPLAY="$hostDisplay" xdotool getwindowname "$hostWindow" > /dev/null
sleep 1.2
typeOn "$guestDisplay" "$guestWindow" s
typeOn "$hostDisplay" "$hostWindow" s
sleep 1
typeOn "$hostDisplay" "$hostWindow" Escape
for _ in $(seq 100); do
    [ -s "$work/host.stats" ] && [ -s "$work/guest.stats" ] && break
    sleep 0.1
done
for _ in $(seq 100); do
    [ "$(ls "$work/host/quirlzug/replays/" "$work/guest/quirlzug/replays/" 2> /dev/null | grep -c qzr)" = 2 ] && break
    sleep 0.1
done
host=$(ls "$work/host/quirlzug/replays/"*.qzr 2> /dev/null | head -1)
guest=$(ls "$work/guest/quirlzug/replays/"*.qzr 2> /dev/null | head -1)
[ -n "$host" ] && [ -n "$guest" ] || fail "the replays were not saved"
cmp -s <(withoutComments "$host") <(withoutComments "$guest") || fail "the replays differ"
grep -q "by=escape" "$host" || fail "the race did not end by the host's Escape: $(tail -1 "$host")"
for _ in $(seq 50); do [ -s "$work/host.raw" ] && [ -s "$work/guest.raw" ] && break; sleep 0.1; done
cmp -s "$work/host.raw" "$work/guest.raw" || fail "the two windows ended with other pictures"
"$sim" --out "$work/sim" --replay "$host" > /dev/null 2>&1 || fail "the simulator refused the replay"
cmp -s "$work/sim/race-1.pix" "$work/host.raw" || fail "the simulator ends with another picture"
keepShot "$work/stalled.png" net-stalled.png

# The partition stalled both sides (the one that was behind as it began,
# by as much less), the loss cost little else. The longer stall is two
# thirds of the partition at least: the input delay's passes and a side
# that was ahead as it began take their share.
longest=0
for side in host guest; do
    stalled=$(awk '{print $8}' "$work/$side.stats")
    echo "$side: $(cat "$work/$side.stats")"
    [ "${stalled:-0}" -ge 300 ] || fail "$side stalled only ${stalled:-0} ms in a partition of 1.5 s"
    [ "${stalled:-0}" -le 4000 ] || fail "$side stalled $stalled ms: more than the partition and the loss explain"
    [ "${stalled:-0}" -gt "$longest" ] && longest=$stalled
done
[ "$longest" -ge 1000 ] || fail "neither side stalled for most of the partition (at most $longest ms)"

"${tm[@]}" send-keys -t qz 3
waitFor "Vielen Dank"
expectEndedWith 0
finish "network play on a bad wire"
