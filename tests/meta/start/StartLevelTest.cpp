// The start page opened through the page manager with the shipped page
// configuration, over the real battle game mode: a returning player picks
// level 2 and starts it for stamina; too little stamina starts nothing; the
// page offers the resume of a saved battle and the sign-in together; the
// resume page resumes without stamina or gives the battle up for good.
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <fstream>
#include <string>

#include "battle/flow/BattleFlowInstall.h"
#include "battle/flow/BattleSettlement.h"
#include "battle/flow/UI_QZSettlementPage.h"
#include "battle/flow/GameMode_GamePlay.h"
#include "battle/flow/GameMode_MainMenu.h"
#include "battle/units/BattleUnitsInstall.h"
#include "battle/units/GamePlayDatabase.h"
#include "engine/assets/Assets.h"
#include "engine/assets/Template.h"
#include "engine/core/Engine.h"
#include "engine/core/RunStatus.h"
#include "engine/core/GameObject.h"
#include "engine/tween/Tween.h"
#include "foundation/TimeUtil.h"
#include "framework/assets/GameModule_Asset.h"
#include "framework/core/FrameworkStartup.h"
#include "framework/core/GameModeConfig.h"
#include "framework/core/World.h"
#include "framework/localisation/LanguageUtil.h"
#include "framework/ui/UIClickBlock.h"
#include "framework/ui/UICommonConfirmPage.h"
#include "framework/ui/UIKit.h"
#include "framework/ui/UIModule.h"
#include "meta/settings/SettingsWidgets.h"
#include "meta/signin/SignIn.h"
#include "meta/start/ChapterBoxes.h"
#include "player/widgets/UIStamina.h"
#include "meta/start/UIStartPage.h"
#include "player/widgets/ItemWidgets.h"
#include "tests/player/ledger/LedgerFixture.h"

namespace {

using ledgertest::ShippedTables;

// Runs the real pages, world and battle mode on the shipped data, so a test passes only if tables,
// page configuration, templates and code fit together. Work that spans frames is waited for with
// bounded loops, which makes a hang fail instead of blocking the run.
class StartLevelTest : public ledgertest::LedgerFixture {
protected:
    void SetUp() override {
        LedgerFixture::SetUp();
        // These managers are static or single instances, so whatever an earlier test left in them
        // has to go before anything here is registered or loaded.
        engine::Assets::ResetForTests();
        engine::Assets::SetRoot(GAME_DATA_DIR);
        engine::TweenManager::ResetInstance();
        UIModule::ResetInstance();
        TopBlock::ResetReasons();
        LoadingBlock::ResetReasons();
        GamePlayDatabase::ResetInstance();
        // Components and installers go in before the canvas and the pages are instantiated,
        // because templates can only be built from component types that are already registered.
        FrameworkStartup::RegisterComponents();
        UIKit::RegisterComponents();
        MetaSettings::RegisterComponents();
        MetaSignIn::RegisterComponents();
        MetaWidgets::RegisterComponents();
        MetaStart::Install();
        BattleUnitsInstall::Install();
        BattleFlowInstall::Install();
        StaminaClock::ResetForTests();
        engine::RunStatus::ResetForTests();
        // TablesForTest is virtual and is called from SetUp, not from a constructor, so a derived
        // fixture's tables are already used here.
        Start(TablesForTest());
        module->signInStrategy.LoadData();
        module->progressStrategy.LoadData();
        std::ifstream in(std::filesystem::path(GAME_DATA_DIR) / "Config" / "GameModeConfig.json");
        // Published before the world is created, so that the world finds its game modes
        // configured.
        GameModeConfig::Publish(GameModeConfig::FromJson(nlohmann::json::parse(in), "GameModeConfig"));
        world = engine::GameObject::Create("World")->AddComponent<World>();
        engine::GameObject::Create("GameModule_Asset")->AddComponent<GameModule_Asset>();
        // The page manager on the shipped configuration and UI root.
        engine::GameObject* go = engine::GameObject::CreateUnactivated("UIModule");
        ui = go->AddComponent<UIModule>();
        // The object was created unactivated so that the configuration is in place before
        // FinishCreation brings the component to life; InitGameModule comes only after that.
        ui->SetUIConfig(UIConfig::Load("UI/UIConfig"));
        go->FinishCreation();
        ui->InitGameModule();
        auto canvas = engine::Assets::LoadNow<engine::Template>("MenuCanvas");
        ASSERT_NE(canvas, nullptr);
        canvas->InstantiateOrThrow();
        Frame();
        // A returning player: two levels open, sign-in done for today.
        Game().playerUnlockedLv = 2;
        Game().playerSelectedLv = 1;
        SignInDone(true);
        // The stamina clock stopped just now: opening the page adds nothing.
        Game().lastUpdateStaminaTime = Quarn::DataTimeUtil::GetTimeStamp();
        // With the stop time at the present and 300 s still to run, no point falls due within the
        // few seconds a test plays, so stamina changes only through what the test does.
        Game().nextRecoverStaminaTime = 300.0f;
    }
    // The tables the test plays on (the shipped ones unless a test changes them).
    virtual std::map<std::string, nlohmann::json> TablesForTest() { return ShippedTables(); }

