#!/usr/bin/env bash
# The memory the simulator takes for its largest inputs: replays and key
# scripts of 64 MB (the bound of every input file), as many short key lines
# and as one line of keys, each refused or run to a pass limit. Prints the
# peak resident set size of each run and its multiple of the file's size.
# $1: the build folder, holding ./quirlzug-sim.
set -u
build=$(cd "${1:?build folder}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 - "$work" <<'PY'
import sys
work, limit = sys.argv[1], (64 << 20) - 4096
settings = ("quirlzug-replay 1\nturnStep = 30\nbaseSpeed = 6\nreserveRate = 7\ncomputerSkill = 5\n"
            "shieldBudget = 100\nwormColour = 11 14 10 12\nplayerName1 = a\nplayerName2 = b\n"
            "lastBoostMark = 0 0 0 0\nlastBrakeMark = 0 0 0 0\nseed = 1\n")

def lines(first, pass_step, end):
    out, size, p = [first], len(first), 1
    while True:
        line = '@%d a\n' % p
        if size + len(line) > limit: break
        out.append(line); size += len(line); p += pass_step
    out.append(end(p))
    return ''.join(out)

open(work + '/many-lines.qzr', 'w').write(lines(settings, 2, lambda p: 'end passes=%d by=escape winner=0\n' % p))
n = limit - len(settings)
open(work + '/one-line.qzr', 'w').write(settings + '@1 ' + 'a' * n + '\nend passes=%d by=escape winner=0\n' % (n + 1))
open(work + '/many-lines.keys', 'w').write(lines('1\n', 1, lambda p: '3\n'))
open(work + '/one-line.keys', 'w').write('1\n@1 ' + 'a' * (limit - 10) + '\n3\n')
PY

# peak FILE ARGS...: the simulator's peak resident set size in KB for ARGS.
peak() {
    python3 -c '
import resource, subprocess, sys
subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)' "$build/quirlzug-sim" "$@"
}

for name in many-lines one-line; do
    for kind in qzr keys; do
        file="$work/$name.$kind"
        if [ "$kind" = qzr ]; then
            kb=$(peak --out "$work/out" --replay "$file")
        else
            kb=$(peak --out "$work/out" --keys "$file" --max-passes 100)
        fi
        awk -v n="$name" -v k="$kind" -v kb="$kb" -v b="$(stat -c %s "$file")" 'BEGIN {
            printf "%s of 64 MB, %s: peak %.0f MB, %.1f times the file\n", k == "qzr" ? "replay" : "key script", n, kb / 1024, kb * 1024 / b
        }'
    done
done
