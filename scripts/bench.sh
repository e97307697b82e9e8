#!/usr/bin/env bash
# Builds the benchmarks in Release and runs them all; the Markdown tables at
# the end (medians, ratios) are what docs/performance.md shows. Then, in a
# virtual X server of its own, the whole-process start-up beside an empty
# window, and opening a file through the real dialog.
# Usage: scripts/bench.sh [build folder, default build-bench] [benchmark flags]
# STARTUP_ROUNDS and OPEN_ROUNDS (default 40 and 30) set how many rounds.
set -euo pipefail
cd "$(dirname "$0")/.."
# The X benchmarks watch the server with the DAMAGE extension.
bash scripts/setup.sh libx11-dev libxdamage-dev xvfb xauth
build=${1:-build-bench}
shift $(( $# > 0 ? 1 : 0 ))
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVANE_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --target korvane_bench korvane korvane_empty_window korvane_startup korvane_open_bench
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
xvfb "$build/bench/korvane_startup" "${STARTUP_ROUNDS:-40}" \
    "$build/app/korvane" "$build/bench/korvane_empty_window"
(cd "$build" && xvfb bench/korvane_open_bench "${OPEN_ROUNDS:-30}")
