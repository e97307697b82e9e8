#!/usr/bin/env bash
# Builds Korvane and its tests with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs the whole suite; any report fails it.
# Usage: scripts/sanitize.sh [build folder, default build-asan]
set -euo pipefail
cd "$(dirname "$0")/.."
# The X benchmarks (built below) watch the server through libXdamage.
bash scripts/setup.sh libx11-dev libxdamage-dev
build=${1:-build-asan}
strict=OFF
[ "${CI:-}" = true ] && strict=ON
# The benchmarks are built here too, so that CI keeps them compiling; they
# are run by scripts/bench.sh only.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKORVANE_BUILD_BENCH=ON \
    -DKORVANE_SANITIZE=ON -DKORVANE_WARNINGS_AS_ERRORS=$strict >/dev/null
cmake --build "$build"

supp=$PWD/scripts/sanitizers
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1
export LSAN_OPTIONS=suppressions=$supp/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=suppressions=$supp/ubsan.supp:print_stacktrace=1:halt_on_error=1
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
