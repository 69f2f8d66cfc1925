// The shop sub-system over small tables and a real save module.
#include "engine/core/Random.h"
#include "meta/shop/GameSystem_Shop.h"
#include "player/ledger/PlayerConfig.h"
#include "player/progression/RedPointMgrSystem.h"
#include "tests/player/ledger/LedgerFixture.h"

namespace ledgertest {
namespace {

// Fixture for the shop tests. A test first calls StartShop, which loads the tables through the
// base fixture and builds the shop on top of its save module; Record() and Box() read that module
// and its tables, so they are usable only after that call. What StartShop builds last, TearDown
// takes down first.
class ShopTest : public LedgerFixture {
protected:
    // The shop goes before the base fixture because it works on the save module that the base
    // owns. The null check is needed for tests that never call StartShop, such as the price test.
    void TearDown() override {
        if (shop) shop->ReleaseSystem();
        shop.reset();
        // This hook is static and outlasts the fixture, so a value left here would carry into the
        // next test after its shop is gone.
        RedPointMgrSystem::ShopCanGetReward = nullptr;
        LedgerFixture::TearDown();
    }

    // Daily rows D1 (discount 2..4 of 100), D2 (advertisement, no discount),
    // D3 (successor only, 15 with discount 3); gold row G1 (50, discount 0..2);
    // the role box RB, the equipment box EB; box levels of 10, 20 and 30
    // openings drawing 2, 3 and 4 chips of the owned tower 7.
    void StartShop(nlohmann::json daily = nullptr, nlohmann::json levels = nullptr) {
        // A null argument selects the default rows, so a test can replace one table and pass
        // nullptr for the other. The factor is a half-open range: {2, 5} draws 2, 3 or 4, {3, 4}
        // can only draw 3, and {0, 0} gives no discount.
        if (daily.is_null())
            daily = Rows("tbl_tblshopdailyconfig",
                         {{{"id", "D1"}, {"FirstShow", 1}, {"CurrencyType", 2}, {"CurrencyId", "1002"}, {"count", 100},
                           {"factor", {{"x", 2}, {"y", 5}}}, {"rewards", "coins"}, {"buyCountMax", 500},
                           {"NextShop", "D3"}, {"ShopdailyGenre", 1}},
                          {{"id", "D2"}, {"FirstShow", 1}, {"CurrencyType", 3}, {"CurrencyId", ""}, {"count", 100},
                           {"factor", {{"x", 0}, {"y", 0}}}, {"rewards", "coins"}, {"buyCountMax", 20},
                           {"NextShop", ""}, {"ShopdailyGenre", 2}},
                          {{"id", "D3"}, {"FirstShow", 0}, {"CurrencyType", 2}, {"CurrencyId", "1002"}, {"count", 15},
                           {"factor", {{"x", 3}, {"y", 4}}}, {"rewards", "coins"}, {"buyCountMax", 800},
                           {"NextShop", ""}, {"ShopdailyGenre", 1}}});
        // Each exp is the number of openings spent inside that level, not a running total: level 2
        // begins after 10 openings and level 3 after 10 + 20 = 30.
        if (levels.is_null())
            levels = Rows("tbl_tblroleboxlevelconfig",
                          {{{"level", 1}, {"exp", 10}, {"rewardCount", 2}, {"dropId", "chips"}},
                           {{"level", 2}, {"exp", 20}, {"rewardCount", 3}, {"dropId", "chips"}},
                           {{"level", 3}, {"exp", 30}, {"rewardCount", 4}, {"dropId", "chips"}}});
        // The pool "coins" has two equally weighted entries, so tests must accept either id or
        // script the draw. The pool "chips" holds only "3007", the piece of tower 7, which makes
        // chip grants predictable.
        Start({{"tbl_tblshopdailyconfig", daily},
               {"tbl_tblshopgoldconfig",
                Rows("tbl_tblshopgoldconfig", {{{"id", "G1"}, {"FirstShow", 1}, {"CurrencyType", 2},
                                                {"CurrencyId", "1002"}, {"count", 50}, {"factor", {{"x", 0}, {"y", 3}}},
                                                {"rewards", "coins"}, {"buyCountMax", 1000}, {"NextShop", ""}}})},
               {"tbl_tbldrop", Rows("tbl_tbldrop", {{{"id", "coins"}, {"pool", {"1001", "1002"}}, {"weights", {1, 1}}},
                                                     {{"id", "chips"}, {"pool", {"3007"}}, {"weights", {1}}}})},
               {"tbl_tblshopbox",
                Rows("tbl_tblshopbox",
                     {{{"id", "RB"}, {"boxType", 1},
                       {"rewards", {{{"intValue", 1}, {"floatValue", 0.6}}, {{"intValue", 2}, {"floatValue", 0.3}}}}},
                      {{"id", "EB"}, {"boxType", 0}, {"rewards", nlohmann::json::array()}}})},
               {"tbl_tblroleboxlevelconfig", levels},
               {"tbl_tbltower", Rows("tbl_tbltower", {{{"id", 7}, {"pieceId", "3007"}}})}});
        // The tower has to be owned before a chip box is opened: with an empty bag the draw finds
        // nothing and the opening is refused, as the chip box test shows by clearing this list.
        SaveDataModule::TowerSave()->BagTowerDatas = {TowerData{}};
        SaveDataModule::TowerSave()->BagTowerDatas[0].TowerId = 7;
        shop = std::make_unique<GameSystem_Shop>();
        shop->InitSystem();
        // Start has already loaded the tables before this shop existed, so the notice that they
        // are ready is given by hand.
        shop->OnDataTableLoaded();
        MetaShop::Install();
    }
    const cfg::ShopBoxConfig& Box(const std::string& id) { return PlayerConfig()->TblShopBox.Get(id); }
    // Looks the record up on each call instead of keeping a reference, so it still reaches the
    // right record after a test has stopped and restarted the module.
    ShopSaveData& Record() { return *SaveDataModule::ShopSave(); }

