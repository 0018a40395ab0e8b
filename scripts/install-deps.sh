#!/usr/bin/env bash
# Installs the Debian packages a ./run command needs:
#   play   the game alone (./run play)
#   build  the game and the simulator (./run build)
#   test   all that, and what the tests and benchmarks build with and drive
#          (GoogleTest, google-benchmark, nlohmann-json, a virtual X server,
#          tmux, xdotool, screenshot tools, a window manager, Python for
#          tools/compare_sims.sh, clang++ with its sanitizer and libFuzzer
#          runtimes for the fuzzing harnesses, a UPnP and NAT-PMP router
#          daemon the port mapping tests run in a network namespace, LLVM's
#          linker for the sanitizer build, ccache
#          for the test that builds the game again as a player would), and all
#          that package needs and the checkers of the menu entry, AppStream
#          data and manual pages
#   package the game, the simulator and Debian's tools that make and check
#          packages (./run package)
set -euo pipefail

play_packages=(cmake g++ make pkg-config libsdl2-dev libx11-dev hershey-fonts-data libpng-dev libenet-dev
  libnatpmp-dev libminiupnpc-dev gettext)
sim_packages=(libgif-dev)
test_packages=(googletest libgtest-dev libbenchmark-dev nlohmann-json3-dev xvfb x11-utils x11-xserver-utils xdotool tmux
  imagemagick openbox python3 clang libclang-rt-14-dev iproute2 nftables vde-switch vde-wirefilter procps
  miniupnpd-nftables ccache lld)
# (miniupnpd-nftables is the daemon alone: no service is started and no debconf question asked;
# the tests run it by hand in a network namespace.)
# The packages' builds: debhelper and dpkg-dev, lintian, and what
# debian/control's Build-Depends adds to the build's.
package_packages=(debhelper dpkg-dev lintian libnatpmp-dev libminiupnpc-dev)
# The checkers of the installed files: desktop-file-validate, appstreamcli, man.
install_check_packages=(desktop-file-utils appstream man-db groff-base)

case "${1:-play}" in
play) packages=("${play_packages[@]}") ;;
build) packages=("${play_packages[@]}" "${sim_packages[@]}") ;;
test) packages=("${play_packages[@]}" "${sim_packages[@]}" "${test_packages[@]}" "${package_packages[@]}"
  "${install_check_packages[@]}") ;;
package) packages=("${play_packages[@]}" "${sim_packages[@]}" "${package_packages[@]}") ;;
*)
  echo "usage: scripts/install-deps.sh play|build|test|package" >&2
  exit 2
  ;;
esac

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
