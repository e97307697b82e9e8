/*
 * Times filling the edit values from a sample header and collecting them back into one; a failed
 * conversion ends the benchmark with an error.
 */
#include "fields/FillCollect.h"
#include "tests/support/SampleHeader.h"

#include <benchmark/benchmark.h>

using namespace korvane;

namespace {

void BM_FillFields(benchmark::State& state)
{
    const HistoryHeader header = sample::EurUsdHour();
    FieldValues values = InitialFieldValues();
    for (auto _ : state) {
        if (!FillFields(header, values))
            return state.SkipWithError("FillFields failed");
        benchmark::DoNotOptimize(values);
    }
}
BENCHMARK(BM_FillFields);

// Collecting what filling showed: the work of an unedited save.
void BM_CollectFields(benchmark::State& state)
{
    const HistoryHeader header = sample::EurUsdHour();
    FieldValues values = InitialFieldValues();
    if (!FillFields(header, values))
        return state.SkipWithError("FillFields failed");
    for (auto _ : state) {
        // A fresh copy in each round, so that collecting starts from the unedited header; making
        // the copy is part of the measured time.
        HistoryHeader collected = header;
        if (!CollectFields(values, collected))
            return state.SkipWithError("CollectFields failed");
        benchmark::DoNotOptimize(collected);
    }
}
BENCHMARK(BM_CollectFields);

}  // namespace