    std::unique_ptr<GameSystem_Shop> shop;
};

TEST_F(ShopTest, PricesTakeTheDiscountInTenthsRoundedUp) {
    struct Case {
        int count, discount, price;
    };
    // The price is count * (10 - discount) / 10, rounded up. 15 with 3 gives 10.5 and so 11, 7
    // with 5 gives 3.5 and so 4, and 1 with 9 gives 0.1 and so 1; only a full ten tenths or a
    // count of 0 makes a row free.
    for (Case c : {Case{100, 2, 80}, Case{100, 3, 70}, Case{100, 4, 60}, Case{100, 0, 100}, Case{15, 3, 11},
                   Case{7, 5, 4}, Case{0, 3, 0}, Case{1, 9, 1}, Case{100, 10, 0}})
        EXPECT_EQ(GameSystem_Shop::DiscountedPrice(c.count, c.discount), c.price) << c.count << " " << c.discount;
    // A discount above ten tenths would pay the player: the row is free instead.
    savetest::LogLines log;
    // Without the lower bound this would be 100 * (10 - 12) / 10 = -20. The result is held at 0
    // and the bad row is reported in the log.
    EXPECT_EQ(GameSystem_Shop::DiscountedPrice(100, 12), 0);
    EXPECT_TRUE(log.HasError("shop price below 0"));
}

TEST_F(ShopTest, DailyRowsAreDrawnOncePerDayAndAgainAfterTheResetOrAnAdRefresh) {
    StartShop();
    // A new record starts with the day's counters.
    EXPECT_EQ(Record().AdsAcquireCoinRemainCount, 5);
    EXPECT_EQ(Record().AdsAcquireDiamondRemainCount, 5);
    EXPECT_EQ(Record().SeeAdsUpdateShopRemainCount, 20);
    // The result is a reference to the list inside the save record, so a change made through rows
    // is a change to what gets saved. It must not be used once the module has stopped.
    std::vector<ShopItemData>& rows = shop->GetDailyShopItems();
    ASSERT_EQ(rows.size(), 2u);  // D3 is shown only as a successor
    EXPECT_EQ(&rows, &Record().ShopDailyItemList);
    const ShopItemData& d1 = rows[0];
    EXPECT_EQ(d1.configId, "D1");
    EXPECT_EQ(d1.index, 0);
    // The discount is drawn at random from 2 to 4, so three prices are valid here; the next check
    // ties the price to the factor that was really drawn.
    EXPECT_TRUE(d1.currencyCount == 80 || d1.currencyCount == 70 || d1.currencyCount == 60) << d1.currencyCount;
    EXPECT_EQ(d1.currencyCount, GameSystem_Shop::DiscountedPrice(100, static_cast<int>(d1.discountFactor)));
    EXPECT_TRUE(d1.hasDiscount);
    EXPECT_FALSE(d1.isAds);
    EXPECT_TRUE(d1.rewardId == "1001" || d1.rewardId == "1002");
    // The amount granted is the table's buyCountMax, which is 500 for D1.
    EXPECT_EQ(d1.rewardCount, 500);
    EXPECT_EQ(d1.nextShopId, "D3");
    EXPECT_TRUE(d1.isAvailable);
    const ShopItemData& d2 = rows[1];
    EXPECT_EQ(d2.index, 1);
    EXPECT_EQ(d2.currencyCount, 100);
    EXPECT_FALSE(d2.hasDiscount);
    EXPECT_TRUE(d2.isAds);
    EXPECT_EQ(d2.ShopdailyGenre, cfg::E_ItemType::Diamond);

    // The same day: the same rows, also after a restart through the stored record.
    rows[0].isSelled = true;
    // A copy, since rows refers into the record that the restart below destroys. The sold mark in
    // it makes the comparison strict: freshly drawn rows are unsold and could not match by chance.
    std::vector<ShopItemData> today = rows;
    EXPECT_EQ(shop->GetDailyShopItems(), today);
    // The record is written out first, then the shop and the reward system are released before the
    // module they depend on. StartShop then builds all of them again from the stored data.
    module->shopStrategy.SaveData();
    shop->ReleaseSystem();
    shop.reset();
    reward->ReleaseSystem();
    reward.reset();
    StopModule();
    StartShop();
    EXPECT_EQ(shop->GetDailyShopItems(), today);

    // A refresh by advertisement: both advertisement counters become 3 (set,
    // not added) and the rows are drawn anew.
    Record().AdsAcquireCoinRemainCount = 5;
    // The two starting values lie on either side of 3. Adding would give 8 and 4, and a refill
    // that only raised the counters would leave the first at 5.
    Record().AdsAcquireDiamondRemainCount = 1;
    EventModule::BroadCast<E_GameEvent::AdsRequestUpdateNextShopRequest>();
    EXPECT_EQ(Record().AdsAcquireCoinRemainCount, 3);
    EXPECT_EQ(Record().AdsAcquireDiamondRemainCount, 3);
    ASSERT_EQ(shop->GetDailyShopItems().size(), 2u);
    EXPECT_FALSE(shop->GetDailyShopItems()[0].isSelled);

    // The daily reset: counters back to 5, 5, 20, the lists emptied, new rows on demand.
    shop->GetDailyShopItems()[0].isSelled = true;
    // Fills the gold list, so that finding it empty after the reset proves that it was cleared and
    // not merely never drawn.
    shop->GetGoldenShopItems();
    Record().SeeAdsUpdateShopRemainCount = 2;
    Record().totalLotteryRoleTimes = 7;
    shop->OnNewDayReset();
    EXPECT_TRUE(Record().ShopDailyItemList.empty());
    EXPECT_TRUE(Record().ShopGoldenItemList.empty());
    EXPECT_EQ(Record().AdsAcquireCoinRemainCount, 5);
    EXPECT_EQ(Record().SeeAdsUpdateShopRemainCount, 20);
    EXPECT_EQ(Record().totalLotteryRoleTimes, 7);  // kept
    ASSERT_EQ(shop->GetDailyShopItems().size(), 2u);
    EXPECT_FALSE(shop->GetDailyShopItems()[0].isSelled);
}

TEST_F(ShopTest, GoldRowsSellAtFullPriceAndSuccessorsTakeTheDiscountDraw) {
    StartShop();
    std::vector<ShopItemData>& gold = shop->GetGoldenShopItems();
    ASSERT_EQ(gold.size(), 1u);
    // The gold list ignores the row's discount range {0, 3} and keeps the full 50. The factor of 1
    // goes with that full price and is not a number of tenths: DiscountedPrice(50, 1) would give
    // 45.
    EXPECT_EQ(gold[0].currencyCount, 50);
    EXPECT_FLOAT_EQ(gold[0].discountFactor, 1.0f);
    EXPECT_FALSE(gold[0].hasDiscount);
    EXPECT_EQ(gold[0].lockedId, -1);
    EXPECT_TRUE(gold[0].isGolden);
    EXPECT_EQ(&shop->GetGoldenShopItems(), &gold);

    // The caller chooses the index, because a successor takes over the slot of the row it replaces
    // and not its own place in the table.
    std::optional<ShopItemData> d3 = shop->GetShopDailyItemById("D3", 4);
    ASSERT_TRUE(d3.has_value());
    EXPECT_EQ(d3->index, 4);
    EXPECT_EQ(d3->currencyCount, 11);  // 15 less three tenths, rounded up
    EXPECT_TRUE(d3->hasDiscount);
    EXPECT_FALSE(d3->isGolden);
    // Scripted draws: the pool entry (0 of [0, 2)), then the discount 2 of [0, 3).
    engine::ScriptedRandom script;
    // The order of the queue follows the order of the draws: 0 selects "1001" from the pool, then
    // 2 is the discount, so 50 * 8 / 10 = 40. Swapping the two draws in the shop would break this
    // test.
    script.Queue({0, 2});
    std::optional<ShopItemData> g = shop->GetShopGoldenItemById("G1", 0);
    ASSERT_TRUE(g.has_value());
    EXPECT_EQ(g->rewardId, "1001");
    EXPECT_EQ(g->currencyCount, 40);
    EXPECT_TRUE(g->isGolden);
    EXPECT_EQ(g->lockedId, -1);
    EXPECT_FALSE(shop->GetShopDailyItemById("nope", 0).has_value());
}

TEST_F(ShopTest, ADailyRowWithoutItsDropStopsTheGenerationAndTheRecordKeepsItsList) {
    nlohmann::json daily = Rows("tbl_tblshopdailyconfig",
                                {{{"id", "A"}, {"FirstShow", 1}, {"rewards", "coins"}, {"factor", {{"x", 0}, {"y", 0}}}},
                                 {{"id", "B"}, {"FirstShow", 1}, {"rewards", "missing"}},
                                 {{"id", "C"}, {"FirstShow", 1}, {"rewards", "coins"}}});
    StartShop(daily);
    savetest::LogLines log;
    // A is built, B fails on its missing drop, and C is never reached. The list returned here
    // holds the partial result and is separate from the record's list, which stays empty.
    std::vector<ShopItemData>& rows = shop->GetDailyShopItems();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].configId, "A");
    EXPECT_TRUE(Record().ShopDailyItemList.empty());
    EXPECT_TRUE(log.HasError("names no drop record missing"));
}

