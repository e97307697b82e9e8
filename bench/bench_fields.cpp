#include "Fields.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

// A plausible hour file of EURUSD: every conversion kind at work.
HistoryHeader EurUsd()
{
    HistoryHeader h;
    h.Version = 401;
    std::memcpy(h.Copyright.data(), "(C)opyright 2005, MetaQuotes Software Corp.", 43);
    std::memcpy(h.Symbol.data(), "EURUSD", 6);
    h.Period = 60;
    h.Bars = 6172;
    h.FromDate = 1104710400;
    h.ToDate = 1135086300;
    h.Quality = 90;
    std::memcpy(h.CurrBase.data(), "USD", 3);
    h.Spred = 2;
    h.Digits = 4;
    h.Point = 0.0001;
    h.MinLot = 10;
    h.MaxLot = 10000;
    h.StepLot = 10;
    h.Contract = 100000;
    h.TickPrice = 10;
    h.TickSize = 0.0001;
    h.SwapLong = -0.5;
    h.SwapShort = 0.25;
    h.Leverage = 100;
    h.MarginTreb = 100000;
    std::memcpy(h.MarginCurr.data(), "EUR", 3);
    return h;
}

void BM_FillFields(benchmark::State& state)
{
    const HistoryHeader header = EurUsd();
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
    const HistoryHeader header = EurUsd();
    FieldValues values = InitialFieldValues();
    if (!FillFields(header, values))
        return state.SkipWithError("FillFields failed");
    for (auto _ : state) {
        HistoryHeader collected = header;
        if (!CollectFields(values, collected))
            return state.SkipWithError("CollectFields failed");
        benchmark::DoNotOptimize(collected);
    }
}
BENCHMARK(BM_CollectFields);

}  // namespace
