/*
 * Gathers benchmark times while the library reports them and prints the quotients once all runs
 * are over. ReportRuns files each time under its argument string and function name, and Finalize
 * pairs the two names within each argument set. RunWithRatio drives this, and the ratio lines
 * appear before RunSpecifiedBenchmarks returns.
 */
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

// Console reporter that also prints, for every argument set, the ratio of one
// benchmark's time to its baseline's (the median when repetitions are asked).
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter(std::string measured, std::string baseline, std::string label)
        : measured_(std::move(measured)), baseline_(std::move(baseline)), label_(std::move(label)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            const bool aggregate = r.run_type == Run::RT_Aggregate;
            if (aggregate && r.aggregate_name != "median") continue;
            // With repetitions the single runs are dropped, as the median aggregate stands for
            // them.
            if (!aggregate && r.repetitions > 1) continue;
            const std::string& fn = r.run_name.function_name;
            if (fn != measured_ && fn != baseline_) continue;
            // The time is in the benchmark's own unit, so the "us" printed by Finalize needs
            // benchmarks registered in microseconds.
            times_[r.run_name.args][fn] = r.GetAdjustedRealTime();
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const auto& [args, t] : times_) {
            auto m = t.find(measured_), b = t.find(baseline_);
            // An incomplete pair or a zero baseline prints no line, which also avoids dividing by
            // zero.
            if (m == t.end() || b == t.end() || b->second <= 0.0) continue;
            std::printf("%s at %s: %.2f (%.1f us / %.1f us)\n", label_.c_str(), args.c_str(), m->second / b->second,
                        m->second, b->second);
        }
    }

private:
    std::string measured_, baseline_, label_;
    std::map<std::string, std::map<std::string, double>> times_;
};

// Runs the registered benchmarks through a RatioReporter.
inline int RunWithRatio(int argc, char** argv, RatioReporter& reporter) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