TEST_F(ShopTest, TheBoxLevelComesFromTheOpeningsBeforeAndPastTheLastRowTheLastHolds) {
    StartShop();
    struct Case {
        int openings, level;
    };
    // The limits are running sums of the exp column: 10, 30 and 60. Reaching a limit already
    // counts for the next level, so 9 is level 1 and 10 is level 2, while 60 and beyond stay on
    // level 3 for want of a further row.
    for (Case c : {Case{0, 1}, Case{9, 1}, Case{10, 2}, Case{29, 2}, Case{30, 3}, Case{59, 3}, Case{60, 3},
                   Case{5000, 3}})
        EXPECT_EQ(GameSystem_Shop::LevelRowForOpenings(c.openings)->Level, c.level) << c.openings;
}

TEST_F(ShopTest, AChipBoxOpeningCountsChargesAndGrantsTogetherOrNotAtAll) {
    StartShop();
    int payments = 0;
    // Counts its calls so that the test can tell a payment that was never asked for from one that
    // was asked for and failed. Its result, the success of the ledger change, decides whether the
    // opening goes on.
    auto pay = [&payments] {
        ++payments;
        return AccountUtil::ModifyAccountItemCount("1002", -10, "shopbox");
    };
    AccountUtil::ModifyAccountItemCount("1002", 100, "test");
    // Taken after the coins for the test are given, so that only the writes of the opening itself
    // are counted.
    int64_t writes = LedgerSaves::Writes();
    ASSERT_TRUE(shop->GetTowerChip(Box("RB"), pay));
    // The first opening of a new record uses the first level: two chips.
    EXPECT_EQ(Count("3007"), 2);
    EXPECT_EQ(Count("1002"), 90);
    EXPECT_EQ(Record().totalLotteryRoleTimes, 1);
    EXPECT_EQ(Record().GetShopOpenCount("RB"), 1);
    ASSERT_EQ(reward->RewardDatas.size(), 1u);
    EXPECT_EQ(reward->RewardDatas[0].ResNumber, 2);
    // Payment, count and chips in one write.
    EXPECT_EQ(LedgerSaves::Writes(), writes + 1);
    EXPECT_EQ(StoredCount("3007"), 2);
    EXPECT_EQ(StoredCount("1002"), 90);
    EXPECT_NE(Stored("ShopData").find("\"totalLotteryRoleTimes\":1"), std::string::npos);

    // The eleventh opening uses the second level.
    Record().totalLotteryRoleTimes = 10;
    // No payment is passed, so nothing is charged. The level depends on the total set to 10 above,
    // which draws 3 chips for 2 + 3 = 5, whereas the box's own count goes on from 1 to 2.
    ASSERT_TRUE(shop->GetTowerChip(Box("RB")));
    EXPECT_EQ(Count("3007"), 5);
    EXPECT_EQ(Record().GetShopOpenCount("RB"), 2);

    // A refused payment: nothing counted or granted.
    EXPECT_FALSE(shop->GetTowerChip(Box("RB"), [] { return false; }));
    EXPECT_EQ(Record().totalLotteryRoleTimes, 11);
    EXPECT_EQ(Count("3007"), 5);

    // Without a tower whose chips the level draws, the opening grants nothing:
    // it is neither charged nor counted.
    SaveDataModule::TowerSave()->BagTowerDatas.clear();
    // Set back to 0 to show the order of steps: the chips are drawn before the payment is asked
    // for, so an empty draw ends the opening without a charge that would have to be returned.
    payments = 0;
    EXPECT_FALSE(shop->GetTowerChip(Box("RB"), pay));
    EXPECT_EQ(payments, 0);
    EXPECT_EQ(Count("1002"), 90);
    EXPECT_EQ(Record().totalLotteryRoleTimes, 11);
}

