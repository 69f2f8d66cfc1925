// The settings page on its shipped template: the three switches written to
// "SettingData" and applied at once, the language drop-down re-texting the
// open pages, leaving a battle, the other buttons, the id and version texts.
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "battle/units/GamePlayDatabase.h"
#include "engine/assets/Assets.h"
#include "engine/assets/Template.h"
#include "engine/core/Input.h"
#include "engine/ui/Selectable.h"
#include "foundation/AudioUtil.h"
#include "foundation/FoundationServices.h"
#include "framework/assets/SoundModule.h"
#include "framework/core/GameModeConfig.h"
#include "framework/core/World.h"
#include "framework/localisation/LanguageUtil.h"
#include "foundation/LogLineCapture.h"
#include "meta/report/UI_FakeReportPage.h"
#include "meta/settings/LangSettingView.h"
#include "framework/ui/UICommonConfirmPage.h"
#include "meta/settings/SettingsNeighbours.h"
#include "meta/settings/UIDropdown.h"
#include "meta/settings/UISettingPage.h"
#include "player/ui/PlayerPages.h"
#include "services/publisher/TelvaneUtil.h"
#include "tests/meta/MetaPageFixture.h"

namespace {

// Drives the settings page, the toggle view, the settings button and the report form as a player
// would, then checks the effect in the live modules and in the stored "SettingData". Two small
// game modes stand for the menu and the battle, since the page shows different objects in each.
// The fixture replaces vibration and the browser with recorders and shares one World, whose pause
// count shows whether a page gave back the pause it took. Opening pages and changing modes take
// several frames, so the tests run frames until the result appears, up to a limit.
class MenuMode : public GameModeBase<MenuMode> {
public:
    EGameModeType GameModeType() const override { return EGameModeType::MainMenu; }
    E_UIPageType PageType() const override { return static_cast<E_UIPageType>(6010); }
};
// Reached through the name registered in SetUp, which the "Test/Play" template gives as its
// component type; the two must stay equal.
class PlayMode : public GameModeBase<PlayMode> {
public:
    EGameModeType GameModeType() const override { return EGameModeType::GamePlay; }
    E_UIPageType PageType() const override { return static_cast<E_UIPageType>(6020); }
};

// Reads a table as the game ships it, so that the tests check real texts. A missing file makes the
// parser throw, which fails the test instead of letting it run on an empty table.
nlohmann::json Shipped(const std::string& file) {
    std::ifstream in(std::filesystem::path(GAME_DATA_DIR) / "Tables" / (file + ".json"));
    return nlohmann::json::parse(in);
}

class SettingsPageTest : public metapagetest::MetaPageFixture {
protected:
    // The order counts: component types are registered before a template names them, the tables
    // and module start before the sound module is initialised, and the mode list is published
    // before the World that changes modes. The UI comes last.
    void SetUp() override {
        MetaPageFixture::SetUp();
        PlayerPages::RegisterComponents();
        MetaReport::RegisterComponents();
        engine::RegisterComponentType<MenuMode>("SettingsTestMenu");
        engine::RegisterComponentType<PlayMode>("SettingsTestPlay");
        LanguageUtil::Reset();
        SettingsNeighbours::Reset();
        // Addresses are collected in a list, so no browser opens during a run.
        SettingsNeighbours::Get().openUrl = [this](const std::string& url) { opened.push_back(url); };
        Start({{"tbl_tbllanguage", Shipped("tbl_tbllanguage")}, {"tbl_tbllangnum", Shipped("tbl_tbllangnum")}});
        // Two decimal digits for each lower part: 10203 is 1, 02, 03 and appears on the page as
        // v1.2.3.
        Quarn::Channel::ChannelConfig::Instance()->version = 10203;
        sound = engine::GameObject::Create("SoundModule")->AddComponent<SoundModule>();
        sound->InitGameModule();
        // Counts the pulses that get through to the device; the strength passed in is ignored.
        Quarn::FoundationServices::Instance().vibrate = [this](bool) { ++vibrations; };
        // Puts the template straight into the asset cache under the path used in the mode list
        // below, so entering a mode needs no asset file.
        engine::Assets::AddCache("Test/Menu", std::make_shared<engine::Template>(
            "Test/Menu", nlohmann::json{{"name", "Menu"}, {"components", {{{"type", "SettingsTestMenu"}}}}}));
        engine::Assets::AddCache("Test/Play", std::make_shared<engine::Template>(
            "Test/Play", nlohmann::json{{"name", "Play"}, {"components", {{{"type", "SettingsTestPlay"}}}}}));
        auto modes = std::make_shared<GameModeConfig>();
        modes->AddConfig({EGameModeType::MainMenu, "Test/Menu"});
        modes->AddConfig({EGameModeType::GamePlay, "Test/Play"});
        GameModeConfig::Publish(modes);
        world = engine::GameObject::Create("World")->AddComponent<World>();
        // The list names the further pages that can be opened from the settings page; each needs
        // its template here.
        StartUI(E_UIPageType::UI_SettingPage, "UI/Pages/Meta/UI_SettingPage", false,
                {{E_UIPageType::UI_CdkeyPage, "UI/Pages/Player/UI_CdkeyPage"},
                 {E_UIPageType::UI_CommonConfirmPage, "UI/Pages/UICommonConfirmPage"}});
    }
    // These services outlive the fixture. The vibrate function holds a pointer to this object and
    // must be dropped before the object goes away, or a later call would use a dead fixture.
    void TearDown() override {
        Quarn::Telvane::TelvaneUtil::ResetForTests();
        SettingsNeighbours::Reset();
        Quarn::FoundationServices::Instance().vibrate = nullptr;
        Quarn::FoundationServices::Instance().enableVibrate = nullptr;
        MetaPageFixture::TearDown();
        LanguageUtil::Reset();
    }

