#!/usr/bin/env bash
# The game's command line without a terminal: --help and --version print and
# end with status 0, a wrong argument (an empty value, a match's target that
# is not 1 to 999) gets a message and status 2.
# $1: the build folder, holding ./quirlzug.
set -u
game="$1/quirlzug"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

out=$("$game" --help </dev/null 2>&1); status=$?
[ "$status" -eq 0 ] || fail "--help ended with $status"
grep -q '^usage: quirlzug' <<<"$out" || fail "--help shows no usage line"
for option in '--replay FILE' '--first-to N' '--mute' '--keys-file FILE'; do
    grep -q -- "$option" <<<"$out" || fail "--help does not list $option"
done

out=$("$game" --version </dev/null 2>&1); status=$?
[ "$status" -eq 0 ] || fail "--version ended with $status"
grep -Eq '^quirlzug [0-9]+\.[0-9]+' <<<"$out" || fail "--version printed: $out"

for args in "--bogus" "--replays" "--no-replays --replays x" "--first-to" "--first-to 0" "--first-to 1000" \
    "--first-to x" "--first-to -3" "--first-to 00000000000000000003x" "--keys-file" \
    "--join h --code 12345" "--join h --code 1234567" "--join h --code 12a456" "--join h --code -12345"; do
    # shellcheck disable=SC2086
    err=$("$game" $args </dev/null 2>&1 >/dev/null); status=$?
    [ "$status" -eq 2 ] || fail "'$args' ended with $status"
    grep -q '^quirlzug: ' <<<"$err" || fail "'$args' gave no message: $err"
done

err=$("$game" --join h --code 12345x </dev/null 2>&1 >/dev/null)
grep -qx -- "quirlzug: --code takes the six digits the host's menu shows, not 12345x" <<<"$err" || fail "a short code: $err"

# An empty value is a wrong value, not "not given".
for option in --replay --replays --screenshots; do
    err=$("$game" "$option" "" </dev/null 2>&1 >/dev/null); status=$?
    [ "$status" -eq 2 ] || fail "$option '' ended with $status"
    grep -qx -- "quirlzug: $option needs a value, not an empty one" <<<"$err" || fail "$option '': $err"
done

# An unknown argument is quoted in short, and safely.
err=$("$game" "--$(printf 'x%.0s' {1..5000})"$'\e[2J' </dev/null 2>&1 >/dev/null)
grep -qx -- "quirlzug: unknown argument --$(printf 'x%.0s' {1..38})\.\.\." <<<"$err" || fail "a long argument: ${err:0:200}"

[ "$failures" -eq 0 ] && echo "PASS: game options" && exit 0
exit 1