    void TearDown() override {
        engine::RunStatus::ResetForTests();
        // The actors are cleared while the save data and the page manager still exist; those are
        // taken down afterwards. The pointer is null if SetUp did not get as far as creating the
        // world.
        if (world) world->ClearActor();
        GameModeConfig::SetInstance(nullptr);
        StaminaClock::ResetForTests();
        AnalyticsStartup::ResetForTests();
        LedgerFixture::TearDown();
        UIModule::ResetInstance();
        GamePlayDatabase::ResetInstance();
    }

    static GameSaveData& Game() { return *SaveDataModule::GameSave(); }
    // Five claimed days complete the sign-in whatever the login day, so the page is not offered; 0
    // leaves today's claim open. Only the record in memory changes.
    static void SignInDone(bool done) {
        SignInSaveData* s = SaveDataModule::Instance()->signInStrategy.Data();
        ASSERT_NE(s, nullptr);
        s->signInDays = done ? 5 : 0;
    }
    // Sends the difference to the wanted stock through the ledger, so it works from any starting
    // stock.
    static void SetStamina(int n) {
        AccountUtil::ModifyAccountItemCount(cfg::E_ItemType::Stamina, n - StaminaClock::Stamina(), "test", true);
    }
    // Engine frames in which the world ticks its actors, as the game module does.
    void Frame(int n = 1) {
        for (int i = 0; i < n; ++i) {
            engine::Engine::Tick(1.0f / 60.0f);
            if (world) {
                world->OnUpdate(1.0f / 60.0f);
                world->OnLateUpdate(1.0f / 60.0f);
            }
        }
    }
    // The opening is a task that advances with the frames, so up to 10 are run until it completes,
    // and one more for the new page. The result is null if no such page is open; callers assert
    // it.
    UIStartPage* OpenStartPage() {
        auto task = ui->OpenPage(E_UIPageType::UI_StartPage, true);
        for (int i = 0; i < 10 && !task.IsCompleted(); ++i) Frame();
        EXPECT_TRUE(task.IsCompleted());
        Frame();
        return dynamic_cast<UIStartPage*>(ui->FindOpenedPage(E_UIPageType::UI_StartPage));
    }
    // Steps until the battle mode has started its level.
    GameMode_GamePlay* BattleStarted() {
        // The mode's instance can exist before its level has started, so isInit is waited for as
        // well. After 60 frames the instance is returned as it stands, possibly null, which
        // callers assert.
        for (int i = 0; i < 60; ++i) {
            Frame();
            if (GameMode_GamePlay* m = GameMode_GamePlay::Instance(); m && m->isInit) return m;
        }
        return GameMode_GamePlay::Instance();
    }
    // Read from the table rather than written down here, so a changed price does not break the
    // tests.
    int Cost() const { return DataTableModule::Tables()->TblGlobal.StartGamePassStamina(); }

    // Both are components of engine objects, kept here for access only; the fixture does not
    // delete them.
    World* world = nullptr;
    UIModule* ui = nullptr;
};

TEST_F(StartLevelTest, AReturningPlayerStartsLevel2ForStamina) {
    SetStamina(30);
    UIStartPage* page = OpenStartPage();
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->levels, nullptr);
    // SetUp selected level 1, so one step to the right reaches level 2, the last unlocked one. The
    // half second of frames lets the selection move and be stored.
    page->levels->rightBtn->Click();
    Frame(30);
    EXPECT_EQ(Game().playerSelectedLv, 2);
    // Reset only now, so that the first report is the payment and not something from the setup.
    analyticstest::Reset();
    page->btnStart->Click();
    // Checked before any further frame: the payment and the level handed over in TempSave are both
    // done within the click, and the battle mode starts later.
    EXPECT_EQ(StaminaClock::Stamina(), 30 - Cost());
    const auto sent = analyticstest::Sent();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.front().name, "modify_account_res");
    EXPECT_EQ(sent.front().params["reason"], "StartLevle");
    EXPECT_EQ(SaveDataModule::TempSave()->level, 2);
    GameMode_GamePlay* battle = BattleStarted();
    ASSERT_NE(battle, nullptr) << "the world switched to the battle mode";
    EXPECT_EQ(battle->passID, 2);
    EXPECT_EQ(ui->FindOpenedPage(E_UIPageType::UI_StartPage), nullptr) << "the main menu's pages went with its mode";
}

