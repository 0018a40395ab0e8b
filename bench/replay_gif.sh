#!/usr/bin/env bash
# The animated GIF of a two-minute race (tests/golden/two-minute-race.qzr): its size
# and the time to write it, at scales 1 and 2, beside its floor, the time the
# simulator takes for the race alone (timed twice, the shorter kept), and
# their ratio.
# $1: the build folder, holding ./quirlzug-sim.
set -u
build=$(cd "${1:?build folder}" && pwd)
replay="$(dirname "$0")/../tests/golden/two-minute-race.qzr"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

seconds() {
    local start end
    start=$(date +%s.%N)
    "$@" > /dev/null 2> "$work/err" || { echo "failed: $(cat "$work/err")"; return 1; }
    end=$(date +%s.%N)
    awk -v a="$start" -v b="$end" 'BEGIN { printf "%.2f", b - a }'
}

race=$(seconds "$build/quirlzug-sim" --replay "$replay" --out "$work/race") || exit 1
again=$(seconds "$build/quirlzug-sim" --replay "$replay" --out "$work/race") || exit 1
race=$(awk -v a="$race" -v b="$again" 'BEGIN { print (a < b ? a : b) }')
echo "two-minute race (360000 passes), simulator alone: $race s"
for scale in 1 2; do
    time=$(seconds "$build/quirlzug-sim" --replay "$replay" --out "$work/race" --gif "$work/race.gif" --gif-scale "$scale") || exit 1
    frames=$(identify -ping -format '%p\n' "$work/race.gif" | grep -c .)
    size=$(stat -c %s "$work/race.gif")
    awk -v s="$scale" -v t="$time" -v b="$size" -v f="$frames" -v r="$race" 'BEGIN {
        printf "GIF at scale %d: %.0f KB, %d frames (%.0f bytes a frame), written with the race in %.2f s;", s, b / 1024, f, b / f, t
        printf " floor, the race alone: %.2f s; ratio %.1f\n", r, (r > 0 ? t / r : 0)
    }'
done
