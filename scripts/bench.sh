#!/usr/bin/env bash
# Builds the benchmarks in Release in build-bench and runs them all; the
# Markdown tables at the end (medians, ratios) are what docs/performance.md
# shows.
# Usage: scripts/bench.sh [benchmark flags]
source "$(dirname "$0")/lib.sh"
install_for bench
check_writable build-bench
cmake --preset bench >/dev/null
cmake --build --preset bench
# Repetitions in random order, so that a slow spell of the disk or the
# machine spreads over every benchmark instead of landing on one.
exec build-bench/bench/korvane_bench --benchmark_repetitions=30 --benchmark_min_time=0.05 \
    --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true \
    --benchmark_color=false "$@"