TEST_F(StartLevelTest, TheStartButtonShowsWhatAStartCosts) {
    UIStartPage* page = OpenStartPage();
    ASSERT_NE(page, nullptr);
    UIStartPassBtn* cost = page->btnStart->gameObject()->GetComponent<UIStartPassBtn>();
    ASSERT_NE(cost, nullptr) << "the start button carries its cost display";
    // The page must hold the very component that sits on its start button, not a second one.
    EXPECT_EQ(page->passBtn, cost);
    EXPECT_EQ(cost->key, "IA00003");
    ASSERT_TRUE(cost->Icon && cost->costUGIUI);
    // A few frames let the icon and the text arrive.
    Frame(3);
    EXPECT_EQ(cost->costUGIUI->text(), "x" + std::to_string(Cost()));
    const cfg::Tables& t = *DataTableModule::Tables();
    EXPECT_EQ(cost->Icon->sprite, t.TblItem.Get("IA00003").ResPath);
    // Another item's key shows that item's icon.
    cost->key = "IN00001";
    cost->Show();
    Frame(3);
    EXPECT_EQ(cost->Icon->sprite, t.TblItem.Get("IN00001").ResPath);
    // The key chooses only the icon; the amount is still the price of a start.
    EXPECT_EQ(cost->costUGIUI->text(), "x" + std::to_string(Cost()));
}

// A won level pays experience; back in the main menu the start page's
// level bar shows it against what the next level costs.
TEST_F(StartLevelTest, AWinsExperienceShowsOnTheMainMenusLevelBar) {
    SetStamina(30);
    Game().playerLevel = 1;
    UIStartPage* page = OpenStartPage();
    ASSERT_NE(page, nullptr);
    // The experience for leaving a level stands in the row of the level reached, so level 1 is
    // measured against row 2.
    const int need = DataTableModule::Tables()->TblPlayerLevel.Get(2).Exp;
    auto* bar = page->gameObject()->GetComponentInChildren<PlayerLevelWeight>(true);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->expText->text(), "0/" + std::to_string(need));

    page->btnStart->Click();
    GameMode_GamePlay* battle = BattleStarted();
    ASSERT_NE(battle, nullptr);
    // The reward grows with the waves reached, counted from index 0: at index 2 it is three times
    // CoinCount. It is worked out while the battle mode still exists, and row 1 applies because
    // the selected level was not changed.
    const int gained = DataTableModule::Tables()->TblPass.Get(1).CoinCount * (battle->realWaveIndex + 1);
    ASSERT_GT(gained, 0);
    // A condition on the shipped tables: if one win paid for a whole level, the texts expected
    // below would not hold.
    ASSERT_LT(gained, need) << "the level stays 1 in this case";
    // Settles the battle as won directly, without playing its waves.
    PlayerInfoTool::OpenSettlementPage(true);
    UI_QZSettlementPage* settlement = nullptr;
    for (int i = 0; i < 60 && !settlement; ++i) {
        Frame();
        settlement = dynamic_cast<UI_QZSettlementPage*>(ui->FindOpenedPage(E_UIPageType::UI_QZSettlementPage));
    }
    ASSERT_NE(settlement, nullptr);
    settlement->OnGetRewardBtnClick();
    UIStartPage* menu = nullptr;
    // Leaving the battle switches the game mode and opens a new start page, which takes longer
    // than opening a page alone, hence up to 120 frames.
    for (int i = 0; i < 120 && !menu; ++i) {
        Frame();
        menu = dynamic_cast<UIStartPage*>(ui->FindOpenedPage(E_UIPageType::UI_StartPage));
    }
    ASSERT_NE(menu, nullptr) << "back in the main menu";
    Frame(3);
    EXPECT_EQ(Game().GetCurrency(cfg::E_Currency::Exp), gained);
    // Looked up again, because the first page went with its mode and the old pointer must not be
    // used.
    bar = menu->gameObject()->GetComponentInChildren<PlayerLevelWeight>(true);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->level->text(), "Lv.1");
    EXPECT_EQ(bar->expText->text(), std::to_string(gained) + "/" + std::to_string(need));
    EXPECT_FLOAT_EQ(bar->progress->fillAmount(), static_cast<float>(gained) / static_cast<float>(need));

    // Enough for a level: the level rises and the bar measures toward the next one.
    AccountUtil::ModifyAccountItemCount("IN00004", need, "test");
    // Level 2 costs need, and what is left over carries on: with 20 gained and a need of 100, the
    // 120 become level 2 and 20 remain, now measured against row 3. No frame is run in between, so
    // the bar must follow the change at once.
    const int next = DataTableModule::Tables()->TblPlayerLevel.Get(3).Exp;
    EXPECT_EQ(Game().playerLevel, 2);
    EXPECT_EQ(bar->level->text(), "Lv.2");
    EXPECT_EQ(bar->expText->text(), std::to_string(gained) + "/" + std::to_string(next));
}

