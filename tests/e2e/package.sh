#!/usr/bin/env bash
# The Debian packages, as ./run package makes them: they build and lintian
# finds no error; they hold exactly what the install rules install (and the
# documentation Debian adds); unpacked into a scratch root, once the
# package's build tree is gone, the programs start, the simulator plays a
# golden race to the same picture as the build folder's, and the menu
# entry, AppStream data, icons and manual pages pass their checkers.
# $1: the build folder (its install rules are the ones compared).
set -uo pipefail
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "$1" && pwd)
source "$source_dir/tests/e2e/checks_lib.bash"

for tool in dpkg-buildpackage dh lintian desktop-file-validate appstreamcli man; do
    command -v "$tool" > /dev/null || { echo "SKIP: $tool is not installed (scripts/install-deps.sh test)"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

# --- Build: ./run package, as a user runs it.
if ! (cd "$source_dir" && ./run package "$work/debs") > "$work/package.log" 2>&1; then
    tail -40 "$work/package.log"
    echo "FAIL: ./run package did not make the packages"
    exit 1
fi
grep -E '^[EW]: ' "$work/package.log" | sed 's/^/lintian: /'
grep -q '^E: ' "$work/package.log" && fail "lintian reports errors"
version=$(dpkg-parsechangelog -l "$source_dir/debian/changelog" -S Version)
arch=$(dpkg --print-architecture)
game_deb="$work/debs/quirlzug_${version}_${arch}.deb"
[ -f "$game_deb" ] || { ls "$work/debs"; echo "FAIL: no $(basename "$game_deb")"; exit 1; }
lobby_deb="$work/debs/quirlzug-lobby_${version}_${arch}.deb"
if grep -rqs --include=CMakeLists.txt 'add_executable(quirlzug-lobby' "$source_dir"; then
    [ -f "$lobby_deb" ] || fail "the tree has the lobby, but there is no $(basename "$lobby_deb")"
else
    [ -e "$lobby_deb" ] && fail "a lobby package from a tree without the lobby"
fi

# --- Contents: what the install rules put under /usr, and the lobby's unit
# where Debian's systemd looks for it (the manual pages compressed), and
# nothing more but the documentation.
DESTDIR="$work/staged" cmake --install "$build" --prefix /usr > /dev/null ||
    { echo "FAIL: cmake --install of $build"; exit 1; }
(cd "$work/staged" && find . ! -type d | sed -e 's|^\./usr/lib/systemd/system/|./lib/systemd/system/|' -e 's|/man/man[1-9]/.*|&.gz|' | sort) > "$work/promised.txt"
for deb in "$work"/debs/*.deb; do
    dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ { print $6 }'
done | sort > "$work/packaged.txt"
missing=$(comm -23 "$work/promised.txt" "$work/packaged.txt" | tr '\n' ' ')
extra=$(comm -13 "$work/promised.txt" "$work/packaged.txt" | grep -v '^\./usr/share/doc/[^/]*/' | tr '\n' ' ')
[ -n "$missing" ] && fail "the install rules promise what no package holds: $missing"
[ -n "$extra" ] && fail "the packages hold what the install rules do not install: $extra"
dpkg-deb -f "$game_deb" Depends | grep -q 'hershey-fonts-data' || fail "the game does not depend on hershey-fonts-data"
dpkg-deb -f "$game_deb" Depends | grep -q 'libsdl2' || fail "the game's dependencies lack SDL2: $(dpkg-deb -f "$game_deb" Depends)"

# --- A scratch root with the packages unpacked, the package's build gone.
root="$work/root"
for deb in "$work"/debs/*.deb; do dpkg -x "$deb" "$root"; done
games="$root/usr/games"
for program in quirlzug quirlzug-sim; do
    out=$("$games/$program" --version 2>&1) || fail "$program --version ended with status $?"
    [ "$out" = "$program $version" ] || fail "$program --version says \"$out\", the package is $version"
done
golden="$source_dir/tests/golden/player-one-wins.qzr"
"$games/quirlzug-sim" --out "$work/installed" --replay "$golden" > "$work/sim.log" 2>&1 ||
    fail "the installed simulator did not play $(basename "$golden"): $(head -3 "$work/sim.log")"
"$build/quirlzug-sim" --out "$work/built" --replay "$golden" > /dev/null 2>&1
cmp -s "$work/installed/race-1.pix" "$work/built/race-1.pix" ||
    fail "the installed simulator's picture of $(basename "$golden") differs from the build folder's"

desktop="$root/usr/share/applications/quirlzug.desktop"
desktop-file-validate "$desktop" > "$work/desktop.txt" 2>&1 || fail "desktop-file-validate: $(head -3 "$work/desktop.txt")"
exec_line=$(sed -n 's/^Exec=//p' "$desktop")
[ -x "$games/${exec_line%% *}" ] || fail "the menu entry starts \"$exec_line\", which the package does not hold in /usr/games"
grep -qx 'Terminal=true' "$desktop" || fail "the menu entry does not start the game in a terminal"
for metainfo in "$root"/usr/share/metainfo/*.xml; do
    appstreamcli validate --no-net "$metainfo" > "$work/appstream.txt" 2>&1 ||
        fail "appstreamcli validate: $(grep -E '^[EW]:' "$work/appstream.txt" | head -3)"
done
icon=$(sed -n 's/^Icon=//p' "$desktop")
for size in 16 32 48 64 128 256; do
    file="$root/usr/share/icons/hicolor/${size}x${size}/apps/$icon.png"
    [ -f "$file" ] || { fail "no ${size}x${size} icon"; continue; }
    [ "$(identify -format '%wx%h' "$file")" = "${size}x${size}" ] || fail "the ${size}x${size} icon is $(identify -format '%wx%h' "$file")"
done
for page in "$root"/usr/share/man/man6/*.6.gz; do
    man --warnings -l "$page" > /dev/null 2> "$work/man.txt"
    [ -s "$work/man.txt" ] && fail "man warns of $(basename "$page"): $(head -2 "$work/man.txt")"
done
for program in quirlzug quirlzug-sim; do
    [ -f "$root/usr/share/man/man6/$program.6.gz" ] || fail "no manual page of $program"
done

# --- The lobby's package, where there is one: the program, its page, and a
# unit that starts the installed program.
if [ -f "$lobby_deb" ]; then
    out=$("$games/quirlzug-lobby" --version 2>&1) || fail "quirlzug-lobby --version ended with status $?"
    [ "$out" = "quirlzug-lobby $version" ] || fail "quirlzug-lobby --version says \"$out\", the package is $version"
    unit="$root/lib/systemd/system/quirlzug-lobby.service"
    start=$(sed -n 's/^ExecStart=[-@:+!]*\([^ ]*\).*/\1/p' "$unit")
    [ "$start" = /usr/games/quirlzug-lobby ] || fail "the lobby's unit starts \"$start\", not /usr/games/quirlzug-lobby"
    dpkg-deb --ctrl-tarfile "$lobby_deb" | tar -xOf - ./postinst 2>/dev/null | grep -q 'deb-systemd-helper' ||
        fail "the lobby's package does not register its unit (dh_installsystemd)"
fi
finish "packages $(cd "$work/debs" && ls | tr '\n' ' ')"
