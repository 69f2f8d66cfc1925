// The developer console without its panel: who may open it, the downloaded
// code, the console's own pauses and each command's effect on the game.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <thread>

#include "engine/assets/Assets.h"
#include "engine/core/Input.h"
#include "foundation/LogLineCapture.h"
#include "framework/core/GameInstance.h"
#include "framework/core/World.h"
#include "framework/events/EventModule.h"
#include "framework/platform/AdAdapters.h"
#include "framework/platform/ChannelConfig.h"
#include "framework/platform/Platform.h"
#include "player/progression/CdkeyRedeem.h"
#include "services/console/ConsoleStartup.h"
#include "battle/combat/BulletActor.h"
#include "services/console/GMCommands.h"
#include "services/console/GMElements.h"
#include "services/console/GMRuntime.h"
#include "tests/engine/platform/LoopbackHttpServer.h"
#include "tests/engine/platform/LoopbackTls.h"
#include "tests/player/ledger/LedgerFixture.h"

using Quarn::Channel::ChannelConfig;
using Quarn::Channel::E_PlatformType;
using Quarn::Channel::Platform;
using namespace Quarn::GM;

namespace {

// What the commands broadcast, in order.
struct Recorder {
    // Each handler adds the event's name and, where there is one, its argument, as in "JumpToWave
    // 3". Comparing the whole list therefore also catches an extra or a missing broadcast.
    std::vector<std::string> seen;
    void RestartLevel() { seen.push_back("RestartLevel"); }
    void RestartWave() { seen.push_back("RestartWave"); }
    void JumpToWave(int w) { seen.push_back("JumpToWave " + std::to_string(w)); }
    void JumpToLevel(int l) { seen.push_back("JumpToLevel " + std::to_string(l)); }
    void Win() { seen.push_back("ForcedGameWin"); }
    void Lose() { seen.push_back("ForcedGameFailure"); }
    void Crystal(int v) { seen.push_back("RequestCrystalNumberChange " + std::to_string(v)); }
    void Mines(int v) { seen.push_back("MinesNumberChanged " + std::to_string(v)); }
    void Lives(int v) { seen.push_back("PlayerLiveNumberChanged " + std::to_string(v)); }
    // The listeners are bound to this object, so it has to stay at the same address while commands
    // can broadcast. As a fixture member it lasts for the whole test.
    void Listen() {
        EventModule::AddListener<E_GameEvent::RestartLevel, &Recorder::RestartLevel>(this);
        EventModule::AddListener<E_GameEvent::RestartWave, &Recorder::RestartWave>(this);
        EventModule::AddListener<E_GameEvent::JumpToWave, &Recorder::JumpToWave>(this);
        EventModule::AddListener<E_GameEvent::JumpToLevel, &Recorder::JumpToLevel>(this);
        EventModule::AddListener<E_GameEvent::ForcedGameWin, &Recorder::Win>(this);
        EventModule::AddListener<E_GameEvent::ForcedGameFailure, &Recorder::Lose>(this);
        EventModule::AddListener<E_GameEvent::RequestCrystalNumberChange, &Recorder::Crystal>(this);
        EventModule::AddListener<E_GameEvent::MinesNumberChanged, &Recorder::Mines>(this);
        EventModule::AddListener<E_GameEvent::PlayerLiveNumberChanged, &Recorder::Lives>(this);
    }
};

class GMConsoleTest : public ledgertest::LedgerFixture {
protected:
    void SetUp() override {
        // By default, writing to a socket whose peer has closed raises SIGPIPE and ends the
        // process. Ignoring it turns that into an ordinary write error for the test with the
        // loopback server.
        std::signal(SIGPIPE, SIG_IGN);
        LedgerFixture::SetUp();
        // The reset comes before the two hooks are set, or it would wipe them. Both hooks capture
        // the fixture, which is why TearDown resets the neighbours again.
        GMNeighbours::Reset();
        GMNeighbours::Get().showDictTips = [this](const std::string& k, float) { tips.push_back(k); };
        // A page is recorded as its number followed by its arguments, parted by spaces: page 20900
        // opened with 1 and 4 becomes "20900 1 4".
        GMNeighbours::Get().openPage = [this](E_UIPageType p, std::vector<int> args) {
            std::string s = std::to_string(static_cast<int>(p));
            for (int a : args) s += " " + std::to_string(a);
            pages.push_back(s);
        };
        nlohmann::json items = ledgertest::Items();
        items.push_back(ledgertest::Row("tbl_tblitem", {{"id", "1011"}, {"itemType", 11}}, 6));  // stamina
        // Only levels 1 and 2 exist in the pass table, and the level commands below rely on that:
        // 2 is accepted, while 77 and 99 are refused.
        Start({{"tbl_tblpass", ledgertest::Rows("tbl_tblpass", {{{"id", 1}}, {{"id", 2}}})}, {"tbl_tblitem", items}});
        // The Editor type needs no code, so each test begins with a console that may open. Tests
        // of the locked state switch the channel themselves.
        UseChannel(E_PlatformType::Editor);
        world = engine::GameObject::Create("World")->AddComponent<World>();
        gm = engine::GameObject::Create("UIDocument")->AddComponent<GMRuntime>();
        recorder.Listen();
    }
    void TearDown() override {
        GMNeighbours::Reset();
        CdkeyNeighbours::Reset();
        Platform::ResetForTests();
        ChannelConfig::ResetForTests();
        LedgerFixture::TearDown();
    }
    // A channel of that platform type, its platform created.
    void UseChannel(E_PlatformType type, const std::string& serverURL = "") {
        auto c = std::make_shared<ChannelConfig>();
        c->platformType = type;
        c->serverURL = serverURL;
        ChannelConfig::SetInstanceForTests(c);
        // The old platform is dropped only after the new config is in place, so InitPlatform runs
        // against the new type.
        Platform::ResetForTests();
        Platform::InitPlatform(nullptr);
    }
    // True means that the command name is known, not that the command did anything: a value it
    // refuses still gives true, and the refusal shows up as a tip.
    bool Run(const std::string& name, std::vector<std::string> values = {}) {
        return RunGMCommand(*gm, name, std::move(values));
    }

