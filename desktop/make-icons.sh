#!/usr/bin/env bash
# Draws the menu entry's icon and the software centre's screenshot with the
# simulator: the icon is the spiral of icon-race.keys (seed 23), cut out of
# the race's last picture at the sizes of the icon theme; the screenshot is
# the last picture of the golden two-minute race. Run it after a change that
# alters what a race looks like, and commit what it wrote:
#   desktop/make-icons.sh build/quirlzug-sim [ICON-FOLDER [SCREENSHOT]]
# Needs ImageMagick (convert).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
sim=$1
icons=${2:-$here/icons}
screenshot=${3:-$here/../docs/screenshot.png}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$sim" --out "$work/icon" --keys "$here/icon-race.keys" --seed 23 > /dev/null
"$sim" --out "$work/shot" --replay "$here/../tests/golden/two-minute-race.qzr" > /dev/null

# No time stamps or other chunks that change from run to run.
png=(-strip -define png:exclude-chunks=date,time)
mkdir -p "$icons"
# The spiral fills x 286 to 341, y 214 to 273. The 64 and 48 pixel icons are
# squares around its middle at one arena pixel a pixel; the larger ones
# magnify the 64 one, the 32 one is the 64 one halved (its trails brightened
# back), the 16 one the same of the spiral's inner turns.
centreX=314 centreY=244
square() { # SIZE OUT: the square around the middle, one arena pixel a pixel
    convert "$work/icon/race-1.png" -crop "$1x$1+$((centreX - $1 / 2))+$((centreY - $1 / 2))" +repage \
        "${png[@]}" "PNG24:$2"
}
square 64 "$icons/quirlzug-64.png"
square 48 "$icons/quirlzug-48.png"
square 32 "$work/inner.png"
halved() { convert "$1" -filter box -resize 50% -level 0,60% "${png[@]}" "PNG24:$2"; }
halved "$icons/quirlzug-64.png" "$icons/quirlzug-32.png"
halved "$work/inner.png" "$icons/quirlzug-16.png"
for size in 128 256; do
    convert "$icons/quirlzug-64.png" -filter point -resize "${size}x${size}" "${png[@]}" "PNG24:$icons/quirlzug-$size.png"
done
mkdir -p "$(dirname "$screenshot")"
convert "$work/shot/race-1.png" "${png[@]}" "PNG24:$screenshot"
