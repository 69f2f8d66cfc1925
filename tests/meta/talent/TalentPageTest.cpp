// The talent chain page over its shipped template: row states by owned rows
// and player level, building 50 units a frame, the purchase through the
// button (coins paid, record written at once, level line moved on), the tip
// bubble, and a page reopened from the cache listing every row once.
#include <algorithm>

#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "framework/localisation/LanguageHelper.h"
#include "player/progression/TalentTree.h"
#include "tests/meta/talent/MetaPageFixture.h"

namespace metatest {
namespace {

// Makes n rows in chain order, with ids one above the index. Even rows raise attack by 2.5 and odd
// ones add one base life; row i costs 100 + 10 * i. By default four rows share a level: rows 0 to
// 3 need level 1 and row 4 needs level 2.
nlohmann::json TalentRows(int n, int accentEvery = 4) {
    nlohmann::json a = nlohmann::json::array();
    for (int i = 0; i < n; ++i)
        a.push_back(ledgertest::Row("tbl_tbltalent", {{"id", i + 1},
                                                      {"PropertyType", i % 2 == 0 ? 5 : 29},
                                                      {"Cost", 100 + 10 * i},
                                                      {"Value", i % 2 == 0 ? 2.5 : 1.0},
                                                      {"Desc", "Talent_Desc_" + std::to_string(i)},
                                                      {"AccentLevel", 1 + i / accentEvery}},
                                    0));
    return a;
}

class TalentPageTest : public MetaPageFixture {
protected:
    // Only the number of rows and the caching vary between tests, so costs and levels can be
    // worked out from a row's index.
    void StartWith(int rows, bool cache = false) {
        StartPages({{"tbl_tbltalent", TalentRows(rows)}, {"tbl_tblcurrency", Currencies()}}, nlohmann::json::object(),
                   {{E_UIPageType::UI_TalentPage, "UI/Pages/Meta/UI_TalentPage", cache}});
    }
    static nlohmann::json Currencies() {
        return ledgertest::Rows("tbl_tblcurrency", {{{"type", 0}, {"icon", "Exp"}},
                                                     {{"type", 1}, {"icon", "Coin"}},
                                                     {{"type", 2}, {"icon", "Token"}}});
    }
    // Opening finishes before the units are built, so this waits up to ten more frames for Built.
    // The tables used with it have at most 8 rows, far below one frame's 50 units. The page may be
    // null.
    UITalentPage* OpenBuilt() {
        auto* page = Open<UITalentPage>(E_UIPageType::UI_TalentPage);
        for (int i = 0; i < 10 && page && !page->Built(); ++i) Frames(1, 1.0f / 60.0f);
        EXPECT_TRUE(page && page->Built());
        return page;
    }
    // The states are in list order, so entry i belongs to row i of the table.
    static std::vector<E_TalentState> States(const UITalentPage* page) {
        std::vector<E_TalentState> s;
        for (auto* e : page->unitList) s.push_back(e->Tree0_Unit->state);
        return s;
    }
};

TEST_F(TalentPageTest, RowStatesFollowTheOwnedRowsAndThePlayerLevel) {
    // index and activeIdx count from 0, with activeIdx -1 for nothing owned, while id counts from
    // 1. Mixing them up shifts every state by one row.
    struct Case {
        const char* what;
        int index, id, accent, activeIdx, level;
        E_TalentState state;
    };
    using S = E_TalentState;
    // Owned rows are active whatever their level: the last owned row asks for level 9 at player
    // level 1. For a row one level ahead the id decides: id 5 leaves 1 when divided by 4 and is
    // the first of its level, so it is marked; id 6 is not.
    const Case cases[] = {
        {"a new player's first row", 0, 1, 1, -1, 1, S::NextActive},
        {"a new player's second row of the same level", 1, 2, 1, -1, 1, S::NextNextActive},
        {"an owned row", 3, 4, 1, 3, 1, S::Active},
        {"the last owned row", 5, 6, 9, 5, 1, S::Active},
        {"the next row once its level is reached", 6, 7, 2, 5, 2, S::NextActive},
        {"next level, id mod 4 = 1", 4, 5, 2, 1, 1, S::NextLevelActive},
        {"next level, id mod 4 = 2", 5, 6, 2, 1, 1, S::Inactive},
        {"two levels ahead, id mod 4 = 1", 8, 9, 3, 1, 1, S::Inactive},
        {"the next row whose level is not reached", 2, 3, 5, 1, 2, S::Inactive},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The state depends on the id and the level of the row, so the other columns are left out
        // and no page is needed.
        nlohmann::json j = ledgertest::Row("tbl_tbltalent", {{"id", c.id}, {"AccentLevel", c.accent}});
        cfg::TalentConfig row(j);
        EXPECT_EQ(GetTree_0_State(c.index, row, c.activeIdx, c.level), c.state);
    }
}

TEST_F(TalentPageTest, BuildsFiftyUnitsAFrameThenScrollsToTheBuyableOne) {
    StartWith(120);
    Game().playerLevel = 1;
    Game().activeIdx = -1;
    // Opened without OpenBuilt, which would step frames of its own and spoil the count below.
    auto* page = Open<UITalentPage>(E_UIPageType::UI_TalentPage);
    ASSERT_NE(page, nullptr);
    std::vector<size_t> counts;
    // With 120 rows at 50 a frame the list grows by 50, 50 and 20. Two more frames follow to show
    // that nothing is added after the last row.
    for (int i = 0; i < 5; ++i) {
        Frames(1, 1.0f / 60.0f);
        counts.push_back(page->unitList.size());
    }
    // The open frame built none; then rows 0-49, 50-99, 100-119, and the scroll a frame later.
    EXPECT_EQ(counts, (std::vector<size_t>{50, 100, 120, 120, 120}));
    // Built must be set by now, one frame after the last units at the earliest, because the scroll
    // belongs to the building.
    ASSERT_TRUE(page->Built());
    const auto states = States(page);
    EXPECT_EQ(states[0], E_TalentState::NextActive);
    EXPECT_EQ(states[1], E_TalentState::NextNextActive);
    EXPECT_EQ(states[4], E_TalentState::NextLevelActive) << "level 2, id 5";
    EXPECT_EQ(states[5], E_TalentState::Inactive);
    // Only the buyable row shows its button and its level line; the guide marker is on its button.
    for (size_t i = 0; i < page->unitList.size(); ++i) {
        // At activeIdx -1 the buyable row is row 0.
        UITalentUnit* u = page->unitList[i]->Tree0_Unit;
        EXPECT_EQ(u->UpgradeButton->gameObject()->activeSelf(), i == 0) << i;
        EXPECT_EQ(u->levelLine->activeSelf(), i == 0) << i;
    }
    // The marker's presence is asserted first, so the lookup that follows reads an entry that is
    // really there.
    ASSERT_TRUE(GuideObjectMarker::Global().count("Talent0_UpdateBtn"));
    EXPECT_EQ(GuideObjectMarker::Global()["Talent0_UpdateBtn"].Get()->gameObject(),
              page->unitList[0]->Tree0_Unit->UpgradeButton->gameObject());
    // The page keeps the level line of the buyable row, so this reference has to move whenever
    // that row changes.
    EXPECT_EQ(page->LevelLineRect, page->unitList[0]->Tree0_Unit->levelLine->transform());
    EXPECT_EQ(page->unitList[0]->Tree0_Unit->txtValue->text(), "2.5%");
    EXPECT_EQ(page->unitList[1]->Tree0_Unit->txtValue->text(), "+1");
}

TEST_F(TalentPageTest, APurchasePaysCoinsWritesTheRecordAndMovesToTheNextRow) {
    StartWith(8);
    Game().playerLevel = 1;
    // Row 0 is owned, which makes row 1 the next one. The 250 coins pay for row 1 (110) and row 2
    // (120) but not also for row 3 (130).
    Game().activeIdx = 0;
    Game().currencies = {0, 250, 0};
    UITalentPage* page = OpenBuilt();
    ASSERT_NE(page, nullptr);
    UITalentUnit* next = page->unitList[1]->Tree0_Unit;
    ASSERT_EQ(next->state, E_TalentState::NextActive);
    EXPECT_EQ(next->UpgradeButtonTxt->text(), LanguageUtil::GetText("Talent_Btn_Upgrade")) << "affordable";
    EXPECT_TRUE(next->up->activeSelf());

    next->UpgradeButton->Click();  // row 1 costs 110
    EXPECT_EQ(Game().activeIdx, 1);
    EXPECT_EQ(Game().GetCurrency(cfg::E_Currency::Coin), 140);
    // Read before another frame runs, so the write belongs to the purchase and not to a later
    // save.
    nlohmann::json stored = StoredGame();
    EXPECT_EQ(stored["activeIdx"], 1) << "written at once";
    EXPECT_EQ(stored["currencies"][1], 140);
    // The states are fetched again for each check, as the vector is a copy made at the time of the
    // call.
    EXPECT_EQ(States(page)[0], E_TalentState::Active);
    EXPECT_EQ(States(page)[1], E_TalentState::Active);
    EXPECT_EQ(States(page)[2], E_TalentState::NextActive);
    EXPECT_EQ(page->LevelLineRect, page->unitList[2]->Tree0_Unit->levelLine->transform());
    EXPECT_TRUE(next->mask->activeSelf()) << "the purchase fill plays";
    // 70 frames, a little over a second, outlast the fill. Afterwards the mask is hidden and the
    // fill image stays full, as it does on an owned row.
    Frames(70, 1.0f / 60.0f);
    EXPECT_FALSE(next->mask->activeSelf());
    EXPECT_FLOAT_EQ(next->lvUpAnimImage->fillAmount(), 1.0f);
    EXPECT_TRUE(tips.empty());

    // Row 2 (120) is affordable with 140; row 3 (130) then is not.
    UITalentUnit* third = page->unitList[2]->Tree0_Unit;
    third->UpgradeButton->Click();
    EXPECT_EQ(Game().GetCurrency(cfg::E_Currency::Coin), 20);
    UITalentUnit* fourth = page->unitList[3]->Tree0_Unit;
    // The label changes as soon as row 3 becomes the next one, before it is clicked, since 140 -
    // 120 leaves 20 coins.
    EXPECT_EQ(fourth->UpgradeButtonTxt->text(), LanguageUtil::GetText("Talent_Btn_NoCoins")) << "too few coins";
    EXPECT_FALSE(fourth->up->activeSelf());
    // The button still takes the click without enough coins; it answers with the tip instead of a
    // purchase.
    fourth->UpgradeButton->Click();
    EXPECT_EQ(Game().activeIdx, 2) << "nothing bought";
    EXPECT_EQ(Game().GetCurrency(cfg::E_Currency::Coin), 20);
    ASSERT_EQ(tips.size(), 1u);
    EXPECT_EQ(tips[0].first, LanguageHelper::GetFormatText(LanguageHelper::Tips_NotEnoughRes,
                                                          LanguageHelper::GetCurrencyName(cfg::E_Currency::Coin)));
    // The tip here is shown for half a second, while the castle page shows its own for three.
    EXPECT_FLOAT_EQ(tips[0].second, 0.5f);
}

TEST_F(TalentPageTest, BuyingTheLastRowLeavesNoBuyableUnit) {
    StartWith(3);
    // Player level 5 keeps the level from being the limit. With three rows and row 1 owned, only
    // row 2 is left to buy.
    Game().playerLevel = 5;
    Game().activeIdx = 1;
    Game().currencies = {0, 1000, 0};
    UITalentPage* page = OpenBuilt();
    page->unitList[2]->Tree0_Unit->UpgradeButton->Click();
    EXPECT_EQ(Game().activeIdx, 2);
    const auto s = States(page);
    EXPECT_TRUE(std::all_of(s.begin(), s.end(), [](E_TalentState x) { return x == E_TalentState::Active; }));
    // Asking again past the end returns false and takes nothing: 1000 - 120 = 880 coins remain
    // from the one purchase.
    EXPECT_FALSE(TalentUtil::UpgradeTalent()) << "the chain is complete";
    EXPECT_EQ(Game().GetCurrency(cfg::E_Currency::Coin), 1000 - 120);
}

// The bubble stands 250 canvas units above the unit, and one near the top
// edge is kept on the screen.
TEST_F(TalentPageTest, TheTipStandsAboveItsUnitAndStaysOnTheScreen) {
    StartWith(6);
    UITalentPage* page = OpenBuilt();
    ASSERT_TRUE(page->tips && page->tips->bubble);
    auto* bubble = dynamic_cast<engine::RectTransform*>(page->tips->bubble->transform());
    ASSERT_NE(bubble, nullptr);
    auto* canvas = dynamic_cast<engine::RectTransform*>(page->tips->bubble->transform()->root());
    ASSERT_NE(canvas, nullptr);
    // A bubble narrower than this test's canvas (the shipped one fits the game's).
    bubble->SetSizeDelta({canvas->rect().width / 2.0f, 300.0f});
    // Event positions are in world units and the distances in canvas units, so every distance
    // below is multiplied by the scale.
    const float scale = bubble->lossyScale().y;
    const cfg::TalentConfig& row = DataTableModule::Tables()->TblTalent.DataList()[0];
    // Sends the same event a unit does, with a free position. The row is passed by address and
    // belongs to the loaded tables, which outlive the bubble's use of it here.
    auto show = [&](engine::Vector2 at) {
        EventModule::BroadCast<E_GameEvent::Talent_Tips>(at, false, false, EventAction{}, &row);
    };
    // Mid-screen: straight above.
    const engine::Vector3 mid = canvas->position();
    // 100 below the middle plus the 250 of the bubble's offset gives 150 above the middle.
    show({mid.x, mid.y - 100.0f * scale});
    ASSERT_TRUE(page->tips->Shown());
    EXPECT_NEAR(bubble->position().x, mid.x, 1e-3f);
    EXPECT_NEAR(bubble->position().y, mid.y + 150.0f * scale, 1e-3f);
    // At the top edge: moved down until its top is on the screen.
    const float halfCanvas = canvas->rect().height / 2.0f;
    // The unit is right at the top edge, so the offset alone would put the bubble's centre 250
    // above the screen.
    show({mid.x, mid.y + halfCanvas * scale});
    // The centre plus half the height is the bubble's top edge, which may touch the canvas edge
    // but not pass it.
    EXPECT_LE(bubble->anchoredPosition().y + bubble->rect().height / 2.0f, halfCanvas + 1e-3f);
    EXPECT_LT(bubble->position().y, mid.y + (halfCanvas + 250.0f) * scale) << "not left above the screen";
}

TEST_F(TalentPageTest, TheTipTellsTheRowAndOffersThePurchaseOnlyOnTheBuyableOne) {
    StartWith(6);
    // Row 0 is owned and row 1, at 110 coins, is the buyable one, well within 500.
    Game().activeIdx = 0;
    Game().currencies = {0, 500, 0};
    UITalentPage* page = OpenBuilt();
    ASSERT_NE(page->tips, nullptr);
    EXPECT_FALSE(page->tips->Shown());

    // Row 3 costs 100 + 3 * 10 = 130. The tip tells its text and price although it cannot be
    // bought yet.
    page->unitList[3]->Tree0_Unit->showTips->Click();  // not buyable
    EXPECT_TRUE(page->tips->Shown());
    EXPECT_EQ(page->tips->lvInfo->text(), "Talent_Desc_3");
    EXPECT_EQ(page->tips->needCoin->text(), "130");
    EXPECT_FALSE(page->tips->upgradeBtn->gameObject()->activeSelf());

    // Clicked while the first tip is still open, so the bubble has to switch rows and bring its
    // button back.
    page->unitList[1]->Tree0_Unit->showTips->Click();  // the buyable row
    EXPECT_TRUE(page->tips->upgradeBtn->gameObject()->activeSelf());
    page->tips->upgradeBtn->Click();
    EXPECT_EQ(Game().activeIdx, 1) << "the bubble's button buys the row";
    EXPECT_FALSE(page->tips->Shown());

    // A small scroll of the list closes a shown tip.
    page->unitList[2]->Tree0_Unit->showTips->Click();
    // The list scrolls after a purchase, and such movement closes a tip. The motion is waited out
    // and the tip opened again, so that only the movement made below can close it.
    Frames(40, 1.0f / 60.0f);  // the scroll motion after the purchase ends
    page->unitList[2]->Tree0_Unit->showTips->Click();
    ASSERT_TRUE(page->tips->Shown());
    // The still list comes first: without this check a tip that closed by itself after a frame
    // would pass the test.
    Frames(2, 1.0f / 60.0f);
    EXPECT_TRUE(page->tips->Shown()) << "a still list keeps it";
    // Ten units are enough to count as a scroll.
    page->container->SetAnchoredPosition(page->container->anchoredPosition() + engine::Vector2{0, 10});
    Frames(2, 1.0f / 60.0f);
    EXPECT_FALSE(page->tips->Shown());
}

TEST_F(TalentPageTest, AReopenedCachedPageListsEveryRowOnce) {
    StartWith(7, /*cache=*/true);
    UITalentPage* page = OpenBuilt();
    ASSERT_NE(page, nullptr);
    ui->ClosePage(E_UIPageType::UI_TalentPage, false);
    Frames(2, 1.0f / 60.0f);
    // One pooled page shows that closing kept it, which the reopening below relies on.
    ASSERT_EQ(ui->PooledPages().size(), 1u);
    UITalentPage* again = OpenBuilt();
    ASSERT_EQ(again, page) << "the cached page";
    Frames(2, 1.0f / 60.0f);
    // A page that built its rows anew without dropping the old ones would have 14 here.
    EXPECT_EQ(again->unitList.size(), 7u);
    int shown = 0;
    // The children are counted as well, because a unit dropped from unitList but left active would
    // still be seen by the player.
    for (int i = 0; i < again->container->childCount(); ++i) {
        engine::GameObject* go = again->container->GetChild(i)->gameObject();
        if (go->activeSelf() && go->GetComponent<UIMultiTreeTalentUnit>()) ++shown;
    }
    EXPECT_EQ(shown, 7);
}

TEST_F(TalentPageTest, TalentToolSumsTheBoughtRows) {
    StartWith(6);
    EXPECT_FLOAT_EQ(TalentTool::GetAtk(), 0.0f) << "nothing bought";
    // activeIdx is the index of the last owned row, so 3 means four rows.
    Game().activeIdx = 3;  // rows 0..3: attack 2.5 twice, base lives 1 twice
    EXPECT_EQ(TalentTool::GetTalentList().size(), 4u);
    // Attack is summed in percent and returned as a fraction: 2.5 + 2.5 = 5% gives 0.05. Base
    // lives are a plain count, so 1 + 1 stays 2.
    EXPECT_FLOAT_EQ(TalentTool::GetAtk(), 0.05f);
    EXPECT_FLOAT_EQ(TalentTool::GetBaseHp(), 2.0f);
    EXPECT_FLOAT_EQ(TalentTool::GetCritDamageRate(), 0.0f);
}

TEST(TalentValueTextTest, BaseLivesArePlusTheRestPercentInShortestForm) {
    // Whole values lose their decimals (2% and not 2.0%), and 0.1 shows no trace of the float's
    // inexact digits.
    EXPECT_EQ(TalentValueText(cfg::E_PropertyType::BaseHp, 1.0f), "+1");
    EXPECT_EQ(TalentValueText(cfg::E_PropertyType::Attack, 2.0f), "2%");
    EXPECT_EQ(TalentValueText(cfg::E_PropertyType::AttackRange, 1.5f), "1.5%");
    EXPECT_EQ(TalentValueText(cfg::E_PropertyType::CritDamageRate, 0.1f), "0.1%");
}

}  // namespace
}  // namespace metatest
