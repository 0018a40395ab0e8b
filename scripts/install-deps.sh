#!/usr/bin/env bash
# Installs the Debian packages the build needs. "play" is enough to build and
# run the game; "test" adds what the test suite drives (virtual X server,
# tmux, xdotool, screenshot tools).
set -euo pipefail

play_packages=(cmake g++ make pkg-config libsdl2-dev libx11-dev hershey-fonts-data libpng-dev)
test_packages=(googletest libgtest-dev libbenchmark-dev xvfb x11-utils xdotool tmux imagemagick
  nlohmann-json3-dev openbox libgif-dev python3)

packages=("${play_packages[@]}")
if [ "${1:-play}" = test ]; then
  packages+=("${test_packages[@]}")
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing Debian packages: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  apt_get=(apt-get)
elif command -v sudo >/dev/null 2>&1; then
  apt_get=(sudo apt-get)
else
  echo "error: these Debian packages are missing: ${missing[*]}" >&2
  echo "Install them as root (apt-get install ${missing[*]}) and run this again." >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
"${apt_get[@]}" update -qq
"${apt_get[@]}" install -y -qq --no-install-recommends "${missing[@]}"
