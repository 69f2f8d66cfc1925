/*
 * Runs the tower system on small config tables and checks how it files towers into the carry, bag,
 * not-displayed and gain lists of the tower save record. StartTowers must come first in tests that
 * use the system: it installs the rows, creates the system and then starts recording lock changes.
 * Most tests then edit the shared save record, call InitTowerData or broadcast an event, and
 * compare the lists by id and order. The last test leaves the fixture aside and checks which
 * systems PlayerProgression::Install puts in the host slots.
 */
#include "framework/events/EventModule.h"
#include "player/progression/GameSystem_Tower.h"
#include "tests/player/ledger/LedgerFixture.h"

namespace ledgertest {
namespace {

class TowerTest : public LedgerFixture {
protected:
    void TearDown() override {
        // The pointer is null in a test that skips StartTowers, as the bag order test does.
        // ReleaseSystem needs the live object, so it precedes reset(), and both precede the base
        // teardown, which then runs with no tower system left.
        if (tower) tower->ReleaseSystem();
        tower.reset();
        LedgerFixture::TearDown();
    }
    // Towers (id, unlock type, unlock param, bag shown).
    void StartTowers(std::initializer_list<nlohmann::json> rows, nlohmann::json ups = nlohmann::json::array()) {
        // The tables go in before the system exists, so InitSystem already finds the rows.
        Start({{"tbl_tbltower", Rows("tbl_tbltower", rows)}, {"tbl_tbltowerup", ups}});
        tower = std::make_unique<GameSystem_Tower>();
        tower->InitSystem();
        // The listener is added after InitSystem, so changes holds what is announced from the
        // first collection build onward, in order of arrival.
        EventModule::AddListener<E_GameEvent::TowerLockTypeChanged>(
            GameEventDeliver<E_GameEvent::TowerLockTypeChanged>::FromClosure(
                [this](E_TowerLockType t, int id) { changes.emplace_back(t, id); }));
    }
    // Builds one tower row. Unlock type 0 means the tower starts unlocked; the tests use 1 for a
    // pass and 2 for an item, with param as the pass number for type 1.
    static nlohmann::json T(int id, int unlockType, int param, bool bag = true, bool gain = false) {
        return {{"id", id}, {"unlockType", unlockType}, {"unlockParam", param}, {"IsBagDisplay", bag},
                {"IsGainTower", gain}, {"pieceId", "p" + std::to_string(id)}};
    }
    // Keeps list order and duplicates, so one comparison catches a wrong order and a tower filed
    // twice.
    static std::vector<int> Ids(const std::vector<TowerData>& list) {
        std::vector<int> r;
        for (auto& d : list) r.push_back(d.TowerId);
        return r;
    }
    std::unique_ptr<GameSystem_Tower> tower;
    std::vector<std::pair<E_TowerLockType, int>> changes;
};

// Displayed towers sorted by parameter are 3(0), 6(0), 5(1), 4(3), 2(5), 1(8): the first four are
// carried and the rest go to the bag in the same order. Being locked does not keep 5 and 4 out of
// the carry slots. Tower 9 has parameter 2 but is not shown in the bag, so it takes no slot.
TEST_F(TowerTest, NewCollectionCarriesTheFourLowestUnlockParameters) {
    StartTowers({T(1, 0, 8), T(2, 1, 5), T(3, 0, 0), T(4, 2, 3), T(5, 1, 1), T(6, 0, 0), T(9, 0, 2, false)});
    // The build is started by the event here. The three locks counted below reach a listener added
    // after InitSystem, so they must come from this broadcast.
    EventModule::BroadCast<E_GameEvent::InitTowerData>();
    TowerSaveData* s = SaveDataModule::TowerSave();
    EXPECT_EQ(Ids(s->CarryTowerDatas), (std::vector<int>{3, 6, 5, 4}));
    for (auto& d : s->CarryTowerDatas) EXPECT_TRUE(d.IsCarryed);
    EXPECT_EQ(Ids(s->BagTowerDatas), (std::vector<int>{2, 1}));
    EXPECT_EQ(Ids(s->NotDisplay), (std::vector<int>{9}));
    // Every tower with an unlock type is locked, each announced once.
    int locks = 0;
    for (auto& [t, id] : changes) locks += t == E_TowerLockType::Lock ? 1 : 0;
    // Towers 2 and 5 have type 1 and tower 4 has type 2, which makes three.
    EXPECT_EQ(locks, 3);
    EXPECT_EQ(s->GetTowerDataById(5, ETowerArchiveMode::All).TowerType(), E_TowerLockType::Lock);
    EXPECT_EQ(s->GetTowerDataById(3, ETowerArchiveMode::All).TowerType(), E_TowerLockType::Unlock);
}

TEST_F(TowerTest, StoredCollectionIsCompletedAndSurplusMovesToTheBagUncarried) {
    StartTowers({T(1, 0, 0), T(2, 0, 1), T(3, 0, 2), T(4, 0, 3), T(5, 0, 4)});
    TowerSaveData* s = SaveDataModule::TowerSave();
    // Three slots against four stored carried towers leaves one too many.
    s->CarryTowerCount = 3;
    for (int id : {1, 2, 3, 4}) {
        TowerData d;
        d.TowerId = id;
        // Level 2 marks the stored entries, so the check on the bag can tell that tower 4 was
        // moved and not rebuilt from its row.
        d.TowerLevel = 2;
        d.IsBagDisplay = true;
        d.IsCarryed = true;
        s->CarryTowerDatas.push_back(d);
    }
    tower->InitTowerData();
    EXPECT_EQ(Ids(s->CarryTowerDatas), (std::vector<int>{1, 2, 3}));
    // Tower 5 was new to the collection; tower 4 left the carry slots.
    EXPECT_EQ(Ids(s->BagTowerDatas), (std::vector<int>{5, 4}));
    for (auto& d : s->BagTowerDatas) EXPECT_FALSE(d.IsCarryed);
    EXPECT_EQ(s->BagTowerDatas[1].TowerLevel, 2);
    // A second start adds nothing.
    tower->InitTowerData();
    EXPECT_EQ(s->CarryTowerDatas.size() + s->BagTowerDatas.size(), 5u);
}

TEST_F(TowerTest, FreeCarrySlotsTakeTheBagFrontWithoutASecondGainCopy) {
    StartTowers({T(1, 0, 0), T(2, 0, 1), T(3, 0, 2, true, true), T(4, 0, 3)});
    TowerSaveData* s = SaveDataModule::TowerSave();
    tower->InitTowerData();
    ASSERT_EQ(Ids(s->GainTower), (std::vector<int>{3}));
    // A stored collection with two free carry slots: they are refilled from
    // the front of the bag at the next start, and the gain tower 3 that
    // moves keeps its one copy.
    std::vector<TowerData> carried = s->CarryTowerDatas;  // 1, 2, 3, 4
    // Indexes 1 and 3 are towers 2 and 4; the bag then holds 3 and 1. The entries come from a
    // copy, so overwriting both lists loses nothing.
    s->CarryTowerDatas = {carried[1], carried[3]};
    s->BagTowerDatas = {carried[2], carried[0]};
    // These entries were copied while carried. Without clearing the flag, the later check could
    // pass even if the refill did not set it.
    for (auto& d : s->BagTowerDatas) d.IsCarryed = false;
    tower->InitTowerData();
    // Towers 2 and 4 keep their places and the bag is appended front first. No new sort by
    // parameter happens, or tower 1 with parameter 0 would lead.
    EXPECT_EQ(Ids(s->CarryTowerDatas), (std::vector<int>{2, 4, 3, 1}));
    for (auto& d : s->CarryTowerDatas) EXPECT_TRUE(d.IsCarryed);
    EXPECT_TRUE(s->BagTowerDatas.empty());
    EXPECT_EQ(Ids(s->GainTower), (std::vector<int>{3}));
}

TEST_F(TowerTest, StoredCollectionWithoutCarriedTowersIsNotBuiltAgain) {
    StartTowers({T(1, 0, 0), T(2, 0, 1), T(3, 0, 2, false)});
    TowerSaveData* s = SaveDataModule::TowerSave();
    s->CarryTowerCount = 0;  // stored without carry slots
    tower->InitTowerData();
    ASSERT_TRUE(s->CarryTowerDatas.empty());
    tower->InitTowerData();
    // An empty carry list must not be taken for a new collection; a second build would leave 1, 2,
    // 1, 2 here.
    EXPECT_EQ(Ids(s->BagTowerDatas), (std::vector<int>{1, 2}));
    EXPECT_EQ(Ids(s->NotDisplay), (std::vector<int>{3}));
    // Slots given back: they fill from the bag, still one entry per tower.
    s->CarryTowerCount = 4;
    tower->InitTowerData();
    EXPECT_EQ(Ids(s->CarryTowerDatas), (std::vector<int>{1, 2}));
    EXPECT_TRUE(s->BagTowerDatas.empty());
    // Two of the four slots stay free, yet the hidden tower is not used to fill them.
    EXPECT_EQ(Ids(s->NotDisplay), (std::vector<int>{3}));
}

TEST_F(TowerTest, FewerTowersThanSlotsAreAllCarried) {
    StartTowers({T(1, 0, 0), T(2, 0, 1), T(3, 0, 2)});
    tower->InitTowerData();
    EXPECT_EQ(SaveDataModule::TowerSave()->CarryTowerDatas.size(), 3u);
    EXPECT_TRUE(SaveDataModule::TowerSave()->BagTowerDatas.empty());
}

TEST_F(TowerTest, WinningAPassUnlocksLevelLockedTowersWhereverCarried) {
    // By parameter the order is 6, 4, 3, 5, 1, 2, so 3 and 5 are carried and 1 waits in the bag.
    // The unlock has to reach both lists.
    StartTowers({T(1, 1, 5), T(2, 1, 6), T(3, 1, 2), T(4, 2, 1), T(5, 1, 3), T(6, 0, 0)});
    tower->InitTowerData();
    // Drops the lock announcements of the build, so what follows comes from the two settlements.
    changes.clear();
    // Pass 9 is above every parameter in the table, so ignoring the lost flag would unlock towers
    // 1, 2, 3 and 5 here.
    EventModule::BroadCast<E_GameEvent::SettleLevle>(false, 9);
    EXPECT_TRUE(changes.empty());
    // The limit is inclusive: tower 1 needs pass 5 and unlocks on winning pass 5.
    EventModule::BroadCast<E_GameEvent::SettleLevle>(true, 5);
    std::vector<int> unlocked;
    for (auto& [t, id] : changes) {
        EXPECT_EQ(t, E_TowerLockType::Unlock);
        unlocked.push_back(id);
    }
    std::sort(unlocked.begin(), unlocked.end());
    EXPECT_EQ(unlocked, (std::vector<int>{1, 3, 5}));  // 2 needs pass 6; 4 unlocks by item
    // The test makes no save call, so the stored text also shows that the unlock was written out.
    nlohmann::json stored = nlohmann::json::parse(Stored("TowerData"));
    int unlockedStored = 0;
    for (auto* key : {"CarryTowerDatas", "BagTowerDatas"})
        for (auto& d : stored[key]) unlockedStored += d["TowerType"] == 0 ? 1 : 0;
    EXPECT_EQ(unlockedStored, 4);  // with tower 6, never locked
}

TEST_F(TowerTest, UpgradeCostsAndValuesFollowTheUpgradeRows) {
    nlohmann::json ups = Rows("tbl_tbltowerup",
                              {{{"id", 701}, {"towerId", 7}, {"level", 1}, {"atkBonus", 10}, {"rangeBonus", 2},
                                {"nextLevelId", 702}, {"upgradeCost", {{{"id", "1001"}, {"intValue", 5}}, {{"id", "x"}, {"intValue", 2}}}}},
                               {{"id", 702}, {"towerId", 7}, {"level", 2}, {"atkBonus", 3}, {"rangeBonus", 0.5},
                                {"nextLevelId", 703}, {"upgradeCost", {{{"id", "1001"}, {"intValue", 9}}, {{"id", "x"}, {"intValue", 4}}}}},
                               {{"id", 703}, {"towerId", 7}, {"level", 3}, {"atkBonus", 4}, {"rangeBonus", 1},
                                {"nextLevelId", 0}, {"upgradeCost", nlohmann::json::array()}}});
    StartTowers({T(7, 0, 0)}, ups);
    // No InitTowerData event is sent in this test, so the config step is called directly before
    // values are asked for.
    tower->InitTowerConfigInfo();
    TowerData d;
    d.TowerId = 7;
    d.TowerLevel = 2;
    // The first value adds the bonuses up to the current level, 10 + 3 = 13, and the second is
    // what the next level adds, 4. Range works alike: 2 + 0.5 = 2.5, then 1.
    EXPECT_EQ(tower->CalculateAtkValue(d), std::make_pair(13.0f, 4.0f));
    EXPECT_EQ(tower->CalculateRangeValue(d), std::make_pair(2.5f, 1.0f));
    ASSERT_TRUE(tower->GetTowerUpgradeCost(d).has_value());
    // The cost comes from the row of the current level, 2, not from the row it leads to.
    EXPECT_EQ((*tower->GetTowerUpgradeCost(d))[0].IntValue, 9);
    d.TowerLevel = 3;
    // 10 + 3 + 4 = 17, and a next level id of 0 leaves nothing to gain.
    EXPECT_EQ(tower->CalculateAtkValue(d), std::make_pair(17.0f, 0.0f));
    d.TowerLevel = 4;
    // No row has level 4, so the result is an empty optional and not an empty list.
    EXPECT_FALSE(tower->GetTowerUpgradeCost(d).has_value());
    d.TowerId = 99;
    EXPECT_EQ(tower->CalculateAtkValue(d), std::make_pair(0.0f, 0.0f));
    EXPECT_EQ(tower->GetTowerUpListById(99), nullptr);
}

TEST_F(TowerTest, BagOrderPutsUnlockedFirstThenById) {
    TowerData a, b, c;
    a.TowerId = 5;
    b.TowerId = 2;
    b.SetTowerType(E_TowerLockType::Lock);
    c.TowerId = 9;
    std::vector<TowerData> v{b, c, a};
    // The comparison returns a signed number; testing for below zero gives std::sort the strict
    // order it requires. Tower 2 has the lowest id but is locked, so it ends last.
    std::sort(v.begin(), v.end(), [](auto& x, auto& y) { return GameSystem_Tower::TowerDataCompare(x, y) < 0; });
    EXPECT_EQ(Ids(v), (std::vector<int>{5, 9, 2}));
}

}  // namespace
}  // namespace ledgertest

