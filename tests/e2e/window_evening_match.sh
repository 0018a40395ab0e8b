#!/usr/bin/env bash
# An evening as two friends at one keyboard have it, in the real game (tmux,
# Xvfb, SDL's disk audio driver): a match of quick races, --first-to 3,
# played through with rematches from the window. In every race both players
# hold a turn at once (a and number pad 6 down together) from the start
# pause on, and Enter skips to the countdown: the race reads both players'
# turns, interleaved (its replay shows them). The end pause shows the
# standings' panel; "n" starts the next race without a key in the terminal,
# and a race's full screen is kept by the next. Each race sounds three ticks,
# the start, a crash for each worm at the pass it crashed (for the first
# race the simulator confirms each crash's pass from the replay's keys and
# seed) in its worm's pitch in what the disk driver wrote, and the winner's
# tune; the race that gives a worm its third win sounds the match's tune,
# and the count starts again. Leaves evening-end.png (a race's end pause),
# evening-match.png (the match's) and evening-start.png (a start with the
# score) in build/e2e-screenshots/.
# $1: the build folder, holding ./quirlzug and ./quirlzug-sim.
set -u
. "$(dirname "$0")/tmux_lib.bash" "$1"
keepRealPauses  # it looks at what the real pauses do
sim="$build/quirlzug-sim"
for tool in Xvfb xdotool import convert python3 "$sim"; do
    command -v "$tool" > /dev/null || { echo "FAIL: $tool is missing"; exit 1; }
done

startXvfb 1280x1024
state="$work/state"
replays="$state/quirlzug/replays"
audio="$work/audio.raw"
log="$work/sound.log"
gameArgs="--first-to 3"
startGame DISPLAY="$DISPLAY" XDG_STATE_HOME="$state" XDG_CONFIG_HOME="$work/config" SDL_AUDIODRIVER=disk \
    SDL_DISKAUDIOFILE="$audio" QUIRLZUG_SOUND_LOG="$log"

