#!/usr/bin/env bash
# Random edits of real replays, fed to quirlzug-sim --replay (with --gif, so
# that the GIF writer runs too). Build with -DQUIRLZUG_SANITIZE=ON to have the
# address and undefined-behaviour sanitizers watch every run. Each input must
# end with status 0 and the race's files, or status 2 with one message that
# names a line and nothing written; anything else (a sanitizer's report, a
# crash, another status, a partial file) is a failure, and the input is kept.
# A run that goes past the time limit (an edit can make a race go on for very
# long) is counted apart.
#   replay_fuzz.sh BUILD [COUNT] [SEED] [JOBS]
# BUILD holds quirlzug-sim; COUNT inputs (default 2000), edits drawn from
# SEED (default 1), JOBS runs at once (default 4). Failing inputs are kept in
# ./replay-fuzz-failures.
set -u
build=$(cd "${1:?build folder}" && pwd)
count=${2:-2000}
RANDOM=${3:-1}
jobs=${4:-4}
sim="$build/quirlzug-sim"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
kept="$PWD/replay-fuzz-failures"

# --- Real replays to start from: races recorded from key scripts, with
# changed settings, names beyond ASCII, every kind of key.
record() {
    printf '%b' "$2" > "$work/$1.keys"
    "$sim" --out "$work/rec-$1" --keys "$work/$1.keys" --seed "$3" --record > /dev/null 2>&1
    cp "$work/rec-$1/race-1.qzr" "$work/seed-$1.qzr" || { echo "FAIL: recording $1"; exit 1; }
}
record plain '1\n@1 s5w8\n@200 d\n@300 \\0H\n@500 6\n@700 y2\n3\n' 5
record escape '1\n@1 a\n@40 4\n@900 \\e\n3\n' 9
record settings '2\n1\n7\\r\n3\n2\\r\n8\nJ\\xf6rg \\\\ \\s\n9\n\\r\n0\n1\n@1 s\n@2 w\n@600 \\x00\n@1000 \\t\n3\n' 3
record slow '2\n2\n40\\r\n0\n1\n@1 5\n@3000 \\e\n3\n' 12
seeds=("$work"/seed-*.qzr)

random() { echo $(((RANDOM << 15 | RANDOM) % $1)); }
numbers=(0 1 2 7 15 16 255 256 65535 65536 4294967295 4294967296 18446744073709551615 18446744073709551616 -1 00 99999999999999999999999)
bytes=('\\' '@' '=' ' ' '#' '0' '9' 'x' 'e' '\n' '\r' '\t' '\0' '\xc3' '\xa4' '\xff' '\x80')

# One edit of file $1.
edit() {
    local file=$1 size lines at n
    size=$(stat -c %s "$file")
    lines=$(wc -l < "$file")
    [ "$size" -gt 0 ] || return
    [ "$lines" -gt 0 ] || lines=1
    case $(random 9) in
    0) # a byte overwritten with any value
        printf "\\x$(printf %02x "$(random 256)")" | dd of="$file" bs=1 seek="$(random "$size")" conv=notrunc status=none ;;
    1) # a byte of the notation inserted
        at=$(random "$size")
        { head -c "$at" "$file"; printf '%b' "${bytes[$(random ${#bytes[@]})]}"; tail -c +$((at + 1)) "$file"; } > "$file.new"
        mv "$file.new" "$file" ;;
    2) # a line dropped
        sed -i "$(($(random "$lines") + 1))d" "$file" ;;
    3) # a line doubled
        n=$(($(random "$lines") + 1))
        sed -i "${n}p" "$file" ;;
    4) # two lines swapped
        n=$(($(random "$lines") + 1))
        awk -v n="$n" 'NR == n { held = $0; next } NR == n + 1 && held != "" { print; print held; held = ""; next } { print } END { if (held != "") print held }' "$file" > "$file.new"
        mv "$file.new" "$file" ;;
    5) # cut short anywhere
        truncate -s "$(random "$size")" "$file" ;;
    6) # a number replaced by one from the edges
        n=$(($(random "$lines") + 1))
        sed -i -E "${n}s/[0-9]+/${numbers[$(random ${#numbers[@]})]}/$(($(random 3) + 1))" "$file" ;;
    7) # a key moved to another pass
        n=$(grep -an '^@' "$file" | cut -d: -f1 | shuf -n 1 --random-source=<(yes "$RANDOM"))
        [ -n "$n" ] && sed -i -E "${n}s/^@[0-9]+/@$(random 20000)/" "$file" ;;
    *) # a byte dropped
        at=$(random "$size")
        { head -c "$at" "$file"; tail -c +$((at + 2)) "$file"; } > "$file.new"
        mv "$file.new" "$file" ;;
    esac
}

mkdir -p "$work/inputs"
for i in $(seq "$count"); do
    input="$work/inputs/$i.qzr"
    cp "${seeds[$(random ${#seeds[@]})]}" "$input"
    for _ in $(seq $(($(random 3) + 1))); do edit "$input"; done
done

# One input: run it and judge the outcome; prints ok, refused, raced, slow or FAIL.
check() {
    local input=$1 out="$1.out" status lines
    timeout 20 "$sim" --replay "$input" --out "$out" --gif "$1.gif" > "$1.stdout" 2> "$1.stderr"
    status=$?
    case $status in
    0)
        [ -s "$out/race-1.pix" ] && [ -s "$out/race-1.json" ] && [ -s "$1.gif" ] && [ ! -s "$1.stderr" ] && { echo ok; return; } ;;
    2)
        lines=$(wc -l < "$1.stderr")
        if [ "$lines" = 1 ] && grep -aqE "^quirlzug-sim: .* line [0-9]+: " "$1.stderr" && [ ! -e "$out/race-1.pix" ] &&
            [ -z "$(find "$(dirname "$input")" -maxdepth 1 \( -name "$(basename "$input").gif" -o -name ".$(basename "$input").gif.*" \))" ]; then
            if grep -aq ": the race " "$1.stderr"; then echo raced; else echo refused; fi
            return
        fi ;;
    124) echo slow; return ;;
    esac
    echo "FAIL $status $input"
}
export -f check
export sim

results=$(find "$work/inputs" -name '*.qzr' -print0 | xargs -0 -P "$jobs" -I{} bash -c 'check "$1"' _ {})
ok=$(grep -c '^ok$' <<< "$results")
refused=$(grep -c '^refused$' <<< "$results")
raced=$(grep -c '^raced$' <<< "$results")
slow=$(grep -c '^slow$' <<< "$results")
failed=$(grep -c '^FAIL' <<< "$results")
echo "replay fuzz: $count inputs from ${#seeds[@]} replays: $ok played, $refused refused as read," \
    "$raced refused after their race ran (it did not end as they say), $slow over the time limit, $failed failed"
if [ "$failed" -gt 0 ]; then
    mkdir -p "$kept"
    grep '^FAIL' <<< "$results" | head -20 | while read -r _ status input; do
        cp "$input" "$kept/"
        echo "FAIL: status $status for $kept/$(basename "$input"):"
        head -5 "$input.stderr"
    done
    exit 1
fi
exit 0
