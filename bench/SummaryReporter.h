#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

// The console report, followed by a Markdown table of every benchmark's
// median and the ratios we are judged by, ready for docs/performance.md.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    struct Ratio {
        std::string label;
        std::string ours;       // benchmark names, as printed
        std::string reference;
        double goal;            // ours / reference should stay at or below it; 0: none
    };

    explicit SummaryReporter(std::vector<Ratio> ratios) : m_ratios(std::move(ratios)) {}

    void ReportRuns(const std::vector<Run>& runs) override;
    void Finalize() override;

private:
    std::vector<Ratio> m_ratios;
    std::map<std::string, double> m_seconds;  // median real time per iteration
};
