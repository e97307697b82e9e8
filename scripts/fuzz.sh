#!/usr/bin/env bash
# Builds the conversion fuzzer with clang in build-fuzz and runs it from the
# seed corpus in fuzz/corpus, half the time under a Russian locale and
# Moscow's clock, half under an English one and New York's, so both decimal
# separators and a daylight-saving zone are in play. Any finding fails the
# run and leaves its input in build-fuzz/findings/.
# Usage: scripts/fuzz.sh [seconds, default 60]
source "$(dirname "$0")/lib.sh"
seconds=${1:-60}
build=build-fuzz
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

# New inputs go to a scratch corpus; the seeds in the repository stay as made.
mkdir -p "$build/corpus" "$build/findings"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
half=$(( (seconds + 1) / 2 ))
for setting in "ru_RU.UTF-8 Europe/Moscow" "en_US.UTF-8 America/New_York"; do
    read -r locale zone <<<"$setting"
    echo "fuzzing ${half}s with LC_ALL=$locale TZ=$zone"
    LC_ALL=$locale TZ=$zone "$build/fuzz/fuzz_fields" -max_len=384 -timeout=10 \
        -max_total_time="$half" -print_final_stats=1 -artifact_prefix="$build/findings/" \
        "$build/corpus" fuzz/corpus
done
