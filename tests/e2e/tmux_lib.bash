# Shared by the end-to-end scripts: the real game in a detached tmux pane.
# Source it with the build folder as $1; it sets $game, $work and $tm.
# Everything a script makes is its own: the temporary folder $work, the tmux
# server, the X display (startXvfb), the game's replay folder (under $work
# unless the script says otherwise), so that the scripts run side by side.

build=$(cd "${1:?build folder}" && pwd)
game="$build/quirlzug"
e2e=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$e2e/xvfb_lib.bash"
work=$(mktemp -d)
# The server's socket is in $work: no other script's can have its name, as
# one named by this script's pid could once the pid has gone to another.
tm=(tmux -S "$work/tmux" -f /dev/null)
export LANG=C.UTF-8 LC_ALL=C.UTF-8  # capture-pane gives UTF-8 only under a UTF-8 locale
unset LANGUAGE LC_MESSAGES          # the game in German, as the scripts expect (unless one says otherwise)
export XDG_STATE_HOME="$work/state"  # the replays of the races the scripts run
# The game's test hook: start and end pauses of at most 5 s (the start's
# countdown of three seconds whole) instead of 10 and 20 s. A script that
# looks at the real pauses unsets it (keepRealPauses).
export QUIRLZUG_TEST_PAUSE_MILLIS=5000
keepRealPauses() { unset QUIRLZUG_TEST_PAUSE_MILLIS; }
cleanupHooks=()