TEST_F(StartLevelTest, TooLittleStaminaStartsNothing) {
    // One point short, the closest case that must fail.
    SetStamina(Cost() - 1);
    UIStartPage* page = OpenStartPage();
    ASSERT_NE(page, nullptr);
    page->btnStart->Click();
    // Gives a battle started by mistake time to show up; checked straight after the click, the
    // missing mode would prove little.
    Frame(10);
    EXPECT_EQ(StaminaClock::Stamina(), Cost() - 1);
    EXPECT_EQ(GameMode_GamePlay::Instance(), nullptr);
    // The value -1 stands for no level handed over, so the refusal came before anything was passed
    // to the battle.
    EXPECT_EQ(SaveDataModule::TempSave()->level, -1);
    EXPECT_NE(ui->FindOpenedPage(E_UIPageType::UI_StartPage), nullptr);
}

TEST_F(StartLevelTest, OpeningOffersTheSavedBattleAndTheSignInTogether) {
    ProgressSaveData* d = ProgressHelper::Data();
    ASSERT_NE(d, nullptr);
    // The record has to be valid before the page opens, since the opening is when the offer is
    // made.
    d->IsValid = true;
    d->PassID = 2;
    d->WaveIndex = 3;
    SignInDone(false);
    ASSERT_NE(OpenStartPage(), nullptr);
    // Both pages have to be open at the same time; an offer that replaced or held back the other
    // would fail here.
    Frame(5);
    EXPECT_NE(ui->FindOpenedPage(E_UIPageType::UI_ProgressPage), nullptr);
    EXPECT_NE(ui->FindOpenedPage(E_UIPageType::UI_SignInPage), nullptr);
}

TEST_F(StartLevelTest, TheResumePageResumesWithoutStaminaOrGivesUp) {
    struct Case {
        const char* name;
        bool resume;
    };
    // Giving up comes first because it stays in the main menu; resuming leaves for the battle and
    // so has to be the last case.
    for (const Case& c : {Case{"give up", false}, Case{"resume", true}}) {
        SCOPED_TRACE(c.name);
        ProgressSaveData* d = ProgressHelper::Data();
        // Filled in anew for each case, since giving up makes the record invalid.
        d->IsValid = true;
        d->PassID = 2;
        d->WaveIndex = 3;
        // With an empty stock a resume that asked for the price of a start could not succeed.
        SetStamina(0);
        ASSERT_NE(OpenStartPage(), nullptr);
        Frame(5);
        auto* resume = dynamic_cast<ProgressPage*>(ui->FindOpenedPage(E_UIPageType::UI_ProgressPage));
        ASSERT_NE(resume, nullptr);
        if (c.resume) {
            resume->okButton->Click();
            GameMode_GamePlay* battle = BattleStarted();
            ASSERT_NE(battle, nullptr);
            // SetUp selected level 1, so the 2 can only come from the saved battle.
            EXPECT_EQ(battle->passID, 2);
            EXPECT_EQ(StaminaClock::Stamina(), 0) << "no stamina spent";
        } else {
            resume->cancelBtn->Click();
            Frame(3);
            EXPECT_EQ(ui->FindOpenedPage(E_UIPageType::UI_ProgressPage), nullptr);
            EXPECT_FALSE(ProgressHelper::IsValid()) << "the offer is gone for good";
            // The stored text is checked too, as a change in memory alone would bring the offer
            // back after a restart.
            EXPECT_NE(Stored("ProgressData").find("\"IsValid\":false"), std::string::npos);
            // The offer is made on opening, so the page is closed and opened once more to show
            // that it stays away.
            ui->ClosePage(E_UIPageType::UI_StartPage, false);
            Frame(2);
            ASSERT_NE(OpenStartPage(), nullptr);
            Frame(5);
            EXPECT_EQ(ui->FindOpenedPage(E_UIPageType::UI_ProgressPage), nullptr);
        }
    }
}

