// Loading all configuration tables, next to a bare JSON parse of the same
// texts, with the peak memory of each.
//
// Runs on data/Tables when it exists (or the folder given as
// CFG_BENCH_TABLES), otherwise on generated files of every table.
// At the end prints the ratio load time / bare parse time.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <malloc.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include "config/records/SampleRows.h"
#include "config/records/StrictJson.h"
#include "config/tables/ConfigLog.h"
#include "config/tables/TableLoading.h"

namespace {

namespace fs = std::filesystem;

struct Input {
    std::string source;
    cfg::TableTexts texts;
    fs::path folder;  // a folder holding the same texts as files
    std::size_t bytes = 0;
    bool ownFolder = false;
};

// Rows of the generated files: the text table is the largest in a real game.
int GeneratedRows(std::string_view table) {
    if (table == "TblLanguage") return 4000;
    if (table == "TblCombine") return 1500;
    if (table == "TblGlobal" || table == "TblPersonalInfo") return 1;
    return 150;
}

Input& TheInput() {
    static Input in = [] {
        Input r;
        fs::path folder = std::getenv("CFG_BENCH_TABLES") ? fs::path(std::getenv("CFG_BENCH_TABLES"))
                                                          : fs::path(GAME_DATA_DIR) / "Tables";
        if (auto texts = cfg::ReadTableFolder(folder); texts && !texts->empty()) {
            r.source = folder.string();
            r.texts = std::move(*texts);
            r.folder = folder;
        } else {
            r.source = "generated files";
            for (const auto& t : cfg::schema::AllTables())
                r.texts.emplace(std::string(t.file), cfg::schema::SampleTable(t, GeneratedRows(t.name)).dump());
            r.folder = fs::temp_directory_path() / ("cfg_bench_" + std::to_string(::getpid())) / "Tables";
            fs::create_directories(r.folder);
            for (const auto& [name, text] : r.texts) std::ofstream(r.folder / (name + ".json")) << text;
            r.ownFolder = true;
        }
        for (const auto& [name, text] : r.texts) r.bytes += text.size();
        return r;
    }();
    return in;
}

long ReadStatusKb(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(key) + ":";
    while (std::getline(in, line))
        if (line.rfind(prefix, 0) == 0) return std::strtol(line.c_str() + prefix.size(), nullptr, 10);
    return -1;
}

// Peak resident memory above the current level while `work` runs once, in kB
// (gives free heap back to the system and resets the kernel's high-water
// mark first, so earlier runs do not hide the growth).
template <class F>
long PeakKbOf(F&& work) {
    ::malloc_trim(0);
    { std::ofstream("/proc/self/clear_refs") << "5"; }
    const long before = ReadStatusKb("VmRSS");
    work();
    return ReadStatusKb("VmHWM") - before;
}

void SetCounters(benchmark::State& state, long peakKb) {
    state.counters["JSON_MB"] = benchmark::Counter(static_cast<double>(TheInput().bytes) * state.iterations() / 1e6,
                                                   benchmark::Counter::kIsRate);
    state.counters["peak_kB"] = static_cast<double>(peakKb);
}

// The ordinary parser over every text, one document at a time (the load
// also holds one parsed file at a time).
void BM_BareParse(benchmark::State& state) {
    const auto& in = TheInput();
    const auto work = [&] {
        for (const auto& [name, text] : in.texts) {
            auto doc = nlohmann::json::parse(text.data(), text.data() + text.size());
            benchmark::DoNotOptimize(doc);
        }
    };
    const long peak = PeakKbOf(work);
    for (auto _ : state) work();
    SetCounters(state, peak);
}

// The duplicate-refusing parser the load uses, alone.
void BM_StrictParse(benchmark::State& state) {
    const auto& in = TheInput();
    const auto work = [&] {
        for (const auto& [name, text] : in.texts) {
            auto doc = cfg::ParseStrict(text, name);
            benchmark::DoNotOptimize(doc);
        }
    };
    const long peak = PeakKbOf(work);
    for (auto _ : state) work();
    SetCounters(state, peak);
}

void BM_LoadTables(benchmark::State& state) {
    const auto& in = TheInput();
    const auto work = [&] {
        auto r = cfg::LoadTablesFromTexts(in.texts);
        if (!r.Ok()) std::fprintf(stderr, "load failed: %s\n", r.error.c_str());
        benchmark::DoNotOptimize(r);
    };
    const long peak = PeakKbOf(work);
    // heap the loaded tables keep
    ::malloc_trim(0);
    const auto before = ::mallinfo2().uordblks;
    auto kept = cfg::LoadTablesFromTexts(in.texts);
    const auto after = ::mallinfo2().uordblks;
    kept.tables.reset();
    for (auto _ : state) work();
    SetCounters(state, peak);
    state.counters["tables_kB"] = static_cast<double>(after - before) / 1024.0;
}

void BM_LoadTablesFromFolder(benchmark::State& state) {
    const auto& in = TheInput();
    const auto work = [&] {
        auto r = cfg::LoadTables(cfg::MakeFolderLoader(in.folder));
        benchmark::DoNotOptimize(r);
    };
    const long peak = PeakKbOf(work);
    for (auto _ : state) work();
    SetCounters(state, peak);
}

BENCHMARK(BM_BareParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StrictParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadTables)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadTablesFromFolder)->Unit(benchmark::kMillisecond);

// Console output plus the mean real time of each benchmark, for the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        // one time per benchmark: the median when repeated, else the run itself
        for (const auto& r : runs) {
            const auto& name = r.run_name.function_name;
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                medians[name] = r.GetAdjustedRealTime();
            else if (r.run_type == Run::RT_Iteration && !medians.count(name))
                times[name] = r.GetAdjustedRealTime();
        }
        for (const auto& [name, t] : medians) times[name] = t;
    }
    std::map<std::string, double> times;
    std::map<std::string, double> medians;
};

}  // namespace

int main(int argc, char** argv) {
    cfg::ConfigLog::SetSink([](cfg::ConfigLogLevel, std::string_view) {});  // keep the output to the numbers
    benchmark::Initialize(&argc, argv);
    const auto& in = TheInput();
    std::size_t rows = 0;
    for (const auto& [name, text] : in.texts) {
        auto doc = nlohmann::json::parse(text);
        rows += doc.is_array() ? doc.size() : 0;
    }
    std::printf("tables from %s: %zu files, %zu rows, %.1f MB of JSON\n", in.source.c_str(), in.texts.size(), rows,
                in.bytes / 1e6);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto& t = reporter.times;
    if (t.count("BM_BareParse") && t.count("BM_LoadTables"))
        std::printf("load / bare parse = %.2f (strict parse / bare parse = %.2f, from folder / bare parse = %.2f)\n",
                    t.at("BM_LoadTables") / t.at("BM_BareParse"),
                    t.count("BM_StrictParse") ? t.at("BM_StrictParse") / t.at("BM_BareParse") : 0.0,
                    t.count("BM_LoadTablesFromFolder") ? t.at("BM_LoadTablesFromFolder") / t.at("BM_BareParse")
                                                       : 0.0);
    if (in.ownFolder) fs::remove_all(in.folder.parent_path());
    benchmark::Shutdown();
    return 0;
}
