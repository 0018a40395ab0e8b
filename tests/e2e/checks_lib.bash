# The counting of failed checks, shared by the end-to-end libraries: fail
# notes a check that failed and goes on, finish ends the script with the
# verdict. Sourced, not run.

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
