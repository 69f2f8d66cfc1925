/*
 * Checks how granted items are queued for the reward popup and how random drops are drawn from
 * weighted pools. A reward is first credited to the ledger, and what the ledger accepts is queued
 * with a grant number that groups items given together. The drop tests draw from small pools, some
 * by seeded statistics and some with scripted random values, so that the exact bounds can be
 * followed. Drop results come back as a reference to one shared list, so a result must be used or
 * copied before the next draw.
 */
#include <map>

#include "engine/core/Random.h"

#include "tests/player/ledger/LedgerFixture.h"

namespace ledgertest {
namespace {

class RewardTest : public LedgerFixture {};

TEST_F(RewardTest, QueuesOnlyWhatTheLedgerCredited) {
    Start();
    int opened = 0;
    // The hook is shared by all reward systems and refers to a local variable here; the fixture
    // clears it when the next test is set up.
    GameSystem_GetReward::OpenRewardPanel = [&] { ++opened; };
    EXPECT_TRUE(reward->AddReward("1002", 5, "task", false, E_RewardType::Normal));
    EXPECT_FALSE(reward->AddReward("9999", 5, "task", false, E_RewardType::Normal));  // no item row
    // The default items have no Essence row, so the type resolves to no id and nothing is
    // credited.
    EXPECT_FALSE(reward->AddReward(cfg::E_ItemType::Essence, 2, "task", false, E_RewardType::Normal));  // no id
    EXPECT_TRUE(reward->AddReward(cfg::E_ItemType::Gem, 2, "task", false, E_RewardType::AccountReward));
    ASSERT_EQ(reward->RewardDatas.size(), 1u);
    EXPECT_EQ(reward->RewardDatas[0], (RewardData{"1002", 5, 1}));
    ASSERT_EQ(reward->AccountRewardDatas.size(), 1u);
    // The last field is the grant number. The two refused grants in between used none, so this one
    // gets 2.
    EXPECT_EQ(reward->AccountRewardDatas[0], (RewardData{"1003", 2, 2}));
    EXPECT_EQ(reward->SessionID(), 2);
    EXPECT_EQ(Count("1002"), 5);
    EXPECT_EQ(Count("1003"), 2);
    EXPECT_TRUE(reward->HasReward());
    reward->ShowGetRewardPanel();
    EXPECT_EQ(opened, 1);
}

TEST_F(RewardTest, AccumulatedAmountIsAddedOnce) {
    Start();
    reward->AddReward("3007", 2, "shopbox", false, E_RewardType::Normal);
    reward->AddReward("3007", 4, "shopbox", false, E_RewardType::Normal);
    // With the accumulate flag set, the 3 joins an entry of the same id already in the normal
    // queue, even though the account queue is asked for. No grant number is used up, so it stays
    // at 2.
    reward->AddReward("3007", 3, "shopbox", true, E_RewardType::AccountReward);
    ASSERT_EQ(reward->RewardDatas.size(), 2u);
    // Summing both entries, 2 + 4 + 3 = 9, leaves open which of the two took the extra amount.
    int shown = reward->RewardDatas[0].ResNumber + reward->RewardDatas[1].ResNumber;
    EXPECT_EQ(shown, 9);
    EXPECT_EQ(Count("3007"), 9);  // the popup shows what the ledger holds
    EXPECT_TRUE(reward->AccountRewardDatas.empty());
    EXPECT_EQ(reward->SessionID(), 2);
    // Nothing queued of the id yet: a new entry.
    reward->AddReward("3008", 1, "shopbox", true, E_RewardType::Normal);
    EXPECT_EQ(reward->RewardDatas.back(), (RewardData{"3008", 1, 3}));
}

TEST_F(RewardTest, BatchSharesOneGrantNumber) {
    Start();
    // The zeros are placeholders: a queued entry gets the number of its batch, 1 for both items
    // that pass.
    reward->RewardDataList = {{"1002", 1, 0}, {"9999", 1, 0}, {"1003", 2, 0}};
    reward->AddRewardList("task", E_RewardType::Normal);
    EXPECT_TRUE(reward->RewardDataList.empty());
    ASSERT_EQ(reward->RewardDatas.size(), 2u);  // the unknown item is not shown
    EXPECT_EQ(reward->RewardDatas[0].SessionID, 1);
    EXPECT_EQ(reward->RewardDatas[1].SessionID, 1);
    // The first call emptied the list, so this one has nothing to grant and must not use up a
    // number.
    reward->AddRewardList("task", E_RewardType::Normal);  // empty: nothing
    EXPECT_EQ(reward->SessionID(), 1);
}

TEST_F(RewardTest, ItemTypeMapUsesTheLastRowOfAType) {
    Start({{"tbl_tblitem", Rows("tbl_tblitem", {{{"id", "a"}, {"itemType", 1}}, {{"id", "b"}, {"itemType", 1}}})}});
    EXPECT_EQ(reward->GetResItemId(cfg::E_ItemType::Coin), "b");
    savetest::LogLines log;
    // A type without an item row gives an empty id and an error line, not a failure.
    EXPECT_EQ(reward->GetResItemId(cfg::E_ItemType::Gem), "");
    EXPECT_TRUE(log.HasError("Res not exist:Gem"));
    // The fixture releases the system again in TearDown, so releasing must work twice in a row.
    reward->ReleaseSystem();
    EXPECT_EQ(reward->SessionID(), 0);
}

// ---------------------------------------------------------------- drops

class DropTest : public LedgerFixture {
protected:
    // The pools cover an entry of weight 0 (d1), uneven weights (d2), a total weight of 0 (zero),
    // and chips. The tower table ties chip 3007 to tower 7 and chip 3008 to tower 8, which chip
    // draws need to find a chip's tower.
    void StartWithDrops() {
        Start({{"tbl_tbldrop", Rows("tbl_tbldrop", {
                                                       {{"id", "d1"}, {"pool", {"A", "B"}}, {"weights", {1, 0}}},
                                                       {{"id", "d2"}, {"pool", {"A", "B", "C"}}, {"weights", {1, 3, 6}}},
                                                       {{"id", "zero"}, {"pool", {"A"}}, {"weights", {0}}},
                                                       {{"id", "chips"}, {"pool", {"3007", "3008"}}, {"weights", {1, 1}}},
                                                       {{"id", "c8"}, {"pool", {"3008"}}, {"weights", {1}}},
                                                   })},
               {"tbl_tbltower", Rows("tbl_tbltower", {{{"id", 7}, {"pieceId", "3007"}}, {{"id", 8}, {"pieceId", "3008"}}})}});
    }
    static TowerData Tower(int id, bool locked) {
        TowerData d;
        d.TowerId = id;
        if (locked) d.SetTowerType(E_TowerLockType::Lock);
        return d;
    }
};

TEST_F(DropTest, DrawsFollowTheWeights) {
    StartWithDrops();
    const auto& five = drop->GetRewardsByDropId("d1", 5);
    // B has weight 0 and can't be drawn, and the five draws of A are merged into one entry.
    EXPECT_EQ(five, (std::vector<ItemData>{{"A", 5}}));
    EXPECT_TRUE(drop->GetRewardsByDropId("d1", 0).empty());
    EXPECT_TRUE(drop->GetRewardsByDropId("d1", -3).empty());

    std::map<std::string, int> n;
    // The weights 1, 3 and 6 out of 10 predict 1000, 3000 and 6000 hits. The tolerances are about
    // five standard deviations, and the fixture's fixed seed makes the run repeatable.
    for (const ItemData& d : drop->GetRewardsByDropId("d2", 10000)) n[d.ResId] = d.count;
    EXPECT_NEAR(n["A"], 1000, 150);
    EXPECT_NEAR(n["B"], 3000, 250);
    EXPECT_NEAR(n["C"], 6000, 250);

    // The same seed gives the same draws.
    engine::Random::InitState(99);
    // This must be a copy. A reference would name the list that the next draw refills, and the
    // comparison would hold for any draws.
    std::vector<ItemData> first = drop->GetRewardsByDropId("d2", 20);
    engine::Random::InitState(99);
    EXPECT_EQ(drop->GetRewardsByDropId("d2", 20), first);
    // One result list, refilled by each draw.
    EXPECT_EQ(&drop->GetRewardsByDropId("d1", 1), &drop->GetRewardsByDropId("d2", 1));
}

TEST_F(DropTest, BadRowsGiveEmptyResults) {
    StartWithDrops();
    savetest::LogLines log;
    EXPECT_TRUE(drop->GetRewardsByDropId("nope", 3).empty());
    EXPECT_TRUE(log.HasError("掉落表配置有问题，喊策划，dropId = nope"));
    EXPECT_TRUE(drop->GetRewardsByDropId("zero", 3).empty());
    EXPECT_TRUE(log.HasError("RandomByWeight error"));
    // With a total weight of 0 the chip draw has to end as well, instead of drawing again for a
    // hit that can't come.
    EXPECT_TRUE(drop->GetRewardsOnlyHaveByDropId("zero", 3).empty());
}

TEST_F(DropTest, ChipDrawsKeepOnlyUnlockedTowersAndCountMissesPerCall) {
    StartWithDrops();
    TowerSaveData* towers = SaveDataModule::TowerSave();
    towers->CarryTowerDatas = {Tower(7, false)};
    towers->BagTowerDatas = {Tower(8, true)};
    // A draw of a locked tower's chip is dropped and made again, so all six requested chips still
    // arrive, as 3007.
    const auto& r = drop->GetRewardsOnlyHaveByDropId("chips", 6);
    EXPECT_EQ(r, (std::vector<ItemData>{{"3007", 6}}));

    // Only chips of a locked tower: the call ends after 101 misses in a row.
    savetest::LogLines log;
    EXPECT_TRUE(drop->GetRewardsOnlyHaveByDropId("c8", 2).empty());
    EXPECT_TRUE(log.HasError("当前函数仅限防御塔碎片掉落使用"));
    // A later call starts counting afresh: a mixed pool still yields its draws.
    EXPECT_EQ(drop->GetRewardsOnlyHaveByDropId("chips", 3), (std::vector<ItemData>{{"3007", 3}}));
    // Once the tower unlocks (in the bag), its chips are kept.
    towers->BagTowerDatas[0].SetTowerType(E_TowerLockType::Unlock);
    EXPECT_EQ(drop->GetRewardsOnlyHaveByDropId("c8", 2), (std::vector<ItemData>{{"3008", 2}}));
}

// Scripted draws: the pool "chips" is {3007 owned, 3008 locked} with weights
// 1 and 1, so a draw of 0 over [0, 2) hits and 1 misses. Misses count in a row
// and a hit starts the count again; the 101st miss in a row ends the call.
TEST_F(DropTest, ChipDrawsEndOnTheHundredAndFirstMissInARow) {
    StartWithDrops();
    TowerSaveData* towers = SaveDataModule::TowerSave();
    towers->CarryTowerDatas = {Tower(7, false)};
    towers->BagTowerDatas = {Tower(8, true)};
    engine::ScriptedRandom script;
    script.SetStrict(true);
    // The script holds 100 misses, one hit and 101 misses. The hundred must not end the call, or
    // the hit after them would be lost.
    for (int i = 0; i < 100; ++i) script.Queue(1);
    script.Queue(0);
    for (int i = 0; i < 101; ++i) script.Queue(1);
    savetest::LogLines log;
    // Three chips were asked for, but the call ends with the one it had found, so a caller may get
    // fewer than requested.
    EXPECT_EQ(drop->GetRewardsOnlyHaveByDropId("chips", 3), (std::vector<ItemData>{{"3007", 1}}));
    EXPECT_EQ(script.Pending(), 0u);
    // 100 + 1 + 101 = 202 draws: the call stops right on the last scripted miss and doesn't ask
    // for another value.
    EXPECT_EQ(script.Requests().size(), 202u);
    EXPECT_EQ(script.Requests().front().ToString(), "Range(0, 2) -> 1");
    EXPECT_EQ(log.ErrorCount(), 1);
    EXPECT_TRUE(log.HasError("当前函数仅限防御塔碎片掉落使用"));

    // Plain draws map each scripted value onto its pool entry by the weights 1, 3, 6.
    script.ClearRequests();
    // By running totals, A owns the value 0, B owns 1 to 3 and C owns 4 to 9. The values sit on
    // the edges of these ranges and give one A, two B and two C.
    script.Queue({0, 1, 3, 4, 9});
    EXPECT_EQ(drop->GetRewardsByDropId("d2", 5), (std::vector<ItemData>{{"A", 1}, {"B", 2}, {"C", 2}}));
    // The upper bound is the total weight 1 + 3 + 6 and is itself excluded, so 9 is the highest
    // draw.
    EXPECT_EQ(script.Requests().back().ToString(), "Range(0, 10) -> 9");
}

}  // namespace
}  // namespace ledgertest
