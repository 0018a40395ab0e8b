#!/usr/bin/env bash
# The builds a player makes, on a machine without the test packages: every
# header folder, CMake package and library that only the tests and the
# benchmarks use is hidden behind an empty mount, and in a copy of the tree
# - `./run play --version` builds the game alone, without giflib either
#   (hidden too), and starts it;
# - `./run build` builds the game and the simulator, which runs a key script.
# Needs root for the private mounts; skipped (77) without.
# $1: the build folder; the copy builds in a folder of its own, with the
# build folder's compiler cache where it has one (./run test keeps one).
set -uo pipefail
source_dir=$(cd "$(dirname "$0")/../.." && pwd)

if [ "$(id -u)" -ne 0 ] || ! unshare -m true 2>/dev/null; then
    echo "SKIP: hiding the test packages needs root and unshare"
    exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# What the build folder compiled from the same sources and headers is not
# compiled again. A header hidden here that a source needs still fails the
# build: ccache checks every header a cached object was made from.
if command -v ccache > /dev/null && [ -d "${1:-}/ccache" ]; then
    export CCACHE_DIR="$(cd "$1/ccache" && pwd)" CCACHE_BASEDIR="$work/tree" CMAKE_CXX_COMPILER_LAUNCHER=ccache
fi
trap 'exit 143' TERM
trap 'exit 130' INT
# A copy without the build folders, as a fresh clone has it.
mkdir "$work/tree"
tar -C "$source_dir" --exclude='./build*' -cf - . | tar -C "$work/tree" -xf -

# The mounts that hide the paths $1... (folders and files), as commands.
hiding() {
    local path
    for path in "$@"; do
        if [ -d "$path" ]; then
            echo "mount -t tmpfs none $path && "
        elif [ -e "$path" ]; then
            echo "mount --bind /dev/null $path && "
        fi
    done
}
testOnly=(/usr/include/gtest /usr/include/gmock /usr/include/benchmark /usr/src/googletest
    /usr/include/nlohmann /usr/share/nlohmann_json /usr/share/cmake/nlohmann_json
    /usr/lib/x86_64-linux-gnu/cmake/GTest /usr/lib/x86_64-linux-gnu/cmake/benchmark
    /usr/lib/x86_64-linux-gnu/cmake/nlohmann_json
    /usr/lib/x86_64-linux-gnu/libgtest.a /usr/lib/x86_64-linux-gnu/libgtest_main.a
    /usr/lib/x86_64-linux-gnu/libgmock.a /usr/lib/x86_64-linux-gnu/libbenchmark.so)
simOnly=(/usr/include/gif_lib.h /usr/lib/x86_64-linux-gnu/libgif.so)

# inHiding LOG PATHS... -- COMMAND: runs COMMAND in the copy with the paths hidden.
inHiding() {
    local log=$1 mounts=""
    shift
    while [ "$1" != -- ]; do
        mounts+=$(hiding "$1")
        shift
    done
    shift
    unshare -m bash -c "mount --make-rprivate / && ${mounts} cd '$work/tree' && $*" > "$log" 2>&1
}

# --- The game alone, as ./run play builds it.
if ! inHiding "$work/play.log" "${testOnly[@]}" "${simOnly[@]}" -- ./run play --version; then
    tail -40 "$work/play.log"
    echo "FAIL: the game does not build alone, without the test packages and giflib"
    exit 1
fi
grep -Eq '^quirlzug [0-9]+\.[0-9]+' "$work/play.log" || { tail -20 "$work/play.log"; echo "FAIL: ./run play --version did not start the game"; exit 1; }
[ -e "$work/tree/build/quirlzug-sim" ] && { echo "FAIL: ./run play built the simulator too"; exit 1; }

# --- The game and the simulator, as ./run build builds them.
if ! inHiding "$work/build.log" "${testOnly[@]}" -- ./run build; then
    tail -40 "$work/build.log"
    echo "FAIL: the game and the simulator do not build without the test packages"
    exit 1
fi
for program in quirlzug quirlzug-sim; do
    [ -x "$work/tree/build/$program" ] || { tail -20 "$work/build.log"; echo "FAIL: ./run build made no $program"; exit 1; }
done
printf '1\n@200 \\e\n3\n' > "$work/keys.txt"
"$work/tree/build/quirlzug-sim" --out "$work/out" --keys "$work/keys.txt" --seed 7 > "$work/sim.log" 2>&1 ||
    { cat "$work/sim.log"; echo "FAIL: the simulator of ./run build did not run a race"; exit 1; }
[ -s "$work/out/race-1.png" ] || { echo "FAIL: the simulator wrote no race-1.png"; exit 1; }
echo "PASS: the game builds alone and with the simulator, $((${#testOnly[@]} + ${#simOnly[@]})) paths hidden"