setQuickRaces
# The keys a replay's race read, one "pass key" a line (the steering keys are plain characters).
keysRead() {
    perl -ne 'if (/^@(\d+) (\S+)$/) { my $p = $1; print $p++, " $_\n" for split //, $2 }' "$1"
}
# Checks the sounds of race $1 in the log lines $2 and the disk driver's samples $3.
checkSounds() {
    python3 - "$1" "$2" "$3" <<'PYTHON'
import struct, sys
race, lines, raw = sys.argv[1], sys.argv[2].splitlines(), sys.argv[3]
data = open(raw, 'rb').read()
samples = struct.unpack('<%dh' % (len(data) // 2), data[:len(data) // 2 * 2])
pitch = {1: 392.0, 2: 329.63, 3: 261.63, 4: 220.0}
sounds = [(int(l.split()[1]), l.split()[2], int(l.split()[4]), int(l.split()[6])) for l in lines]
failures = []
def rms(a, b):
    seg = samples[a:b]
    return (sum(x * x for x in seg) / max(1, len(seg))) ** 0.5
def frequency(a, b):
    seg = samples[a:b]
    crossings = sum(1 for i in range(1, len(seg)) if (seg[i - 1] < 0) != (seg[i] < 0))
    return crossings / 2 / ((b - a) / 44100)
for cue in ('tick', 'go'):
    got = sum(1 for s in sounds if s[1] == cue)
    if got != (3 if cue == 'tick' else 1): failures.append('%d %s sounds, wanted %s' % (got, cue, 3 if cue == 'tick' else 1))
crashes = sorted(s[2] for s in sounds if s[1] == 'crash')
if crashes != [1, 2, 3, 4]: failures.append('crash sounds of worms %s, wanted one for each' % crashes)
for p, cue, worm, at in sounds:
    if at + 4000 > len(samples):
        failures.append('%s of worm %d at sample %d: not written by the disk driver (%d samples)' % (cue, worm, at, len(samples)))
        continue
    if rms(at, at + 2000) < 1000: failures.append('%s of worm %d at sample %d is silent' % (cue, worm, at))
    alone = all(abs(other[3] - at) > 16000 for other in sounds if other[3] != at or other[1] != cue or other[2] != worm)
    if cue == 'crash' and alone:
        f = frequency(at + 1323, at + 5292)
        if abs(f - pitch[worm]) > pitch[worm] * 0.06:
            failures.append('the crash of worm %d sounds at %.0f Hz, wanted %.0f' % (worm, f, pitch[worm]))
for f in failures: print('race %s: %s' % (race, f))
PYTHON
}

declare -A wins=()
declare -A raceLines=() raceTune=() raceWinner=()
logLines=0
matchRace=""
races=0
fullScreenAsked=""
greyAtStart=""
for race in $(seq 1 12); do
    races=$race
    [ "$race" = 1 ] && "${tm[@]}" send-keys -t qz 1
    window=$(gameWindow) || { fail "race $race: no window"; break; }
    if [ -n "$fullScreenAsked" ]; then
        sleep 0.5
        placePicture
        [ "$X,$Y ${WIDTH}x$HEIGHT" = "0,0 1280x1024" ] || fail "race $race: the rematch did not keep full screen: $X,$Y ${WIDTH}x$HEIGHT"
        typeInWindow "$window" F11
        fullScreenAsked=""
    fi
    sleep 0.7
    import -window "$window" "$work/start.png"
    if [ -n "$matchRace" ]; then
        # After the match the count starts again: the start shows no score
        # (its "Stand:" and "bis 3" in grey); the keys table is as before.
        greyAfter=$(countColour "$work/start.png" AAAAAA)
        [ "$((greyAtStart - greyAfter))" -gt 40 ] || fail "the start after the match still shows a score ($greyAtStart, then $greyAfter grey pixels)"
        typeInWindow "$window" Escape
        windowGone 50 || fail "Escape did not end the race after the match"
        break
    fi
    if [ "$race" = 2 ]; then
        keepShot "$work/start.png" evening-start.png
        greyAtStart=$(countColour "$work/start.png" AAAAAA)
    fi
    # Both players hold a turn at once, through the countdown well into the
    # race (the start pause keeps 15 keys at most, as the PC did).
    xdotool keydown --window "$window" a
    sleep 0.3
    xdotool keydown --window "$window" KP_6
    sleep 0.2
    xdotool key --window "$window" Return
    sleep 4.5
    xdotool keyup a
    xdotool keyup KP_6
    placePicture
    shot="$work/shot.png"
    ended=""
    # Bounded in time, not only in tries: a screenshot of a window that has
    # gone waits for its own timeout.
    deadline=$((SECONDS + 150))
    while [ "$SECONDS" -lt "$deadline" ]; do
        sleep 0.25
        if import -window "$window" "$shot" 2> /dev/null; then
            allCrashed && { ended=yes; break; }
        else
            # SDL may have replaced the window it opened first: find it again.
            found=$(xdotool search --name '^Quirlzug' 2> /dev/null | head -1)
            [ -n "$found" ] && window=$found && placePicture
        fi
    done
    [ -n "$ended" ] || {
        keepShot "$shot" evening-not-ended.png
        fail "race $race did not end by crashes (window $window, ${WIDTH}x$HEIGHT at scale $scale; the last look is evening-not-ended.png)"
        # What the game was doing: its windows, its state, where it waits.
        pid=$(cat "$work/pid" 2> /dev/null)
        echo "windows now: $(xdotool search --name '^Quirlzug' 2> /dev/null | tr '\n' ' '); the game: $(ps -o stat=,etime= -p "${pid:-0}" 2> /dev/null)"
        [ -n "$pid" ] && command -v gdb > /dev/null &&
            timeout 30 gdb -p "$pid" -batch -ex 'thread apply all bt 12' 2> /dev/null | grep -E '^(Thread|#)' | head -60
        break
    }
    sleep 0.5
    import -window "$window" "$shot"
    [ "$(countColour "$shot" 555555)" -gt 600 ] || fail "race $race: the end pause shows no standings' panel"
    cp "$shot" "$work/end.png"  # $shot is the next race's picture by the time it is kept
    cp "$audio" "$work/audio-$race.raw"
    if [ "$race" = 2 ]; then
        typeInWindow "$window" F11
        fullScreenAsked=yes
        sleep 0.5
        # The window manager may hand the full-screen window back under
        # another id: the game's window is looked up again by its name.
        found=$(xdotool search --name '^Quirlzug' 2> /dev/null | head -1)
        [ -n "$found" ] && window=$found
    fi
    # The next race at once, from the window.
    typeInWindow "$window" n
    # The window goes and the next race's opens at once (X may give it the
    # old one's id): its arena shows no crash boxes yet.
    next=""
    deadline=$((SECONDS + 60))
    while [ "$SECONDS" -lt "$deadline" ]; do
        sleep 0.2
        candidate=$(xdotool search --name '^Quirlzug' 2> /dev/null | head -1)
        [ -n "$candidate" ] && placePicture "$candidate" && import -window "$candidate" "$shot" 2> /dev/null &&
            ! allCrashed && { next=yes; break; }
    done
    [ -n "$next" ] || fail "race $race: n did not end the end pause and start the next race"
    # The replay was saved as the passes ended (the next race may have ended too by now).
    [ "$(ls "$replays" 2> /dev/null | grep -c '\.qzr$')" -ge "$race" ] || { fail "race $race saved no replay"; break; }
    replay=$(ls "$replays"/*.qzr | sed -n "${race}p")
    keysRead "$replay" > "$work/read"
    lefts=$(grep -c ' a$' "$work/read")
    rights=$(grep -c ' 6$' "$work/read")
    [ "$lefts" -ge 6 ] && [ "$rights" -ge 6 ] || fail "race $race read $lefts a and $rights 6: both held turns should repeat"
    firstRight=$(grep -m1 ' 6$' "$work/read" | cut -d' ' -f1)
    lastLeft=$(grep ' a$' "$work/read" | tail -1 | cut -d' ' -f1)
    [ -n "$firstRight" ] && [ -n "$lastLeft" ] && [ "$lastLeft" -gt "$firstRight" ] ||
        fail "race $race: player 1's turns stopped when player 2's began"
    winner=$(sed -n 's/^end .*winner=\([0-9]\).*/\1/p' "$replay")
    wins[$winner]=$((${wins[$winner]:-0} + 1))
    if [ "${wins[$winner]}" = 3 ]; then
        matchRace=$race
        keepShot "$work/end.png" evening-match.png
    else
        keepShot "$work/end.png" evening-end.png
    fi
    # The race's sounds are logged as its window closes.
    for _ in $(seq 50); do
        [ "$(wc -l < "$log" 2> /dev/null || echo 0)" -gt "$logLines" ] && break
        sleep 0.1
    done
    lines=$(tail -n "+$((logLines + 1))" "$log")
    logLines=$(wc -l < "$log")
    # The sounds are checked once the match is over: the next race's start
    # pause runs meanwhile, and a loaded machine takes longer than that to
    # look at them (the keys typed for the next race would then meet its end
    # pause, where Enter goes back to the menu).
    raceLines[$race]=$lines
    raceTune[$race]=$([ -n "$matchRace" ] && echo match-won || echo race-won)
    raceWinner[$race]=$winner
    [ "$race" = 1 ] && firstReplay=$replay
    shows "Grundeinstellungen:" && fail "race $race: the rematch reached the settings"
done
[ -n "$matchRace" ] || fail "no worm won three races in $races races"
for race in "${!raceLines[@]}"; do
    lines=${raceLines[$race]}
    problems=$(checkSounds "$race" "$lines" "$work/audio-$race.raw")
    [ -z "$problems" ] || fail "$problems"
    grep -qx "pass [0-9]* ${raceTune[$race]} worm ${raceWinner[$race]} sample [0-9]*" <<< "$lines" ||
        fail "race $race: no ${raceTune[$race]} tune for worm ${raceWinner[$race]}: $lines"
done
if [ -n "${firstReplay:-}" ]; then
    # The simulator, given race 1's keys and seed, crashes each worm in the pass its sound came with.
    replay=$firstReplay
    seed=$(sed -n 's/^seed = //p' "$replay")
    { printf '2\n2\n1\\r\n4\n1\\r\n0\n1\n'; grep '^@' "$replay"; printf '3\n'; } > "$work/race1.keys"
    while read -r _ pass _ _ worm _ _; do
        for limit in $((pass - 1)) "$pass"; do
            rm -rf "$work/sim"
            "$sim" --out "$work/sim" --keys "$work/race1.keys" --seed "$seed" --max-passes "$limit" > /dev/null 2>&1
            crashed=$(python3 -c "import json,sys; print(json.load(open(sys.argv[1]))['worms'][$worm - 1]['crashed'])" "$work/sim/race-1.json")
            want=$([ "$limit" = "$pass" ] && echo True || echo False)
            [ "$crashed" = "$want" ] || fail "race 1: worm $worm's crash sounded at pass $pass, the simulator has it crashed: $crashed after $limit passes"
        done
    done < <(grep ' crash ' <<< "${raceLines[1]}")
fi
waitFor "Starte Spiel"
"${tm[@]}" send-keys -t qz 3
expectEndedWith 0
echo "races: $races, the match won in race $matchRace, wins: $(for w in "${!wins[@]}"; do printf '%s:%s ' "$w" "${wins[$w]}"; done)"

finish "an evening's match"