    // Runs frames until the change is complete, ten at the most, then checks the mode itself. A
    // failed ASSERT here ends only this helper, and the calling test goes on.
    void EnterMode(EGameModeType t) {
        auto task = world->ChangeGameMode(t, false);
        for (int i = 0; i < 10 && !task.IsCompleted(); ++i) Frames(1, 0.001f);
        ASSERT_EQ(world->CurGameMode()->GameModeType(), t);
    }
    UISettingPage* OpenSettings() {
        auto* page = Open<UISettingPage>(E_UIPageType::UI_SettingPage);
        Frames(1, 1.0f / 60.0f);  // the views start
        return page;
    }
    SettingSaveData* Setting() { return SaveDataModule::SettingSave(); }
    // Parses the stored text instead of the live record, so a flag that was changed but not saved
    // is caught.
    nlohmann::json StoredSetting() { return nlohmann::json::parse(Stored("SettingData")); }
    // A missing image counts as not grey.
    static bool Grey(engine::Image* image) { return image != nullptr && image->material == "UIGray"; }

    World* world = nullptr;
    SoundModule* sound = nullptr;
    std::vector<std::string> opened;
    int vibrations = 0;
};

// Each switch: its flag, its image, the stored record, the module or the
// vibration it governs and its analytics event, off and back on.
TEST_F(SettingsPageTest, EverySwitchIsWrittenAndAppliedAtOnce) {
    struct Case {
        const char* name;
        // Pointers to members let one loop handle all three switches: the button and image are
        // looked up on the page, the flag on the saved record.
        UITweenButton* UISettingPage::*button;
        engine::Image* UISettingPage::*image;
        bool SettingSaveData::*flag;
        const char* event;
    };
    const Case cases[] = {
        {"enableMusic", &UISettingPage::MusicBtn, &UISettingPage::MusicImage, &SettingSaveData::enableMusic, "Music_Switch"},
        {"enableSound", &UISettingPage::VoiceBtn, &UISettingPage::VoiceImage, &SettingSaveData::enableSound, "Sound_Switch"},
        {"enableVibrate", &UISettingPage::ShakeBtn, &UISettingPage::ShakeImage, &SettingSaveData::enableVibrate, "Vibrate_Switch"},
    };
    EnterMode(EGameModeType::MainMenu);
    UISettingPage* page = OpenSettings();
    ASSERT_NE(page, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(page->*c.button, nullptr);
        EXPECT_TRUE(Setting()->*c.flag) << "on for a new player";
        EXPECT_FALSE(Grey(page->*c.image));
        // Off first, then on, so each switch is back on when the next case starts and the checks
        // see the effect of one switch at a time.
        for (bool on : {false, true}) {
            // Cleared before each click, so the one event expected below belongs to this click.
            analyticstest::Reset();
            (page->*c.button)->onClick().Invoke();
            EXPECT_EQ(Setting()->*c.flag, on);
            EXPECT_EQ(Grey(page->*c.image), !on);
            EXPECT_EQ(StoredSetting()[c.name], on) << "written at once, not at the periodic save";
            // The condition groups as (on or not the music switch): only music switched off
            // expects volume 0. With sound or vibration off the music must keep its volume. The
            // two checks below follow the same pattern for their own switches.
            const float music = on || std::string(c.name) != "enableMusic" ? sound->bgmVolume : 0.0f;
            EXPECT_FLOAT_EQ(sound->BgmSource()->volume(), music);
            EXPECT_EQ(sound->EnableSound(), std::string(c.name) != "enableSound" || on);
            const int before = vibrations;
            VibrationUtil::Vibrate(false);
            EXPECT_EQ(vibrations - before, std::string(c.name) != "enableVibrate" || on ? 1 : 0);
            auto sent = Events(c.event);
            ASSERT_EQ(sent.size(), 1u);
            // The state is sent as the text "True" or "False", not as a JSON boolean.
            EXPECT_EQ(sent[0].params["on"], on ? "True" : "False");
        }
    }
}

TEST_F(SettingsPageTest, SwitchesSurviveARestartAndGreyTheirImages) {
    // Writes the record without going through the page, so the grey images after the restart can
    // come only from the saved flags.
    Setting()->enableMusic = false;
    Setting()->enableVibrate = false;
    Setting()->SaveData();
    StopModule();
    // The old sound module, world and UI are not used past the stop. New ones are made in the
    // order SetUp uses, with the module first, so that they start on the loaded record.
    sound = nullptr;
    module = StartModule();
    sound = engine::GameObject::Create("SoundModule")->AddComponent<SoundModule>();
    sound->InitGameModule();
    world = engine::GameObject::Create("World")->AddComponent<World>();
    ui = nullptr;
    StartUI(E_UIPageType::UI_SettingPage, "UI/Pages/Meta/UI_SettingPage");
    EXPECT_FALSE(Setting()->enableMusic);
    UISettingPage* page = OpenSettings();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(Grey(page->MusicImage));
    // Sound was left on, which shows that the page greys by each flag and not all images together.
    EXPECT_FALSE(Grey(page->VoiceImage));
    EXPECT_TRUE(Grey(page->ShakeImage));
    const int before = vibrations;
    VibrationUtil::Vibrate(true);
    EXPECT_EQ(vibrations, before) << "vibration stays off after a restart";
}

// The drop-down lists the three languages; a choice re-texts the open page
// at once, is stored at once and is the language after a restart.
TEST_F(SettingsPageTest, LanguageChoiceRetextsOpenPagesAndIsStored) {
    // Sets the saved and the live language alike, so the list starts at option 0 and the first
    // choice below is a real change.
    Setting()->selectedLanguage = static_cast<int32_t>(SystemLanguage::ChineseSimplified);
    LanguageUtil::SetCurLanguage(SystemLanguage::ChineseSimplified);
    UISettingPage* page = OpenSettings();
    ASSERT_NE(page, nullptr);
    auto* view = page->gameObject()->GetComponentInChildren<LangSettingView>(true);
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->dropdownLang, nullptr);
    EXPECT_EQ(view->dropdownLang->options(), (std::vector<std::string>{"简体中文", "English", "繁體中文"}));
    EXPECT_EQ(view->dropdownLang->value(), 0);
    engine::Text* title = nullptr;
    engine::Text* music = nullptr;
    // Several buttons may have a child called "Label", so the music text is picked by its parent's
    // name as well.
    for (auto* t : page->gameObject()->GetComponentsInChildren<engine::Text>(true)) {
        if (t->gameObject()->name() == "Title") title = t;
        if (t->gameObject()->name() == "Label" && t->transform()->parent()->gameObject()->name() == "MusicBtn") music = t;
    }
    ASSERT_NE(title, nullptr);
    ASSERT_NE(music, nullptr);
    EXPECT_EQ(title->text(), "设置");

