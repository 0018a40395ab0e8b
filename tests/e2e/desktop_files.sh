#!/usr/bin/env bash
# The menu entry and the AppStream data pass desktop-file-validate and
# appstreamcli; the icons and the screenshot are what desktop/make-icons.sh
# draws with this build's simulator, pixel for pixel (a change to what a
# race looks like must draw them again).
# $1: the build folder.
set -uo pipefail
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
build=$1
source "$source_dir/tests/e2e/checks_lib.bash"
for tool in desktop-file-validate appstreamcli convert compare; do
    command -v "$tool" > /dev/null || { echo "SKIP: $tool is not installed (scripts/install-deps.sh test)"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

desktop-file-validate "$source_dir/desktop/quirlzug.desktop" > "$work/desktop.txt" 2>&1 ||
    fail "desktop-file-validate: $(head -3 "$work/desktop.txt")"
for metainfo in "$source_dir"/desktop/*.metainfo.xml; do
    appstreamcli validate --no-net "$metainfo" > "$work/appstream.txt" 2>&1 ||
        fail "appstreamcli validate $(basename "$metainfo"): $(grep -E '^[EW]:' "$work/appstream.txt" | head -3)"
    screenshot=$(sed -n 's|.*<image>.*/\(docs/[^<]*\)</image>.*|\1|p' "$metainfo")
    [ -f "$source_dir/$screenshot" ] || fail "the AppStream screenshot $screenshot is not in the tree"
done

if ! bash "$source_dir/desktop/make-icons.sh" "$build/quirlzug-sim" "$work/icons" "$work/screenshot.png" > "$work/make.log" 2>&1; then
    cat "$work/make.log"
    fail "desktop/make-icons.sh did not draw the icons"
else
    for drawn in "$work"/icons/*.png "$work/screenshot.png"; do
        name=$(basename "$drawn")
        committed="$source_dir/desktop/icons/$name"
        [ "$name" = screenshot.png ] && committed="$source_dir/docs/screenshot.png"
        [ -f "$committed" ] || { fail "$name is drawn but not in the tree"; continue; }
        differing=$(compare -metric AE "$drawn" "$committed" null: 2>&1)
        [ "$differing" = 0 ] || fail "$name differs from what make-icons.sh draws in $differing pixels: draw it again"
    done
    [ "$(ls "$source_dir"/desktop/icons | wc -l)" = "$(ls "$work"/icons | wc -l)" ] ||
        fail "desktop/icons holds files make-icons.sh does not draw"
fi
finish "menu entry, AppStream data and icons"
