// The settlement: stars from the lives left, the chapter boxes, rewards
// scaled by the waves reached, the next level unlocked and saved, and the
// rewards credited exactly once whether the page shows them, closes first or
// the game quits first.
#include <gtest/gtest.h>

#include "battle/board/BattleSys_GamePrefabPool.h"
#include "battle/flow/BattleSettlement.h"
#include "battle/flow/GameMode_GamePlay.h"
#include "config/records/PassConfig.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "framework/localisation/LanguageUtil.h"
#include "framework/core/AnalyticsDoor.h"
#include "battle/flow/UI_QZSettlementPage.h"
#include "engine/assets/Assets.h"
#include "engine/assets/Template.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/ui/UIComponents.h"
#include "framework/ui/UIModule.h"
#include "player/save/ProgressSaveData.h"
#include "tests/meta/MenuUiRoot.h"
#include "tests/player/ledger/LedgerFixture.h"
#include "tests/services/analytics/FakeBattle.h"

namespace {

// Full lives or more give three stars, at least half give two, anything less one, even with no
// life left. With 12 lives the border lies between 6 and 5, with 10 between 5 and 4. A single life
// of one counts as full, not as half.
TEST(SettlementRules, StarsFollowTheLivesLeft) {
    struct Case {
        int lives, full, stars;
    } cases[] = {
        {12, 12, 3}, {13, 12, 3}, {6, 12, 2}, {5, 12, 1},  // 10 lives plus a talent of 2
        {10, 10, 3}, {5, 10, 2},  {4, 10, 1}, {0, 10, 1}, {1, 1, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Settlement::Stars(c.lives, c.full), c.stars) << c.lives << " of " << c.full;
}

// Level n owns the box ids 3n - 2 to 3n, so level 10 has 28, 29 and 30. As many boxes as there are
// stars, counted from the first, can be claimed; the others stay at None.
TEST(SettlementRules, ChapterBoxesAreThreePerLevelMarkedByStars) {
    using T = E_LvRewardType;
    struct Case {
        int level, stars;
        std::array<std::pair<int32_t, T>, 3> boxes;
    } cases[] = {
        {1, 3, {{{1, T::CanReward}, {2, T::CanReward}, {3, T::CanReward}}}},
        {2, 1, {{{4, T::CanReward}, {5, T::None}, {6, T::None}}}},
        {10, 2, {{{28, T::CanReward}, {29, T::CanReward}, {30, T::None}}}},
    };
    for (const Case& c : cases) EXPECT_EQ(Settlement::ChapterBoxes(c.level, c.stars), c.boxes) << c.level;
}

TEST(SettlementRules, RewardsScaleWithTheWavesReached) {
    const cfg::PassConfig pass(ledgertest::Row(
        "tbl_tblpass", {{"id", 1}, {"CoinCount", 10}, {"GamCount", 2}, {"Drop", {{{"id", "DR01"}, {"intValue", 3}}}}}));
    // Records what the drop callback is asked for, so the test can tell one draw of a scaled count
    // from several small draws.
    std::vector<std::pair<std::string, int>> drawn;
    auto drop = [&](const std::string& id, int count) {
        // The count is handed back unchanged as a single item, which lets the expected lists show
        // the scaling directly.
        drawn.emplace_back(id, count);
        return std::vector<ItemData>{{"IT00002", count}};
    };
    // A defeat on wave index 4: everything times 5, no freeze item.
    EXPECT_EQ(Settlement::Rewards(pass, 5, false, 1, drop),
              (std::vector<ItemData>{{"IN00001", 50}, {"IN00006", 10}, {"IT00002", 15}}));
    // One draw of 3 * 5 = 15, not five draws of 3.
    EXPECT_EQ(drawn, (std::vector<std::pair<std::string, int>>{{"DR01", 15}}));
    // A win adds experience as many as the coins; winning level 1 also one
    // freeze item, winning another level not.
    EXPECT_EQ(Settlement::Rewards(pass, 2, true, 1, drop),
              (std::vector<ItemData>{{"IN00001", 20}, {"IN00006", 4}, {"IT00002", 6}, {"IT00011", 1}, {"IN00004", 20}}));
    // One wave of level 2: the plain amounts of the row and 10 experience to match the 10 coins.
    // The lists are compared in order, so the place of the added items matters too.
    EXPECT_EQ(Settlement::Rewards(pass, 1, true, 2, drop),
              (std::vector<ItemData>{{"IN00001", 10}, {"IN00006", 2}, {"IT00002", 3}, {"IN00004", 10}}));
}

// The last two arguments of ApplyResult are the full lives, 10, and the number of levels, 3.
// Winning the highest unlocked level opens the next, but never past the last; winning an earlier
// one leaves the unlocked level alone. A defeat unlocks nothing and keeps the wave index as the
// record.
TEST(SettlementRules, ResultWritesRecordsStarsBoxesAndUnlock) {
    struct Case {
        const char* name;
        int selected, unlocked;
        bool win;
        int waveIndex, lives;
        int wantUnlocked, wantWaveRecord;
    } cases[] = {
        {"win the highest level", 2, 2, true, 9, 10, 3, 0},
        {"win an earlier level", 1, 3, true, 9, 10, 3, 0},
        {"win the last level", 3, 3, true, 9, 10, 3, 0},
        {"lose on wave index 4", 2, 2, false, 4, 0, 2, 4},
    };
    for (const Case& c : cases) {
        // Fresh saves for each case, since the counters and stars would otherwise add up from one
        // case to the next.
        GameSaveData g;
        LevelSaveData levels;
        g.playerSelectedLv = c.selected;
        g.playerUnlockedLv = c.unlocked;
        Settlement::ApplyResult(g, &levels, c.win, c.waveIndex, c.lives, 10, 3);
        EXPECT_EQ(g.playerUnlockedLv, c.wantUnlocked) << c.name;
        EXPECT_EQ(g.waveRecord, c.wantWaveRecord) << c.name;
        EXPECT_EQ(g.gameTimes_Win, c.win ? 1 : 0) << c.name;
        EXPECT_EQ(g.gameTimes_Fail, c.win ? 0 : 1) << c.name;
        // The stars are indexed by the level number itself, so the list needs one more entry than
        // the level. The assertion stops the test before the next line reads past the end; a
        // defeat must extend the list as well.
        ASSERT_GT(static_cast<int>(g.levelStars.size()), c.selected) << c.name;
        EXPECT_EQ(g.levelStars[c.selected], c.win ? 3 : 0) << c.name;
        // A victory writes the three boxes of the level, whatever can be claimed of them; a defeat
        // writes none.
        EXPECT_EQ(levels.lvRewardDatas.size(), c.win ? 3u : 0u) << c.name;
        EXPECT_EQ(g.SuccessLevelRecord, c.win ? c.selected : 0) << c.name;
    }
}

// Level 2 owns boxes 4, 5 and 6. The first victory with full lives opens all three, the second
// with 1 of 10 lives earns a single star.
TEST(SettlementRules, AWeakerVictoryKeepsTheStarsButResetsUnclaimedBoxes) {
    GameSaveData g;
    LevelSaveData levels;
    g.playerSelectedLv = g.playerUnlockedLv = 2;
    Settlement::ApplyResult(g, &levels, true, 4, 10, 10, 5);
    levels.SetRewardData(6, E_LvRewardType::Rewarded);  // the third box was claimed
    Settlement::ApplyResult(g, &levels, true, 4, 1, 10, 5);  // one star
    // The better result is kept, although the boxes below follow the newer one.
    EXPECT_EQ(g.levelStars[2], 3);
    EXPECT_EQ(levels.GetRewardData(4)->RewardType, E_LvRewardType::CanReward);
    // This box was open after the first victory and unclaimed, so the one-star result closes it
    // again.
    EXPECT_EQ(levels.GetRewardData(5)->RewardType, E_LvRewardType::None);
    // A claimed box is left as it is; were it rewritten to CanReward by a later victory, its
    // reward could be taken twice.
    EXPECT_EQ(levels.GetRewardData(6)->RewardType, E_LvRewardType::Rewarded);
    EXPECT_EQ(g.gameTimes_Win, 2);
}

// ---------------------------------------------------------------- held rewards

class HeldRewardsTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::ResetForTests();
        // The held rewards are static and survive a test, so they are cleared on both sides of it.
        SettlementRewards::ResetForTests();
        // Replaces the credit to the account with a recorder that joins the item id and the
        // reason, as in "IN00001/level_settle". It captures the fixture, so TearDown resets it
        // before the fixture is gone.
        SettlementRewards::SetCreditForTests(
            [this](const ItemData& i, const std::string& reason) { credited.push_back({i.ResId + "/" + reason, i.count}); });
    }
    void TearDown() override {
        SettlementRewards::ResetForTests();
        // Routines of the pages destroyed here go with the engine's state.
        engine::ResetForTests();
    }
    // Engine frames of 0.05 s for `seconds`.
    static void Seconds(float seconds) {
        // The small margin keeps rounding in the summed steps from adding a tick: 0.3 s is six
        // ticks of 0.05 s, not seven.
        for (float t = 0.0f; t < seconds - 1e-4f; t += 0.05f) engine::Engine::Tick(0.05f);
    }
    std::vector<ItemData> credited;
};