    struct Case {
        int option;
        SystemLanguage language;
        const char* title;
        const char* music;
    };
    // The order 1, 2, 0 makes each choice differ from the language before it, so each call has
    // something to change. The options are positions in the list; the stored value is the
    // language's own number.
    const Case cases[] = {
        {1, SystemLanguage::English, "Settings", "Music"},
        {2, SystemLanguage::ChineseTraditional, "設置", "音樂"},
        {0, SystemLanguage::ChineseSimplified, "设置", "音乐"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        view->dropdownLang->SetValue(c.option);
        EXPECT_EQ(LanguageUtil::CurLanguage(), c.language);
        EXPECT_EQ(StoredSetting()["selectedLanguage"], static_cast<int32_t>(c.language)) << "written at once";
        EXPECT_EQ(title->text(), c.title);
        EXPECT_EQ(music->text(), c.music);
        // The language names are not translated: a player who chose a wrong language can still
        // find their own.
        EXPECT_EQ(view->dropdownLang->options()[0], "简体中文");
    }

    // The loop ended on simplified Chinese, so English is chosen afresh to have a value that
    // differs from the one the test began with.
    view->dropdownLang->SetValue(1);
    // The page is closed and given two frames before the module stops, so that no open page is
    // left using it.
    ui->ClosePage(E_UIPageType::UI_SettingPage);
    Frames(2, 1.0f / 60.0f);
    StopModule();
    module = StartModule();
    EXPECT_EQ(LanguageUtil::CurLanguage(), SystemLanguage::English) << "kept after a restart";
}

// In a battle: the battle objects are shown, the page holds one pause, and
// leaving closes it, releases the pause, marks the exit, reports it and goes
// to the main menu. In the menu the menu objects are shown instead.
TEST_F(SettingsPageTest, InABattleThePagePausesAndLeavesForTheMainMenu) {
    EnterMode(EGameModeType::GamePlay);
    GamePlayDatabase& db = GamePlayDatabase::Instance();
    // The database is a singleton that outlives the test, so the exit flag is cleared here, to
    // make the later check meaningful, and again at the end for the tests that follow.
    db.SetIsExitGame(false);
    db.SetPassID(3);
    // The wave index counts from zero: index 4 is reported as step 5. The report carries the steps
    // as text, but the chapter, 3, as a number.
    db.SetWaveIndex(4);
    UISettingPage* page = OpenSettings();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(world->IsPause());
    // Pauses are counted, so one too many would keep the battle frozen after the page closes. The
    // exact number is checked, not just the paused state.
    EXPECT_EQ(world->PauseCount(), 1);
    ASSERT_EQ(page->gameplayState.size(), 1u);
    ASSERT_EQ(page->menuState.size(), 1u);
    EXPECT_TRUE(Visible(page->gameplayState[0]));
    EXPECT_FALSE(Visible(page->menuState[0]));

    analyticstest::Reset();
    page->menuBtn->onClick().Invoke();
    // One click closes the page and starts the mode change; the frames let both finish.
    for (int i = 0; i < 10; ++i) Frames(1, 1.0f / 60.0f);
    EXPECT_EQ(ui->FindOpenedPage(E_UIPageType::UI_SettingPage), nullptr);
    EXPECT_EQ(world->PauseCount(), 0);
    EXPECT_FALSE(world->IsPause());
    EXPECT_TRUE(db.IsExitGame());
    EXPECT_EQ(world->CurGameMode()->GameModeType(), EGameModeType::MainMenu);
    auto exits = Events("levelcompleterate");
    ASSERT_EQ(exits.size(), 1u);
    EXPECT_EQ(exits[0].params["levelcompsteps"], "5");
    EXPECT_EQ(exits[0].params["levelcompchapter"], 3);
    EXPECT_EQ(exits[0].params["levelcompnm"], 5);
    db.SetIsExitGame(false);
}

TEST_F(SettingsPageTest, TheSettingsButtonPausesTheBattleWhileThePageOpens) {
    EnterMode(EGameModeType::GamePlay);
    auto* go = engine::GameObject::Create("SettingBtn");
    go->AddComponent<engine::RectTransform>();
    go->AddComponent<UITweenButton>();
    // The settings button is added after the tween button it works with, and the frame below lets
    // it start before the click.
    go->AddComponent<SettingBtn>();
    Frames(1, 0.001f);
    go->GetComponent<UITweenButton>()->onClick().Invoke();
    EXPECT_TRUE(world->IsPause()) << "paused at once, before the page is loaded";
    for (int i = 0; i < 30 && ui->FindOpenedPage(E_UIPageType::UI_SettingPage) == nullptr; ++i) Frames(1, 0.001f);
    // The page is already open here; the extra frames let the button give back its own pause,
    // leaving only the page's. Without them the count could still be 2.
    Frames(2, 0.001f);
    ASSERT_NE(ui->FindOpenedPage(E_UIPageType::UI_SettingPage), nullptr);
    EXPECT_EQ(world->PauseCount(), 1) << "the button's pause is back; the page holds its own";
    ui->ClosePage(E_UIPageType::UI_SettingPage);
    Frames(3, 1.0f / 60.0f);
    EXPECT_EQ(world->PauseCount(), 0);
}

TEST_F(SettingsPageTest, InTheMenuTheOtherButtonsOpenWhatTheySay) {
    EnterMode(EGameModeType::MainMenu);
    UISettingPage* page = OpenSettings();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(Visible(page->menuState[0]));
    EXPECT_FALSE(Visible(page->gameplayState[0]));
    // The page takes its pause in the menu too, not only in a battle.
    EXPECT_EQ(world->PauseCount(), 1);

    // This build has no web pages for its documents: each button shows its
    // document in the common dialog, titled like the button.
    struct Doc {
        UITweenButton* UISettingPage::*button;
        const char* title;
        const char* text;
    };
    for (const Doc& d : {Doc{&UISettingPage::userBtn, "Setting_User", UISettingPage::kUserDocKey},
                         Doc{&UISettingPage::privacyBtn, "Setting_Privacy", UISettingPage::kPrivacyDocKey}}) {
        (page->*d.button)->onClick().Invoke();
        for (int i = 0; i < 30 && ui->FindOpenedPage(E_UIPageType::UI_CommonConfirmPage) == nullptr; ++i)
            Frames(1, 0.001f);
        auto* dialog = dynamic_cast<UICommonConfirmPage*>(ui->FindOpenedPage(E_UIPageType::UI_CommonConfirmPage));
        ASSERT_NE(dialog, nullptr) << d.text;
        EXPECT_EQ(dialog->titleTxt->text(), LanguageUtil::GetText(d.title));
        EXPECT_EQ(dialog->contentTxt->text(), LanguageUtil::GetText(d.text));
        const nlohmann::json table = Shipped("tbl_tbllanguage");
        // Comparing with GetText cannot reveal a missing row, since both sides would give the same
        // result. This looks in the shipped table for a row with both a Chinese and an English
        // text.
        EXPECT_TRUE(std::any_of(table.begin(), table.end(), [&](const nlohmann::json& row) {
            return row.value("Id", "") == d.text && !row.value("ZH_CN", "").empty() && !row.value("EN", "").empty();
        })) << "the language table has the document " << d.text;
        EXPECT_TRUE(dialog->btnConfirm->gameObject()->activeSelf());
        // The dialog must be gone before the next document, or the search above would find the old
        // one at once.
        dialog->btnConfirm->Click();
        Frames(2, 1.0f / 60.0f);
        EXPECT_EQ(ui->FindOpenedPage(E_UIPageType::UI_CommonConfirmPage), nullptr);
        EXPECT_NE(ui->FindOpenedPage(E_UIPageType::UI_SettingPage), nullptr) << "the settings stay open";
    }
    // Neither button has opened an address so far: without one in the template, the dialog takes
    // its place.
    EXPECT_TRUE(opened.empty());
    // With addresses in the template they open in the platform's browser.
    page->userUrl = "https://example.org/terms";
    page->privacyUrl = "https://example.org/privacy";
    page->userBtn->onClick().Invoke();
    page->privacyBtn->onClick().Invoke();
    EXPECT_EQ(opened, (std::vector<std::string>{"https://example.org/terms", "https://example.org/privacy"}));

    // Unlike the documents, the code page replaces the settings page, so the pause must be
    // released here as well.
    page->cdkeyBtn->onClick().Invoke();
    for (int i = 0; i < 30 && ui->FindOpenedPage(E_UIPageType::UI_CdkeyPage) == nullptr; ++i) Frames(1, 0.001f);
    Frames(3, 1.0f / 60.0f);
    EXPECT_NE(ui->FindOpenedPage(E_UIPageType::UI_CdkeyPage), nullptr);
    EXPECT_EQ(ui->FindOpenedPage(E_UIPageType::UI_SettingPage), nullptr);
    EXPECT_EQ(world->PauseCount(), 0) << "closing releases the page's pause";
}

TEST_F(SettingsPageTest, CloseButtonsReleaseThePause) {
    // The second round needs the first one's pause released: a leftover would make its count 2
    // instead of 1. No game mode is entered, so the pause must work without one.
    for (auto button : {&UISettingPage::closeBtn, &UISettingPage::blankBtn}) {
        UISettingPage* page = OpenSettings();
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(world->PauseCount(), 1);
        (page->*button)->onClick().Invoke();
        Frames(3, 1.0f / 60.0f);
        EXPECT_EQ(ui->FindOpenedPage(E_UIPageType::UI_SettingPage), nullptr);
        EXPECT_EQ(world->PauseCount(), 0);
    }
}

// The toggle view placed on other pages: shows the saved flag when it
// becomes active; a change is applied and written at once.
TEST_F(SettingsPageTest, SettingToggleViewsWriteAtOnce) {
    struct Case {
        SettingView::Type type;
        const char* name;
        bool SettingSaveData::*flag;
    };
    const Case cases[] = {
        {SettingView::Type::Music, "enableMusic", &SettingSaveData::enableMusic},
        {SettingView::Type::Sound, "enableSound", &SettingSaveData::enableSound},
        {SettingView::Type::Vibrate, "enableVibrate", &SettingSaveData::enableVibrate},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The flag is off while the toggle is set on without notice, so the off state seen later
        // must have come from the saved flag.
        Setting()->*c.flag = false;
        // Created inactive so that u_type is set before the view becomes active and looks up its
        // flag; otherwise it would start with its default type.
        auto* go = engine::GameObject::CreateUnactivated(c.name);
        auto* toggle = go->AddComponent<engine::Toggle>();
        toggle->SetIsOnWithoutNotify(true);
        go->AddComponent<SettingView>()->u_type = c.type;
        go->SetActive(true);
        go->FinishCreation();
        Frames(1, 0.001f);
        EXPECT_FALSE(toggle->isOn()) << "shows the saved flag";
        // This setter does notify, unlike the one used for the preparation, and so takes the path
        // of a player's tap.
        toggle->SetIsOn(true);
        EXPECT_TRUE(Setting()->*c.flag);
        EXPECT_EQ(StoredSetting()[c.name], true) << "written at once";
        toggle->SetIsOn(false);
        EXPECT_EQ(StoredSetting()[c.name], false);
    }
    // Each case ended with its flag off, so music and sound must both be silent by now.
    EXPECT_FLOAT_EQ(sound->BgmSource()->volume(), 0.0f);
    EXPECT_FALSE(sound->EnableSound());
}

// The report form's button on the page: shown in the menu once the build is
// known not to be a test build; a tap on it opens the report form.
TEST_F(SettingsPageTest, TheReportButtonOpensTheReportForm) {
    // Starts the UI again with the report form's template, which the set made in SetUp lacks.
    ui = nullptr;
    StartUI(E_UIPageType::UI_SettingPage, "UI/Pages/Meta/UI_SettingPage", false,
            {{E_UIPageType::UI_FakeReportPage, "UI/Pages/Meta/UI_FakeReportPage"}});
    EnterMode(EGameModeType::MainMenu);
    // Must come before the page opens, because the button's visibility depends on the answer;
    // TearDown clears it again.
    Quarn::Telvane::TelvaneUtil::InitIsTest();  // no server: not a test build
    UISettingPage* page = OpenSettings();
    ASSERT_NE(page, nullptr);
    Frames(2, 1.0f / 60.0f);
    BtnFakeReport* report = page->gameObject()->GetComponentInChildren<BtnFakeReport>(true);
    ASSERT_NE(report, nullptr);
    ASSERT_TRUE(Visible(report));
    ASSERT_NE(report->empty, nullptr);
    engine::Vector3 corners[4];
    report->empty->GetWorldCorners(corners);
    // Corners 0 and 2 lie diagonally opposite, so their average is the middle of the tap area.
    const engine::Vector2 centre{(corners[0].x + corners[2].x) / 2, (corners[0].y + corners[2].y) / 2};
    EXPECT_EQ(ui->FindOpenedPage(E_UIPageType::UI_FakeReportPage), nullptr);
    // Sends a real press and release instead of invoking a handler, so the tap area must truly
    // receive the pointer. The frame between them keeps the press and the release apart.
    engine::Input::QueuePointer(0, engine::PointerPhase::Down, centre);
    Frames(1, 1.0f / 60.0f);
    engine::Input::QueuePointer(0, engine::PointerPhase::Up, centre);
    for (int i = 0; i < 30 && ui->FindOpenedPage(E_UIPageType::UI_FakeReportPage) == nullptr; ++i) Frames(1, 0.001f);
    EXPECT_NE(ui->FindOpenedPage(E_UIPageType::UI_FakeReportPage), nullptr);
}

// Submitting the form: nothing chosen keeps it open with its tip; a reason
// or a few words close it, and the player is told in a dialog that this
// build sends nothing and keeps the report in its log.
TEST_F(SettingsPageTest, ASubmittedReportSaysItWasKeptInTheLogNotSent) {
    ui = nullptr;
    StartUI(E_UIPageType::UI_FakeReportPage, "UI/Pages/Meta/UI_FakeReportPage");
    std::vector<std::string> tips, notices;
    // Both hooks are shared by all forms, so the old functions are kept and put back at the end;
    // the replacements refer to local lists that end with the test.
    auto oldTips = UI_FakeReportPage::ShowDictTips();
    auto oldNotice = UI_FakeReportPage::ShowNotice();
    UI_FakeReportPage::ShowDictTips() = [&](const std::string& key, float) { tips.push_back(key); };
    UI_FakeReportPage::ShowNotice() = [&](const std::string& title, const std::string& text) {
        notices.push_back(title + "/" + text);
    };
    struct Case {
        const char* what;
        bool reason;
        const char* text;
        bool accepted;
    };
    for (const Case& c : {Case{"nothing", false, "", false}, Case{"a reason", true, "", true},
                          Case{"a few words", false, "It lags", true}}) {
        SCOPED_TRACE(c.what);
        tips.clear();
        notices.clear();
        auto* form = Open<UI_FakeReportPage>(E_UIPageType::UI_FakeReportPage);
        ASSERT_NE(form, nullptr);
        ASSERT_FALSE(form->toggles.empty());
        ASSERT_NE(form->ifOther, nullptr);
        // Reason and text are both set in each case, so nothing left from an earlier form can
        // decide the result.
        form->toggles[0]->SetIsOn(c.reason);
        form->ifOther->SetText(c.text);
        // Must exist before the click, because the report is logged while the form is submitted.
        Quarn::LogLineCapture log;
        form->btnReport->onClick().Invoke();
        Frames(2, 1.0f / 60.0f);
        EXPECT_EQ(ui->FindOpenedPage(E_UIPageType::UI_FakeReportPage) == nullptr, c.accepted);
        if (c.accepted) {
            EXPECT_TRUE(tips.empty());
            EXPECT_EQ(notices, (std::vector<std::string>{std::string("UI_1035/") + UI_FakeReportPage::kNotSentKey}));
            EXPECT_TRUE(log.Contains("[Report] reasons: "));
            // An empty text has nothing to look for in the log.
            if (*c.text) {
                EXPECT_TRUE(log.Contains(c.text));
            }
        } else {
            EXPECT_EQ(tips, (std::vector<std::string>{"UI_1036"}));
            EXPECT_TRUE(notices.empty());
            // The refused form is still open, so it is closed by hand and the next case gets a
            // newly opened one.
            ui->ClosePage(E_UIPageType::UI_FakeReportPage);
            Frames(2, 1.0f / 60.0f);
        }
    }
    UI_FakeReportPage::ShowDictTips() = oldTips;
    UI_FakeReportPage::ShowNotice() = oldNotice;
}

// The short id: the guid's last ten characters directly followed by the
// user group; no guid leaves the template's text. The version as "v" + x.y.z.
TEST_F(SettingsPageTest, PlayerIdAndVersionTexts) {
    struct Case {
        std::string guid;
        int group;
        std::string shown;
    };
    // The first guid ends in "abcdef1234"; with group 2 behind it the text is "abcdef12342". Group
    // 0 is still written. A guid under ten characters is used whole, and without a guid not even
    // the group appears.
    const Case cases[] = {
        {"0123456789abcdef0123456789abcdef1234", 2, "abcdef12342"},
        {"0123456789abcdef0123456789abcdefWXYZ", 0, "abcdefWXYZ0"},
        {"short", 1, "short1"},
        {"", 3, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.guid);
        // Set before the page opens, since the texts are checked with no later update; each case
        // therefore opens and closes its own page.
        SaveDataModule::ChannelSave()->guid = c.guid;
        SaveDataModule::ChannelSave()->SetUserGroup(c.group);
        UISettingPage* page = OpenSettings();
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->textGUID->text(), c.shown);
        EXPECT_EQ(page->textVersion->text(), "v1.2.3");
        ui->ClosePage(E_UIPageType::UI_SettingPage);
        Frames(3, 1.0f / 60.0f);
    }
}

}  // namespace
