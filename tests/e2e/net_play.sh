#!/usr/bin/env bash
# Network play between two network namespaces on a wire of 20 +- 5 ms each
# way, each game on its own virtual display, as two friends would play it:
# the host's menu (tmux) shows the address and the join code; a wrong code
# and a second guest are refused and the host's screen stays as it was; the
# guest joins with a name of its own (names the settings would not take are
# refused in one line) and the menu says so; three races follow: one ended by Escape
# from the guest, one paused from the guest (both pictures stand still) and
# ended from the host, one run to its end with keys from both sides; then the
# guest is killed during a fourth: the host holds the race for 30 s, then
# its window closes, the bell rings, the menu says what happened and the
# race is saved as ended by the connection. Garbage datagrams at the host's
# port change nothing. After each race both windows showed the same picture,
# both replays hold the same race (the same lines but for comments) and the
# simulator's run of the replay ends with that picture; both replays and
# both windows call player 2 by the guest's name, the guest keeps it for the
# next time and the host keeps its own name for player 2.
# $1: the build folder, holding ./quirlzug and ./quirlzug-sim.
set -u
. "$(dirname "$0")/tmux_lib.bash" "$1"
. "$e2e/net_lib.bash"
sim="$build/quirlzug-sim"
requireNamespaces
makeWire 20 5 0
startDisplay hostDisplay
startDisplay guestDisplay

gamesInNamespaces
startGame DISPLAY="$hostDisplay" XDG_STATE_HOME="$work/host" QUIRLZUG_DUMP_SURFACE="$work/host.raw"
"${tm[@]}" pipe-pane -o -t qz "cat >> $work/host-terminal.raw"
waitFor " --join $hostIp:47360 --code "
screen | tr -d '\n' | grep -qF "Mitspielen: $build/quirlzug" || fail "the join line does not name the game as it was started: $(screen | grep -A1 Mitspielen)"
code=$(screen | grep -o -- '--code [0-9]*' | awk '{print $2}')
[ "${#code}" -ge 6 ] || fail "the join code \"$code\" has fewer than six digits"

# joinAs NAME ARGS...: a guest that is turned away; its status in $status.
joinAs() {
    local name=$1
    shift
    DISPLAY="$guestDisplay" XDG_STATE_HOME="$work/$name" timeout 20 "$work/in-guest-ns" "$@" \
        < /dev/null > "$work/$name.out" 2> "$work/$name.err"
    status=$?
}

# --- A wrong code: refused before any race, and the host's menu counts it.
joinAs wrong --join "$hostIp" --code "$(printf '%06d' $(((10#$code + 1) % 1000000)))"
[ "$status" = 2 ] || fail "a wrong code: status $status, wanted 2"
grep -q "der Gastgeber hat den Beitrittscode abgelehnt" "$work/wrong.err" || fail "a wrong code: the guest said $(cat "$work/wrong.err")"
waitFor "1 falscher Code von $guestIp"

# --- Names the settings would not take: refused in one line, before any knock.
for bad in "$(printf 'An\tna')" "$(printf 'x%.0s' $(seq 127))" "$(printf 'Anna \xE2\x82\xAC')"; do
    joinAs badname --join "$hostIp" --code "$code" --name "$bad"
    [ "$status" = 2 ] || fail "the name \"$bad\": status $status, wanted 2"
    [ "$(wc -l < "$work/badname.err")" = 1 ] && grep -q "^quirlzug: --name: " "$work/badname.err" ||
        fail "the name \"$bad\": the guest said $(cat "$work/badname.err")"
done
shows "1 falscher Code von $guestIp" || fail "a refused name reached the host"

# --- The guest joins, with a name of its own.
guestName="Äva Müller"
DISPLAY="$guestDisplay" XDG_STATE_HOME="$work/guest" QUIRLZUG_DUMP_SURFACE="$work/guest.raw" \
    "$work/in-guest-ns" --join "$hostIp:47360" --code "$code" --name "$guestName" < /dev/null > "$work/guest.out" 2> "$work/guest.err" &
guestPid=$!
waitFor "Mitspieler $guestIp ist dabei als $guestName"
waitFor " ms, Eingabeverz"
guestWindow=$(windowOn "$guestDisplay") || fail "the guest opened no window"
for _ in $(seq 50); do
    DISPLAY="$guestDisplay" xdotool getwindowname "$guestWindow" | grep -q "Warte auf den Gastgeber" && break
    sleep 0.1
