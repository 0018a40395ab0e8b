#!/usr/bin/env bash
# Replays on a machine without the stroked font file (hidden under a tmpfs in
# a mount namespace of its own): a race recorded there says "font = builtin"
# and comes back pixel for pixel, there and where the font file is; a replay
# in the stroked font is refused there, by the simulator and by the game's
# viewer, with status 2 and a message that names the missing font.
# Needs root for the mount; skipped (77) without.
# $1: the build folder, holding ./quirlzug-sim and ./quirlzug.
set -u
build=$(cd "${1:?build folder}" && pwd)
sim="$build/quirlzug-sim"
game="$build/quirlzug"
font=$(sed -n 's/^QUIRLZUG_TRIPLEX_FONT:[A-Z]*=//p' "$build/CMakeCache.txt")

# shellcheck source=namespace_lib.bash
source "$(dirname "$0")/namespace_lib.bash"
inMountNamespace "hiding the font file" "$0" "$@"
[ -r "$font" ] || { echo "FAIL: no font file $font to hide"; exit 1; }

work=$(mktemp -d)
trap 'umount "$(dirname "$font")" 2>/dev/null; rm -rf "$work"' EXIT

# A race that ends by crashes, so that the crash labels and the winner are drawn.
printf '1\n@300 d\n3\n' > "$work/keys.txt"
record() { "$sim" --out "$work/$1" --keys "$work/keys.txt" --seed 9 --record 2> "$work/err" || fail "$1: $(cat "$work/err")"; }
record stroked
grep -q '^font' "$work/stroked/race-1.qzr" && fail "a race in the stroked font has a font line"

mount -t tmpfs -o size=64k none "$(dirname "$font")"
[ -e "$font" ] && fail "the font file is not hidden"
record builtin
grep -qx 'font = builtin' "$work/builtin/race-1.qzr" || fail "no font line: $(cat "$work/builtin/race-1.qzr")"
cmp -s "$work/stroked/race-1.pix" "$work/builtin/race-1.pix" && fail "the pictures of both fonts are the same"

"$sim" --out "$work/there" --replay "$work/builtin/race-1.qzr" 2> "$work/err" || fail "the built-in replay without the font: $(cat "$work/err")"
cmp -s "$work/builtin/race-1.pix" "$work/there/race-1.pix" || fail "the built-in replay without the font: another picture"

message="its race drew its text in the stroked font, and this machine has none ($font cannot be read"
"$sim" --out "$work/refused" --replay "$work/stroked/race-1.qzr" 2> "$work/err"
status=$?
[ "$status" = 2 ] || fail "the stroked replay in the simulator: status $status"
grep -qF "quirlzug-sim: $work/stroked/race-1.qzr: $message" "$work/err" || fail "the simulator said: $(cat "$work/err")"
[ -e "$work/refused/race-1.pix" ] && fail "the refused replay wrote its picture"
DISPLAY= "$game" --replay "$work/stroked/race-1.qzr" < /dev/null > /dev/null 2> "$work/err"
status=$?
[ "$status" = 2 ] || fail "the stroked replay in the game: status $status"
grep -qF "quirlzug: $work/stroked/race-1.qzr: $message" "$work/err" || fail "the game said: $(cat "$work/err")"

umount "$(dirname "$font")"
"$sim" --out "$work/here" --replay "$work/builtin/race-1.qzr" 2> "$work/err" || fail "the built-in replay with the font: $(cat "$work/err")"
cmp -s "$work/builtin/race-1.pix" "$work/here/race-1.pix" || fail "the built-in replay with the font: another picture"

finish "replays without the font file"
