#!/usr/bin/env bash
# Builds the benchmarks in Release in build-bench and runs them all; the
# Markdown tables at the end (medians, ratios) are what docs/performance.md
# shows. Then, in a virtual X server of its own, the whole-process start-up
# beside an empty window, and opening a file through the real dialog.
# With --windows first, the start-up of the Windows build under Wine follows
# (scripts/bench-windows.sh; the first run also builds Qt for Windows).
# Usage: scripts/bench.sh [--windows] [benchmark flags]
# STARTUP_ROUNDS and OPEN_ROUNDS (default 40 and 30) set how many rounds.
source "$(dirname "$0")/lib.sh"
windows=false
if [ "${1:-}" = --windows ]; then
    windows=true
    shift
fi
install_for bench xserver
build="build-bench"
check_writable "$build"
configure build-bench bench
cmake --build --preset bench
# Repetitions in random order, so that a slow spell of the disk or the
# machine spreads over every benchmark instead of landing on one.
"$build/bench/korvane_bench" --benchmark_repetitions=30 --benchmark_min_time=0.05 \
    --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true \
    --benchmark_color=false "$@"

# A fresh runtime folder, as a desktop session gives; no window manager.
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
xvfb() {
    env -u QT_QPA_PLATFORM XDG_RUNTIME_DIR="$runtime" \
        xvfb-run -a -s "-screen 0 1024x768x24 -dpi 96" "$@"
}
xvfb "$build/bench/korvane_startup_bench" "${STARTUP_ROUNDS:-40}" \
    "$build/app/korvane" "$build/bench/korvane_empty_window"
(cd "$build" && xvfb bench/korvane_open_bench "${OPEN_ROUNDS:-30}")
if $windows; then
    bash scripts/bench-windows.sh
fi