// A level whose content does not let its battle be played, started from the
// start page for stamina: the battle stops at once with the error page naming
// the file and row, the stamina comes back, the run reports a stopped load
// (exit code 5 headless), and the page's button leads back to the main menu.
struct CannotPlay {
    const char* name;
    // Damages one place in a copy of the shipped tables before the game starts on them.
    std::function<void(std::map<std::string, nlohmann::json>&)> edit;
    // A part of the message that must appear on the error page; it names the table, row or field
    // at fault, so a general message does not pass.
    const char* said;
};

// Returns a reference to the first row whose field has the value, so that an assignment through it
// edits the table itself. It throws if there is none: an edit that hits nothing would otherwise
// test undamaged tables.
nlohmann::json& Row(nlohmann::json& rows, const char* key, const nlohmann::json& value) {
    for (auto& r : rows)
        if (r[key] == value) return r;
    throw std::runtime_error("no row " + value.dump());
}
// Level 2's first wave and its first group.
int Wave2(std::map<std::string, nlohmann::json>& t) { return Row(t["tbl_tblpass"], "id", 2)["WaveIDArray"][0]; }
// Follows level 2 from its pass row through its first wave to that wave's first group. It needs
// these links intact, so an edit calls it before it breaks anything on the way.
int Group2(std::map<std::string, nlohmann::json>& t) { return Row(t["tbl_tblwave"], "id", Wave2(t))["Groups"][0]; }

class BattleCannotBePlayed : public StartLevelTest, public ::testing::WithParamInterface<CannotPlay> {
protected:
    // Runs during the base SetUp, so the damage is there before any module reads the tables. Each
    // case edits its own copy and leaves the next one undamaged.
    std::map<std::string, nlohmann::json> TablesForTest() override {
        auto t = ShippedTables();
        GetParam().edit(t);
        return t;
    }
};

TEST_P(BattleCannotBePlayed, ShowsTheErrorReturnsTheStaminaAndLeadsBack) {
    SetStamina(30);
    // Set directly instead of through the arrows; the assertion after the opening makes sure the
    // page kept it, since the faults lie on level 2 only.
    Game().playerSelectedLv = 2;
    UIStartPage* page = OpenStartPage();
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(Game().playerSelectedLv, 2);
    page->btnStart->Click();
    // The payment must have happened, or the 30 expected further down would show no return at all.
    ASSERT_EQ(StaminaClock::Stamina(), 30 - Cost());
    UICommonConfirmPage* error = nullptr;
    // 900 frames are 15 s of game time, an upper limit only: the loop ends with the first frame
    // that has the error page.
    for (int i = 0; i < 900 && !error; ++i) {
        Frame();
        error = dynamic_cast<UICommonConfirmPage*>(ui->FindOpenedPage(E_UIPageType::UI_CommonConfirmPage));
    }
    ASSERT_NE(error, nullptr) << "no error page";
    GameMode_GamePlay* battle = GameMode_GamePlay::Instance();
    ASSERT_NE(battle, nullptr);
    // The battle mode is still there behind the page, marked as failed and over, and waits for the
    // player to leave it.
    EXPECT_TRUE(battle->DataError());
    EXPECT_TRUE(battle->gameOver);
    ASSERT_NE(error->contentTxt, nullptr);
    EXPECT_NE(error->contentTxt->text().find(GetParam().said), std::string::npos) << error->contentTxt->text();
    // A page without a title text compares as empty and fails the check instead of being read
    // through a null pointer.
    EXPECT_EQ(error->titleTxt ? error->titleTxt->text() : "", LanguageUtil::GetText(GameMode_GamePlay::kFailedTitle));
    // Returned while the error page is still open, so it does not depend on the player pressing
    // the button.
    EXPECT_EQ(StaminaClock::Stamina(), 30) << "the stamina paid is returned";
    ASSERT_TRUE(engine::RunStatus::IsLoadingStopped());
    EXPECT_NE(engine::RunStatus::StopReason().find("the battle of level 2 cannot be played: "), std::string::npos)
        << engine::RunStatus::StopReason();

    error->btnConfirm->Click();
    for (int i = 0; i < 60 && !world->GetGameMode<GameMode_MainMenu>(); ++i) Frame();
    EXPECT_NE(world->GetGameMode<GameMode_MainMenu>(), nullptr) << "back in the main menu";
    // Leaving the failed battle has to clear the stopped state, or the run would go on counting as
    // a stopped load.
    EXPECT_FALSE(engine::RunStatus::IsLoadingStopped()) << "the player went on";
    // Checked a second time because leaving must not return the price again, which would give more
    // than 30.
    EXPECT_EQ(StaminaClock::Stamina(), 30) << "returned once";
}

