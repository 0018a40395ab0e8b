# Shared by the end-to-end tests that need a mount namespace of their own
# (small tmpfs mounts, a hidden font file, device nodes), with the counting
# of failed checks. Sourced, not run.

# inMountNamespace WHAT SCRIPT ARGS...: runs SCRIPT again in a mount
# namespace of its own (mounts made there stay there), or ends with 77
# (skipped) without root and unshare; once inside, returns.
inMountNamespace() {
    local what=$1
    shift
    if [ -z "${QUIRLZUG_IN_NAMESPACE:-}" ]; then
        if [ "$(id -u)" -ne 0 ] || ! unshare -m true 2>/dev/null; then
            echo "SKIP: $what need root and unshare"
            exit 77
        fi
        exec unshare -m env QUIRLZUG_IN_NAMESPACE=1 bash "$@"
    fi
    mount --make-rprivate /
}

. "$(dirname "${BASH_SOURCE[0]}")/checks_lib.bash"
