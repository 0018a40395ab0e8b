#!/usr/bin/env bash
# Processor time of the real game during a paced race in a window (under a
# virtual X server): while the window waits out the start pause, and while
# the race passes run. Prints milliseconds of processor time per second.
# $1: the build folder, holding ./quirlzug.
set -u
build=$(cd "${1:?build folder}" && pwd)
display=":$((200 + $$ % 500))"
tm=(tmux -L "qz-bench-$$" -f /dev/null)
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb=$!
trap '"${tm[@]}" kill-server 2>/dev/null; kill $xvfb 2>/dev/null' EXIT
for _ in $(seq 50); do DISPLAY=$display xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

"${tm[@]}" new-session -d -x 100 -y 30 -s qz "env DISPLAY=$display $build/quirlzug"
sleep 0.5
pid=$(pgrep -n -f "^$build/quirlzug\$")
ticks=$(getconf CLK_TCK)
cpu() { awk '{print $14 + $15}' "/proc/$pid/stat"; }

"${tm[@]}" send-keys -t qz 1
sleep 1
a=$(cpu); sleep 8; b=$(cpu)          # seconds 1 to 9 of the start pause
sleep 1.5
c=$(cpu); sleep 3; d=$(cpu)          # the first seconds of racing
awk -v a="$a" -v b="$b" -v c="$c" -v d="$d" -v t="$ticks" 'BEGIN {
    printf "start pause, window open: %.1f ms of processor time per second\n", (b - a) * 1000 / t / 8
    printf "race passes at 3000 a second: %.1f ms of processor time per second\n", (d - c) * 1000 / t / 3
}'
