# A virtual X display of one's own, for the end-to-end tests and the
# benchmarks. Xvfb picks a free display number itself (-displayfd), so that
# any number of these run side by side without taking each other's display.

# startXvfbServer SIZE LOG: starts Xvfb with one screen of SIZE (WxH, 24-bit
# colour), no window manager, no TCP, not resetting when its last client
# goes; its output goes to LOG. Exports DISPLAY and sets xvfbPid once the
# server answers; false if it does not within 30 s.
startXvfbServer() {
    local size=$1 log=$2 number=""
    local numberFile="$log.display"
    rm -f "$numberFile"
    # Ended with the script that started it, even one killed outright: the
    # kernel signals it as its parent goes (a watcher that killed by pid
    # could hit another program that got the pid after Xvfb had ended).
    setpriv --pdeathsig TERM Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset 3> "$numberFile" > "$log" 2>&1 &
    xvfbPid=$!
    for _ in $(seq 300); do
        # The number comes with a newline once the server listens.
        if [ -z "$number" ] && [ "$(wc -l < "$numberFile")" -ge 1 ]; then
            number=$(head -1 "$numberFile")
        fi
        if [ -n "$number" ] && DISPLAY=":$number" xdpyinfo > /dev/null 2>&1; then
            export DISPLAY=":$number"
            return 0
        fi
        kill -0 "$xvfbPid" 2>/dev/null || break
        sleep 0.1
    done
    kill "$xvfbPid" 2>/dev/null
    xvfbPid=""
    return 1
}