    World* world = nullptr;
    GMRuntime* gm = nullptr;
    Recorder recorder;
    // Both lists grow over the whole test and are not cleared between commands, so checks look at
    // the last entry or compare the full history.
    std::vector<std::string> tips, pages;
};

TEST_F(GMConsoleTest, OpensOnTheDebugAndTestPlatformsAndElsewhereOnlyWithTheDownloadedCode) {
    struct Case {
        E_PlatformType type;
        std::string downloaded, entered;
        bool valid;
    };
    const Case cases[] = {
        {E_PlatformType::Editor, "", "", true},  {E_PlatformType::Debug, "", "", true},
        {E_PlatformType::Test, "", "", true},    {E_PlatformType::Osprindle, "", "", false},
        {E_PlatformType::Osprindle, "", "x", false},  // an empty download never matches
        {E_PlatformType::Osprindle, "K1", "K1", true}, {E_PlatformType::Osprindle, "K1", "k1", false},
        {E_PlatformType::Osprindle, "K1", "K1 ", false}, {E_PlatformType::WeChat, "K1", "K1", true},
        {E_PlatformType::WeChat, "K1", "", false},
        // The player's desktop build: only with the code.
        {E_PlatformType::Desktop, "", "", false}, {E_PlatformType::Desktop, "K1", "K1", true},
    };
    // One console serves all the cases, so both codes are set anew each time. The comparison is
    // exact: with "K1" downloaded, "k1" fails on case and "K1 " on the trailing space. On the
    // Editor, Debug and Test types two empty codes still pass, as the platform alone decides.
    for (const Case& c : cases) {
        UseChannel(c.type);
        gm->SetRealGM_CDKEY(c.downloaded);
        gm->SetGM_CDKEY(c.entered);
        EXPECT_EQ(gm->IsValid(), c.valid) << static_cast<int>(c.type) << " '" << c.downloaded << "' '" << c.entered << "'";
    }
    // Neither side empty: CheckCDKEY("") with an empty download is false.
    gm->SetRealGM_CDKEY("");
    EXPECT_FALSE(gm->CheckCDKEY(""));
}

TEST_F(GMConsoleTest, TheGiftCodePageActivatesTheConsoleAndANewDownloadHidesIt) {
    ConsoleStartup::Install(false);
    UseChannel(E_PlatformType::Osprindle);
    // The gift-code page finds the console under the game instance.
    auto* gi = engine::GameObject::Create("GameInstance")->AddComponent<GameInstance>();
    gm->transform()->SetParent(gi->transform());
    ASSERT_EQ(GMRuntime::Find(), gm);
    gm->SetRealGM_CDKEY("DEV-7");

    // An empty entry must not unlock the console, even while a code has been downloaded.
    EXPECT_EQ(CdkeyPageModel::Redeem(""), CdkeyResult::NotFound);
    // A match with the downloaded code is reported as ConsoleActivated and stored as the entered
    // code, which the next checks read back.
    EXPECT_EQ(CdkeyPageModel::Redeem("DEV-7"), CdkeyResult::ConsoleActivated);
    EXPECT_EQ(gm->GM_CDKEY(), "DEV-7");
    // Kept in the channel record, so a restart keeps the console.
    EXPECT_NE(Stored("ChannelData").find("\"gmCode\":\"DEV-7\""), std::string::npos) << Stored("ChannelData");
    gm->OnClickGMShowHide();
    EXPECT_TRUE(gm->IsShowHide());
    // The entered code is still "DEV-7", so the two no longer match. The setter has to hide the
    // console itself, as no frame runs before the check, and the toggle after it must refuse to
    // show it again.
    gm->SetRealGM_CDKEY("DEV-8");  // the server's code changed
    EXPECT_FALSE(gm->IsShowHide());
    gm->OnClickGMShowHide();
    EXPECT_FALSE(gm->IsShowHide());
    ConsoleStartup::Uninstall();
}

TEST_F(GMConsoleTest, TheCodeFileIsFetchedOverHttpsOrReadLocallyTrimmedAndNeverLogged) {
    // Exactly one line end is cut, either "\n" or "\r\n". Of "abc\n\n" one newline stays, and
    // spaces are kept because they are part of the code. A file holding only a newline gives an
    // empty code, which matches nothing.
    for (auto [text, kept] : {std::pair{"abc\n", "abc"}, {"abc\r\n", "abc"}, {"abc\n\n", "abc\n"}, {"abc", "abc"},
                              {" abc ", " abc "}, {"\n", ""}})
        EXPECT_EQ(GMRuntime::TrimCode(text), kept) << text;

    auto tls = std::make_shared<engine::test::TlsIdentity>();
    engine::test::LoopbackHttpServer server(
        [](const engine::test::ServerRequest&) { return engine::test::ServerReply{200, {}, "S3CRET-CODE\n"}; }, tls);
    Quarn::LogLineCapture log;
    // The loopback server uses its own test certificate, so the console is told to accept that one
    // for the https request.
    gm->caFile = tls->certFile();
    // Same server and port but plain http, so a request that slipped through would show up in the
    // server's count below.
    gm->GMCDKEY_URL = "http://127.0.0.1:" + std::to_string(server.port()) + "/ServerConfig/GM_CDKEY.txt";
    gm->RequestCode();  // plain http: refused, nothing sent
    EXPECT_TRUE(log.HasError("https only"));
    gm->GMCDKEY_URL = server.Url("/ServerConfig/GM_CDKEY.txt");
    ASSERT_EQ(gm->GMCDKEY_URL.rfind("https://", 0), 0u);
    gm->RequestCode();
    // The answer arrives over several engine ticks. The loop gives up after 300 of them; the 2 ms
    // sleeps leave the server real time to reply, at least 600 ms in all, and the loop ends as
    // soon as a code is there.
    for (int i = 0; i < 300 && gm->RealGM_CDKEY().empty(); ++i) {
        engine::Engine::Tick(0.02f);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(gm->RealGM_CDKEY(), "S3CRET-CODE");
    EXPECT_EQ(server.requests().size(), 1u) << "one https request; the http address sent nothing";
    // The capture began before the first request, so the refused and the successful attempt are
    // both covered. Searching for a fragment also catches a code logged only in part.
    for (const std::string& line : log.Texts()) EXPECT_EQ(line.find("S3CRET"), std::string::npos) << line;

    // A local file below the data folder's parent.
    const std::filesystem::path file = engine::Assets::Root() / ".." / "build" / "gm_code_test.txt";
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << "LOCAL\n";
    gm->GMCDKEY_URL = "file://build/gm_code_test.txt";
    gm->RequestCode();
    EXPECT_EQ(gm->RealGM_CDKEY(), "LOCAL");
    std::filesystem::remove(file);
}

TEST_F(GMConsoleTest, TheConsoleReleasesOnlyThePausesItTook) {
    world->SetIsPause(true);  // another owner's pause (a page over the battle)
    Run("Game Pause");
    Run("Game Pause");
    // One pause from the other owner plus two from the console. Pauses are counted, so each "Game
    // Play" gives back one: 3, 2, 1. The third finds none of the console's own and must leave the
    // count at 1.
    EXPECT_EQ(world->PauseCount(), 3);
    Run("Game Play");
    Run("Game Play");
    EXPECT_EQ(world->PauseCount(), 1);
    Run("Game Play");  // nothing of the console's left
    EXPECT_EQ(world->PauseCount(), 1);
    EXPECT_TRUE(world->IsPause());

    // Left Ctrl + Space toggles the console's pause, shown or hidden.
    ASSERT_FALSE(gm->IsShowHide());
    // Space goes down and up within one frame while Ctrl is held. Ctrl is released in a frame of
    // its own, so the next press starts from a clean state.
    auto press = [this] {
        engine::Input::QueueKey(engine::KeyCode::LeftControl, true);
        engine::Input::QueueKey(engine::KeyCode::Space, true);
        engine::Input::QueueKey(engine::KeyCode::Space, false);
        Frames(1, 1.0f / 60.0f);
        engine::Input::QueueKey(engine::KeyCode::LeftControl, false);
        Frames(1, 1.0f / 60.0f);
    };
    press();
    // The other owner's pause is still held, so the toggle moves between 2 and 1 rather than 1 and
    // 0.
    EXPECT_EQ(world->PauseCount(), 2);
    press();
    EXPECT_EQ(world->PauseCount(), 1);
    // Destroying the console gives back what it holds, nothing more.
    gm->AddPause();
    // AddPause raised the count to 2, and destruction brings it back to 1. The gm pointer dangles
    // from here on and must not be used again in this test.
    engine::DestroyImmediate(gm->gameObject());
    EXPECT_EQ(world->PauseCount(), 1);
}

TEST_F(GMConsoleTest, TheConsoleKeyShowsAndHidesItWhereItMayOpen) {
    // Down and up are queued for the same frame, so the console has to react to the press itself
    // and not to a key still held at the frame's end.
    auto key = [] {
        engine::Input::QueueKey(engine::KeyCode::F1, true);
        engine::Input::QueueKey(engine::KeyCode::F1, false);
        Frames(1, 1.0f / 60.0f);
    };
    key();
    EXPECT_TRUE(gm->IsShowHide());
    key();
    EXPECT_FALSE(gm->IsShowHide());
    // With no code downloaded or entered this type is not valid, so the key does nothing.
    UseChannel(E_PlatformType::Osprindle);
    key();
    EXPECT_FALSE(gm->IsShowHide());
}

TEST_F(GMConsoleTest, TheFrameTimeLabelAndTheCommandPanelRefreshEveryFrame) {
    // The label smooths the frame time by a tenth of the difference a frame.
    FpsLableElement fps;
    // Starting from 0: 0 + (0.02 - 0) * 0.1 = 0.002 s, shown as 2.0 ms, and 1 / 0.002 gives 500
    // FPS.
    fps.Refresh(0.02f);
    EXPECT_FLOAT_EQ(fps.deltaTime, 0.002f);
    EXPECT_EQ(fps.fpsTextLabel, "2.0 ms (500 FPS)");
    // Each call leaves 0.9 of the remaining gap, so after 300 more nothing measurable is left and
    // the label settles at 20.0 ms, or 1 / 0.02 = 50 FPS.
    for (int i = 0; i < 300; ++i) fps.Refresh(0.02f);
    EXPECT_NEAR(fps.deltaTime, 0.02f, 1e-5f);
    EXPECT_EQ(fps.fpsTextLabel, "20.0 ms (50 FPS)");

    // The panel: no game, the tip shows and the toggle goes off; a game
    // running hides the tip and leaves the toggle as the tester set it.
    GMElement panel;
    EXPECT_TRUE(panel.gmOnOff) << "the toggle starts on";
    // The first argument says whether a game runs, the second is the bullet count. The count is
    // shown even without a game.
    panel.Refresh(false, 3);
    EXPECT_TRUE(panel.tipShown);
    EXPECT_FALSE(panel.gmOnOff);
    EXPECT_EQ(panel.bulletCountLabel, "子弹数量3");
    panel.gmOnOff = true;
    panel.Refresh(true, 0);
    EXPECT_FALSE(panel.tipShown);
    EXPECT_TRUE(panel.gmOnOff);
    EXPECT_EQ(panel.bulletCountLabel, "子弹数量0");
    EXPECT_EQ(panel.FieldValues("Click Add Crystal Number"), std::vector<std::string>{"10000"}) << "defaults first";

    // The console's own elements follow its frames.
    Frames(3, 1.0f / 60.0f);
    EXPECT_GT(gm->fpsElement.deltaTime, 0.0f);
    EXPECT_FALSE(gm->fpsElement.fpsTextLabel.empty());
    EXPECT_FALSE(gm->gameElement.tipShown) << "the world runs";
    EXPECT_EQ(gm->gameElement.bulletCountLabel, "子弹数量" + std::to_string(BulletActor::Count));
    // Comparing addresses proves that the console hands out the panel's own values and not a copy,
    // so a value changed through either one is seen by both.
    EXPECT_EQ(&gm->FieldValues("Click Enter Level"), &gm->gameElement.FieldValues("Click Enter Level"));
}

TEST_F(GMConsoleTest, BattleCommandsBroadcastTheirEvents) {
    struct Case {
        std::string command;
        std::vector<std::string> values;
        std::string event;  // empty: nothing
    };
    // An empty value list falls back to the field's default, such as 10000 crystals or 10
    // landmines. Negative amounts pass. The whole text must be a number, so "12x" is refused
    // rather than read as 12, and a number of 1001 digits is refused rather than wrapped round.
    const Case cases[] = {
        {"Restart Level", {}, "RestartLevel"},
        {"Restart Wave", {}, "RestartWave"},
        {"Jump To Wave", {"3"}, "JumpToWave 3"},
        {"Click Add Crystal Number", {}, "RequestCrystalNumberChange 10000"},
        {"Click Add Crystal Number", {"-50"}, "RequestCrystalNumberChange -50"},
        {"Click Add Crystal Number", {"12x"}, ""},
        {"Click Force Enter Level", {"2"}, "JumpToLevel 2"},
        {"Click Force Enter Level", {"99"}, ""},
        {"Game Win", {}, "ForcedGameWin"},
        {"Game Lose", {}, "ForcedGameFailure"},
        {"Click Add Landmine Number", {}, "MinesNumberChanged 10"},
        {"Click Add Player Liver Number", {}, "PlayerLiveNumberChanged 100"},
        {"Click Add Player Liver Number", {std::string(1001, '1')}, ""},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so a refused value must leave the list empty and an accepted one
        // must leave exactly one event.
        recorder.seen.clear();
        ASSERT_TRUE(Run(c.command, c.values)) << c.command;
        EXPECT_EQ(recorder.seen, c.event.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.event})
            << c.command;
    }
    // One tip for each refused case, in table order: "12x", level 99, then the overlong number.
    // The accepted cases add none.
    EXPECT_EQ(tips, (std::vector<std::string>{"can not parse number!!!", "Config_Not_Exist", "can not parse number!!!"}));
    EXPECT_FALSE(Run("No Such Command"));
}

TEST_F(GMConsoleTest, LedgerSaveAndPageCommandsActOnTheGame) {
    std::map<std::string, int> before;
    // Starting counts are noted first, so the checks measure what the commands add and not what
    // the save began with.
    for (const char* id : {"1001", "1002", "1003", "3007"}) before[id] = Count(id);
    Run("Click Add All Items");
    for (auto& [id, was] : before) EXPECT_EQ(Count(id), was + 100000) << id;
    EXPECT_EQ(LedgerSaves::Writes(), 1) << "every item in one write";
    Run("OnClick Add Item", {"1002", "5"});
    // The two commands add up: 100000 from the first and 5 from this one.
    EXPECT_EQ(Count("1002"), before["1002"] + 100005);
    Run("OnClick Add Item", {"nope", "5"});
    EXPECT_EQ(tips.back(), "Config_Not_Exist");

    Run("Change User Group", {"two"});
    // The group command has its own parse tip, different from the one the number commands show.
    EXPECT_EQ(tips.back(), "can not parse group number!!!");
    Run("Change User Group", {"2"});
    EXPECT_EQ(SaveDataModule::ChannelSave()->userGroup(), 2);
    // The group is found in the stored record straight after the command, without a separate save
    // call.
    EXPECT_NE(Stored("ChannelData").find("\"userGroup\":2"), std::string::npos);

    GameSaveData* game = SaveDataModule::GameSave();
    const int day = game->totalLoginDay;
    const int taskDay = SaveDataModule::TaskSave()->taskStartDay;
    // A day is made to pass without touching the clock: the login count goes up by one, the task
    // start moves back by one, and the refresh stamp is set to 0.
    Run("New Day");
    EXPECT_EQ(game->totalLoginDay, day + 1);
    EXPECT_EQ(SaveDataModule::TaskSave()->taskStartDay, taskDay - 1);
    EXPECT_EQ(game->LastRefreshDay_TimeStap, 0);

    // Entering a level writes three places: the unlocked level, the selected level and the level
    // in the temporary save. Level 77 is not in the table, so the selection stays at 2.
    Run("Click Enter Level", {"2"});
    EXPECT_EQ(game->playerUnlockedLv, 2);
    EXPECT_EQ(game->playerSelectedLv, 2);
    EXPECT_EQ(SaveDataModule::TempSave()->level, 2);
    Run("Click Enter Level", {"77"});
    EXPECT_EQ(game->playerSelectedLv, 2);

    Run("Game Speed", {"2.5"});
    EXPECT_FLOAT_EQ(world->TimeScale(), 2.5f);
    Run("Open Three For One");
    Run("Open Talent Panel");
    // A page can be given by its enum name or by its number: "UI_CdkeyPage" is recorded as 21400,
    // and "20400" is used as it stands.
    Run("Open Page", {"UI_CdkeyPage"});
    Run("Open Page", {"20400"});
    EXPECT_EQ(pages, (std::vector<std::string>{"20900 1 4", "10110", "21400", "20400"}));

    const int stamina = AccountUtil::GetAccountItemCount(cfg::E_ItemType::Stamina);
    Run("OnClick Add Stamina");
    EXPECT_EQ(AccountUtil::GetAccountItemCount(cfg::E_ItemType::Stamina), stamina + 100);

    std::vector<std::string> buffs;
    // The hook refers to a local list, so it must not be called once this test body has ended.
    // TearDown's reset removes it.
    GMNeighbours::Get().addGlobalBuff = [&buffs](const std::string& id, int layers) {
        buffs.push_back(id + " x" + std::to_string(layers));
    };
    Run("Click Add Buff", {"Buff_Haste"});
    // An empty id is dropped before it reaches the hook, which leaves only the one entry with a
    // single layer.
    Run("Click Add Buff", {""});
    EXPECT_EQ(buffs, (std::vector<std::string>{"Buff_Haste x1"}));
    // No battle runs: a group spawns nothing and nothing breaks.
    EXPECT_TRUE(Run("Click Add Unit", {"1"}));
    EXPECT_TRUE(Run("Reset Zuma"));

    // The publisher's answer lands in the command's own field.
    Run("Get Invitation Code");
    // The command only asks. The answer comes later through the shared bridge and overwrites the
    // first value of the command's field, where the tester can read it.
    Quarn::Channel::OsprindleSdkBridge::Shared().AnswerInvitationCode("INV-42");
    EXPECT_EQ(gm->FieldValues("Get Invitation Code")[0], "INV-42");
}

}  // namespace
