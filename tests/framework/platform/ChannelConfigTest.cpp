// Channel configuration selection, version text and platform selection.
#include "../loading/UpperFixture.h"

#include <cstdlib>
#include <unistd.h>

using namespace Quarn::Channel;

namespace {

// Checks which channel configuration is picked from the shipped data, an environment variable or
// JSON written to a temporary directory, and which platform object its type leads to. The
// configuration and the platform are both process-wide, so the order matters: the configuration
// has to be in place before the platform is initialised, and a cached one must be reset before a
// changed variable or table is seen. The last tests go on to what follows from the choice: the SDK
// bridge's set-up calls and objects that hide in other channels.
class ChannelConfigTest : public UpperFixture {};

TEST_F(ChannelConfigTest, VersionTextHasThreeDottedParts) {
    // Two decimal digits go to each part, read from the right: 10203 splits into 1, 02 and 03, and
    // leading zeros are dropped. The first part wraps at 100 as well, so 1234567 gives 23 and
    // loses its leading 1.
    const std::pair<int, const char*> cases[] = {{10203, "1.2.3"}, {10010, "1.0.10"}, {5, "0.0.5"}, {0, "0.0.0"},
                                                 {1234567, "23.45.67"}};
    for (auto [version, text] : cases) {
        ChannelConfig c;
        c.version = version;
        EXPECT_EQ(c.VersionString(), text) << version;
        // The text is built on the first call and kept, so a version assigned afterwards does not
        // show in it.
        c.version = 1;
        EXPECT_EQ(c.VersionString(), text) << "cached once built";
    }
}

// The shipped data is the player's build: the desktop channel, whose
// platform is no editor, debug or test one (the developer console needs its
// code there). GAME_CHANNEL names the developers' editor channel instead.
TEST_F(ChannelConfigTest, ShippedDataSelectsThePlayersChannelAndTheVariableTheEditors) {
    ::unsetenv(ChannelConfigTable::kChannelVariable);
    // The variable is cleared first, so that a value set in the shell running the tests cannot
    // select another channel.
    ChannelConfig* c = ChannelConfig::Instance();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->channel, "desktop");
    EXPECT_EQ(c->platformType, E_PlatformType::Desktop);
    Platform::ResetForTests();
    Platform::InitPlatform(nullptr);
    ASSERT_NE(Platform::Current(), nullptr);
    EXPECT_EQ(Platform::Current()->Type(), E_PlatformType::Desktop);
    EXPECT_FALSE(Platform::Current()->IsTest());
    Platform::ResetForTests();

    // Instance keeps its first result, so without this reset the new value of the variable would
    // go unnoticed.
    ChannelConfig::ResetForTests();
    ::setenv(ChannelConfigTable::kChannelVariable, "editor", 1);
    EXPECT_EQ(ChannelConfig::Instance()->channel, "editor");
    EXPECT_EQ(ChannelConfig::Instance()->platformType, E_PlatformType::Editor);
    ::unsetenv(ChannelConfigTable::kChannelVariable);
    ChannelConfig::ResetForTests();
    c = ChannelConfig::Instance();
    EXPECT_TRUE(c->pingAddress.empty()) << "the desktop build pings nothing";
    EXPECT_TRUE(c->appSecret.empty()) << "secrets are not shipped";
    EXPECT_EQ(ChannelConfig::Instance(), c) << "cached";
    // Nothing is put between the two pieces, so a slash before the folder name has to come from
    // serverURL itself.
    EXPECT_EQ(c->GMCDKEY_URL(), c->serverURL + "ServerConfig/");
    EXPECT_EQ(c->CdnURL(), c->serverURL + "V1/");
}

TEST_F(ChannelConfigTest, TableNamesTheChannelAndAMissingTableFallsBackDifferently) {
    WriteFile("Resources/Quarn/ChannelConfig/ChannelConfig.json",
              R"([ { "channel": "other", "platformType": 3 }, { "channel": "editor", "platformType": 2, "version": 10203 } ])");
    engine::Assets::SetRoot(Temp());
    // No table: Instance wants "editor", RealInstance the empty channel.
    EXPECT_EQ(ChannelConfig::Instance()->platformType, E_PlatformType::Debug);
    // The version shows that the second array entry was really found: a default object would have
    // 0 here.
    EXPECT_EQ(ChannelConfig::Instance()->version, 10203);
    ChannelConfig* real = ChannelConfig::RealInstance();
    EXPECT_EQ(real->channel, "editor") << "a fresh default object";
    EXPECT_EQ(real->platformType, E_PlatformType::Editor);
    // The asset also has an entry called "editor", with version 10203. The 0 tells that this
    // object is not that entry but a new one, whose channel merely has the same default name.
    EXPECT_EQ(real->version, 0);

    ChannelConfig::ResetForTests();
    WriteFile("Resources/Quarn/ChannelConfig/ChannelConfigTable.json", R"({ "editorChannel": "other" })");
    // The table now names the first array entry, whose type 3 reads as Test.
    EXPECT_EQ(ChannelConfig::Instance()->platformType, E_PlatformType::Test);
    ChannelConfig::ResetForTests();
    WriteFile("Resources/Quarn/ChannelConfig/ChannelConfigTable.json", R"({ "editorChannel": "nowhere" })");
    EXPECT_EQ(ChannelConfig::Instance()->channel, "editor") << "no asset of the channel: the in-memory default";
    EXPECT_EQ(ChannelConfig::Instance()->adConfig.reward, std::vector<std::string>{"test"});
}