TEST_F(HeldRewardsTest, HeldRewardsAreCreditedOnceWhicheverStepComesFirst) {
    // The entry with a count of zero is dropped when the rewards are credited, so two of the three
    // arrive.
    SettlementRewards::Hold({{"IN00001", 50}, {"IN00006", 0}, {"IN00006", 10}});
    EXPECT_TRUE(SettlementRewards::CreditPending());
    EXPECT_FALSE(SettlementRewards::CreditPending());  // a later close or quit credits nothing more
    EXPECT_EQ(credited, (std::vector<ItemData>{{"IN00001/level_settle", 50}, {"IN00006/level_settle", 10}}));
    // A new settlement while an earlier one still waits credits the earlier first.
    credited.clear();
    SettlementRewards::Hold({{"IN00001", 1}});
    // There is room for one settlement at a time. Holding the second pays out the first, so that
    // it is not overwritten and lost.
    SettlementRewards::Hold({{"IN00001", 2}});
    EXPECT_EQ(credited, (std::vector<ItemData>{{"IN00001/level_settle", 1}}));
    EXPECT_EQ(SettlementRewards::Pending(), (std::vector<ItemData>{{"IN00001", 2}}));
}

// Closing the settlement empties the battle's template pools.
TEST_F(HeldRewardsTest, ClosingThePageEmptiesTheBattlesTemplatePools) {
    BattleSys_GamePrefabPool& pools = BattleSys_GamePrefabPool::Shared();
    // The shared pool object registers itself as the instance, so the page, whichever way it
    // reaches the pools, empties the one filled here.
    ASSERT_EQ(BattleSys_GamePrefabPool::Instance(), &pools);
    engine::GameObject* model = engine::GameObject::Create("Model");
    pools.CreatePool<engine::Transform>("Bullets/Model", model->transform());
    ASSERT_TRUE(pools.Contains("Bullets/Model"));
    engine::GameObject* go = engine::GameObject::Create("UI_QZSettlementPage");
    auto* page = go->AddComponent<UI_QZSettlementPage>();
    page->OnAwake();
    // The page is closed without having been opened: emptying the pools does not depend on a
    // settlement being shown.
    page->OnClose();
    EXPECT_FALSE(pools.Contains("Bullets/Model"));
    engine::DestroyImmediate(go);
    engine::DestroyImmediate(pools.gameObject());
    // The test made the model itself and destroys it itself, after the pools that referred to it.
    engine::DestroyImmediate(model);
}

