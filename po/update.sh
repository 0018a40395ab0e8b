#!/usr/bin/env bash
# Gathers every text of the sources into po/quirlzug.pot and merges it into
# each catalogue (new texts come in untranslated, changed ones fuzzy), so that
# a translator only fills in msgstr. --template-only writes the template alone.
# Run from anywhere; needs Debian's gettext.
set -euo pipefail
cd "$(dirname "$0")/.."
sources=$(git ls-files 'shell/*.cpp' 'game/*.cpp' 'platform/*.cpp' 'sim/*.cpp' 'race/*.cpp' 'controls/*.cpp' 'controls/*.h' \
  'overlay/*.cpp' 'terminal/*.cpp' 'window/*.cpp' 'sound/*.cpp' 'scores/*.cpp' 'net/*.cpp' 2>/dev/null ||
  find shell game platform sim race controls overlay terminal window sound scores net -name '*.cpp')
# shellcheck disable=SC2086
xgettext --from-code=UTF-8 --language=C++ --keyword= --keyword=tr --keyword=trCount:1,2 --keyword=screenText --keyword=textId --keyword=framedText:2 --keyword=screenTextIn:1c,2 --keyword=trIn:1c,2 --keyword=textIdIn:1c,2 \
  --add-comments=TRANSLATORS: --package-name=quirlzug --msgid-bugs-address= --sort-by-file \
  -o "${POT_OUT:-po/quirlzug.pot}" $sources
[ "${1:-}" = --template-only ] && exit 0
for po in po/*.po; do
  msgmerge --quiet --update --backup=none --no-fuzzy-matching "$po" po/quirlzug.pot
done
