#!/usr/bin/env bash
# Runs two simulator binaries on the same randomly made runs and compares
# every output file byte for byte: the check that a change to the engine
# (or the software extended precision) leaves every race exactly as it was.
#
#   tools/compare_sims.sh OLD-SIM NEW-SIM COUNT [FIRST]
#
# Run k (FIRST to FIRST + COUNT - 1) is made from k alone: random settings
# typed into the settings editor (turn step, base speed, reserve rate,
# computer skill, shield budget, colours, names), one to three races with
# random steering keys before random passes, Escape now and then, a random
# seed and a random pass limit. Prints one line per differing run and the
# counts; exit status 1 if any run differs. Keeps the folders of differing
# runs under $TMPDIR/compare-sims-*.
set -u
old=$(realpath "${1:?old simulator}")
new=$(realpath "${2:?new simulator}")
count=${3:?number of runs}
first=${4:-1}
jobs=${JOBS:-6}
work=$(mktemp -d "${TMPDIR:-/tmp}/compare-sims-XXXXXX")

# make_run K FOLDER: writes FOLDER/keys.txt and FOLDER/args for run K.
make_run() {
    python3 - "$1" "$2" <<'EOF'
import random, sys
k, folder = int(sys.argv[1]), sys.argv[2]
r = random.Random(k)

def pick(*choices):
    return r.choice(choices)

def number(setting):
    if setting == 1: return pick(0, 1, 2, 5, 7, 15, 30, 45, 90, 180, 181, 255, r.randint(1, 255))
    if setting == 2: return pick(0, 1, 2, 3, 4, 6, 6, 10, r.randint(0, 20), 255)
    if setting == 3: return pick(0, 1, 2, 7, 7, 100, 65535, r.randint(1, 65535), r.randint(1, 30))
    if setting == 4: return pick(0, 1, 2, 3, 5, 5, 10, 11, 255, r.randint(1, 255))
    if setting == 5: return pick(0, 1, 100, 100, 1000, 65535, r.randint(0, 5000))
    return pick(0, 5, 8, 15, 11, 14, 16, 200, r.randint(0, 255))

def name():
    letters = 'abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789'
    text = ''.join(r.choice(letters) for _ in range(pick(0, 3, 9, r.randint(0, 60))))
    return text.replace('a', '\\s') if r.random() < 0.3 else text

def settings(lines):
    lines.append('2')
    for _ in range(r.randint(0, 8)):
        setting = r.randint(1, 9)
        lines.append(str(setting))
        if setting >= 8:
            lines.append(name() + '\\r')
        else:
            lines.append('%d\\r' % number(setting))
    lines.append(pick('0', '\\e'))

steering = 'adwys4682 5' + 'adwy4682' * 2 + 'sxA'
lines = []
if r.random() < 0.85: settings(lines)
max_passes = pick(2000, 20000, 60000, 150000, r.randint(1, 200000))
for race in range(r.randint(1, 3)):
    if race > 0 and r.random() < 0.4: settings(lines)
    lines.append('1')
    p = 0
    for _ in range(r.randint(0, 80)):
        p += r.randint(1, max(1, max_passes // 40))
        keys = ''.join(r.choice(steering) for _ in range(r.randint(1, 4))).replace(' ', '\\s')
        if r.random() < 0.05: keys = '\\0H'
        lines.append('@%d %s' % (p, keys))
    if r.random() < 0.3:
        lines.append('@%d \\e' % (p + r.randint(1, 5000)))
lines.append('3')
open(folder + '/keys.txt', 'w').write('\n'.join(lines) + '\n')
open(folder + '/args', 'w').write('--seed %d --max-passes %d\n' % (r.randint(0, 2**63), max_passes))
EOF
}

# compare_run K: runs both simulators on run K; prints "same K" or "differs K ...".
compare_run() {
    local k=$1
    local folder=$work/run-$k
    mkdir -p "$folder"
    make_run "$k" "$folder"
    local args
    args=$(cat "$folder/args")
    # shellcheck disable=SC2086
    "$old" --out "$folder/old" --keys "$folder/keys.txt" $args >/dev/null 2>"$folder/old.err"
    echo $? >>"$folder/old.err"
    # shellcheck disable=SC2086
    "$new" --out "$folder/new" --keys "$folder/keys.txt" $args >/dev/null 2>"$folder/new.err"
    echo $? >>"$folder/new.err"
    local races
    races=$(ls "$folder/old" | grep -c '\.pix$')
    if cmp -s "$folder/old.err" "$folder/new.err" && diff -r "$folder/old" "$folder/new" >/dev/null; then
        echo "same $k races=$races status=$(tail -1 "$folder/old.err")"
        rm -rf "$folder"
    else
        echo "differs $k races=$races (kept in $folder)"
    fi
}

export -f make_run compare_run
export old new work
seq "$first" $((first + count - 1)) | xargs -P "$jobs" -I{} bash -c 'compare_run {}' >"$work/results.txt"
grep '^differs' "$work/results.txt"
same=$(grep -c '^same' "$work/results.txt")
differs=$(grep -c '^differs' "$work/results.txt")
races=$(awk '{sub("races=", "", $3); n += $3} END {print n + 0}' "$work/results.txt")
statuses=$(grep -o 'status=[0-9]*' "$work/results.txt" | sort | uniq -c | tr -s ' ' | tr '\n' ',')
echo "runs: $count, identical: $same, differing: $differs, races compared: $races, exit statuses:$statuses"
[ "$differs" -eq 0 ] && rm -rf "$work"
[ "$differs" -eq 0 ]
