#!/usr/bin/env bash
# The game's command line without a terminal: --help and --version print and
# end with status 0, a wrong argument gets a message and status 2.
# $1: the build folder, holding ./quirlzug.
set -u
game="$1/quirlzug"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

out=$("$game" --help </dev/null 2>&1); status=$?
[ "$status" -eq 0 ] || fail "--help ended with $status"
grep -q '^usage: quirlzug' <<<"$out" || fail "--help shows no usage line"
grep -q -- '--replay FILE' <<<"$out" || fail "--help does not list --replay"

out=$("$game" --version </dev/null 2>&1); status=$?
[ "$status" -eq 0 ] || fail "--version ended with $status"
grep -Eq '^quirlzug [0-9]+\.[0-9]+' <<<"$out" || fail "--version printed: $out"

for args in "--bogus" "--replays" "--no-replays --replays x"; do
    # shellcheck disable=SC2086
    err=$("$game" $args </dev/null 2>&1 >/dev/null); status=$?
    [ "$status" -eq 2 ] || fail "'$args' ended with $status"
    grep -q '^quirlzug: ' <<<"$err" || fail "'$args' gave no message: $err"
done

[ "$failures" -eq 0 ] && echo "PASS: game options" && exit 0
exit 1
