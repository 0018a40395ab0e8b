#!/usr/bin/env bash
# Checks the catalogues against the sources: every text the sources look up
# (gathered afresh, as po/update.sh does) has a translation in each
# po/LANG.po, none fuzzy; and each compiles with msgfmt's format checks.
# Run by the tests; needs Debian's gettext.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
POT_OUT="$work/quirlzug.pot" "$root/po/update.sh" --template-only 2>/dev/null
failures=0
for po in "$root"/po/*.po; do
    if ! msgcmp "$po" "$work/quirlzug.pot" 2>"$work/cmp"; then
        grep -v 'this message is not used' "$work/cmp" >&2
        echo "FAIL: $(basename "$po") lacks texts the sources look up (po/update.sh merges them in)" >&2
        failures=$((failures + 1))
    fi
    untranslated=$(msgattrib --untranslated --no-obsolete "$po" | grep -c '^msgid' || true)
    fuzzy=$(msgattrib --only-fuzzy --no-obsolete "$po" | grep -c '^msgid' || true)
    # msgattrib keeps the header entry in its output
    [ "$untranslated" -le 1 ] || { echo "FAIL: $(basename "$po"): $((untranslated - 1)) texts untranslated" >&2; failures=$((failures + 1)); }
    [ "$fuzzy" -le 1 ] || { echo "FAIL: $(basename "$po"): $((fuzzy - 1)) texts fuzzy" >&2; failures=$((failures + 1)); }
    msgfmt --check -o /dev/null "$po" 2>/dev/null || { echo "FAIL: $(basename "$po") does not compile" >&2; failures=$((failures + 1)); }
done
[ "$failures" -eq 0 ] && echo "catalogues: every text of the sources translated"
exit $((failures > 0))
