#!/usr/bin/env bash
# Records the golden races again, after a deliberate change of the race: each
# key script NAME.keys here becomes ../NAME.qzr. A script's first line is the
# comment its golden file carries, "# seed N" the seed of the run and
# "# race N" the race of the run kept (default 1).
#   make.sh BUILD [NAME...]    (BUILD holds quirlzug-sim; default: every script)
set -eu
sim="$(cd "${1:?build folder}" && pwd)/quirlzug-sim"
shift
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
[ $# -gt 0 ] || set -- $(cd "$here" && ls *.keys | sed 's/\.keys$//')
for name in "$@"; do
    keys="$here/$name.keys"
    seed=$(sed -n 's/^# seed //p' "$keys")
    race=$(sed -n 's/^# race //p' "$keys")
    "$sim" --out "$work/$name" --keys "$keys" --seed "${seed:?no seed in $keys}" --record
    recorded="$work/$name/race-${race:-1}.qzr"
    { head -n 1 "$recorded"; head -n 1 "$keys"; tail -n +2 "$recorded"; } > "$here/../$name.qzr"
    echo "$name: $(tail -n 1 "$recorded")"
done