#include "framework/core/GameSystemModule.h"
#include "player/progression/ProgressionInstall.h"
#include "player/progression/RedPointMgrSystem.h"

namespace ledgertest {
namespace {

TEST(PlayerProgressionInstall, FillsTheHostSlotsInCreationOrder) {
    // Cleared first so that slots filled earlier in the process cannot make the test pass, and
    // again at the end so later tests do not inherit these.
    GameSystemModule::ResetSubSystemSlots();
    PlayerProgression::Install();
    auto& slots = GameSystemModule::SubSystemSlots();
    // Must stop the test on failure, since the lines below call these creators.
    ASSERT_TRUE(slots[0].create && slots[1].create && slots[2].create && slots[5].create);
    EXPECT_NE(dynamic_cast<GameSystem_GetReward*>(slots[0].create().get()), nullptr);
    EXPECT_NE(dynamic_cast<RedPointMgrSystem*>(slots[1].create().get()), nullptr);
    EXPECT_NE(dynamic_cast<GameSystem_Tower*>(slots[2].create().get()), nullptr);
    EXPECT_NE(dynamic_cast<GameSystem_Drop*>(slots[5].create().get()), nullptr);
    GameSystemModule::ResetSubSystemSlots();
}

}  // namespace
}  // namespace ledgertest