done
DISPLAY="$guestDisplay" xdotool getwindowname "$guestWindow" | grep -q "Warte auf den Gastgeber" ||
    fail "the guest's window does not say it waits for the host"

# --- A second guest while one is joined: refused as busy.
joinAs second --join "$hostIp" --code "$code"
[ "$status" = 2 ] || fail "a second guest: status $status, wanted 2"
grep -q "der Gastgeber hat schon einen Mitspieler" "$work/second.err" || fail "a second guest: the guest said $(cat "$work/second.err")"

# Slow worms (a step every 500 passes), so that the races last for the keys below.
setBaseSpeed 100

# Starts a race from the host's menu; sets $hostWindow once the passes run.
# With $1, both windows' start pauses are kept as net-start-$1-host.png and -guest.png.
startRace() {
    "${tm[@]}" send-keys -t qz 1
    hostWindow=$(windowOn "$hostDisplay") || fail "no race window on the host"
    if [ -n "${1:-}" ]; then
        sleep 2
        DISPLAY="$hostDisplay" import -window "$hostWindow" "$work/start-host.png"
        DISPLAY="$guestDisplay" import -window "$guestWindow" "$work/start-guest.png"
        keepShot "$work/start-host.png" "net-start-$1-host.png"
        keepShot "$work/start-guest.png" "net-start-$1-guest.png"
        sleep 8.5
        return
    fi
    sleep 10.5
}
# The newest replay of a side.
newest() { ls -t "$work/$1/quirlzug/replays/"*.qzr 2> /dev/null | head -1; }
# Waits up to 20 s until both sides have saved $1 replays.
waitForReplays() {
    for _ in $(seq 200); do
        [ "$(ls "$work/host/quirlzug/replays/" 2> /dev/null | wc -l)" -ge "$1" ] &&
            [ "$(ls "$work/guest/quirlzug/replays/" 2> /dev/null | wc -l)" -ge "$1" ] && return 0
        sleep 0.1
    done
    fail "the sides did not save replay $1"
    return 1
}
# Both replays of race $1 hold the same race, both windows showed its last
# picture, and the simulator's run of it ends with that picture too.
sameRace() {
    local race=$1 host guest
    waitForReplays "$race" || return
    host=$(newest host)
    guest=$(newest guest)
    cmp -s <(withoutComments "$host") <(withoutComments "$guest") ||
        fail "race $race: the replays differ: $(diff <(withoutComments "$host") <(withoutComments "$guest") | head -5)"
    for _ in $(seq 50); do
        [ "$(stat -c %s "$work/host.raw" 2> /dev/null)" = $((race * 307200)) ] &&
            [ "$(stat -c %s "$work/guest.raw" 2> /dev/null)" = $((race * 307200)) ] && break
        sleep 0.1
    done
    tail -c 307200 "$work/host.raw" > "$work/host-$race.pix"
    tail -c 307200 "$work/guest.raw" > "$work/guest-$race.pix"
    cmp -s "$work/host-$race.pix" "$work/guest-$race.pix" || fail "race $race: the two windows ended with other pictures"
    "$sim" --out "$work/sim-$race" --replay "$host" > /dev/null 2>&1 || fail "race $race: the simulator refused the replay"
    cmp -s "$work/sim-$race/race-1.pix" "$work/host-$race.pix" || fail "race $race: the simulator ends with another picture"
    grep -q "$2" "$host" || fail "race $race: the replay does not end $2: $(tail -1 "$host")"
}

# --- Race 1: steered from both sides, ended by Escape from the guest.
startRace names
typeOn "$hostDisplay" "$hostWindow" d d
typeOn "$guestDisplay" "$guestWindow" a KP_6 s
sleep 1
typeOn "$guestDisplay" "$guestWindow" Escape
sameRace 1 "by=escape"
# Keys of both sides that meet in one pass share its line, the host's first.
grep -q "^@[0-9]* .*d" "$(newest host)" || fail "race 1: the host's keys are not in the replay"
grep -q "^@[0-9]* .*4" "$(newest host)" || fail "race 1: the guest's a (player 2's left) is not in the replay: $(grep '^@' "$(newest host)" | head -5)"
# Both races called player 2 by the guest's name, and player 1 by the host's.
for side in host guest; do
    grep -qx "playerName2 = $guestName" "$(newest $side)" || fail "race 1: the $side's replay names player 2 $(grep playerName2 "$(newest $side)")"
    grep -qx "playerName1 = Spieler 1" "$(newest $side)" || fail "race 1: the $side's replay names player 1 $(grep playerName1 "$(newest $side)")"