TEST_F(ShopTest, ALevelRowWithANegativeLevelOpensNothing) {
    // The only row is also the last one, so the level lookup does find it; the opening is then
    // refused because of its negative level, before anything is counted.
    StartShop(nullptr, Rows("tbl_tblroleboxlevelconfig",
                            {{{"level", -1}, {"exp", 10}, {"rewardCount", 2}, {"dropId", "chips"}}}));
    EXPECT_FALSE(shop->GetTowerChip(Box("RB")));
    EXPECT_EQ(Record().totalLotteryRoleTimes, 0);
    EXPECT_EQ(Count("3007"), 0);
}

TEST_F(ShopTest, LotteryDrawsWalkTheRunningWeights) {
    StartShop();
    engine::ScriptedRandom script;
    // The weights of RB add up to 0.6 and then 0.9. 0.5 falls within the first, 0.85 within the
    // second, and 0.95 lies beyond both, which gives -1 because the weights do not reach 1.
    script.Queue({0.5f, 0.85f, 0.95f});
    EXPECT_EQ(shop->GetQualityByBoxType("RB"), 1);
    EXPECT_EQ(shop->GetQualityByBoxType("RB"), 2);
    EXPECT_EQ(shop->GetQualityByBoxType("RB"), -1);  // past the summed weights
    EXPECT_EQ(shop->GetQualityByBoxType("EB"), -1);  // an empty list
    EXPECT_EQ(shop->GetCountByBoxType("nope"), -1);
}

