#!/usr/bin/env bash
# Instructions from a program's start to the first flush of its window's
# drawing (callgrind: from the start to QXcbWindow::show, then from there
# to the first QBackingStore::flush, the two parts added), for Korvane as
# installed and for the empty reference window, each without a session
# D-Bus and under one with the accessibility bus and Qt's bridge on; in an
# Xvfb of its own, as scripts/startup-external.sh runs them. The counts
# hardly move from run to run, however busy the machine.
# Usage: scripts/startup-callgrind.sh [BUILD_DIR [RUNS]]   (default build-bench, 1)
# A11Y=off or A11Y=on for one kind only. WM=openbox runs a window manager
# in each X server first (it frames and activates the window as it maps;
# `bash scripts/setup.sh openbox` installs it, see scripts/window-manager.sh).
set -euo pipefail
here=$(dirname "$(realpath "$0")")
source "$here/window-manager.sh"

if [ "${1:-}" = --inside ]; then
    # In the X server: $2 a11y off|on, $3 the program, $4 the output folder.
    a11y=$2 program=$3 out=$4
    if [ -n "${WM:-}" ] && [ -z "${WM_STARTED:-}" ]; then
        with_window_manager bash "$0" "$@"
        exit
    fi
    if [ "$a11y" = on ] && [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
        exec dbus-run-session -- bash "$0" "$@" 2> >(grep -v -e '^dbus-daemon' -e '^SpiRegistry' >&2)
    fi
    if [ "$a11y" = on ]; then
        dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null
        export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
        "$program" & sleep 1; kill $! 2>/dev/null || true  # the registry started, as for a second program
    else
        unset DBUS_SESSION_BUS_ADDRESS
    fi
    QT_QPA_PLATFORM=xcb valgrind --tool=callgrind --callgrind-out-file="$out/cg.%p" \
        --dump-before='QXcbWindow::show*' --dump-after='QBackingStore::flush*' "$program" 2>/dev/null &
    pid=$!
    for _ in $(seq 1200); do
        [ -s "$out/cg.$pid.2" ] && break
        sleep 0.05
    done
    sleep 0.2
    kill -9 $pid 2>/dev/null || true
    wait $pid 2>/dev/null || true
    total=0
    for part in 1 2; do
        count=$(sed -n 's/^totals: *//p; s/^summary: *//p' "$out/cg.$pid.$part" | head -1 | cut -d' ' -f1)
        total=$((total + count))
    done
    echo "$total"
    exit
fi

check_window_manager
build=$(realpath "${1:-build-bench}")
runs=${2:-1}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/prefix" >/dev/null
program=$work/prefix/bin/korvane
reference=$build/bench/korvane_empty_window
mkdir -p -m 700 "$work/runtime"
count() {
    mkdir -p "$work/out"
    rm -f "$work/out"/cg.*
    env -u QT_QPA_PLATFORM -u DISPLAY XDG_RUNTIME_DIR="$work/runtime" \
        xvfb-run -a -s "-screen 0 1024x768x24 -dpi 96" bash "$0" --inside "$1" "$2" "$work/out" | tail -1
}
echo "window manager: ${WM:-none}"
echo "| run | accessibility bus | Korvane | empty window | ratio |"
echo "|---|---|---:|---:|---:|"
for run in $(seq "$runs"); do
    for a11y in ${A11Y:-off on}; do
        ours=$(count "$a11y" "$program")
        theirs=$(count "$a11y" "$reference")
        awk -v r="$run" -v a="$a11y" -v o="$ours" -v t="$theirs" \
            'BEGIN { printf "| %s | %s | %.2f M | %.2f M | %.3f |\n", r, a, o / 1e6, t / 1e6, o / t }'
    done
done
