// The sound module: loads on first use, the one-shot cap, recycling on scaled
// time, music switches and the UI effect's throttle.
#include "../loading/UpperFixture.h"

#include <map>

namespace {

// Replaces the module's loader and releaser with recorders, so no clip loads by itself. A test
// decides through Arrive and Fail when a load ends and how, which makes the moments between
// request and arrival testable.
class SoundModuleTest : public UpperFixture {
protected:
    void SetUp() override {
        UpperFixture::SetUp();
        // The hooks are in place before the module is created, so none of its requests can slip
        // past them.
        SoundModule::Loader() = [this](const std::string& a, std::function<void(engine::AudioClipPtr)> done) {
            requested.push_back(a);
            pending[a].push_back(std::move(done));
        };
        SoundModule::Releaser() = [this](const std::string& a) {
            released.push_back(a);
            if (sound && sound->BgmSource()) {
                // Runs on every release, in every test of this fixture: the clip handed back must
                // not be the one the music source is playing at that moment. Before the module
                // exists there is nothing to check.
                EXPECT_FALSE(sound->BgmSource()->isPlaying() && sound->BgmSource()->clip() &&
                             sound->BgmSource()->clip()->address() == a)
                    << "music must stop before its clip is released";
            }
        };
        sound = MakeModule<SoundModule>("SoundModule");
        sound->InitGameModule();
        sound->SetEnableSound(true);
    }
    void TearDown() override {
        // Released while the hooks and their vectors still exist, because clips handed back now
        // are recorded in this fixture.
        if (sound) sound->ReleaseGameModule();
        UpperFixture::TearDown();
    }
    // The clip has no samples; its length is just the seconds given, which is all the recycling
    // needs.
    static engine::AudioClipPtr Clip(const std::string& a, double seconds = 1.0) {
        auto c = std::make_shared<engine::AudioClip>(a, std::vector<int16_t>{}, 44100, 1, true, seconds);
        c->SetOrigin(a, a);
        return c;
    }
    // The callbacks are taken out and the entry erased before any of them runs, because a callback
    // may ask for the same address again and would then change the list being walked. An address
    // nobody asked for has no callbacks, so nothing happens.
    void Arrive(const std::string& a, double seconds = 1.0) {
        auto cbs = std::move(pending[a]);
        pending.erase(a);
        for (auto& cb : cbs) cb(Clip(a, seconds));
    }
    // Ends a load like Arrive does, but with a null clip, which is how a loader reports failure.
    void Fail(const std::string& a) {
        auto cbs = std::move(pending[a]);
        pending.erase(a);
        for (auto& cb : cbs) cb(nullptr);
    }

