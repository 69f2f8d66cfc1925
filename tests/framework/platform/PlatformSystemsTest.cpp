// The key-value store across a restart, the fixed safe area, the debug
// shortcut's delays and vibration.
#include "../loading/UpperFixture.h"

#include <unistd.h>

#include "engine/core/Time.h"

using namespace Quarn::Channel;

namespace {

// Exercises the systems a platform hands out: the key-value store, the safe area, the shortcut and
// vibration. The tests reach them through Platform::Current(), so a platform has to be initialised
// first, with the save path already pointing into the temporary directory. Store tasks are
// examined without running a frame, while the delayed shortcut answers are brought on by stepping
// frames.
class PlatformSystemsTest : public UpperFixture {
protected:
    // The save path is set before the platform starts, so that the store uses a file of this test.
    // A failed ASSERT leaves this helper only, not the test that called it.
    void StartPlatform() {
        engine::EngineSettings::Instance().savePath = (Temp() / "save.db").string();
        Platform::InitPlatform(nullptr);
        ASSERT_NE(Platform::Current(), nullptr);
    }
};

TEST_F(PlatformSystemsTest, KeyValueStoreSurvivesARestartOfTheGame) {
    StartPlatform();
    PlayerPrefsSystem* prefs = Platform::Current()->SaveSystem();
    EXPECT_FALSE(prefs->HasKey("GameData"));
    EXPECT_EQ(prefs->GetString("GameData"), "") << "an absent key reads as the empty text";
    prefs->SetString("GameData", R"({"playerUnlockedLv":3})");
    // Writing a key again replaces its value: level 4 is what the next run reads.
    prefs->SetString("GameData", R"({"playerUnlockedLv":4})");
    (void)prefs->SetStringAsyns("SettingData", "设置");

    // The game ends: the platform and the store go; a new run opens the same file.
    Platform::ResetForTests();
    engine::ResetForTests();
    // The path is given again after the engine reset, so the second run opens the same file
    // whatever the reset did to the settings.
    engine::EngineSettings::Instance().savePath = (Temp() / "save.db").string();
    Platform::InitPlatform(nullptr);
    PlayerPrefsSystem* again = Platform::Current()->SaveSystem();
    engine::Task<bool> has = again->HasKeyAsyns("GameData");
    ASSERT_TRUE(has.IsCompleted()) << "completes before it is returned";
    EXPECT_TRUE(has.Result());
    engine::Task<std::string> text = again->GetStringAsyns("GameData");
    ASSERT_TRUE(text.IsCompleted());
    EXPECT_EQ(text.Result(), R"({"playerUnlockedLv":4})");
    EXPECT_EQ(again->GetString("SettingData"), "设置");
    again->SetStrings({{"A", "1"}, {"B", "2"}});
    again->MoveString("A", "A.bak");
    // The old key "A" would match the prefix too, so its absence shows that the move removed it;
    // "B" does not match.
    EXPECT_EQ(again->KeysWithPrefix("A"), std::vector<std::string>{"A.bak"});
}

TEST_F(PlatformSystemsTest, UnopenableStoreFaultsTheReadTasks) {
    WriteFile("blocker", "x");
    // "blocker" is a plain file, so a path that uses it as a directory cannot be opened.
    engine::EngineSettings::Instance().savePath = (Temp() / "blocker" / "save.db").string();
    Platform::InitPlatform(nullptr);
    PlayerPrefsSystem* prefs = Platform::Current()->SaveSystem();
    engine::Task<std::string> t = prefs->GetStringAsyns("GameData");
    ASSERT_TRUE(t.IsCompleted());
    // A failed read comes back as a faulted task, whereas the write below throws from the call
    // itself, so callers have to handle both forms.
    EXPECT_TRUE(t.IsFaulted());
    EXPECT_THROW((void)prefs->SetStringAsyns("GameData", "x"), std::runtime_error);
}

TEST_F(PlatformSystemsTest, SafeAreaIsFixedWhateverTheDevice) {
    StartPlatform();
    SafeAreaSystem* area = Platform::Current()->SafeArea();
    EXPECT_EQ(area->GetSafeArea(), (SafeRect{0.0f, -0.05f, 1.0f, 1.0f}));
    EXPECT_EQ(area->GetMenuButtonBoundingClientRect(), (SafeRect{0.9f, 0.9f, 0.1f, 0.1f}));
    // Plain supplies just GetSafeArea, so the button rectangle comes from the base class: zero
    // size, at the corner 1, 1.
    struct Plain : SafeAreaSystem {
        SafeRect GetSafeArea() override { return {}; }
    } plain;
    EXPECT_EQ(plain.GetMenuButtonBoundingClientRect(), (SafeRect{1, 1, 0, 0}));
}

TEST_F(PlatformSystemsTest, DebugShortcutAnswersLaterOnUnscaledTimePlainOneAtOnce) {
    // The editor channel's platform has the debug shortcut (the desktop
    // player's build has none).
    auto editor = std::make_shared<ChannelConfig>();
    editor->platformType = E_PlatformType::Editor;
    // The configuration goes in before StartPlatform, which picks the platform by its type.
    ChannelConfig::SetInstanceForTests(editor);
    StartPlatform();
    ShortcutSystem* shortcut = Platform::Current()->Shortcut();
    ASSERT_NE(shortcut, nullptr);
    std::vector<std::string> answers;
    shortcut->IsSupport([&](bool v) { answers.push_back(std::string("support:") + (v ? "1" : "0")); });
    EXPECT_EQ(answers, std::vector<std::string>{"support:1"});
    shortcut->ShortcutExist([&](bool v) { answers.push_back(std::string("exist:") + (v ? "1" : "0")); });
    shortcut->CreateShortcut([&](bool v) { answers.push_back(std::string("create:") + (v ? "1" : "0")); });
    // Scaled time stands still from here, so the answers can arrive only if their delays run on
    // unscaled time.
    engine::Time::SetTimeScale(0.0f);
    Frame(6);  // 0.1 s
    EXPECT_EQ(answers.size(), 1u);
    // Together with the 6 frames above this makes 18, or 0.3 s at 60 frames a second. The
    // existence answer falls between 0.1 and 0.3 s, and the creation answer between 0.3 and 0.55
    // s.
    Frame(12);  // 0.3 s
    EXPECT_EQ(answers.back(), "exist:0");
    Frame(15);  // 0.55 s
    EXPECT_EQ(answers.back(), "create:1");

    ShortcutSystem plain;
    CommonUseSystem common;
    std::string got;
    plain.IsSupport([&](bool v) { got += v ? "1" : "0"; });
    plain.ShortcutExist([&](bool v) { got += v ? "1" : "0"; });
    plain.CreateShortcut([&](bool v) { got += v ? "1" : "0"; });
    common.IsSupport([&](bool v) { got += v ? "1" : "0"; });
    common.CommonUseExist([&](bool v) { got += v ? "1" : "0"; });
    common.CreateCommonUse([&](bool v) { got += v ? "1" : "0"; });
    // Three digits for the plain shortcut, then three for common use. Both say: not supported,
    // already exists, not created.
    EXPECT_EQ(got, "010010");
}

TEST_F(PlatformSystemsTest, VibrationReachesTheDevice) {
    StartPlatform();
    engine::Vibration& device = engine::PlatformServices::Instance().vibration();
    // The device keeps a running count, so the test compares against its value beforehand; both
    // argument values must play.
    const size_t before = device.playedCount();
    Platform::Current()->Vibration()->Vibrate(true);
    Platform::Current()->Vibration()->Vibrate(false);
    EXPECT_EQ(device.playedCount(), before + 2);
}

}  // namespace
