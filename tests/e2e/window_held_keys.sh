#!/usr/bin/env bash
# Two players holding their turns at once in the real game's race window
# (tmux, Xvfb), with the X server's own key repeat on as a desktop has it
# and the keys pressed through the server as a keyboard gives them (XTEST,
# not events sent to the window): player 1 holds a, a second later player 2
# holds number pad 6 (Num Lock on, then off) or the digit 6, or the other
# way round. In each race's replay both players' turns keep coming while
# both are held: the second key's and the first key's after the second went
# down.
# $1: the build folder, holding ./quirlzug.
set -u
. "$(dirname "$0")/tmux_lib.bash" "$1"
for tool in Xvfb xdotool xset import convert; do
    command -v "$tool" > /dev/null || { echo "FAIL: $tool is missing"; exit 1; }
done
startXvfb 1280x1024
xset r on && xset r rate 250 30 || { echo "FAIL: the X server's key repeat cannot be set"; exit 1; }
xset q | grep -q "auto repeat:  on" || fail "the X server's key repeat is not on"
state="$work/state"
replays="$state/quirlzug/replays"
startGame XDG_STATE_HOME="$state" DISPLAY="$DISPLAY" SDL_AUDIODRIVER=dummy
setBaseSpeed 100

# The keys a replay's race read, one "pass key" a line.
keysRead() {
    perl -ne 'if (/^@(\d+) (\S+)$/) { my $p = $1; print $p++, " $_\n" for map { $_ eq "\\e" ? "ESC" : $_ } $2 =~ /(\\e|.)/g }' "$1"
}

race=0
# holdBoth FIRST SECOND CODE1 CODE2: a race in which FIRST is held, a second
# later SECOND too for 1.5 s; CODE1 and CODE2 are the characters they type.
holdBoth() {
    local first=$1 second=$2 one=$3 two=$4
    race=$((race + 1))
    "${tm[@]}" send-keys -t qz 1
    window=$(gameWindow) || { fail "race $race: no window"; return; }
    # The pointer over the window: without a window manager it has the keyboard.
    eval "$(xdotool getwindowgeometry --shell "$window")"
    xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
    xdotool key Return
    sleep 3.5  # the countdown: three seconds of the clock
    xdotool keydown "$first"
    sleep 1
    xdotool keydown "$second"
    sleep 1.5
    xdotool keyup "$first"
    xdotool keyup "$second"
    xdotool key Escape
    windowGone 150 || { fail "race $race: Escape did not end the race"; return; }
    waitFor "Starte Spiel"
    for _ in $(seq 100); do
        [ "$(ls "$replays" 2> /dev/null | grep -c '\.qzr$')" -ge "$race" ] && break
        sleep 0.1
    done
    local replay
    replay=$(ls "$replays"/*.qzr 2> /dev/null | sed -n "${race}p")
    [ -n "$replay" ] || { fail "race $race saved no replay"; return; }
    keysRead "$replay" > "$work/read"
    local start firstPass lastFirst seconds firsts
    firstPass=$(grep -m1 " $one\$" "$work/read" | cut -d' ' -f1)
    start=$(grep -m1 " $two\$" "$work/read" | cut -d' ' -f1)
    [ -n "$firstPass" ] && [ -n "$start" ] || { fail "race $race ($first, then $second): read $(tr '\n' ' ' < "$work/read")"; return; }
    [ "$firstPass" -gt 1 ] || fail "race $race: the first key came in the start pause (the countdown outlasted its wait)"
    # Both held for 1.5 s: the second key 1 + about 10 times, the first about 12 more times.
    seconds=$(awk -v s="$start" -v c="$two" '$1 >= s && $2 == c' "$work/read" | wc -l)
    firsts=$(awk -v s="$start" -v c="$one" '$1 > s && $2 == c' "$work/read" | wc -l)
    lastFirst=$(grep " $one\$" "$work/read" | tail -1 | cut -d' ' -f1)
    # Never the system's repeats (30 a second) on top.
    [ "$seconds" -le 16 ] && [ "$firsts" -le 16 ] || fail "race $race ($first, then $second): $seconds $two and $firsts $one in 1.5 s, the system's repeats were not dropped"
    [ "$seconds" -ge 8 ] || fail "race $race ($first, then $second): $two came $seconds times while both were held, wanted about 11"
    [ "$firsts" -ge 8 ] || fail "race $race ($first, then $second): $one came $firsts times once $second was down too, wanted about 12"
    [ "$lastFirst" -gt $((start + 3000)) ] || fail "race $race ($first, then $second): $one stopped at pass $lastFirst, $second began at $start"
    grep -qv -e " $one\$" -e " $two\$" -e ' ESC$' "$work/read" &&
        fail "race $race: other keys were read: $(tr '\n' ' ' < "$work/read")"
}

holdBoth a KP_6 a 6
holdBoth KP_6 a 6 a
holdBoth a 6 a 6
holdBoth 6 a 6 a
holdBoth d KP_Left d 4   # number pad 4 with Num Lock off

"${tm[@]}" send-keys -t qz 3
waitFor "Vielen Dank"
expectEndedWith 0
finish "two held keys in the race window"