    SoundModule* sound = nullptr;
    std::vector<std::string> requested, released;
    // Callbacks waiting for each address, in the order of the requests.
    std::map<std::string, std::vector<std::function<void(engine::AudioClipPtr)>>> pending;
};

TEST_F(SoundModuleTest, FirstPlayLoadsAndPlaysOnArrivalARequestMeanwhilePlaysNothing) {
    sound->PlayOneShot("SFX_Btn");
    sound->PlayOneShot("SFX_Btn");
    EXPECT_EQ(requested, std::vector<std::string>{"SFX_Btn"});
    EXPECT_TRUE(sound->UsedAudios().empty());
    Arrive("SFX_Btn");
    // Two plays were asked for before the clip arrived, but only one sounds: the second is
    // dropped, not queued.
    ASSERT_EQ(sound->UsedAudios().size(), 1u);
    sound->PlayOneShot("SFX_Btn");
    // With the clip loaded, the same effect may overlap itself, each play with its own entry.
    EXPECT_EQ(sound->UsedAudios().size(), 2u);
    EXPECT_EQ(requested.size(), 1u) << "a loaded clip is kept by name";
}

// Either switch alone must silence effects. The test watches the requests, since a silenced effect
// must not even start a load.
TEST_F(SoundModuleTest, SwitchesKeepEffectsSilent) {
    struct Case {
        const char* name;
        bool moduleFlag;
        bool savedFlag;
        bool plays;
    };
    const Case cases[] = {{"both on", true, true, true},
                          {"module off", false, true, false},
                          {"saved off", true, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sound->SetEnableSound(c.moduleFlag);
        SoundModule::SettingsAllowSound() = [c] { return c.savedFlag; };
        requested.clear();
        // Each case uses a name of its own. A name already asked for would start no new load and
        // make the count useless.
        sound->PlayOneShot(std::string("SFX_") + c.name);
        EXPECT_EQ(requested.size(), c.plays ? 1u : 0u);
    }
    sound->SetEnableSound(true);
    // Both switches now allow sound, so the empty name is the only reason why nothing is requested
    // below.
    SoundModule::SettingsAllowSound() = nullptr;
    requested.clear();
    sound->PlayOneShot("");
    EXPECT_TRUE(requested.empty());
}

TEST_F(SoundModuleTest, TheSixteenthEffectCutsOffTheFrontEntry) {
    for (int i = 0; i < 16; ++i) {
        const std::string name = "SFX_" + std::to_string(i);
        sound->PlayOneShot(name);
        // Ten seconds each, and no frame runs in this test, so no effect ends by itself and only
        // the cap can remove one.
        Arrive(name, 10.0);
        if (i == 14) {
            ASSERT_EQ(sound->UsedAudios().size(), 15u);
        }
    }
    ASSERT_EQ(sound->UsedAudios().size(), 15u);
    // Position 0 held the first effect; the former last ("SFX_14") took its place.
    EXPECT_EQ(sound->UsedAudios().front().ResPath, "SFX_14");
    // The freed place is filled by the last entry and the new one goes to the end, so the list is
    // not sorted by age: after this, "SFX_14" stands before the older "SFX_1".
    EXPECT_EQ(sound->UsedAudios().back().ResPath, "SFX_15");
    EXPECT_EQ(sound->FreeSources(), 0u) << "the cut-off source went back to the pool and was reused";
}

TEST_F(SoundModuleTest, SourcesReturnAfterTheClipLengthInScaledTime) {
    sound->PlayOneShot("SFX_Long");
    Arrive("SFX_Long", 2.0);
    ASSERT_EQ(sound->UsedAudios().size(), 1u);
    engine::Time::SetTimeScale(0.0f);
    // 240 frames are 4 seconds of real time, twice the length of the clip, but no scaled time at
    // all.
    Frame(240);
    EXPECT_EQ(sound->UsedAudios().size(), 1u) << "time scale 0 holds the source";
    engine::Time::SetTimeScale(1.0f);
    // 100 frames at 1/60 s are about 1.67 s, still short of the 2 s clip; the 30 after them bring
    // it to about 2.17 s.
    Frame(100);
    EXPECT_EQ(sound->UsedAudios().size(), 1u);
    Frame(30);
    EXPECT_TRUE(sound->UsedAudios().empty());
    EXPECT_EQ(sound->FreeSources(), 1u);

    sound->PlayOneShot("SFX_Long");
    // Stopping frees the entry inside the call, without waiting for the clip's time to run out.
    sound->StopSound("SFX_Long");
    EXPECT_TRUE(sound->UsedAudios().empty());
}

TEST_F(SoundModuleTest, MusicSwitchBeforeArrivalGivesTheOldClipBackUnplayed) {
    sound->ChangeBGM("BGM_A", 0.7f);
    sound->ChangeBGM("BGM_A", 0.7f);
    // Neither repeating the current track nor passing an empty name changes anything, so the list
    // of requests stays at one.
    sound->ChangeBGM("", 0.7f);
    EXPECT_EQ(requested, std::vector<std::string>{"BGM_A"});
    sound->ChangeBGM("BGM_B", 0.4f);
    // The late clip no longer matches the wanted name, so it goes straight to the releaser instead
    // of the music source.
    Arrive("BGM_A");
    EXPECT_EQ(sound->BgmSource()->clip(), nullptr) << "A never plays";
    EXPECT_TRUE(std::find(released.begin(), released.end(), "BGM_A") != released.end());
    Arrive("BGM_B");
    ASSERT_NE(sound->BgmSource()->clip(), nullptr);
    EXPECT_EQ(sound->BgmSource()->clip()->address(), "BGM_B");

    // Switching away stops the music before its clip goes back.
    sound->ChangeBGM("BGM_C", 0.7f);
    // The check inside the releaser has run during the call above, so the order of stopping and
    // releasing is covered as well.
    EXPECT_EQ(released.back(), "BGM_B");
    EXPECT_EQ(sound->BgmSource()->clip(), nullptr);
}

TEST_F(SoundModuleTest, MusicVolumeFollowsTheSwitchNotTheRequest) {
    sound->ChangeBGM("BGM_A", 0.4f);
    Arrive("BGM_A");
    sound->SetBGMEnable(false);
    // Switching music off turns the volume to zero instead of stopping the source, so the track
    // goes on from where it is when music comes back.
    EXPECT_FLOAT_EQ(sound->BgmSource()->volume(), 0.0f);
    EXPECT_EQ(sound->BgmSource()->clip()->address(), "BGM_A") << "the track keeps running";
    sound->SetBGMEnable(true);
    // The track was asked for at 0.4, yet the switch brings the volume to 0.7.
    EXPECT_FLOAT_EQ(sound->BgmSource()->volume(), 0.7f);
}

// No clip arrives in this test: BgmName gives the track that is wanted, whether or not it has
// loaded. The loading mode has no track of its own, so the previous one carries on.
TEST_F(SoundModuleTest, MusicFollowsTheGameMode) {
    EventModule::BroadCast<E_GameEvent::ChangeGameMode>(EGameModeType::MainMenu);
    EXPECT_EQ(sound->BgmName(), "BGM_MainMenu");
    EventModule::BroadCast<E_GameEvent::ChangeGameMode>(EGameModeType::Loading);
    EXPECT_EQ(sound->BgmName(), "BGM_MainMenu");
    EventModule::BroadCast<E_GameEvent::ChangeGameMode>(EGameModeType::GamePlay);
    EXPECT_EQ(sound->BgmName(), "BGM_Battle5");
}

TEST_F(SoundModuleTest, UiEffectOnEnableIsThrottledPerAddress) {
    sound->PlayOneShot("SFX_Show");
    // With the clip loaded, each later play adds its entry inside the call. The clip lasts 1 s and
    // the test runs 32 frames, about 0.53 s, so no entry is recycled and the counts only grow.
    Arrive("SFX_Show");
    const size_t before = sound->UsedAudios().size();
    Frame(20);  // past the helper's first interval after start-up
    // Created inactive so that the event and the id are set before the component is enabled for
    // the first time by FinishCreation.
    auto* go = engine::GameObject::CreateUnactivated("Panel");
    auto* fx = go->AddComponent<UISoundEffect>();
    fx->SetPlayEvent(EUISoundEffectEvent::OnEnable);
    fx->SetId("SFX_Show");
    go->FinishCreation();
    EXPECT_EQ(sound->UsedAudios().size(), before + 1);
    go->SetActive(false);
    go->SetActive(true);
    EXPECT_EQ(sound->UsedAudios().size(), before + 1) << "not twice within 0.15 s";
    Frame(12);  // 0.2 s
    go->SetActive(false);
    go->SetActive(true);
    EXPECT_EQ(sound->UsedAudios().size(), before + 2);
    EXPECT_EQ(std::count_if(sound->UsedAudios().begin(), sound->UsedAudios().end(),
                            [](const AudioDelayRecycleData& d) { return d.ResPath == "SFX_Show"; }),
              static_cast<long>(sound->UsedAudios().size()));
}

// A failed load leaves an entry with no clip under the name. It marks the name as already tried,
// so later plays stay silent without asking the loader again.
TEST_F(SoundModuleTest, FailedClipStaysSilentWithoutNewLoads) {
    sound->PlayOneShot("SFX_Bad");
    Fail("SFX_Bad");
    sound->PlayOneShot("SFX_Bad");
    EXPECT_EQ(requested.size(), 1u);
    EXPECT_TRUE(sound->UsedAudios().empty());
    EXPECT_TRUE(sound->HasClipEntry("SFX_Bad"));
    EXPECT_FALSE(sound->HasClip("SFX_Bad"));
}

}  // namespace
