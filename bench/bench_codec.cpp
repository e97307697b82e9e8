/*
 * Times decoding and encoding one header purely in memory; the header to encode comes from
 * decoding the same counting bytes.
 */
#include "header/HeaderCodec.h"

#include <benchmark/benchmark.h>

#include <numeric>

using namespace korvane;

namespace {

void BM_DecodeHeader(benchmark::State& state)
{
    HeaderBytes bytes{};
    std::iota(bytes.begin(), bytes.end(), std::uint8_t(0));
    for (auto _ : state) {
        // Handing over the input as well keeps the compiler from decoding once and reusing the
        // result.
        benchmark::DoNotOptimize(bytes);
        HistoryHeader header = DecodeHeader(bytes);
        benchmark::DoNotOptimize(header);
    }
}
BENCHMARK(BM_DecodeHeader);

void BM_EncodeHeader(benchmark::State& state)
{
    HeaderBytes source{};
    std::iota(source.begin(), source.end(), std::uint8_t(0));
    HistoryHeader header = DecodeHeader(source);
    for (auto _ : state) {
        benchmark::DoNotOptimize(header);
        HeaderBytes bytes = EncodeHeader(header);
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_EncodeHeader);

}  // namespace