// Each case breaks one link of the chain that level 2 needs: pass row, wave, group, monster, road,
// map and monster template. Giving the pass row the id 9002 removes level 2 without removing a
// row. The missing and the broken template differ in the message: one path does not exist, the
// other leads to a table that is no template.
INSTANTIATE_TEST_SUITE_P(
    ContentFaults, BattleCannotBePlayed,
    ::testing::Values(
        CannotPlay{"no pass row", [](auto& t) { Row(t["tbl_tblpass"], "id", 2)["id"] = 9002; },
                   "tbl_tblpass: no row with id 2"},
        CannotPlay{"wave missing",
                   [](auto& t) { Row(t["tbl_tblpass"], "id", 2)["WaveIDArray"][0] = 4711; },
                   "tbl_tblpass row 2 (id 2), field \"WaveIDArray[0]\": names no row of tbl_tblwave (4711)"},
        CannotPlay{"group missing", [](auto& t) { Row(t["tbl_tblwave"], "id", Wave2(t))["Groups"][0] = 4712; },
                   "field \"Groups[0]\": names no row of tbl_tblgroup (4712)"},
        CannotPlay{"monster missing", [](auto& t) { Row(t["tbl_tblgroup"], "id", Group2(t))["MonsterId"] = "Monster_Nobody"; },
                   "field \"MonsterId\": names no row of tbl_tblunit (\"Monster_Nobody\")"},
        CannotPlay{"road off the map", [](auto& t) { Row(t["tbl_tblgroup"], "id", Group2(t))["Path"] = 4; },
                   "field \"Path\": road 4 is not on the map"},
        CannotPlay{"map missing", [](auto& t) { Row(t["tbl_tblpass"], "id", 2)["MapID"] = "Maps/No_Such_Map"; },
                   "tbl_tblpass row 2 (id 2), field \"MapID\": the map \"Maps/No_Such_Map\" did not load"},
        CannotPlay{"map broken", [](auto& t) { Row(t["tbl_tblpass"], "id", 2)["MapID"] = "Tables/tbl_tblpass"; },
                   "the map \"Tables/tbl_tblpass\" did not load"},
        CannotPlay{"monster template missing",
                   [](auto& t) {
                       // The key is found through level 2's own first group, so the damaged unit
                       // row is one that this battle needs.
                       const std::string key = Row(t["tbl_tblgroup"], "id", Group2(t))["MonsterId"];
                       Row(t["tbl_tblunit"], "key", key)["resPath"] = "Units/No_Such_Monster";
                   },
                   "field \"resPath\": the template \"Units/No_Such_Monster\" does not exist"},
        CannotPlay{"monster template broken",
                   [](auto& t) {
                       const std::string key = Row(t["tbl_tblgroup"], "id", Group2(t))["MonsterId"];
                       // The path names data that exists but is no template, so the failure comes
                       // from loading it and not from finding it.
                       Row(t["tbl_tblunit"], "key", key)["resPath"] = "Tables/tbl_tblpass";
                   },
                   "field \"resPath\": the template \"Tables/tbl_tblpass\" did not load"}),
    [](const ::testing::TestParamInfo<CannotPlay>& info) {
        // GoogleTest does not accept spaces in the names of parameterized tests, so "road off the
        // map" becomes "road_off_the_map". The names must also differ from one another.
        std::string n = info.param.name;
        for (char& c : n)
            if (c == ' ') c = '_';
        return n;
    });

}  // namespace
