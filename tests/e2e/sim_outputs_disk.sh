#!/usr/bin/env bash
# quirlzug-sim on a disk that is full and in a folder that is read-only
# (small tmpfs mounts in a mount namespace of its own): every output that
# cannot be written is named on stderr with the system's reason, the exit
# status is 6, no truncated file is left under an output's name, and what
# could be written is whole. Needs root for the mounts; skipped (77) without.
# $1: the build folder, holding ./quirlzug-sim.
set -u
build=$(cd "${1:?build folder}" && pwd)
sim="$build/quirlzug-sim"

# shellcheck source=namespace_lib.bash
source "$(dirname "$0")/namespace_lib.bash"
inMountNamespace "the tmpfs mounts" "$0" "$@"

work=$(mktemp -d)
trap 'umount "$work"/* 2>/dev/null; rm -rf "$work"' EXIT

# One race stopped by the pass limit: status 5, five output files.
printf '1\n3\n' > "$work/keys.txt"
run() { "$sim" --out "$1" --keys "$work/keys.txt" --seed 7 --max-passes 200 2> "$work/err"; }
run "$work/whole"
[ $? = 5 ] || fail "on a roomy disk: status $?, wanted 5: $(cat "$work/err")"
outputs="screens.txt colours.txt race-1.pix race-1.png race-1.json"

expectStatus6() {
    [ "$1" = 6 ] || fail "$2: status $1, wanted 6"
    ls "$3" | grep -q '\.tmp$' && fail "$2: a temporary file was left: $(ls "$3")"
}

# --- Room for the text files, the PNG and the JSON, not for race-1.pix (300 KiB).
mkdir "$work/full"
mount -t tmpfs -o size=64k none "$work/full"
run "$work/full"
expectStatus6 $? "a full disk" "$work/full"
grep -qF "cannot write $work/full/race-1.pix: No space left on device" "$work/err" ||
    fail "a full disk: race-1.pix not reported: $(cat "$work/err")"
[ -e "$work/full/race-1.pix" ] && fail "a full disk: a truncated race-1.pix was left"
for name in screens.txt colours.txt race-1.png race-1.json; do
    cmp -s "$work/whole/$name" "$work/full/$name" || fail "a full disk: $name is not whole"
done

# --- No room at all: each output is reported.
dd if=/dev/zero of="$work/full/filler" bs=4k 2>/dev/null
rm -f "$work/full"/race-1.* "$work/full"/*.txt
dd if=/dev/zero of="$work/full/filler2" bs=1k 2>/dev/null
run "$work/full"
expectStatus6 $? "a disk with no room" "$work/full"
for name in $outputs; do
    grep -qF "cannot write $work/full/$name: No space left on device" "$work/err" ||
        fail "a disk with no room: $name not reported: $(cat "$work/err")"
    [ -e "$work/full/$name" ] && fail "a disk with no room: $name was left"
done

# --- A read-only folder, empty.
mkdir "$work/readonly"
mount -t tmpfs -o ro,size=64k none "$work/readonly"
run "$work/readonly"
expectStatus6 $? "a read-only folder" "$work/readonly"
for name in $outputs; do
    grep -qF "cannot write $work/readonly/$name: Read-only file system" "$work/err" ||
        fail "a read-only folder: $name not reported: $(cat "$work/err")"
done

# --- A read-only folder holding an earlier run's files: they cannot be removed.
mkdir "$work/earlier"
mount -t tmpfs -o size=1m none "$work/earlier"
run "$work/earlier"
[ $? = 5 ] || fail "the earlier run: $(cat "$work/err")"
mount -o remount,ro "$work/earlier"
run "$work/earlier"
expectStatus6 $? "a read-only folder used before" "$work/earlier"
grep -qF "cannot remove $work/earlier/screens.txt: Read-only file system" "$work/err" ||
    fail "a read-only folder used before: not reported: $(cat "$work/err")"
for name in $outputs; do
    cmp -s "$work/whole/$name" "$work/earlier/$name" || fail "a read-only folder used before: $name changed"
done

finish "simulator outputs on a full disk and a read-only folder"