TEST_F(ShopTest, TheShopDotShowsWhatCanBeTaken) {
    StartShop();
    RedPointMgrSystem dots;
    dots.InitSystem();
    dots.BuildTrees();
    struct Case {
        int freeRoleBox, coinAds, diamondAds, unlocked;
        std::vector<int> chapterBoxes;
        bool show;
    };
    // A chapter box can be taken when its level is below playerUnlockedLv and not yet claimed.
    // With 3 unlocked, levels 1 and 2 are passed: claiming only 1 leaves 2 to take, and claiming
    // both leaves nothing. With 1 unlocked no level is passed, so only the other three sources
    // count.
    for (const Case& c : {Case{1, 0, 0, 1, {}, true}, Case{0, 0, 0, 1, {}, false}, Case{0, 1, 0, 1, {}, true},
                          Case{0, 0, 1, 1, {}, true}, Case{0, 0, 0, 3, {1}, true}, Case{0, 0, 0, 3, {1, 2}, false}}) {
        Record().SetFreeOpenCount("RB", c.freeRoleBox);
        Record().AdsAcquireCoinRemainCount = c.coinAds;
        Record().AdsAcquireDiamondRemainCount = c.diamondAds;
        SaveDataModule::GameSave()->playerUnlockedLv = c.unlocked;
        Record().ChapterBoxRecords = c.chapterBoxes;
        EXPECT_EQ(shop->CanGetReward(), c.show) << c.freeRoleBox << c.coinAds << c.diamondAds << c.unlocked;
        // The record was changed directly, so the dot is refreshed by hand before its state is
        // read.
        dots.RefreshShop();
        EXPECT_EQ(dots.GetRoot(E_RedPoint::Shop_Root)->state(), c.show ? ERedPointState::Show : ERedPointState::Hide);
    }
    // The free opening of an equipment box does not count.
    Record().SetFreeOpenCount("RB", 0);
    // RB and both advertisement counters are emptied, and the free opening of EB is left
    // untouched, so it is the one source that could still light the dot.
    Record().AdsAcquireCoinRemainCount = Record().AdsAcquireDiamondRemainCount = 0;
    EXPECT_FALSE(shop->CanSummonReward());
    dots.ReleaseSystem();
}