// Runs the page four times and lets a different step come first each time. Whichever it is must
// credit the whole list, and the steps that follow must add nothing.
TEST_F(HeldRewardsTest, ThePageCreditsOnShowCloseOrQuitAndDoublesOnce) {
    SettlementPageArgs args;
    args.PassID = 1;
    args.WaveId = 3;
    args.MaxWave = 10;
    args.IsWin = true;
    args.Stars = 2;
    args.Rewards = {{"IN00001", 30}, {"IT00011", 1}};
    enum class Step { Show, Close, Quit, Destroy };
    for (Step step : {Step::Show, Step::Close, Step::Quit, Step::Destroy}) {
        credited.clear();
        // Held anew in each round, because the previous round used its hold up. The returned
        // handle ties the page to this settlement.
        args.RewardsHold = SettlementRewards::Hold(args.Rewards);
        engine::GameObject* go = engine::GameObject::Create("UI_QZSettlementPage");
        auto* page = go->AddComponent<UI_QZSettlementPage>();
        page->OnAwake();
        page->OnOpen(args);
        EXPECT_EQ(page->WaveText(), "3/10");
        EXPECT_EQ(page->TitleText(), LanguageUtil::GetText("Battle_Victory"));
        // Without the tables an item is named by its id.
        EXPECT_EQ(page->RewardLines(), (std::vector<std::string>{"IN00001 x30", "IT00011 x1"}));
        EXPECT_TRUE(credited.empty());  // nothing before the show step
        switch (step) {
            case Step::Show: page->OnShow(); break;
            case Step::Close: page->OnClose(); break;
            case Step::Quit: page->OnApplicationQuit(); break;
            // Destroying the page without a close is also a way out that must credit. The pointer
            // is cleared so that the repeat checks below are skipped for it.
            case Step::Destroy: engine::DestroyImmediate(go); go = nullptr; break;
        }
        EXPECT_EQ(credited, (std::vector<ItemData>{{"IN00001/level_settle", 30}, {"IT00011/level_settle", 1}}))
            << static_cast<int>(step);
        if (go) {
            page->OnShow();
            page->OnClose();
            EXPECT_EQ(credited.size(), 2u) << "credited twice";
            // The arguments still carry the old hold, which is spent. That sets this apart from a
            // page opened without a hold, which credits its own list.
            page->OnOpen(args);  // opened again with the same settlement: nothing more to credit
            page->OnShow();
            EXPECT_EQ(credited.size(), 2u) << "credited twice";
            engine::DestroyImmediate(go);
        }
    }
}

