#!/usr/bin/env bash
# Builds the conversion fuzzer with clang in build-fuzz and runs it from the
# seed corpus in fuzz/corpus, half the time under a Russian locale and
# Moscow's clock, half under an English one and New York's, so both decimal
# separators and a daylight-saving zone are in play. Each half's log stays in
# build-fuzz/ and only its summary is printed; a finding prints the whole log,
# fails the run and leaves its input in build-fuzz/findings/.
# Usage: scripts/fuzz.sh [seconds, default 60]
source "$(dirname "$0")/lib.sh"
install_for test fuzz
build="build-fuzz"
check_writable "$build"
seconds=${1:-60}
configure build-fuzz fuzz
cmake --build --preset fuzz

# New inputs go to a scratch corpus; the seeds in the repository stay as made.
mkdir -p "$build/corpus" "$build/findings"
# Function names in a report come from llvm-symbolizer, found on the PATH.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
half=$(( (seconds + 1) / 2 ))
for setting in "ru_RU.UTF-8 Europe/Moscow" "en_US.UTF-8 America/New_York"; do
    read -r locale zone <<<"$setting"
    log=$build/fuzz-$locale.log
    if ! LC_ALL=$locale TZ=$zone "$build/fuzz/fuzz_fields" -max_len=384 -timeout=10 \
        -max_total_time="$half" -print_final_stats=1 -artifact_prefix="$build/findings/" \
        "$build/corpus" fuzz/corpus >"$log" 2>&1; then
        cat "$log"
        echo "fuzzing with LC_ALL=$locale TZ=$zone found a fault: its input is in $build/findings/, the log above in $log" >&2
        exit 1
    fi
    # The last progress line has the coverage and the corpus; the final stats the rest.
    awk -v setting="LC_ALL=$locale TZ=$zone" -v seconds="$half" -v logfile="$log" '
        /^#[0-9]+\t/ { for (i = 1; i < NF; i++) if ($i ~ /^(cov|ft|corp):$/) status[$i] = $(i + 1) }
        /^stat::number_of_executed_units:/ { runs = $2 }
        /^stat::new_units_added:/ { added = $2 }
        END { split(status["corp:"], corpus, "/")
              printf "fuzzed %ss with %s: %s runs, coverage %s edges (%s features), corpus %s inputs (%s new), no findings; log: %s\n",
                     seconds, setting, runs, status["cov:"], status["ft:"], corpus[1], added, logfile }' "$log"
done
