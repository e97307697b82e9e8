#!/usr/bin/env bash
# Builds the benchmarks in Release and runs them all; the Markdown tables at
# the end (medians, ratios) are what docs/performance.md shows.
# Usage: scripts/bench.sh [build folder, default build-bench] [benchmark flags]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
build=${1:-build-bench}
shift $(( $# > 0 ? 1 : 0 ))
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVANE_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --target korvane_bench
# Repetitions in random order, so that a slow spell of the disk or the
# machine spreads over every benchmark instead of landing on one.
exec "$build/bench/korvane_bench" --benchmark_repetitions=30 --benchmark_min_time=0.05 \
    --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true \
    --benchmark_color=false "$@"