cleanup() {
    "${tm[@]}" kill-server 2>/dev/null
    for hook in "${cleanupHooks[@]}"; do "$hook"; done
    [ -n "${KEEP_WORK:-}" ] || rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
# A script killed outright (a test's timeout) runs no EXIT trap: a watcher
# ends its tmux server, and with it the game in the pane, once the script is gone.
(
    while kill -0 $$ 2>/dev/null; do sleep 1; done
    "${tm[@]}" kill-server 2>/dev/null
) </dev/null >/dev/null 2>&1 &

. "$e2e/checks_lib.bash"
# A failed check shows the pane as it was.
fail() {
    echo "FAIL: $*"
    echo "--- the pane:"
    "${tm[@]}" capture-pane -p -t qz 2>/dev/null
    echo "---"
    failures=$((failures + 1))
}
screen() { "${tm[@]}" capture-pane -p -t qz "$@"; }
shows() { [[ $(screen) == *"$1"* ]]; }

# Waits up to $2 tenths of a second (default 200) until the pane shows the text.
waitFor() {
    for _ in $(seq "${2:-200}"); do
        shows "$1" && return 0
        nap 0.1
    done
    fail "the pane never showed \"$1\""
    return 1
}

# Waits up to 30 s until the file exists.
waitForFile() {
    for _ in $(seq 300); do
        [ -s "$1" ] && return 0
        nap 0.1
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

# The game's pid, waiting up to 30 s for it.
gamePid() {
    waitForFile "$work/pid" && cat "$work/pid"
}

expectEndedWith() {
    waitForFile "$work/after" || return
    # The pane's shell writes its line just after the file: wait for that too.
    waitFor "$afterGame" 50 || return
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

# Starts a virtual X display of its own (no window manager, $1 default
# 1280x1024) and exports DISPLAY.
startXvfb() {
    if ! startXvfbServer "${1:-1280x1024}" "$work/xvfb.log"; then
        echo "FAIL: Xvfb did not start"
        cat "$work/xvfb.log"
        exit 1
    fi
    cleanupHooks+=(stopXvfb)
}
stopXvfb() { killOwn "$xvfbPid"; }

# Keeps picture $1 for a person to look at, as $build/e2e-screenshots/$2.
keepShot() { mkdir -p "$build/e2e-screenshots" && cp "$1" "$build/e2e-screenshots/$2" 2>/dev/null; }

# Screenshots: "import -window ID FILE" takes the window's pixels with the
# build's own quirlzug-window-shot, in a third of ImageMagick's time; a
# window X cannot read (not wholly on the screen) and any other use go to
# ImageMagick's import, bounded: told to take a window that has gone, it says
# so and then waits for someone to pick a window with the mouse.
windowShot="$build/tests/tools/quirlzug-window-shot"
import() {
    if [ $# -eq 3 ] && [ "$1" = -window ] && [ "$2" != root ]; then
        "$windowShot" "$2" "$3"
        local status=$?
        [ $status -ne 2 ] && return $status
    fi
    timeout 20 import "$@"  # timeout runs the program, not this function
}
# How many pixels differ between pictures $1 and $2 (compare -metric AE);
# not a number when they cannot be compared.
differingPixels() { "$windowShot" --differ "$1" "$2" 2>&1; }
samePicture() { [ "$(differingPixels "$1" "$2")" = 0 ]; }

# Whether window $1 shows the surface: the arena's left border is white
# where placePicture puts it. The screenshot stays in $work/picture.png.
showsArena() {
    placePicture "$1" && import -window "$1" "$work/picture.png" 2>/dev/null &&
        [ "$(surfaceColour "$work/picture.png" 0 250 "$scale" "$offsetX" "$offsetY")" = FFFFFF ]
}

# The id of the game's window once it shows the arena, waiting up to 30 s
# for it; empty if none. (SDL replaces the window it first opens while it
# sets up its renderer: the first window of the name may be gone a moment
# later.)
gameWindow() {
    local id
    for _ in $(seq 120); do
        id=$(xdotool search --name '^Quirlzug' 2>/dev/null | head -1)
        [ -n "$id" ] && showsArena "$id" && { echo "$id"; return 0; }
        nap 0.25
    done
    return 1
}

# The colour (RRGGBB) of surface pixel ($2, $3) in screenshot $1 of a window
# that shows the surface at scale $4 from offset ($5, $6).
surfaceColour() {
    "$windowShot" --pixel "$1" $(($5 + $2 * $4 + $4 / 2)) $(($6 + $3 * $4 + $4 / 2)) 2>/dev/null
}

# The picture's scale and offset inside window $1 (default $window), as the
# race window centres it: sets $scale, $offsetX and $offsetY (and X, Y,
# WIDTH, HEIGHT); false, changing nothing, if the window is not there.
placePicture() {
    local geometry
    geometry=$(xdotool getwindowgeometry --shell "${1:-$window}" 2>/dev/null) || return 1
    eval "$geometry"
    scale=$((WIDTH / 640 < HEIGHT / 480 ? WIDTH / 640 : HEIGHT / 480))
    offsetX=$(((WIDTH - 640 * scale) / 2))
    offsetY=$(((HEIGHT - 480 * scale) / 2))
}

# The colour of surface pixel ($1, $2) in the screenshot $shot, placed by placePicture.
colourAt() { surfaceColour "$shot" "$1" "$2" "$scale" "$offsetX" "$offsetY"; }

# Waits up to $1 tenths of a second for the game's window to be gone; false if it stays.
# (Every bound here is generous: the tests run side by side on a loaded machine.)
windowGone() {
    for _ in $(seq "$1"); do
        xdotool search --name '^Quirlzug' > /dev/null 2>&1 || return 0
        nap 0.1
    done
    return 1
}

# Waits up to 15 s until window $1 (default $window) shows the surface
# (showsArena, which leaves the screenshot in $work/picture.png); false if
# it never does.
waitForPicture() {
    local id=${1:-$window} found
    for _ in $(seq 60); do
        showsArena "$id" && return 0
        # SDL may have replaced the window it opened first while it set up
        # its renderer: without a window named, look for the game's again.
        if [ -z "${1:-}" ] && ! xdotool getwindowname "$id" > /dev/null 2>&1; then
            found=$(xdotool search --name '^Quirlzug' 2>/dev/null | head -1)
            [ -n "$found" ] && id=$found && window=$found
        fi
        nap 0.25
    done
    return 1
}

# Waits up to 15 s until window $1 (default $window) stands still: two
# screenshots half a second apart show the same pixels. The second stays in
# file $2 (default $work/still.png). False if the picture keeps changing.
waitForStill() {
    local id=${1:-$window} file=${2:-$work/still.png}
    import -window "$id" "$work/still-before.png" 2>/dev/null
    for _ in $(seq 30); do
        nap 0.5
        import -window "$id" "$file" 2>/dev/null || return 1
        samePicture "$work/still-before.png" "$file" && return 0
        cp "$file" "$work/still-before.png"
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
countColour() { "$windowShot" --count "$1" "$2" 2>/dev/null || echo 0; }

# Whether every worm's slot in the screenshot $shot (placed by placePicture)
# shows its red crash box: the race is over.
allCrashed() {
    local i
    for i in 0 1 2 3; do
        [ "$(colourAt $((20 + 150 * i + 1)) 1)" = AA0000 ] || return 1
    done
}

# On the menu: sets the base speed to $1 in the settings editor (100: a step
# every 500 passes, races that last; 1: worms that crash within seconds) and
# comes back to the menu.
setBaseSpeed() {
    "${tm[@]}" send-keys -t qz 2
    waitFor "Grundeinstellungen:"
    setSetting 2 "$1" "2. Grundgeschwindigkeit:       $1 (1 = schnell)"
    "${tm[@]}" send-keys -t qz Escape
    waitFor "Starte Spiel"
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

# A replay viewer a script starts in the background: its pid, ended with the script.
viewerPid=""
stopViewer() { killOwn "$viewerPid"; }
cleanupHooks+=(stopViewer)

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
        nap 0.1
    done
    fail "the viewer did not end"
    return 1
}
