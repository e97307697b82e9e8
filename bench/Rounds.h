#pragma once

#include <time.h>

#include <algorithm>
#include <vector>

// The clock and the summary of the whole-program benchmarks' rounds.

// CLOCK_MONOTONIC in milliseconds: the same clock in every process and
// thread, so that times taken by a watcher and by the program compare.
inline double NowMs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

inline double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}