// A page opened without a settlement credits its own rewards when it shows,
// and reports the battle's end there, once.
TEST_F(HeldRewardsTest, APageOpenedDirectlyCreditsItsOwnRewardsAndReportsTheEnd) {
    // Stands in for the analytics service and keeps the success flag of each finish event.
    struct Finishes : Quarn::Analytics::IAnalyticsService {
        std::vector<bool> sent;
        void SendGameFinishEvent(bool success) override { sent.push_back(success); }
    } finishes;
    // The door holds a pointer to a local object, so it has to be opened with null again before
    // the test ends.
    Quarn::Analytics::AnalyticsDoor::Open(&finishes);
    SettlementPageArgs args;
    args.WaveId = 2;
    args.MaxWave = 2;
    args.Rewards = {{"IN00001", 20}, {"IN00006", 4}};
    engine::GameObject* go = engine::GameObject::Create("UI_QZSettlementPage");
    auto* page = go->AddComponent<UI_QZSettlementPage>();
    page->OnAwake();
    page->OnOpen(args);
    EXPECT_EQ(page->WaveText(), "2/2");
    EXPECT_TRUE(credited.empty());
    EXPECT_TRUE(finishes.sent.empty()) << "the end is reported when the page shows";
    page->OnShow();
    page->OnShow();
    EXPECT_EQ(credited, (std::vector<ItemData>{{"IN00001/level_settle", 20}, {"IN00006/level_settle", 4}}));
    // IsWin was left at its default, so the one report says the battle was not won; the second
    // show added no other.
    EXPECT_EQ(finishes.sent, std::vector<bool>{false});
    page->OnClose();
    EXPECT_EQ(credited.size(), 2u);
    engine::DestroyImmediate(go);
    Quarn::Analytics::AnalyticsDoor::Open(nullptr);
}

