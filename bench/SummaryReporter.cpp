/*
 * Prints the usual console report while ReportRuns gathers one time per benchmark, in seconds,
 * under its cleaned name. Finalize runs after the last report and turns those times into two
 * Markdown tables, the second dividing pairs of them by name.
 */
#include "SummaryReporter.h"

#include <cstdio>
#include <ostream>

namespace {

// Picks the unit by size: 0.000025 s gives "25.00 µs", and 0.001 s already counts as "1.000 ms".
std::string Duration(double seconds)
{
    char text[32];
    if (seconds < 1e-6)
        std::snprintf(text, sizeof text, "%.1f ns", seconds * 1e9);
    else if (seconds < 1e-3)
        std::snprintf(text, sizeof text, "%.2f µs", seconds * 1e6);
    else
        std::snprintf(text, sizeof text, "%.3f ms", seconds * 1e3);
    return text;
}

}  // namespace

void SummaryReporter::ReportRuns(const std::vector<Run>& runs)
{
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
        if (run.error_occurred)
            continue;
        // With repetitions only the median counts; a single run stands for itself.
        const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
        const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
        if (!median && !single)
            continue;
        // Named without the "/real_time" mark that UseRealTime() adds.
        std::string name = run.run_name.str();
        if (const auto mark = name.rfind("/real_time"); mark != std::string::npos)
            name.erase(mark);
        // The adjusted time is in the run's own unit: 2.5 in milliseconds, divided by 1000, is
        // stored as 0.0025.
        m_seconds[name] = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
    }
}

void SummaryReporter::Finalize()
{
    ConsoleReporter::Finalize();
    std::ostream& out = GetOutputStream();
    // Repetitions run interleaved, so report in name order, not run order.
    out << "\n| Benchmark | Median |\n|---|---:|\n";
    for (const auto& [name, seconds] : m_seconds)
        out << "| " << name << " | " << Duration(seconds) << " |\n";

    out << "\n| Ratio | Ours / reference | Goal |\n|---|---:|---:|\n";
    for (const Ratio& ratio : m_ratios) {
        // A filtered or failed benchmark has no entry, so its ratio is left out. Without this
        // check, operator[] below would insert a zero.
        if (!m_seconds.count(ratio.ours) || !m_seconds.count(ratio.reference))
            continue;
        char figures[64];
        const double value = m_seconds[ratio.ours] / m_seconds[ratio.reference];
        // The bar inside the text separates two columns: 0.003 s against 0.002 s with goal 2 gives
        // "1.500 | ≤ 2.00".
        if (ratio.goal > 0)
            std::snprintf(figures, sizeof figures, "%.3f | ≤ %.2f", value, ratio.goal);
        else
            std::snprintf(figures, sizeof figures, "%.3f | —", value);
        out << "| " << ratio.label << " | " << figures << " |\n";
    }
}
