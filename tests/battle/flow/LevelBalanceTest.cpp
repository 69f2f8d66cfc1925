// Every level of the shipped data is won by the level benchmark's scripted
// player (tests/battle/LevelSim.h): a new player with a fresh profile who
// buys the cheapest towers beside the wheels, merges, takes a card at each
// pick and never watches an advertisement. Level 1 is played through its
// lessons (the first tower, the merge and its free tower, the masked card)
// and must be won with at least two stars. A level lost here is a balance
// regression of the content (tables, templates, buffs, maps).
//
// Each case is one level and seed. The "Spread" cases play every level once,
// each with one seed of 1..5 in turn, so every seed is met; the "Sweep"
// cases play the other four seeds of each level (the ctest label
// balance_sweep; see tests/battle/flow/CMakeLists.txt).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/battle/LevelSim.h"

namespace {

struct Case {
    int level;
    uint32_t seed;
};

constexpr uint32_t kSeeds = 5;

// The seed the spread plays a level with.
uint32_t SpreadSeed(int level) { return static_cast<uint32_t>((level - 1) % static_cast<int>(kSeeds)) + 1u; }

std::vector<Case> Spread() {
    std::vector<Case> cases;
    for (int level = 1; level <= LevelSim::kLevels; ++level) cases.push_back({level, SpreadSeed(level)});
    return cases;
}

std::vector<Case> Sweep() {
    std::vector<Case> cases;
    for (int level = 1; level <= LevelSim::kLevels; ++level)
        for (uint32_t seed = 1; seed <= kSeeds; ++seed)
            if (seed != SpreadSeed(level)) cases.push_back({level, seed});
    return cases;
}

std::string Name(const ::testing::TestParamInfo<Case>& info) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "Level%02dSeed%u", info.param.level, info.param.seed);
    return buf;
}

std::string Describe(const LevelSim::Result& r) {
    char buf[256];
    std::snprintf(buf, sizeof buf,
                  "%s with %d of %d lives, %d stars, wave %d of %d; %d towers bought, %d merges, %d picks, %d kills, "
                  "%d monsters through; %.0f s of battle",
                  !r.played ? "not ended" : r.won ? "won" : "lost", r.lives, r.fullLives, r.stars, r.wavesReached, r.waves,
                  r.bought, r.merges, r.picks, r.kills, r.leaks, r.simSeconds);
    return buf;
}

class LevelBalance : public ::testing::TestWithParam<Case> {};

TEST_P(LevelBalance, IsWonByANewPlayerWithoutAdvertisements) {
    const Case c = GetParam();
    const LevelSim::Result r = LevelSim::PlayLevel(c.level, c.seed);
    ASSERT_TRUE(r.error.empty()) << r.error;
    EXPECT_TRUE(r.won) << "level " << c.level << ", seed " << c.seed << ": " << Describe(r);
    EXPECT_EQ(r.errors, 0) << "the battle logged errors (LEVEL_SIM_TRACE=1 level_sim_bench prints them)";
    if (c.level == 1) {
        EXPECT_TRUE(r.freeTower) << "the merge lesson's free tower was not given and merged";
        EXPECT_GE(r.stars, 2) << "a new player following the lessons: " << Describe(r);
    }
}

INSTANTIATE_TEST_SUITE_P(Spread, LevelBalance, ::testing::ValuesIn(Spread()), Name);
INSTANTIATE_TEST_SUITE_P(Sweep, LevelBalance, ::testing::ValuesIn(Sweep()), Name);

}  // namespace