// The doubling goes cell by cell, 0.35 s before the next; a close before it
// ends credits the cells it has not reached, once.
TEST_F(HeldRewardsTest, TheDoublingGoesCellByCellAndACloseFinishesIt) {
    SettlementPageArgs args;
    args.WaveId = 2;
    args.MaxWave = 5;
    args.Rewards = {{"IN00001", 30}, {"IN00006", 6}, {"IT00011", 1}};
    for (bool closeEarly : {false, true}) {
        SCOPED_TRACE(closeEarly ? "closed after the first cell" : "left to run");
        credited.clear();
        args.RewardsHold = SettlementRewards::Hold(args.Rewards);
        engine::GameObject* go = engine::GameObject::Create("UI_QZSettlementPage");
        auto* page = go->AddComponent<UI_QZSettlementPage>();
        page->OnAwake();
        page->OnOpen(args);
        page->OnShow();
        // Drops the ordinary credit made by the show step, so that from here on the list holds the
        // doubling alone.
        credited.clear();
        page->Double(false);  // a failed advertisement changes nothing
        EXPECT_TRUE(credited.empty());
        page->Double(true);
        // Doubling credits the original amount a second time under its own reason: 30 on top of
        // the earlier 30, which the line then shows as 60.
        EXPECT_EQ(credited, (std::vector<ItemData>{{"IN00001/level_settle_mutiply", 30}})) << "the first cell at once";
        EXPECT_EQ(page->RewardLines()[0], "IN00001 x60");
        const std::vector<ItemData> all{{"IN00001/level_settle_mutiply", 30},
                                        {"IN00006/level_settle_mutiply", 6},
                                        {"IT00011/level_settle_mutiply", 1}};
        if (closeEarly) {
            // The first cell is already paid, so the close adds the remaining two, in the same
            // order as if the page had been left to run.
            page->OnClose();
            EXPECT_EQ(credited, all);
        } else {
            Seconds(0.3f);
            EXPECT_EQ(credited.size(), 1u) << "the next cell waits 0.35 s";
            Seconds(0.1f);
            EXPECT_EQ(credited.size(), 2u);
            Seconds(0.35f);
            EXPECT_EQ(credited, all);
            Seconds(1.2f);
            EXPECT_EQ(page->RewardLines(),
                      (std::vector<std::string>{"IN00001 x60", "IN00006 x12", "IT00011 x2"}));
        }
        // By now the doubling is complete in both rounds. Neither another request nor another
        // close may pay a cell again.
        page->Double(true);  // once per opening
        page->OnClose();
        EXPECT_EQ(credited, all);
        engine::DestroyImmediate(go);
    }
}

// ---------------------------------------------------------------- settled and saved

class SettlementSaveTest : public ledgertest::LedgerFixture {
protected:
    // Loads the item rows and two passes, then the account and level data that depend on them.
    // Unlike the held-rewards tests, nothing replaces the credit here, so the rewards reach the
    // real account and its save.
    void StartWithPasses() {
        using ledgertest::Rows;
        std::map<std::string, nlohmann::json> files;
        files["tbl_tblitem"] = Rows("tbl_tblitem", {{{"id", "IN00001"}, {"itemType", 1}},
                                                    {{"id", "IN00006"}, {"itemType", 14}},
                                                    {{"id", "IT00011"}, {"itemType", 3}}});
        // Made explicitly as an array, since empty braces would give a JSON null. Without drops
        // the rewards are fixed amounts that can be checked exactly.
        nlohmann::json noDrop = nlohmann::json::array();
        files["tbl_tblpass"] = Rows("tbl_tblpass",
                                    {{{"id", 1}, {"CoinCount", 10}, {"GamCount", 2}, {"Drop", noDrop}, {"WaveIDArray", {1, 2, 3}}},
                                     {{"id", 2}, {"CoinCount", 20}, {"GamCount", 3}, {"Drop", noDrop}, {"WaveIDArray", {1, 2}}}});
        Start(files, {{"PlayerLives", 10}});
        module->accountStrategy.LoadData();
        module->levelStrategy.LoadData();
    }
};

