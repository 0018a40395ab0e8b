#!/usr/bin/env bash
# The manual pages (man/*.6): groff and man find nothing to warn of, lexgrog
# finds each page's whatis line, and each page names exactly the options the
# program's --help lists, and the program's version. A program that is not
# built (the lobby, in a tree without it) has its page checked as text only.
# $1: the build folder.
set -uo pipefail
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
build=$1
source "$source_dir/tests/e2e/checks_lib.bash"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The long options named in text on standard input, one a line, sorted.
longOptions() { grep -oE -- '--[a-z][a-z-]*[a-z]' | sort -u; }

for page in "$source_dir"/man/*.6; do
    program=$(basename "$page" .6)
    groff -ww -man -t -z "$page" > "$work/groff.txt" 2>&1
    [ -s "$work/groff.txt" ] && fail "$program: groff warns: $(head -3 "$work/groff.txt")"
    man --warnings -l "$page" > /dev/null 2> "$work/man.txt"
    [ -s "$work/man.txt" ] && fail "$program: man warns: $(head -3 "$work/man.txt")"
    lexgrog "$page" | grep -q "\"$program - " || fail "$program: lexgrog finds no whatis line: $(lexgrog "$page")"

    binary=""
    for candidate in "$build/$program" "$build/lobby/$program"; do
        [ -x "$candidate" ] && binary=$candidate && break
    done
    if [ -z "$binary" ]; then
        echo "$program: not built here, its page checked as text only"
        continue
    fi
    # The page's options: the tags of its OPTIONS section, as man shows them.
    MANWIDTH=200 man -l "$page" 2>/dev/null | col -b |
        awk '/^[A-Z]/ { inside = ($0 == "OPTIONS") } inside && /^       -/' | longOptions > "$work/page.txt"
    "$binary" --help 2>&1 | longOptions > "$work/help.txt"
    [ -s "$work/help.txt" ] || fail "$program: --help lists no option"
    missing=$(comm -23 "$work/help.txt" "$work/page.txt" | tr '\n' ' ')
    extra=$(comm -13 "$work/help.txt" "$work/page.txt" | tr '\n' ' ')
    [ -n "$missing" ] && fail "$program: --help lists options its page does not explain: $missing"
    [ -n "$extra" ] && fail "$program: the page explains options --help does not list: $extra"
    version=$("$binary" --version | awk '{ print $NF }')
    grep -q "^\.TH .* \"Quirlzug 360\\\\(de $version\"" "$page" || fail "$program: the page's heading does not say version $version"
done
finish "manual pages"
