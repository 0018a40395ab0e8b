# The counting of failed checks, shared by the end-to-end libraries: fail
# notes a check that failed and goes on, finish ends the script with the
# verdict. Sourced, not run.

# nap SECONDS: waits without starting a program; the waits for a pane, a
# window or a file poll many times a second, in forty scripts at once. It
# reads from a pipe of its own that nobody writes to, until the time is up.
exec {napFd}<> <(:)
nap() { read -rt "$1" -u "$napFd" _; return 0; }

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# finish WHAT: the result line; status 1 if a check failed.
finish() {
    if [ "$failures" -gt 0 ]; then
        echo "$failures check(s) failed"
        exit 1
    fi
    echo "$1: all checks passed"
    exit 0
}

# killOwn [-SIGNAL] PID...: signals each PID that is still a child of this
# script. A pid kept after its program ended may belong to another program
# by now (pids wrap within minutes when tests run side by side), which a
# plain kill would hit.
killOwn() {
    local signal=-TERM pid
    case "${1:-}" in -*) signal=$1; shift ;; esac
    for pid in "$@"; do
        [ -n "$pid" ] && [ "$(ps -o ppid= -p "$pid" 2> /dev/null | tr -d ' ')" = "$$" ] && kill "$signal" "$pid" 2> /dev/null
    done
    return 0
}
