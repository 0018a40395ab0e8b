# Shared by the benchmarks that drive the game in a tmux pane ("${tm[@]}",
# session qz): what the pane shows, and waiting for it. Sourced.

screenShows() { "${tm[@]}" capture-pane -p -t qz | grep -qF -- "$1"; }
# Waits up to 10 s until the pane shows $1; ends the benchmark if it never does.
waitForScreen() {
    for _ in $(seq 100); do
        screenShows "$1" && return 0
        sleep 0.1
    done
    echo "the terminal never showed \"$1\"" >&2
    exit 1
}
