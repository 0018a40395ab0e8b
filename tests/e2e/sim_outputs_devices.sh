#!/usr/bin/env bash
# quirlzug-sim never replaces a device with an output: `--gif /dev/null`
# writes into the device (in a mount namespace of its own, on a tmpfs /dev
# with a null device made for it, never the system's), and so does an output
# of --out that is a device node or a symlink to one. Needs root for the
# namespace and the device nodes; skipped (77) without.
# $1: the build folder, holding ./quirlzug-sim.
set -u
build=$(cd "${1:?build folder}" && pwd)
sim="$build/quirlzug-sim"

# shellcheck source=namespace_lib.bash
source "$(dirname "$0")/namespace_lib.bash"
inMountNamespace "the mounts and device nodes" "$0" "$@"

work=$(mktemp -d)
trap 'umount /dev 2>/dev/null; rm -rf "$work"' EXIT

# isNull PATH: PATH is still a character device 1, 3.
isNull() { [ -c "$1" ] && [ "$(stat -c '%t,%T' "$1")" = "1,3" ]; }

# A short race and its replay.
printf '1\n@200 d\n@900 \\e\n3\n' > "$work/keys.txt"
"$sim" --out "$work/recorded" --keys "$work/keys.txt" --seed 5 --record 2> "$work/err" ||
    fail "recording: $(cat "$work/err")"

# --- --gif /dev/null, /dev being a tmpfs of this namespace only.
mount -t tmpfs -o size=1m,mode=755 none /dev
mknod -m 666 /dev/null c 1 3
"$sim" --out "$work/replayed" --replay "$work/recorded/race-1.qzr" --gif /dev/null 2> "$work/err"
status=$?
[ "$status" = 0 ] || fail "--gif /dev/null: status $status: $(cat "$work/err")"
isNull /dev/null || fail "--gif /dev/null replaced the device: $(ls -l /dev/null)"
[ "$(ls /dev)" = null ] || fail "--gif /dev/null left something beside it: $(ls /dev)"
cmp -s "$work/recorded/race-1.pix" "$work/replayed/race-1.pix" || fail "--gif /dev/null: the race's picture differs"
umount /dev
isNull /dev/null || fail "the system's /dev/null is not the device it was"

# --- Outputs of --out that are a device node and a symlink to one.
mkdir "$work/devices"
mknod -m 666 "$work/devices/race-1.pix" c 1 3
ln -s "$work/devices/race-1.pix" "$work/devices/race-1.png"
"$sim" --out "$work/devices" --keys "$work/keys.txt" --seed 5 2> "$work/err"
status=$?
[ "$status" = 0 ] || fail "devices in --out: status $status: $(cat "$work/err")"
isNull "$work/devices/race-1.pix" || fail "race-1.pix, a device, was replaced"
[ -L "$work/devices/race-1.png" ] || fail "race-1.png, a symlink to a device, was replaced"
cmp -s "$work/recorded/race-1.json" "$work/devices/race-1.json" || fail "race-1.json beside the devices differs"
ls "$work/devices" | grep -q '\.tmp$' && fail "a temporary file was left: $(ls "$work/devices")"

finish "simulator outputs at devices"
