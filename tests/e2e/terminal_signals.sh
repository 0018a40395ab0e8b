#!/usr/bin/env bash
# The real game in tmux, ended and stopped by signals. Every signal whose
# default action ends a process restores the terminal (modes, colours, the
# screen left visible) and then ends the game as its default would: killed by
# that signal, the core-dumping ones dumping core. Signals ignored at start
# stay ignored (nohup). Stopped in a shell with job control (Ctrl+Z, SIGTSTP,
# SIGSTOP, also sent on to the background) and brought back with fg, the game
# is in raw mode again and draws its screen anew.
# $1: the build folder, holding ./quirlzug.
set -u
. "$(dirname "$0")/tmux_lib.bash" "$1"

# --- Signals that end the game. The core flag is checked where a plain shell
# dumps core here and the game is no sanitizer build (those turn dumps off).
beforeGame="ulimit -c unlimited 2>/dev/null"
dumpsHere=0
(cd "$work" && sh -c "$beforeGame; perl '$e2e/report_status.pl' sh -c 'kill -QUIT \$\$'")
# (gcc links the address sanitizer's runtime as a library, clang into the binary)
grep -q "CORE=1" "$work/signal" && ! ldd "$game" | grep -q libasan && ! grep -qa __asan_init "$game" && dumpsHere=1
coreSignals=" QUIT XCPU XFSZ SYS TRAP "

for name in HUP TERM QUIT USR1 USR2 ALRM PIPE VTALRM PROF XCPU XFSZ SYS TRAP IO STKFLT PWR RTMIN RTMIN+5 RTMAX; do
    number=$(kill -l "SIG$name") || { fail "no signal SIG$name here"; continue; }
    startGame
    pid=$(gamePid) || continue
    kill -s "$number" "$pid"
    expectEndedWith $((128 + number))
    grep -q "SIGNAL=$number " "$work/signal" || fail "SIG$name: $(cat "$work/signal"), wanted signal $number"
    if [ "$dumpsHere" = 1 ] && [[ $coreSignals == *" $name "* ]]; then
        grep -q "CORE=1" "$work/signal" || fail "SIG$name: no core dumped"
    fi
    shows "Starte Spiel" || fail "SIG$name: the menu did not stay visible"
    expectColours "$afterGame" "39 49"
    [ "$(screen | grep -c -F -- "$afterGame")" = 1 ] || fail "SIG$name: the shell's line is not on a line of its own"
done
beforeGame=""
rm -f "$work"/core*

# --- Ignored at start (nohup, a background job): the signals change nothing.
beforeGame="trap '' HUP USR1 ALRM"
startGame
pid=$(gamePid)
kill -s HUP "$pid"
kill -s USR1 "$pid"
kill -s ALRM "$pid"
sleep 0.3
"${tm[@]}" send-keys -t qz 3
waitFor "Vielen Dank, daß sie QUIRLZUG 360°"
expectEndedWith 0
beforeGame=""

# --- Stopped and continued in an interactive shell. $1 names the way the
# game is stopped (key C-z, or a signal name sent to it); "bg" runs it on in
# the background before fg brings it back.
stopAndContinue() {
    local how=$1 background=${2:-} tty
    "${tm[@]}" kill-session -t qz 2>/dev/null
    rm -f "$work"/before "$work"/after "$work"/exit "$work"/pid
    "${tm[@]}" new-session -d -x 100 -y 30 -s qz \
        "env PS1='$ ' HISTFILE=/dev/null bash --norc --noprofile -i"
    tty=$("${tm[@]}" display -p -t qz '#{pane_tty}')
    "${tm[@]}" send-keys -t qz "cd $work && stty -g > before && clear" Enter
    "${tm[@]}" send-keys -t qz "sh -c 'echo \$\$ > pid; exec \"\$0\"' $game" Enter
    waitFor "Starte Spiel" || return
    if [ "$how" = C-z ]; then
        "${tm[@]}" send-keys -t qz C-z
    else
        kill -s "$how" "$(gamePid)"
    fi
    waitFor "Stopped" || return
    if [ "$background" = bg ]; then
        "${tm[@]}" send-keys -t qz bg Enter
        sleep 0.5
        kill -0 "$(cat "$work/pid")" || { fail "$how, bg: the game died in the background"; return; }
    fi
    "${tm[@]}" send-keys -t qz fg Enter
    # Drawn anew: the menu alone, the shell's lines gone (a loaded machine
    # may take a while to schedule the continued game).
    for _ in $(seq 200); do
        shows "Stopped" || break
        sleep 0.1
    done
    shows "Stopped" && fail "$how $background: the screen was not drawn again after fg"
    [ "$(screen | sed -n 2p)" = "           Q u i r l z u g   3 6 0 °" ] || fail "$how $background: no title on line 2 after fg"
    # Raw mode again: no echo, no line buffering, no signals from keys.
    local modes
    modes=$(stty -a -F "$tty")
    for flag in -icanon -echo -isig -opost; do
        grep -qw -- "$flag" <<< "$modes" || fail "$how $background: after fg the terminal is not in raw mode ($flag missing)"
    done
    "${tm[@]}" send-keys -t qz 2
    waitFor "Grundeinstellungen:" 20 || fail "$how $background: after fg a key does not reach the game at once"
    "${tm[@]}" send-keys -t qz Escape
    waitFor "Starte Spiel"
    "${tm[@]}" send-keys -t qz 3
    waitFor "Vielen Dank, daß sie QUIRLZUG 360°"
    "${tm[@]}" send-keys -t qz 'echo "EXIT=$?" > exit; stty -g > after' Enter
    waitForFile "$work/after" || return
    [ "$(cat "$work/exit")" = "EXIT=0" ] || fail "$how $background: $(cat "$work/exit"), wanted status 0"
    cmp -s "$work/before" "$work/after" || fail "$how $background: terminal modes not restored"
}

stopAndContinue C-z
stopAndContinue TSTP
stopAndContinue STOP
stopAndContinue STOP bg

finish "terminal signals"
