/*
 * Exercises three talent systems against the ledger and the saves. The tree page sells its rows in
 * order, paying from the ledger and storing the payment and the progress together. The chain
 * spends run coins, moves an index forward and turns the active rows into property additions. The
 * roll talents count equal slots on a floor, scale them by a combo rate and add the result to the
 * player's property rates.
 */
#include "framework/events/EventModule.h"
#include "player/progression/RollTalentHelper.h"
#include "player/progression/TalentTree.h"
#include "tests/player/ledger/LedgerFixture.h"

namespace ledgertest {
namespace {

class TalentTest : public LedgerFixture {
protected:
    // Row i costs 10 * (i + 1), has the value i + 1 and alternates between talent types 2 and 0;
    // the third row, for example, costs 30, has type 2 and value 3. The chain always has three
    // rows, whatever the argument.
    void StartTree(int rows) {
        nlohmann::json tree = nlohmann::json::array();
        for (int i = 0; i < rows; ++i)
            tree.push_back(Row("tbl_tbltalenttree", {{"id", i + 1}, {"costKey", "1003"}, {"costValue", 10 * (i + 1)},
                                                     {"talentTreeType", i % 2 == 0 ? 2 : 0}, {"value", i + 1}}, i));
        nlohmann::json chain = Rows("tbl_tbltalent", {{{"id", 1}, {"PropertyType", 15}, {"Cost", 5}, {"Value", 5}},
                                                      {{"id", 2}, {"PropertyType", 5}, {"Cost", 7}, {"Value", 10}},
                                                      {{"id", 3}, {"PropertyType", 29}, {"Cost", 9}, {"Value", 3}}});
        Start({{"tbl_tbltalenttree", tree}, {"tbl_tbltalent", chain}});
        EventModule::AddListener<E_GameEvent::TalentUpGrade>(
            GameEventDeliver<E_GameEvent::TalentUpGrade>::FromClosure([this](const cfg::TalentTreeConfig* c) {
                bought.push_back(c->Id);
            }));
    }
    std::vector<int> bought;
};

TEST_F(TalentTest, TreePurchasePaysCountsAndSavesTogether) {
    StartTree(6);
    TalentTreePageModel page;
    page.Build();
    ASSERT_EQ(page.Nodes().size(), 6u);
    // Only the next row to buy waits for unlocking, and it is grey as long as its cost is not
    // covered.
    EXPECT_EQ(page.Nodes()[0].state, TalentNodeState::WaitUnLock);
    EXPECT_EQ(page.Nodes()[1].state, TalentNodeState::Lock);
    EXPECT_TRUE(page.Nodes()[0].grey);
    EXPECT_EQ(page.ScrollTargetY(100.0f), 100.0f);

    savetest::LogLines log;
    EXPECT_FALSE(page.UnLockTalent());  // nothing in the ledger
    EXPECT_EQ(SaveDataModule::TalentSave()->unLockNum, 0);

    AccountUtil::ModifyAccountItemCount("1003", 9, "x");
    EXPECT_FALSE(page.UnLockTalent());  // one short
    AccountUtil::ModifyAccountItemCount("1003", 1, "x");
    // The grey flag is page state, so the page has to be told about the ledger change before the
    // flag is read.
    page.OnItemUpdate();
    EXPECT_FALSE(page.Nodes()[0].grey);
    // The top-ups may have written too; resetting here makes the count below cover the purchase
    // alone.
    LedgerSaves::ResetCounters();
    EXPECT_TRUE(page.UnLockTalent());
    EXPECT_EQ(Count("1003"), 0);
    EXPECT_EQ(bought, (std::vector<int>{1}));
    EXPECT_EQ(LedgerSaves::Writes(), 1);  // ledger and talent record in one write
    EXPECT_EQ(StoredCount("1003"), 0);
    EXPECT_NE(Stored("TalentSave").find("\"unLockNum\":1"), std::string::npos);
    EXPECT_EQ(page.Nodes()[0].state, TalentNodeState::UnLock);
    EXPECT_EQ(page.Nodes()[1].state, TalentNodeState::WaitUnLock);
    EXPECT_EQ(analyticstest::Sent().back().params["reason"], "解锁天赋！");

    // A second purchase waits for the animation.
    AccountUtil::ModifyAccountItemCount("1003", 1000, "x");
    EXPECT_FALSE(page.UnLockTalent());
    page.FinishAnimation();
    EXPECT_TRUE(page.UnLockTalent());
    const TalentData* t = SaveDataModule::TalentSave();
    // Two rows are bought: the first gave 1 to its type and the second 2 to the other. A type with
    // no bought row yields 0.
    EXPECT_EQ(t->GetTalentNum(cfg::E_TalentType::AddHp), 1);
    EXPECT_EQ(t->GetTalentNum(cfg::E_TalentType::AddWeaponAtk), 2);
    EXPECT_EQ(t->GetTalentNum(cfg::E_TalentType::AddFreezeTime), 0);
    // The five rows after the first cost 20 + 30 + 40 + 50 + 60 = 200 out of 1000. The final
    // refusal therefore comes from running out of rows, not of currency.
    for (int i = 2; i < 6; ++i) {
        page.FinishAnimation();
        EXPECT_TRUE(page.UnLockTalent());
    }
    page.FinishAnimation();
    EXPECT_FALSE(page.UnLockTalent());  // every row bought
    for (const auto& n : page.Nodes()) EXPECT_EQ(n.state, TalentNodeState::UnLock);
}

TEST_F(TalentTest, ChainBuysWithRunCoinsAndYieldsPropertyAdditions) {
    StartTree(1);
    GameSaveData* game = SaveDataModule::GameSave();
    game->currencies = {0, 11, 0};
    // activeIdx is the index of the last bought row, so -1 means none. The first row takes 5 of
    // the 11 coins and leaves 6; a refused purchase moves neither.
    game->activeIdx = -1;
    EXPECT_TRUE(TalentUtil::UpgradeTalent());
    EXPECT_EQ(game->activeIdx, 0);
    EXPECT_EQ(game->GetCurrency(cfg::E_Currency::Coin), 6);
    EXPECT_FALSE(TalentUtil::UpgradeTalent());  // 6 coins, the next row costs 7
    EXPECT_EQ(game->activeIdx, 0);

    // Index 2 is the last of the three rows, so all of them count as active.
    game->activeIdx = 2;
    TalentUtil::RefreshPlayerUnitPropertyAddition();
    auto& table = TalentUtil::PlayerUnitPropertyAddition;
    // The property type decides the slot and the scale: 15 puts 5 into x as 0.05, 5 puts 10 into y
    // as 0.1, and 29 keeps 3 unscaled in x.
    EXPECT_FLOAT_EQ(table.at(15).x, 0.05f);
    EXPECT_FLOAT_EQ(table.at(15).y, 0.0f);
    EXPECT_FLOAT_EQ(table.at(5).y, 0.1f);
    EXPECT_FLOAT_EQ(table.at(29).x, 3.0f);
    EXPECT_EQ(table.count(1), 0u);
    EXPECT_FALSE(TalentUtil::UpgradeTalent());  // chain complete
}

TEST_F(TalentTest, RollTalentFloorsCountCombosAndCosts) {
    nlohmann::json levels = Rows("tbl_tblrolltalentlevel", {{{"id", 0}}, {{"id", 1}}});
    nlohmann::json props = Rows("tbl_tblrolltalentprop", {{{"PropertyType", 5}, {"Value", 10}}, {{"PropertyType", 8}, {"Value", 4}}});
    Start({{"tbl_tblrolltalentlevel", levels}, {"tbl_tblrolltalentprop", props}},
          {{"talPairRate", 1.5}, {"talThreeRate", 2.0},
           {"talRerollCost0", {{{"id", 1}, {"count", 1}}}},
           {"talRerollCost1", {{{"id", 1}, {"count", 2}}}},
           {"talRerollCost2", {{{"id", 1}, {"count", 3}}}}});
    GameSaveData* game = SaveDataModule::GameSave();
    game->rollTalents.clear();
    // The level is the number of floors already rolled, and it picks the row with that Id; with no
    // floors this is row 0.
    EXPECT_EQ(RollTalentHelper::CurLevel(), 0);
    ASSERT_NE(RollTalentHelper::CurTalent(), nullptr);
    EXPECT_EQ(RollTalentHelper::CurTalent()->Id, 0);

    using S = RollTalentSlotData;
    // Each slot gets the number of slots with its own type, so 5, 8, 5 gives 2, 1, 2. Type 0 is
    // counted like the others.
    EXPECT_EQ(RollTalentHelper::CalcTalCount({S{5, false}, S{5, false}, S{5, false}}), (std::vector<int>{3, 3, 3}));
    EXPECT_EQ(RollTalentHelper::CalcTalCount({S{5, false}, S{8, false}, S{5, false}}), (std::vector<int>{2, 1, 2}));
    EXPECT_EQ(RollTalentHelper::CalcTalCount({S{0, false}, S{0, false}, S{8, false}}), (std::vector<int>{2, 2, 1}));
    EXPECT_TRUE(RollTalentHelper::CalcTalCount({}).empty());
    // Counts above three use the rate for three, and counts below two leave the value unscaled.
    EXPECT_FLOAT_EQ(RollTalentHelper::GetComboRate(4), 2.0f);
    EXPECT_FLOAT_EQ(RollTalentHelper::GetComboRate(3), 2.0f);
    EXPECT_FLOAT_EQ(RollTalentHelper::GetComboRate(2), 1.5f);
    EXPECT_FLOAT_EQ(RollTalentHelper::GetComboRate(0), 1.0f);

    // Two floors are stored, but the level table ends at Id 1, so there is no current talent. The
    // flag in a slot marks it as locked.
    game->rollTalents = {{S{5, true}, S{5, true}, S{5, false}}, {S{8, true}, S{5, true}, S{99, true}}};
    EXPECT_EQ(RollTalentHelper::CurLevel(), 2);
    EXPECT_EQ(RollTalentHelper::CurTalent(), nullptr);
    EXPECT_EQ(RollTalentHelper::GetLockCount(0), 2);
    EXPECT_EQ(RollTalentHelper::GetRerollCost(0)[0].Count, 3);
    // Floor 1 has three locked slots and no cost entry of its own; it pays the same as two locked
    // slots.
    EXPECT_EQ(RollTalentHelper::GetRerollCost(1)[0].Count, 3);
    EXPECT_THROW(RollTalentHelper::GetLockCount(5), std::out_of_range);

    PropertyHelper::UpdateProperty();
    // Floor 0: three of Attack at 10% x 2.0; floor 1: one Attack, one AttackRate.
    EXPECT_NEAR(PropertyHelper::PlayerUnitRate()[5], 3 * 10 * 2.0 * 0.01 + 10 * 0.01, 1e-5);
    EXPECT_NEAR(PropertyHelper::PlayerUnitRate()[8], 4 * 0.01, 1e-5);
    // UpdateTalent adds on top of the current rates without clearing them, so an extra call
    // doubles the share from 0.04 to 0.08.
    PropertyHelper::UpdateTalent();  // adds again
    EXPECT_NEAR(PropertyHelper::PlayerUnitRate()[8], 8 * 0.01, 1e-5);
    std::array<float, 8> small{};
    // The length is checked up front: index 5 would fit into eight entries, yet nothing is
    // written.
    PropertyHelper::AddTalent(small.data(), 8);  // too short: nothing
    EXPECT_EQ(small[5], 0.0f);
}

}  // namespace
}  // namespace ledgertest
