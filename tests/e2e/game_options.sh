#!/usr/bin/env bash
# The game's command line without a terminal: --help and --version print and
# end with status 0, a wrong argument (an empty value, a match's target that
# is not 1 to 999) gets a message and status 2; all of it in German or in
# English, as --lang or the locale choose (the way gettext reads LANGUAGE,
# LC_ALL, LC_MESSAGES and LANG, whether the locale is installed or not).
# $1: the build folder, holding ./quirlzug.
set -u
game="$1/quirlzug"
unset LANGUAGE LC_MESSAGES LANG
export LC_ALL=C
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

out=$("$game" --help </dev/null 2>&1); status=$?
[ "$status" -eq 0 ] || fail "--help ended with $status"
grep -q '^Aufruf: quirlzug' <<<"$out" || fail "--help shows no usage line"
grep -q 'Ziffernblock' <<<"$out" || fail "--help is not German"
for option in '--replay FILE' '--first-to N' '--mute' '--keys-file FILE'; do
    grep -q -- "$option" <<<"$out" || fail "--help does not list $option"
done

out=$("$game" --version </dev/null 2>&1); status=$?
[ "$status" -eq 0 ] || fail "--version ended with $status"
grep -Eq '^quirlzug [0-9]+\.[0-9]+' <<<"$out" || fail "--version printed: $out"

for args in "--bogus" "--replays" "--no-replays --replays x" "--first-to" "--first-to 0" "--first-to 1000" \
    "--first-to x" "--first-to -3" "--first-to 00000000000000000003x" "--keys-file" \
    "--join h --code 12345" "--join h --code 1234567" "--join h --code 12a456" "--join h --code -12345" \
    "--no-port-mapping" "--join --no-port-mapping" "--join --host" "--join h --join" \
    "--name Anna" "--host --name Anna" "--join h --name" \
    "--lobby l" "--join K7Q-X3M" "--join K7Q-X3O --lobby l --code 123456" "--host --lobby a;b" "--lobby"; do
    # shellcheck disable=SC2086
    err=$("$game" $args </dev/null 2>&1 >/dev/null); status=$?
    [ "$status" -eq 2 ] || fail "'$args' ended with $status"
    grep -q '^quirlzug: ' <<<"$err" || fail "'$args' gave no message: $err"
done

err=$("$game" --join h --code 12345x </dev/null 2>&1 >/dev/null)
grep -qx -- "quirlzug: --code nimmt die sechs Ziffern aus dem Menü des Gastgebers, nicht 12345x" <<<"$err" || fail "a short code: $err"
err=$("$game" --lang en --join h --code 12345x </dev/null 2>&1 >/dev/null)
grep -qx -- "quirlzug: --code takes the six digits the host's menu shows, not 12345x" <<<"$err" || fail "a short code in English: $err"
# A guest's name the settings would not take: one line, status 2, before any knock.
err=$("$game" --lang en --join h --name "$(printf 'An\001na')" </dev/null 2>&1 >/dev/null); status=$?
[ "$status" -eq 2 ] && [ "$(wc -l <<<"$err")" = 1 ] &&
    grep -q -- "^quirlzug: --name: .* has a character the settings do not take" <<<"$err" || fail "a name with a control code: $status $err"
err=$("$game" --join h --name "$(printf 'x%.0s' $(seq 127))" </dev/null 2>&1 >/dev/null); status=$?
[ "$status" -eq 2 ] && grep -qx -- "quirlzug: --name: der Name hat 127 Zeichen, mehr als die 126, die die Einstellungen nehmen" <<<"$err" ||
    fail "a name too long: $status $err"

# An empty value is a wrong value, not "not given".
for option in --replay --replays --screenshots; do
    err=$("$game" "$option" "" </dev/null 2>&1 >/dev/null); status=$?
    [ "$status" -eq 2 ] || fail "$option '' ended with $status"
    grep -qx -- "quirlzug: $option braucht einen Wert, keinen leeren" <<<"$err" || fail "$option '': $err"
    err=$("$game" --lang en "$option" "" </dev/null 2>&1 >/dev/null)
    grep -qx -- "quirlzug: $option needs a value, not an empty one" <<<"$err" || fail "--lang en $option '': $err"
done

# An unknown argument is quoted in short, and safely.
err=$("$game" "--$(printf 'x%.0s' {1..5000})"$'\e[2J' </dev/null 2>&1 >/dev/null)
grep -qx -- "quirlzug: unbekanntes Argument --$(printf 'x%.0s' {1..38})\.\.\." <<<"$err" || fail "a long argument: ${err:0:200}"

# The language: the environment as gettext reads it, then --lang. German by
# default, with the C locale whatever LANGUAGE says; no locale here needs to
# be installed.
for case in "Aufruf|LC_ALL=C LANGUAGE=en" "Aufruf|LC_ALL=" "Aufruf|LANG=POSIX" "Aufruf|LANG=de_DE.UTF-8" \
    "usage|LANG=en_US.UTF-8" "usage|LC_ALL=en_GB.UTF-8 LANG=de_DE.UTF-8" \
    "usage|LC_MESSAGES=en_US.UTF-8 LANG=de_DE.UTF-8" "usage|LANG=C.UTF-8 LANGUAGE=en" \
    "Aufruf|LANG=en_US.UTF-8 LANGUAGE=de" "usage|LANG=en_US.UTF-8 LANGUAGE=fr:en_GB" "Aufruf|LANG=fr_FR.UTF-8" \
    "usage|LANG=de_DE.UTF-8 --lang en" "Aufruf|LANG=en_US.UTF-8 --lang de"; do
    want=${case%%|*}
    setting=${case#*|}
    env_part=${setting%%--*}
    args=""
    [ "$env_part" != "$setting" ] && args="--${setting#*--}"
    # shellcheck disable=SC2086
    out=$(env -u LC_ALL $env_part "$game" $args --help </dev/null 2>&1)
    [ "$(head -c ${#want} <<<"$out")" = "$want" ] || fail "$setting: --help begins with '$(head -1 <<<"$out")', wanted $want"
done
err=$("$game" --lang fr </dev/null 2>&1 >/dev/null); status=$?
[ "$status" -eq 2 ] && grep -qx -- "quirlzug: --lang nimmt de oder en, nicht fr" <<<"$err" || fail "--lang fr: $status $err"

[ "$failures" -eq 0 ] && echo "PASS: game options" && exit 0
exit 1