TEST_F(SettlementSaveTest, AVictoryUnlocksTheNextLevelAndSavesItWithTheRewards) {
    StartWithPasses();
    // Clears what an earlier test may have left held, which the next Hold would otherwise credit
    // into this account.
    SettlementRewards::ResetForTests();
    // The tests compare against these starting counts, so they do not depend on what a new account
    // is given.
    const int coins = Count("IN00001"), gems = Count("IN00006"), freeze = Count("IT00011");
    PlayerInfoTool::OpenSettlementPage(true);  // no battle mode: wave index 0, so one wave reached
    nlohmann::json game = nlohmann::json::parse(Stored("GameData"), nullptr, false);
    ASSERT_FALSE(game.is_discarded());
    EXPECT_EQ(game["playerUnlockedLv"], 2);
    EXPECT_EQ(game["gameTimes_Win"], 1);
    EXPECT_EQ(game["levelStars"][1], 1);  // no lives left: one star
    // Without a page manager the rewards are credited at once, and saved.
    EXPECT_EQ(StoredCount("IN00001"), coins + 10);
    EXPECT_EQ(StoredCount("IN00006"), gems + 2);
    EXPECT_EQ(StoredCount("IT00011"), freeze + 1);
    EXPECT_FALSE(SettlementRewards::HasPending());
    // The boxes of the level are saved as well, not just the game data and the items.
    EXPECT_NE(Stored("LevelData").find("\"RewardId\""), std::string::npos);
}

TEST_F(SettlementSaveTest, RewardsHeldForThePageAreSavedWhenTheGameQuitsBeforeItsShowStep) {
    StartWithPasses();
    SettlementRewards::ResetForTests();
    const int coins = Count("IN00001"), gems = Count("IN00006");
    SettlementPageArgs args;
    args.Rewards = {{"IN00001", 40}, {"IN00006", 6}};
    args.RewardsHold = SettlementRewards::Hold(args.Rewards);
    engine::GameObject* go = engine::GameObject::Create("UI_QZSettlementPage");
    auto* page = go->AddComponent<UI_QZSettlementPage>();
    page->OnAwake();
    page->OnOpen(args);
    // Opening the page shows the rewards but does not pay them.
    EXPECT_EQ(Count("IN00001"), coins);
    page->OnApplicationQuit();
    // Read from the stored data, with no save called by the test: the quit step has to credit and
    // save on its own.
    EXPECT_EQ(StoredCount("IN00001"), coins + 40);
    EXPECT_EQ(StoredCount("IN00006"), gems + 6);
    page->OnShow();  // the show step after all credits nothing more
    EXPECT_EQ(StoredCount("IN00001"), coins + 40);
    engine::DestroyImmediate(go);
}