TEST_F(ChannelConfigTest, PlatformTypeChoosesThePlatform) {
    // One row per platform type. The last three fields are compared only when created is true, as
    // the loop moves on before them otherwise.
    struct Case {
        int type;
        bool created;
        E_PlatformType reported;
        bool isTest;
        bool shortcut;
    };
    // Types 1 and 2 share a platform that reports Debug, so the reported type need not equal the
    // configured one. For 0, 10, 70 and 99 no platform is made.
    const Case cases[] = {
        {1, true, E_PlatformType::Debug, true, true},      {2, true, E_PlatformType::Debug, true, true},
        {3, true, E_PlatformType::Test, true, false},      {80, true, E_PlatformType::Osprindle, false, true},
        {0, false, E_PlatformType::None, false, false},    {10, false, E_PlatformType::None, false, false},
        {70, false, E_PlatformType::None, false, false},   {99, false, E_PlatformType::None, false, false},
        {90, true, E_PlatformType::Desktop, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // Without this, a row that creates nothing would find the platform of the row before: type
        // 0 comes right after 80.
        Platform::ResetForTests();
        auto cfg = std::make_shared<ChannelConfig>();
        cfg->platformType = static_cast<E_PlatformType>(c.type);
        ChannelConfig::SetInstanceForTests(cfg);
        int ready = 0;
        Platform::InitPlatform([&] {
            ++ready;
            // A failed ASSERT returns from the lambda only; the test body carries on after
            // InitPlatform.
            ASSERT_NE(Platform::Current(), nullptr);
            EXPECT_TRUE(Platform::Current()->inited()) << "inited before the callback";
        });
        Platform* p = Quarn::InstanceClass<Platform>::Instance();
        EXPECT_EQ(p != nullptr, c.created);
        // The callback has run by the time InitPlatform returns. When no platform is created it is
        // not called at all, so a caller waiting for it hears nothing.
        EXPECT_EQ(ready, c.created ? 1 : 0);
        if (!p) {
            EXPECT_EQ(Quarn::InstanceClass<RewardAdAdapter>::Instance(), nullptr);
            continue;
        }
        EXPECT_EQ(p->Type(), c.reported);
        EXPECT_EQ(p->IsTest(), c.isTest);
        // Types 3 and 90 have no shortcut system, so callers must be ready for null here, and for
        // a null CommonUse on the platforms of this table.
        EXPECT_EQ(p->Shortcut() != nullptr, c.shortcut);
        EXPECT_EQ(p->CommonUse(), nullptr);
        EXPECT_NE(p->SaveSystem(), nullptr);
        EXPECT_NE(p->SafeArea(), nullptr);
        EXPECT_NE(p->Vibration(), nullptr);
        // The globally registered ad adapters are the platform's own objects, not copies; the
        // comparison also holds when both sides are null.
        EXPECT_EQ(Quarn::InstanceClass<RewardAdAdapter>::Instance(), p->RewardAd());
        EXPECT_EQ(Quarn::InstanceClass<InsertAdAdapter>::Instance(), p->InsertAd());
        EXPECT_EQ(p->UserGUID(), "");
    }
}

TEST_F(ChannelConfigTest, NullCallbackStillInitsAndOsprindleSetsUpItsBridgeOnce) {
    auto cfg = std::make_shared<ChannelConfig>();
    cfg->platformType = E_PlatformType::Osprindle;
    ChannelConfig::SetInstanceForTests(cfg);
    Platform::InitPlatform(nullptr);
    ASSERT_NE(Platform::Current(), nullptr);
    EXPECT_TRUE(Platform::Current()->inited());
    // Comparing the whole list checks the order, app before ads, and that neither call is
    // repeated.
    EXPECT_EQ(OsprindleSdkBridge::Shared().setUpCalls,
              (std::vector<std::string>{std::string("app:") + OsprindlePlatform::kPackageId,
                                        std::string("ads:") + OsprindlePlatform::kPackageId}));
}

TEST_F(ChannelConfigTest, ShowOnEnableHidesObjectsOfOtherChannels) {
    WriteFile("Resources/Quarn/ChannelConfig/ChannelConfigTable.json", R"({ "editorChannel": "osprindle" })");
    // A single object is accepted here, where the earlier test wrote an array of them.
    WriteFile("Resources/Quarn/ChannelConfig/ChannelConfig.json", R"({ "channel": "osprindle", "platformType": 80 })");
    engine::Assets::SetRoot(Temp());
    auto* go = engine::GameObject::CreateUnactivated("EditorOnly");
    // No channel is listed on this component, and its default does not cover "osprindle", so the
    // object switches itself off.
    go->AddComponent<ChannelShowOnEnable>();
    go->FinishCreation();
    EXPECT_FALSE(go->activeSelf());
    auto* kept = engine::GameObject::CreateUnactivated("Osprindle");
    // The list is filled in before FinishCreation, because the object's state is already decided
    // when that call returns.
    kept->AddComponent<ChannelShowOnEnable>()->showChannel = {"osprindle"};
    kept->FinishCreation();
    EXPECT_TRUE(kept->activeSelf());
}

}  // namespace
