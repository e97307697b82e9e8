# Sourced by the start-up scripts (startup-external.sh, startup-callgrind.sh):
# WM names a window manager to run in each of their X servers, which frames
# and activates every window as it maps, as on a desktop. openbox comes
# with `bash scripts/setup.sh openbox` (not in CI's packages: it brings
# fonts, which change the start-up figures).

# Stops with a one-line message when WM is set but not installed.
check_window_manager() {
    [ -z "${WM:-}" ] || command -v "$WM" >/dev/null || {
        echo "No window manager \"$WM\" on PATH: bash scripts/setup.sh $WM installs it." >&2
        exit 1
    }
}

# Runs the command with WM started first in the X server (DISPLAY) and
# stopped after it; its exit status is the command's.
with_window_manager() {
    local wm status=0
    "$WM" >/dev/null 2>&1 &
    wm=$!
    for _ in $(seq 100); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window && break
        sleep 0.05
    done
    WM_STARTED=1 "$@" || status=$?
    kill $wm 2>/dev/null
    wait $wm 2>/dev/null || true
    return $status
}