done
waitFor "Starte Spiel"

# --- Race 2: paused from the guest: both pictures stand still; the host goes on and ends it.
startRace
typeOn "$guestDisplay" "$guestWindow" p
sleep 1
DISPLAY="$hostDisplay" import -window "$hostWindow" "$work/held1.png"
DISPLAY="$guestDisplay" import -window "$guestWindow" "$work/guest-held1.png"
sleep 1.5
DISPLAY="$hostDisplay" import -window "$hostWindow" "$work/held2.png"
DISPLAY="$guestDisplay" import -window "$guestWindow" "$work/guest-held2.png"
samePicture "$work/held1.png" "$work/held2.png" || fail "race 2: the host's race moved while the guest held it"
samePicture "$work/guest-held1.png" "$work/guest-held2.png" || fail "race 2: the guest's race moved while held"
# Both windows say who holds the race, by the guest's name: the two pictures are the same.
samePicture "$work/held2.png" "$work/guest-held2.png" ||
    fail "race 2: the two windows show the held race otherwise (who holds it?)"
keepShot "$work/held2.png" net-held.png
typeOn "$hostDisplay" "$hostWindow" p
sleep 1.5
DISPLAY="$hostDisplay" import -window "$hostWindow" "$work/going.png"
samePicture "$work/held2.png" "$work/going.png" && fail "race 2: the race did not go on"
typeOn "$hostDisplay" "$hostWindow" Escape
sameRace 2 "by=escape"
waitFor "Starte Spiel"

# --- Race 3: fast worms, run to their end; Enter ends both end pauses.
setBaseSpeed 2
startRace
typeOn "$hostDisplay" "$hostWindow" d
typeOn "$guestDisplay" "$guestWindow" KP_4
# The replays are saved as the passes end, before the winner's pause, which Enter ends.
waitForReplays 3
typeOn "$guestDisplay" "$guestWindow" Return
typeOn "$hostDisplay" "$hostWindow" Return
sameRace 3 "by=crashes"
waitFor "Starte Spiel"

# --- Garbage at the host's port changes nothing.
for size in 1 7 64 1400; do
    ip netns exec "$guestNs" bash -c "head -c $size /dev/urandom > /dev/udp/$hostIp/47360" 2> /dev/null
done
sleep 0.5
shows "Mitspieler $guestIp ist dabei" || fail "garbage datagrams ended the guest's connection"

# --- Race 4: the guest killed during the passes.
setBaseSpeed 100
: > "$work/host-terminal.raw"
startRace
kill -9 "$guestPid"
guestPid=""
killedAt=$(date +%s%N)
gone=""
# The host holds the race 30 s for a guest that is silent, saying so. How
# much later it looks again depends on the machine (a starved sanitizer
# build on two cores is seconds late), so only the lower bound is the game's:
# it waited for the hold and did not end the race on anything else.
DISPLAY="$hostDisplay" windowGone 450 && gone=yes
took=$((($(date +%s%N) - killedAt) / 1000000))
[ -n "$gone" ] || fail "the host's window stayed after the guest was killed"
[ "$took" -ge 29500 ] || fail "the host took the guest for gone after $took ms, before 30 s of silence"
waitFor "Verbindung zum Mitspieler verloren"
grep -q $'\a' "$work/host-terminal.raw" || fail "no bell when the guest was gone"
[ "$(ls "$work/host/quirlzug/replays/" | wc -l)" = 4 ] || fail "the host did not save the race the guest left"
grep -q "by=connection" "$(newest host)" || fail "the race the guest left ends $(tail -1 "$(newest host)")"

"${tm[@]}" send-keys -t qz 3
waitFor "Vielen Dank"
expectEndedWith 0
# The guest keeps its name for the next time; the host keeps its own name for player 2.
grep -qx "guestName = $guestName" "$work/guest/quirlzug/settings" || fail "the guest did not keep its name: $(cat "$work/guest/quirlzug/settings" 2>&1)"
grep -qx "playerName2 = Spieler 2" "$work/host/quirlzug/settings" || fail "the host kept another name for player 2: $(grep playerName2 "$work/host/quirlzug/settings" 2>&1)"
grep -q "^guestName" "$work/host/quirlzug/settings" && fail "the host kept a guest's name"
finish "network play"