TEST_F(ShopTest, ChipListsGroupTheFragmentItemsByQuality) {
    StartShop();
    // Only items of type 5 are listed: a and d under quality 2 in table order, c under quality 3.
    // Item b shares quality 2 but has type 1 and is left out.
    DataTableModule::SetTables(savetest::MakeTables(
        {{"tbl_tblitem", Rows("tbl_tblitem", {{{"id", "a"}, {"itemType", 5}, {"itemQuality", 2}},
                                              {{"id", "b"}, {"itemType", 1}, {"itemQuality", 2}},
                                              {{"id", "c"}, {"itemType", 5}, {"itemQuality", 3}},
                                              {{"id", "d"}, {"itemType", 5}, {"itemQuality", 2}}})}}));
    shop->OnDataTableLoaded();
    shop->OnDataTableLoaded();  // a second load does not list a chip twice
    const auto& chips = shop->RoleChipConfigList();
    ASSERT_EQ(chips.size(), 2u);
    ASSERT_EQ(chips.at(2).size(), 2u);
    EXPECT_EQ(chips.at(2)[0]->Id, "a");
    EXPECT_EQ(chips.at(2)[1]->Id, "d");
    EXPECT_EQ(chips.at(3)[0]->Id, "c");
}

}  // namespace
}  // namespace ledgertest
