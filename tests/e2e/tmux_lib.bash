# Shared by the end-to-end scripts: the real game in a detached tmux pane.
# Source it with the build folder as $1; it sets $game, $work and $tm.

build=$(cd "${1:?build folder}" && pwd)
game="$build/quirlzug"
e2e=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
work=$(mktemp -d)
tm=(tmux -L "qz-$$" -f /dev/null)
export LANG=C.UTF-8 LC_ALL=C.UTF-8  # capture-pane gives UTF-8 only under a UTF-8 locale
cleanupHooks=()

cleanup() {
    "${tm[@]}" kill-server 2>/dev/null
    for hook in "${cleanupHooks[@]}"; do "$hook"; done
    rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() {
    echo "FAIL: $*"
    echo "--- the pane:"
    "${tm[@]}" capture-pane -p -t qz 2>/dev/null
    echo "---"
    failures=$((failures + 1))
}
screen() { "${tm[@]}" capture-pane -p -t qz "$@"; }
shows() { screen | grep -qF -- "$1"; }

# Waits up to $2 tenths of a second (default 100) until the pane shows the text.
waitFor() {
    for _ in $(seq "${2:-100}"); do
        shows "$1" && return 0
        sleep 0.1
    done
    fail "the pane never showed \"$1\""
    return 1
}

# Waits up to 10 s until the file exists.
waitForFile() {
    for _ in $(seq 100); do
        [ -s "$1" ] && return 0
        sleep 0.1
    done
    fail "$1 never written (the game did not end)"
    return 1
}

# What the pane's shell writes on the line after the game has ended.
afterGame="-- after the game --"

# Starts the game in a fresh pane of $paneColumns x $paneRows (default
# 100 x 30), with the environment changes given as arguments (for env) and
# the game's own arguments in $gameArgs, and
# returns at once; $beforeGame, if set, runs in the pane's shell first. The
# game's pid goes to $work/pid, its exit status to $work/exit, its signal and
# core flag to $work/signal (report_status.pl); then the pane writes
# $afterGame and stays.
launchGame() {
    "${tm[@]}" kill-session -t qz 2>/dev/null
    rm -f "$work"/before "$work"/after "$work"/exit "$work"/signal "$work"/pid
    cat > "$work/run.sh" <<EOF
cd "$work"
${beforeGame:-}
stty -g > before
perl "$e2e/report_status.pl" env $* "$game" ${gameArgs:-}
stty -g > after
echo "$afterGame"
exec sleep 600
EOF
    "${tm[@]}" new-session -d -x "${paneColumns:-100}" -y "${paneRows:-30}" -s qz "sh $work/run.sh"
}

# launchGame, then waits for the menu.
startGame() {
    launchGame "$@"
    waitFor "Starte Spiel"
}

# The game's pid, waiting up to 10 s for it.
gamePid() {
    waitForFile "$work/pid" && cat "$work/pid"
}

expectEndedWith() {
    waitForFile "$work/after" || return
    [ "$(cat "$work/exit")" = "EXIT=$1" ] || fail "exit: $(cat "$work/exit"), wanted status $1"
    cmp -s "$work/before" "$work/after" || fail "terminal modes not restored: $(cat "$work/before") became $(cat "$work/after")"
}

# On the settings screen: sets setting $1 to $2 and waits until line $3 shows.
setSetting() {
    "${tm[@]}" send-keys -t qz "$1"
    waitFor "Neuer Wert:"
    "${tm[@]}" send-keys -t qz "$2" Enter
    waitFor "$3"
}

cursorRow() { "${tm[@]}" display -p -t qz '#{cursor_y}'; }

# The text and background colours (SGR codes; 39 and 49 are the terminal's
# own) in which the pane shows the first occurrence of text $1.
coloursAt() {
    screen -e | TEXT="$1" perl -0777 -ne '
        my ($fg, $bg) = (39, 49);
        my $at = index($_, $ENV{TEXT});
        exit 1 if $at < 0;
        while (/\e\[([0-9;]*)m/g) {
            last if $-[0] > $at;
            for my $p (split /;/, ($1 eq "" ? "0" : $1)) {
                if ($p == 0) { ($fg, $bg) = (39, 49) }
                elsif (($p >= 30 && $p <= 39) || ($p >= 90 && $p <= 97)) { $fg = $p }
                elsif (($p >= 40 && $p <= 49) || ($p >= 100 && $p <= 107)) { $bg = $p }
            }
        }
        print "$fg $bg\n";'
}

# Expects text $1 on the pane in colours $2 ("text background", as coloursAt gives them).
expectColours() {
    local got
    got=$(coloursAt "$1") || { fail "\"$1\" is not on the pane"; return; }
    [ "$got" = "$2" ] || fail "\"$1\" in colours $got, wanted $2"
}

# Ends the script with the verdict.
finish() {
    if [ "$failures" -gt 0 ]; then
        echo "$failures check(s) failed"
        exit 1
    fi
    echo "$1: all checks passed"
    exit 0
}

# Starts a virtual X display of its own (no window manager) and exports DISPLAY.
startXvfb() {
    local n candidate pid
    for n in $(seq 0 40); do
        candidate=$((100 + ($$ + n) % 800))
        [ -e "/tmp/.X11-unix/X$candidate" ] || [ -e "/tmp/.X$candidate-lock" ] && continue
        Xvfb ":$candidate" -screen 0 "${1:-1280x1024}x24" -nolisten tcp -noreset > "$work/xvfb.log" 2>&1 &
        pid=$!
        for _ in $(seq 50); do
            if DISPLAY=":$candidate" xdpyinfo > /dev/null 2>&1; then
                export DISPLAY=":$candidate"
                xvfbPid=$pid
                cleanupHooks+=(stopXvfb)
                return 0
            fi
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        kill "$pid" 2>/dev/null
    done
    echo "FAIL: Xvfb did not start"
    cat "$work/xvfb.log"
    exit 1
}
stopXvfb() { kill "$xvfbPid" 2>/dev/null; }

# The id of the game's window, waiting up to 10 s for it; empty if none.
gameWindow() {
    local id
    for _ in $(seq 100); do
        id=$(xdotool search --name '^Quirlzug' 2>/dev/null | head -1)
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.1
    done
    return 1
}

# The colour (RRGGBB) of surface pixel ($2, $3) in screenshot $1 of a window
# that shows the surface at scale $4 from offset ($5, $6).
surfaceColour() {
    convert "$1" -crop "1x1+$(($5 + $2 * $4 + $4 / 2))+$(($6 + $3 * $4 + $4 / 2))" -depth 8 txt:- |
        grep -o '#[0-9A-F]\{6\}' | head -1 | tr -d '#'
}

# The picture's scale and offset inside window $1 (default $window), as the
# race window centres it: sets $scale, $offsetX and $offsetY.
placePicture() {
    eval "$(xdotool getwindowgeometry --shell "${1:-$window}")"
    scale=$((WIDTH / 640 < HEIGHT / 480 ? WIDTH / 640 : HEIGHT / 480))
    offsetX=$(((WIDTH - 640 * scale) / 2))
    offsetY=$(((HEIGHT - 480 * scale) / 2))
}

# The colour of surface pixel ($1, $2) in the screenshot $shot, placed by placePicture.
colourAt() { surfaceColour "$shot" "$1" "$2" "$scale" "$offsetX" "$offsetY"; }

# Waits up to $1 tenths of a second for the game's window to be gone; false if it stays.
windowGone() {
    for _ in $(seq "$1"); do
        xdotool search --name '^Quirlzug' > /dev/null 2>&1 || return 0
        sleep 0.1
    done
    return 1
}

# Types the keys $2... into window $1. Each key is let go without naming the
# window, so that a key which closes the window is let go all the same (a
# key left down would come again in the next window SDL opens).
typeInWindow() {
    local window=$1 key
    shift
    for key in "$@"; do
        xdotool keydown --window "$window" "$key" 2>/dev/null
        xdotool keyup "$key" 2>/dev/null
    done
}

# How many pixels of picture $1 show colour $2 (RRGGBB).
countColour() {
    local n
    n=$(convert "$1" -depth 8 -format %c histogram:info:- | grep -i "#$2 " | awk '{print $1}' | tr -d ':' | head -1)
    echo "${n:-0}"
}

# Whether every worm's slot in the screenshot $shot (placed by placePicture)
# shows its red crash box: the race is over.
allCrashed() {
    local i
    for i in 0 1 2 3; do
        [ "$(colourAt $((20 + 150 * i + 1)) 1)" = AA0000 ] || return 1
    done
}

# At the menu: base speed 1 and computers of skill 1, whose races end by crashes within seconds.
setQuickRaces() {
    "${tm[@]}" send-keys -t qz 2
    waitFor "Grundeinstellungen:"
    setSetting 2 1 "2. Grundgeschwindigkeit:       1 (1 = schnell)"
    setSetting 4 1 "4. Computerintelligenz:        1 (1 = dumm)"
    "${tm[@]}" send-keys -t qz 0
    waitFor "Starte Spiel"
}

# Waits up to $1 tenths of a second for the process $viewerPid (a replay
# viewer started in the background) to end; its status in $status.
ended() {
    for _ in $(seq "$1"); do
        if ! kill -0 "$viewerPid" 2>/dev/null; then
            wait "$viewerPid"
            status=$?
            viewerPid=""
            return 0
        fi
        sleep 0.1
    done
    fail "the viewer did not end"
    return 1
}
