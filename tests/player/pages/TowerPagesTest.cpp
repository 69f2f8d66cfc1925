/*
 * Drives the tower and hero pages through their models, without a user interface, against real
 * save data and small config tables. Swapping exchanges a carried tower with one from the bag, and
 * upgrading checks the costs, spends them through the ledger, raises the level and tells
 * listeners. The fixture builds the tables, starts the saves and then runs the tower system, which
 * fills the carried and bag lists the tests work on. Tips shown to the player are captured in a
 * list, and stored documents, write counts and analytics show what each click left behind.
 */
#include "framework/events/EventModule.h"
#include "player/pages/HeroPages.h"
#include "player/pages/TowerPages.h"
#include "player/progression/GameSystem_Tower.h"
#include "tests/player/ledger/LedgerFixture.h"

namespace ledgertest {
namespace {

class TowerPagesTest : public LedgerFixture {
protected:
    void SetUp() override {
        LedgerFixture::SetUp();
        TowerPageNeighbours::Reset();
        // The hook keeps a pointer to this fixture, so TearDown resets the neighbours before the
        // fixture goes away.
        TowerPageNeighbours::Get().showTips = [this](const std::string& k, float) { tips.push_back(k); };
        nlohmann::json towers = nlohmann::json::array();
        // Six towers: 1 to 5 share one unlock type and 6 has another, which leaves it locked in
        // the bag. Tower 1 is upgraded with chip 3007 and the others name 3008.
        for (int id = 1; id <= 6; ++id)
            towers.push_back(Row("tbl_tbltower", {{"id", id}, {"unlockType", id == 6 ? 1 : 0}, {"unlockParam", id},
                                                  {"IsBagDisplay", true}, {"IsGainTower", false},
                                                  {"pieceId", id == 1 ? "3007" : "3008"}}, id));
        // Rows exist for levels 1 and 2 of tower 1, so at level 3 there is no further cost. The
        // second cost entry gives just an amount of pieces; its id "any" is not used, because the
        // chip comes from the tower's pieceId.
        nlohmann::json ups = Rows("tbl_tbltowerup",
                                  {{{"id", 101}, {"towerId", 1}, {"level", 1}, {"atkBonus", 10}, {"rangeBonus", 2}, {"nextLevelId", 102},
                                    {"upgradeCost", {{{"id", "1001"}, {"intValue", 50}}, {{"id", "any"}, {"intValue", 10}}}}},
                                   {{"id", 102}, {"towerId", 1}, {"level", 2}, {"atkBonus", 2.5}, {"rangeBonus", 0}, {"nextLevelId", 0},
                                    {"upgradeCost", {{{"id", "1001"}, {"intValue", 80}}, {{"id", "any"}, {"intValue", 20}}}}}});
        nlohmann::json merges = Rows("tbl_tblfourthmerge",
                                     {{{"id", 11}, {"towerId", 1}, {"UnlockFunc", 3}, {"unlockLevel", 2}},
                                      {{"id", 12}, {"towerId", 1}, {"UnlockFunc", 2}, {"unlockLevel", 4}}});
        nlohmann::json heroes = Rows("tbl_tblhero", {{{"id", 50}}, {{"id", 51}}});
        // Hero 51 has a single upgrade row, for level 1, so one upgrade takes it to the top.
        nlohmann::json heroUps = Rows("tbl_tblheroup",
                                      {{{"id", 501}, {"towerId", 51}, {"level", 1}, {"atkBonus", 4}, {"nextLevelId", 0},
                                        {"upgradeCost", {{{"id", "1003"}, {"intValue", 30}}}}}});
        Start({{"tbl_tbltower", towers}, {"tbl_tbltowerup", ups}, {"tbl_tblfourthmerge", merges},
               {"tbl_tblhero", heroes}, {"tbl_tblheroup", heroUps}});
        // The tower system reads the tables and the loaded saves, so it is created after Start and
        // its steps run before the tests look at the lists.
        tower = std::make_unique<GameSystem_Tower>();
        tower->InitSystem();
        tower->OnInitTowerDataHandle();
        tower->InitHeroConfigInfo();
        save = SaveDataModule::TowerSave();
        // The tests count coins from 0. This clears the loaded ledger, not the stored document.
        SaveDataModule::AccountSave()->accountItemDatas.clear();  // no first-run coins
        // Start has already reset both, but the tower system's own setup ran since then; resetting
        // again keeps its work out of the expected numbers.
        LedgerSaves::ResetCounters();
        analyticstest::Reset();
    }
    void TearDown() override {
        // The tower system is released while the save module is still up; the base TearDown comes
        // last.
        tower->ReleaseSystem();
        TowerPageNeighbours::Reset();
        LedgerFixture::TearDown();
    }
    std::unique_ptr<GameSystem_Tower> tower;
    TowerSaveData* save = nullptr;
    std::vector<std::string> tips;
};

TEST_F(TowerPagesTest, SwapPutsTheBagTowerInTheSlotAndTheLeavingOneInTheBag) {
    // Four towers are carried and two are in the bag, so slots run from 0 to 3, with tower 3 in
    // slot 2.
    ASSERT_EQ(save->CarryTowerDatas.size(), 4u);
    ASSERT_EQ(save->BagTowerDatas.size(), 2u);
    TowerPageModel page;
    page.Show();
    EXPECT_EQ(page.bag[0].TowerId, 5);  // unlocked before locked
    int overs = 0;
    EventModule::AddListener<E_GameEvent::SelectTowerOver>(
        GameEventDeliver<E_GameEvent::SelectTowerOver>::FromClosure([&] {
            ++overs;
            page.OnSelectTowerOver();  // as the page does
        }));

    CardInfoModel card;
    ASSERT_TRUE(card.Open(save->BagTowerDatas[0]));
    EXPECT_TRUE(card.useEnabled);
    // A copy is kept because the swap changes the lists from which the announced record came.
    TowerData offered;
    EventModule::AddListener<E_GameEvent::SelectTower>(GameEventDeliver<E_GameEvent::SelectTower>::FromClosure(
        [&](const TowerData& d) {
            offered = d;
            page.OnSelectTower(d);
        }));
    card.OnUseBtnBtnClick();
    ASSERT_TRUE(page.Selecting());
    // The arguments are the slot, the tower leaving it, the tower offered from the bag and whether
    // to send the "tower_change" report.
    EXPECT_TRUE(TowerPageModel::Swap(2, save->CarryTowerDatas[2], offered, true));
    EXPECT_EQ(save->CarryTowerDatas[2].TowerId, 5);
    EXPECT_TRUE(save->CarryTowerDatas[2].IsCarryed);
    EXPECT_EQ(save->CarryTowerDatas.size(), 4u);
    EXPECT_EQ(save->BagTowerDatas.size(), 2u);
    auto leaving = save->GetTowerDataById(3, ETowerArchiveMode::Bag);
    EXPECT_EQ(leaving.TowerId, 3);
    EXPECT_FALSE(leaving.IsCarryed);  // a tower moved to the bag is not carried
    EXPECT_EQ(overs, 1);
    EXPECT_EQ(LedgerSaves::Writes(), 1);
    ASSERT_EQ(analyticstest::Sent().size(), 1u);
    EXPECT_EQ(analyticstest::Sent()[0].name, "tower_change");
    EXPECT_EQ(analyticstest::Sent()[0].params["up_tower_id"], 5);
    EXPECT_EQ(analyticstest::Sent()[0].params["down_tower_id"], 3);
    EXPECT_FALSE(page.Selecting());

    // Refused, with nothing moved or announced: a slot out of range, an offered tower not in the bag.
    const std::vector<TowerData> carriedNow = save->CarryTowerDatas;
    const std::vector<TowerData> bagNow = save->BagTowerDatas;
    // With four slots, 4 is the first index past the end. The third refusal below offers a tower
    // that is already carried and so isn't found in the bag.
    EXPECT_FALSE(TowerPageModel::Swap(4, save->CarryTowerDatas[0], save->BagTowerDatas[0], true));
    EXPECT_FALSE(TowerPageModel::Swap(-1, save->CarryTowerDatas[0], save->BagTowerDatas[0], true));
    EXPECT_FALSE(TowerPageModel::Swap(1, save->CarryTowerDatas[1], save->CarryTowerDatas[0], true));
    EXPECT_EQ(save->CarryTowerDatas, carriedNow);
    EXPECT_EQ(save->BagTowerDatas, bagNow);
    EXPECT_EQ(overs, 1);

    // Without the report (the draggable card's own swap): the same move, no event.
    EXPECT_TRUE(TowerPageModel::Swap(0, save->CarryTowerDatas[0], save->GetTowerDataById(3, ETowerArchiveMode::Bag), false));
    // Tower 3 returns from the bag into slot 0, so tower 1 leaves for the bag this time.
    EXPECT_EQ(save->CarryTowerDatas[0].TowerId, 3);
    EXPECT_EQ(analyticstest::Sent().size(), 1u);
    EXPECT_EQ(overs, 2);

    // Cancel: no tower moves, the document is still saved.
    page.OnSelectTower(save->BagTowerDatas[0]);
    std::vector<TowerData> carried = save->CarryTowerDatas;
    TowerPageModel::Cancel();
    EXPECT_EQ(save->CarryTowerDatas, carried);
    EXPECT_FALSE(page.Selecting());
    // Three writes: one for each of the two swaps that went through and one for the cancel. The
    // refused swaps wrote nothing.
    EXPECT_EQ(LedgerSaves::Writes(), 3);
}

TEST_F(TowerPagesTest, UpgradeSpendsPiecesThenCurrencyAndFindsTheEntryById) {
    // Tower 1 is carried; its record claims otherwise, as a stale copy might.
    TowerData t1 = save->GetTowerDataById(1, ETowerArchiveMode::Carry);
    ASSERT_EQ(t1.TowerId, 1);
    // The card works on its own copy of the record, so the wrong flag stays in the card and the
    // saved list is unaffected.
    t1.IsCarryed = false;
    CardInfoModel card;
    ASSERT_TRUE(card.Open(t1));
    EXPECT_EQ(card.atkText, "10.00");
    // The gain shown is the atkBonus of the level 2 row, the next one.
    EXPECT_EQ(card.addAtkText, "+2.5");
    EXPECT_TRUE(card.progress.shortOfPieces);
    EXPECT_EQ(card.progress.text, "0/10");

    // The upgrade needs 50 coins and 10 chips and there are none of either. Currency is checked
    // first, so its tip is the one shown.
    EXPECT_EQ(card.OnUpLevelBtnBtnClick(), CardInfoModel::UpgradeResult::CurrencyShort);
    EXPECT_EQ(tips, (std::vector<std::string>{"Up_Tip_1"}));  // both short: the currency tip
    AccountUtil::ModifyAccountItemCount("1001", 60, "x");
    AccountUtil::ModifyAccountItemCount("3007", 3, "x");
    card.ShowTowerUpLevelProgress();
    EXPECT_FLOAT_EQ(card.progress.fill, 0.3f);
    // 60 coins now cover the 50, so the check gets as far as the 3 chips out of 10.
    EXPECT_EQ(card.OnUpLevelBtnBtnClick(), CardInfoModel::UpgradeResult::PiecesShort);
    EXPECT_EQ(tips.back(), "Up_Tip_2");
    AccountUtil::ModifyAccountItemCount("3007", 9, "x");
    card.ShowTowerUpLevelProgress();
    EXPECT_FALSE(card.progress.shortOfPieces);
    // The chips are now 3 + 9 = 12 of 10, and the bar is held at full instead of showing 1.2.
    EXPECT_FLOAT_EQ(card.progress.fill, 1.0f);

    std::vector<std::pair<int, bool>> upgrades;
    EventModule::AddListener<E_GameEvent::TowerUpgrade>(GameEventDeliver<E_GameEvent::TowerUpgrade>::FromClosure(
        [&](int id, bool carried) { upgrades.emplace_back(id, carried); }));
    analyticstest::Reset();
    LedgerSaves::ResetCounters();
    // The upgrade takes 10 of 12 chips and 50 of 60 coins, leaving 2 and 10.
    EXPECT_EQ(card.OnUpLevelBtnBtnClick(), CardInfoModel::UpgradeResult::Upgraded);
    EXPECT_EQ(Count("3007"), 2);
    EXPECT_EQ(Count("1001"), 10);
    EXPECT_EQ(save->GetTowerDataById(1, ETowerArchiveMode::Carry).TowerLevel, 2);
    EXPECT_EQ(save->BagTowerDatas.size(), 2u);  // found by id, not by the stale flag
    ASSERT_EQ(upgrades.size(), 1u);
    // Pieces spent before the currency, then "tower_up" with the new level.
    ASSERT_EQ(analyticstest::Sent().size(), 3u);
    EXPECT_EQ(analyticstest::Sent()[0].params["res_id"], "3007");
    EXPECT_EQ(analyticstest::Sent()[1].params["res_id"], "1001");
    EXPECT_EQ(analyticstest::Sent()[2].name, "tower_up");
    EXPECT_EQ(analyticstest::Sent()[2].params["tower_level"], 2);
    // The page's TowerUpgrade handler: the stale flag names the bag, where the
    // tower is not; the record is kept rather than replaced by an empty one.
    card.OnTowerUpgrade(upgrades[0].first, upgrades[0].second);
    EXPECT_EQ(card.record.TowerId, 1);
    EXPECT_EQ(card.record.TowerLevel, 2);
    // The ledger, the tower level and the level-5 merge flag reached by level 2.
    EXPECT_EQ(StoredCount("3007"), 2);
    EXPECT_NE(Stored("TowerData").find("\"TowerLevel\":2"), std::string::npos);
    // Reaching level 2 meets merge row 11, which sets this flag for tower 1. Row 12 asks for level
    // 4, so Choice stays unset.
    EXPECT_TRUE(SaveDataModule::GameSave()->Level5Merge(1));
    EXPECT_FALSE(SaveDataModule::GameSave()->Choice);  // needs level 4
    ASSERT_EQ(card.m_FourthMergeIndexs, (std::vector<int>{11, 12}));
    EXPECT_TRUE(FourthMergeSkilView(11, card.record).unlocked);
    EXPECT_FALSE(FourthMergeSkilView(12, card.record).unlocked);
    // The card already shows the cost of the next step, 80 coins from the level 2 row, against the
    // 10 that are left.
    EXPECT_EQ(card.upCountText, "80");
    EXPECT_FALSE(card.upCountAffordable);
}

TEST_F(TowerPagesTest, MissingTowerRowsAndTopLevel) {
    savetest::LogLines log;
    TowerData ghost;
    ghost.TowerId = 77;
    CardInfoModel card;
    EXPECT_FALSE(card.Open(ghost));
    EXPECT_TRUE(log.HasError("防御塔配置文件不存在，对应id = 77"));
    EXPECT_EQ(NewTowerTipModel().Open(77), nullptr);
    ASSERT_NE(NewTowerTipModel().Open(2), nullptr);
    TowerData top = save->GetTowerDataById(1, ETowerArchiveMode::All);
    // No upgrade row exists for level 3, so the card opens without a cost and the button reports
    // NoCost. The change is made on a copy and doesn't touch the saved tower.
    top.TowerLevel = 3;
    ASSERT_TRUE(card.Open(top));
    EXPECT_FALSE(card.progress.hasCost);
    EXPECT_EQ(card.OnUpLevelBtnBtnClick(), CardInfoModel::UpgradeResult::NoCost);
}

TEST_F(TowerPagesTest, HeroPagesSelectAndUpgrade) {
    HeroPageModel page;
    savetest::LogLines log;
    // No hero has been added yet, so showing the page logs an error instead of selecting one.
    page.Show();
    EXPECT_TRUE(log.HasError("主塔未解锁"));
    TowerData h50, h51;
    h50.TowerId = 50;
    h50.TowerLevel = 1;
    h51.TowerId = 51;
    h51.TowerLevel = 1;
    save->AddHeroTowerData(h50);
    save->AddHeroTowerData(h51);
    // The first hero added becomes the current one, and adding a second doesn't replace it.
    ASSERT_EQ(save->CurHeroTowerId, 50);
    ASSERT_TRUE(page.ShowHeroPage(51));
    EXPECT_TRUE(page.selectEnabled);
    // Highlighted marks the hero being viewed and carried the one in use. They differ until the
    // select button makes 51 the current hero.
    EXPECT_TRUE(page.cards[1].highlighted);
    EXPECT_TRUE(page.cards[0].carried);
    page.OnSelectBtnClick();
    EXPECT_EQ(save->CurHeroTowerId, 51);
    EXPECT_FALSE(page.selectEnabled);
    EXPECT_TRUE(page.cards[1].carried);

    HeroInfoModel info;
    ASSERT_TRUE(info.Open(save->HeroTowerDatas[1]));
    // One short of the 30 the upgrade costs, so the next single unit meets the price exactly and
    // the balance ends at 0.
    AccountUtil::ModifyAccountItemCount("1003", 29, "x");
    EXPECT_EQ(info.OnUpBtnClick(), HeroInfoModel::UpgradeResult::Short);
    EXPECT_EQ(tips.back(), "精粹不足");
    AccountUtil::ModifyAccountItemCount("1003", 1, "x");
    EXPECT_EQ(info.OnUpBtnClick(), HeroInfoModel::UpgradeResult::Upgraded);
    EXPECT_EQ(save->HeroTowerDatas[1].TowerLevel, 2);
    EXPECT_EQ(Count("1003"), 0);
    // The hero is now at level 2, for which no upgrade row exists, so the result is NoCost rather
    // than Short despite the empty balance.
    EXPECT_EQ(info.OnUpBtnClick(), HeroInfoModel::UpgradeResult::NoCost);  // top level
}

}  // namespace
}  // namespace ledgertest
