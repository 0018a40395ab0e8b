#!/usr/bin/env bash
# `./run build`, the build that `./run play` starts the game from, on a machine
# that has only the game's packages: every header folder, CMake package and
# library that only the simulator, the tests and the benchmarks use is hidden
# behind an empty mount, and a copy of the tree still configures and builds
# ./quirlzug. Needs root for the private mounts; skipped (77) without.
# $1: the build folder (unused; the game is built afresh in a folder of its own).
set -uo pipefail
source_dir=$(cd "$(dirname "$0")/../.." && pwd)

if [ "$(id -u)" -ne 0 ] || ! unshare -m true 2>/dev/null; then
    echo "SKIP: hiding the test packages needs root and unshare"
    exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A copy without the build folders, as a fresh clone has it.
tar -C "$source_dir" --exclude='./build*' -cf - . | tar -C "$work" -xf -

hidden=()
for path in /usr/include/gtest /usr/include/gmock /usr/include/benchmark /usr/src/googletest \
    /usr/include/nlohmann /usr/share/nlohmann_json /usr/share/cmake/nlohmann_json \
    /usr/lib/x86_64-linux-gnu/cmake/GTest /usr/lib/x86_64-linux-gnu/cmake/benchmark \
    /usr/lib/x86_64-linux-gnu/cmake/nlohmann_json; do
    [ -d "$path" ] && hidden+=("mount -t tmpfs none $path")
done
for file in /usr/include/gif_lib.h /usr/lib/x86_64-linux-gnu/libgif.so \
    /usr/lib/x86_64-linux-gnu/libgtest.a /usr/lib/x86_64-linux-gnu/libgtest_main.a \
    /usr/lib/x86_64-linux-gnu/libgmock.a /usr/lib/x86_64-linux-gnu/libbenchmark.so; do
    [ -e "$file" ] && hidden+=("mount --bind /dev/null $file")
done
script=$(printf '%s && ' "${hidden[@]}")
if ! unshare -m bash -c "mount --make-rprivate / && ${script} cd '$work' && ./run build build" >"$work/log" 2>&1; then
    tail -40 "$work/log"
    echo "FAIL: the game does not build without the test packages"
    exit 1
fi
[ -x "$work/build/quirlzug" ] || { tail -20 "$work/log"; echo "FAIL: no quirlzug built"; exit 1; }
echo "PASS: the game builds alone, with ${#hidden[@]} test-only paths hidden"
