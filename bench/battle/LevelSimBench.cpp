// Every level of both chapters played headless, in-process, on the shipped
// data by the scripted player of tests/battle/LevelSim.h, as fast as it goes.
//
// LEVEL_SIM_SEED picks the run's seed (default 1); LEVEL_SIM_SEEDS=A-B plays
// every level once for each seed from A to B (e.g. 1-5, the balance test's
// sweep). LEVEL_SIM_TRACE=1 prints each wave's start, move and death.
//
// Each level reports its wall time from the first wave to the result, the
// simulated seconds (the battle's unpaused time), their ratio (the factor
// over real time) and the outcome: won or lost, lives left, stars. After the
// run a balance table follows: one line per level and seed, then per level
// the seeds won, the least lives left and how close the monsters came (the
// mean share of the road the killed monsters had walked, and the furthest),
// which should grow along a chapter; with LEVEL_SIM_HEADROOM=1 also the
// margin, the hit-point multiple each level could take and still be won,
// which should shrink along a chapter.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/battle/LevelSim.h"

namespace {

bool Trace() {
    static const bool on = [] {
        const char* env = std::getenv("LEVEL_SIM_TRACE");
        return env && *env && *env != '0';
    }();
    return on;
}

// The seeds of the run: LEVEL_SIM_SEEDS=A-B, else LEVEL_SIM_SEED (default 1).
std::pair<uint32_t, uint32_t> Seeds() {
    if (const char* env = std::getenv("LEVEL_SIM_SEEDS"); env && *env) {
        char* end = nullptr;
        const auto a = static_cast<uint32_t>(std::strtoul(env, &end, 10));
        const auto b = end && *end == '-' ? static_cast<uint32_t>(std::strtoul(end + 1, nullptr, 10)) : a;
        return {a, std::max(a, b)};
    }
    const char* env = std::getenv("LEVEL_SIM_SEED");
    const uint32_t s = env && *env ? static_cast<uint32_t>(std::strtoul(env, nullptr, 10)) : 1u;
    return {s, s};
}

// LEVEL_SIM_HEADROOM=1 also measures each won level's margin: how many times
// its monsters' hit points it could take and still be won.
bool Headroom() {
    const char* env = std::getenv("LEVEL_SIM_HEADROOM");
    return env && *env && *env != '0';
}

std::map<std::pair<int, uint32_t>, LevelSim::Result> g_results;  // by level and seed
std::map<std::pair<int, uint32_t>, double> g_headroom;           // by level and seed

// The largest hit-point scale (up to 16) at which the level is still won, to
// within about 5 %: doubling up from 1, then halving the gap.
double MeasureHeadroom(int level, uint32_t seed) {
    auto won = [&](double scale) {
        LevelSim::Options o;
        o.hpScale = scale;
        return LevelSim::PlayLevel(level, seed, o).won;
    };
    double lo = 1.0, hi = 0.0;
    for (double s = 1.25; s <= 16.0; s *= 1.6) {
        if (!won(s)) {
            hi = s;
            break;
        }
        lo = s;
    }
    if (hi == 0.0) return lo;
    while (hi / lo > 1.05) {
        const double mid = std::sqrt(lo * hi);
        (won(mid) ? lo : hi) = mid;
    }
    return lo;
}

void BM_Level(benchmark::State& state) {
    const int level = static_cast<int>(state.range(0));
    const uint32_t seed = static_cast<uint32_t>(state.range(1));
    for (auto _ : state) {
        LevelSim::Options options;
        options.trace = Trace();
        LevelSim::Result r = LevelSim::PlayLevel(level, seed, options);
        if (!r.error.empty()) {
            state.SkipWithError(r.error.c_str());
            return;
        }
        g_results[{level, seed}] = r;
        if (Headroom() && r.won) g_headroom[{level, seed}] = MeasureHeadroom(level, seed);
        state.SetIterationTime(r.wallSeconds);
        state.counters["sim_s"] = r.simSeconds;
        state.counters["x_realtime"] = r.wallSeconds > 0.0 ? r.simSeconds / r.wallSeconds : 0.0;
        state.counters["won"] = r.won ? 1 : 0;
        state.counters["lives"] = r.lives;
        state.counters["stars"] = r.stars;
        state.counters["waves"] = r.wavesReached;
    }
}

void RegisterLevels() {
    const auto [first, last] = Seeds();
    for (uint32_t seed = first; seed <= last; ++seed)
        for (int level = 1; level <= LevelSim::kLevels; ++level)
            benchmark::RegisterBenchmark("BM_Level", BM_Level)
                ->Args({level, static_cast<int64_t>(seed)})
                ->ArgNames({"level", "seed"})
                ->Iterations(1)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
}

void PrintBalance() {
    if (g_results.empty()) return;
    const auto [first, last] = Seeds();
    std::printf("\nBalance (seeds %u to %u, a fresh profile, no advertisements):\n", first, last);
    double sim = 0.0, wall = 0.0;
    int won = 0;
    for (const auto& [key, r] : g_results) {
        std::printf("level %2d seed %u (chapter %d): %-4s lives %2d/%d  stars %d  waves %2d/%-2d  road %.2f/%.2f"
                    "  %6.1f s in %7.1f ms (x%.0f)  crystals %d, bought %d, merged %d%s, picks %d, towers %d up to level %d,"
                    " kills %d, %d errors\n",
                    key.first, key.second, key.first <= 10 ? 1 : 2, !r.played ? "open" : r.won ? "won" : "lost", r.lives,
                    r.fullLives, r.stars, r.wavesReached, r.waves, r.killProgress, r.peakProgress, r.simSeconds,
                    r.wallSeconds * 1000.0, r.wallSeconds > 0 ? r.simSeconds / r.wallSeconds : 0.0, r.startCrystals,
                    r.bought, r.merges, r.freeTower ? " (free tower)" : "", r.picks, r.towers, r.topLevel, r.kills,
                    r.errors);
        sim += r.simSeconds;
        wall += r.wallSeconds;
        won += r.won ? 1 : 0;
    }
    std::printf("\nPer level over the seeds (road: the mean share of its road a killed monster had walked,"
                " then the furthest a monster came):\n");
    for (int level = 1; level <= LevelSim::kLevels; ++level) {
        int n = 0, wins = 0, leastLives = 1 << 30, leastStars = 3;
        int waves = 0;
        double hitPoints = 0.0;
        double road = 0.0, peak = 0.0;
        std::vector<double> headrooms;
        for (const auto& [key, r] : g_results) {
            if (key.first != level) continue;
            ++n;
            wins += r.won ? 1 : 0;
            hitPoints = r.hitPoints;
            waves = r.waves;
            leastLives = std::min(leastLives, r.lives);
            leastStars = std::min(leastStars, r.stars);
            road += r.killProgress;
            peak += r.peakProgress;
            const auto h = g_headroom.find(key);
            headrooms.push_back(h != g_headroom.end() ? h->second : 0.0);  // 0: lost
        }
        std::sort(headrooms.begin(), headrooms.end());
        if (n == 0) continue;
        std::printf("level %2d (chapter %d): won %d/%d, least lives %2d, least stars %d, hit points %7.0f (%6.0f a wave),"
                    " road %.3f, furthest %.3f",
                    level, level <= 10 ? 1 : 2, wins, n, leastLives, leastStars, hitPoints,
                    waves > 0 ? hitPoints / waves : 0.0, road / n, peak / n);
        if (Headroom())
            std::printf(", margin: hit points x%.2f (median of the seeds; the least x%.2f)", headrooms[headrooms.size() / 2],
                        headrooms.front());
        std::printf("\n");
    }
    std::printf("%d of %zu won; %.0f simulated seconds in %.2f s: x%.0f real time\n", won, g_results.size(), sim, wall,
                wall > 0 ? sim / wall : 0.0);
}

}  // namespace

int main(int argc, char** argv) {
    RegisterLevels();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintBalance();
    return 0;
}