// The settlement through the page manager, its page from a template whose
// show clip runs 0.5 s: opening saves the progress record and the game save;
// the rewards and the report of the battle's end wait for the show step,
// which credits the settlement's rewards once.
TEST_F(SettlementSaveTest, ThePageShownAfterItsClipCreditsTheSettlementsRewardsOnce) {
    StartWithPasses();
    module->progressStrategy.LoadData();
    ASSERT_TRUE(ProgressHelper::Data());
    SettlementRewards::ResetForTests();
    engine::RegisterUIComponents();
    // The template below names its components by string, so the page type must be registered
    // before the template is instantiated.
    engine::RegisterComponentType<UI_QZSettlementPage>("UI_QZSettlementPage");
    // The clip has no curves and changes nothing on screen; its length of 0.5 s is what delays the
    // show step.
    nlohmann::json clip = {{"name", "anim_settlement_win"}, {"length", 0.5}, {"curves", nlohmann::json::array()}};
    // Put in the cache under the same path that the page entry refers to, so the page manager
    // finds it without a file.
    engine::Assets::AddCache("Test/Settlement",
                             std::make_shared<engine::Template>(
                                 "Test/Settlement",
                                 nlohmann::json{{"name", "UI_QZSettlementPage"},
                                                {"components",
                                                 {{{"type", "RectTransform"}},
                                                  {{"type", "ClipAnimation"}, {"clips", {clip}}},
                                                  {{"type", "UI_QZSettlementPage"}}}}}));
    std::vector<UIConfigInfo> pages(1);
    pages[0].m_uiPageType = E_UIPageType::UI_QZSettlementPage;
    pages[0].m_pageReference = "Test/Settlement";
    pages[0].m_isPage = true;
    UIModule* ui = StartMenuUi(std::move(pages));
    analyticstest::FakeBattle battle;
    battle.battleModeRunning = battle.hasBattleRecord = true;
    battle.Open();
    // Counts the victory reports sent so far; the counting is repeated at each check to catch both
    // an early and a second report.
    auto finishes = [] {
        int n = 0;
        for (const auto& e : analyticstest::Sent()) n += e.name == "level_battle_win";
        return n;
    };
    const int coins = Count("IN00001");

    PlayerInfoTool::OpenSettlementPage(true);
    // Changed after the settlement saved: the page's opening saves them again.
    SaveDataModule::GameSave()->gameTimes = 77;
    ProgressHelper::Data()->WaveIndex = 6;
    UIModule::Page* page = nullptr;
    // The page opens over several frames. The loop stops at the first one that has it, so the
    // checks below run while the clip is still playing, and it gives up after 30.
    for (int i = 0; i < 30 && !(page = ui->FindOpenedPage(E_UIPageType::UI_QZSettlementPage)); ++i)
        engine::Engine::Tick(0.02f);
    ASSERT_TRUE(page);
    EXPECT_EQ(nlohmann::json::parse(Stored("GameData"))["gameTimes"], 77);
    EXPECT_EQ(nlohmann::json::parse(Stored("ProgressData"))["WaveIndex"], 6);
    EXPECT_EQ(Count("IN00001"), coins) << "not before the show clip has run";
    EXPECT_EQ(finishes(), 0);
    // 40 ticks of 0.02 s are 0.8 s, past the end of the 0.5 s clip and so past the show step.
    for (int i = 0; i < 40; ++i) engine::Engine::Tick(0.02f);
    EXPECT_EQ(Count("IN00001"), coins + 10);
    EXPECT_EQ(StoredCount("IN00001"), coins + 10);
    EXPECT_EQ(finishes(), 1);
    ui->ClosePage(E_UIPageType::UI_QZSettlementPage);
    // Lets the close run its course; a credit or report made on closing would show in the two
    // checks after it.
    for (int i = 0; i < 20; ++i) engine::Engine::Tick(0.02f);
    EXPECT_EQ(Count("IN00001"), coins + 10) << "credited once";
    EXPECT_EQ(finishes(), 1);
}

// The table has passes 1 and 2, so level 7 finds no row. The settlement gives up before it changes
// anything: no rewards are held and the defeat is not counted.
TEST_F(SettlementSaveTest, AMissingPassRowLogsAndOpensNoPage) {
    StartWithPasses();
    SettlementRewards::ResetForTests();
    SaveDataModule::GameSave()->playerSelectedLv = 7;
    PlayerInfoTool::OpenSettlementPage(false);
    EXPECT_FALSE(SettlementRewards::HasPending());
    EXPECT_EQ(SaveDataModule::GameSave()->gameTimes_Fail, 0);
}

}  // namespace
