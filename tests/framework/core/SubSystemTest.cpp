/*
 * Tests the subsystem host, its daily reset and its per-second event, then device classification,
 * timers and the connectivity check. For the host, SetUp registers factories for journaling
 * subsystems. MakeHost then creates them, and each callback adds an "event:name" entry to the
 * shared g_journal, which a test compares with the list from Prefixed. A test therefore clears the
 * journal before each stage it wants to see alone. Time comes from a manual date clock or from
 * hand-driven frames. The connectivity tests swap the service hooks for fakes and decide
 * themselves when a request is answered.
 */
#include <vector>

#include "CoreFixture.h"
#include "foundation/DateTime.h"
#include "framework/core/GameSettingModule.h"
#include "framework/core/TimerModule.h"

namespace {

using Journal = std::vector<std::string>;
// Global because the host creates the subsystems through factories, leaving the tests no direct
// handle on them. It outlives a test, so SetUp clears it.
Journal g_journal;

class JournalSubSystem : public BaseSubSystem<> {
public:
    explicit JournalSubSystem(std::string n) : name(std::move(n)) {}
    std::string name;
    void InitSystem() override { g_journal.push_back("init:" + name); }
    void ReleaseSystem() override { g_journal.push_back("release:" + name); }
    void OnPlayerDataLoad(GameSaveData*) override { g_journal.push_back("player:" + name); }
    void OnDataTableLoaded() override { g_journal.push_back("tables:" + name); }
    void OnNewDayReset() override { g_journal.push_back("newday:" + name); }
};

// Passes itself as the template argument and so has an Instance() of its own for the test to read.
class TypedSubSystem : public BaseSubSystem<TypedSubSystem> {
public:
    void ReleaseSystem() override {}
    void OnPlayerDataLoad(GameSaveData*) override {}
    void OnDataTableLoaded() override {}
};

// The order matters. Expected journals list the names exactly like this, and
// TypedSubSystemPublishesItsInstance relies on GameSystem_Drop being last.
const char* kNames[] = {"GameSystem_GetReward", "RedPointMgrSystem", "GameSystem_Tower",
                        "GameSystem_Shop",      "GameSystem_TaskSystem", "GameSystem_Drop"};

// Builds the journal of one event reaching all subsystems in order: Prefixed("init:") begins with
// "init:GameSystem_GetReward" and ends with "init:GameSystem_Drop".
Journal Prefixed(const std::string& prefix) {
    Journal out;
    for (const char* n : kNames) out.push_back(prefix + n);
    return out;
}

class SubSystemTest : public CoreFixture {
protected:
    void SetUp() override {
        CoreFixture::SetUp();
        g_journal.clear();
        // The factories must be registered before MakeHost, whose InitGameModule call creates the
        // subsystems from them.
        for (const char* n : kNames)
            GameSystemModule::SetSubSystem(n, [name = std::string(n)] { return std::make_unique<JournalSubSystem>(name); });
        // Local time is UTC+8; today is 2026-12-27.
        clock = std::make_unique<Quarn::ManualDateClock>(Utc(2026, 12, 27, 0, 0), Quarn::TimeSpan::FromHours(8));
        // DateClock gets a raw pointer while the fixture keeps ownership, so TearDown has to
        // detach it before the fixture destroys the clock.
        Quarn::DateClock::Set(clock.get());
    }
    void TearDown() override {
        Quarn::DateClock::Set(nullptr);
        CoreFixture::TearDown();
    }
    static Quarn::DateTime Utc(int y, int mo, int d, int h, int mi) {
        return Quarn::DateTime::FromParts(y, mo, d, h, mi, 0, 0, Quarn::DateTimeKind::Utc);
    }
    GameSystemModule* MakeHost() {
        auto* go = engine::GameObject::Create("GameSystemModule");
        auto* m = go->AddComponent<GameSystemModule>();
        m->InitGameModule();
        return m;
    }
    std::unique_ptr<Quarn::ManualDateClock> clock;
};

TEST_F(SubSystemTest, SubSystemsRunInTheirFixedOrder) {
    GameSystemModule* host = MakeHost();
    EXPECT_EQ(g_journal, Prefixed("init:"));
    g_journal.clear();
    EventModule::BroadCast<E_GameEvent::DataTableLoaded>();
    EXPECT_EQ(g_journal, Prefixed("tables:"));
    g_journal.clear();
    // Neither call may add anything beyond the six release entries. The release runs in the same
    // order as the init, not in reverse.
    host->PreReleaseGameModule();
    host->ReleaseGameModule();
    EXPECT_EQ(g_journal, Prefixed("release:"));
    // Unsubscribed on pre-release.
    g_journal.clear();
    EventModule::BroadCast<E_GameEvent::DataTableLoaded>();
    EXPECT_TRUE(g_journal.empty());
}

TEST_F(SubSystemTest, TypedSubSystemPublishesItsInstance) {
    // Replaces the journaling factory that SetUp registered under this name. Registering creates
    // nothing yet, so Instance() is still null until MakeHost runs.
    GameSystemModule::SetSubSystem("GameSystem_Drop", [] { return std::make_unique<TypedSubSystem>(); });
    EXPECT_EQ(TypedSubSystem::Instance(), nullptr);
    GameSystemModule* host = MakeHost();
    ASSERT_NE(TypedSubSystem::Instance(), nullptr);
    EXPECT_EQ(host->SubSystems().back().get(), TypedSubSystem::Instance());
}

// The daily reset across the reset hour (5 o'clock local, UTC+8).
TEST_F(SubSystemTest, NewDayCheckAcrossTheResetHour) {
    GameSystemModule* host = MakeHost();
    // The player's daily values as the save module keeps them.
    struct Records : IPlayerRecords {
        bool loaded = false;
        int64_t LastRefreshDay_TimeStap = 0;
        int ByteRwardRecord = 0, LoginRecord = 0;
        std::vector<std::string> ByteDailyOnceCdkeyRecord;
        bool alreadyGetCommonUseReward = false;
        // An empty optional tells the host that the player document is not loaded yet, which is
        // different from a stored day of 0.
        std::optional<int64_t> LastRefreshDay() const override {
            return loaded ? std::optional<int64_t>(LastRefreshDay_TimeStap) : std::nullopt;
        }
        // Storing the day along with clearing the values is what stops a second reset on the same
        // day.
        void NewDayReset(int64_t day) override {
            LastRefreshDay_TimeStap = day;
            ByteRwardRecord = LoginRecord = 0;
            ByteDailyOnceCdkeyRecord.clear();
            alreadyGetCommonUseReward = false;
        }
        std::optional<int32_t> SelectedLanguage() const override { return std::nullopt; }
    };
    auto game = std::make_shared<Records>();
    // Points at the same object as game, so one NewDayReset is seen through both.
    Records* channel = game.get();
    // Registered as a raw pointer, so it is taken out again at the end of the test, before game is
    // destroyed.
    IPlayerRecords::Set(game.get());
    auto tables = ShippedTables({{"tbl_tblglobal", GlobalWith("gameSystemRefreshDate", 5)}});
    ASSERT_NE(tables, nullptr);
    ASSERT_EQ(tables->TblGlobal.GameSystemRefreshDate(), 5);
    const int64_t today = 20814;  // 2026-12-27 in whole UTC days
    // With yesterday as the stored day a reset is due, and the non-default values below show
    // whether it cleared them.
    game->LastRefreshDay_TimeStap = today - 1;
    game->ByteRwardRecord = 3;
    game->LoginRecord = 2;
    game->ByteDailyOnceCdkeyRecord = {"CODE"};
    channel->alreadyGetCommonUseReward = true;

    // Without the game document or the tables nothing happens.
    host->CheckResetNewDay();
    // The clock still stands at 00:00 UTC, 08:00 local, when a reset would be due, so only the
    // missing data holds it back. The journal still contains the init entries, hence the search
    // instead of a check for empty.
    EXPECT_TRUE(std::find(g_journal.begin(), g_journal.end(), "newday:GameSystem_Shop") == g_journal.end());
    game->loaded = true;
    DataTableModule::SetTables(tables);
    g_journal.clear();

    // In UTC+8 the UTC day turns at 08:00 local: both the local hour (5) and
    // the UTC day count must have moved on.
    struct Step {
        int localHour, localMinute;
        // At 07:59 local it is 23:59 UTC on the 26th, day 20813, which equals the stored day, so
        // the hour alone is not enough. At 08:00 the UTC day becomes 20814 and the reset runs. At
        // 08:01 that day is already stored.
        bool expectReset;
    } steps[] = {{4, 59, false}, {5, 0, false}, {7, 59, false}, {8, 0, true}, {8, 1, false}, {23, 0, false}};
    for (const Step& s : steps) {
        clock->SetLocalNow(Quarn::DateTime::FromParts(2026, 12, 27, s.localHour, s.localMinute, 0, 0, Quarn::DateTimeKind::Local));
        g_journal.clear();
        host->CheckResetNewDay();
        EXPECT_EQ(g_journal == Prefixed("newday:"), s.expectReset) << s.localHour << ":" << s.localMinute;
    }
    EXPECT_EQ(game->LastRefreshDay_TimeStap, today);
    EXPECT_EQ(game->ByteRwardRecord, 0);
    EXPECT_EQ(game->LoginRecord, 0);
    EXPECT_TRUE(game->ByteDailyOnceCdkeyRecord.empty());
    EXPECT_FALSE(channel->alreadyGetCommonUseReward);
    // In a UTC zone the reset hour decides: the next day before 05:00 nothing, from 05:00 the reset.
    clock->SetOffset(Quarn::TimeSpan::FromHours(0));
    // The UTC day is now 20815 and the stored one 20814, so the day condition holds and only hour
    // 4 being below 5 blocks the reset.
    clock->SetUtcNow(Utc(2026, 12, 28, 4, 59));
    g_journal.clear();
    host->CheckResetNewDay();
    EXPECT_TRUE(g_journal.empty());
    // The reset hour is inclusive: 05:00 sharp is enough.
    clock->SetUtcNow(Utc(2026, 12, 28, 5, 0));
    host->CheckResetNewDay();
    EXPECT_EQ(g_journal, Prefixed("newday:"));
    EXPECT_EQ(game->LastRefreshDay_TimeStap, today + 1);
    IPlayerRecords::Set(nullptr);
}

TEST_F(SubSystemTest, PerSecondCheckFollowsTheScaledClock) {
    MakeHost()->enabled();
    auto* host = GameSystemModule::Instance();
    int ticks = 0;
    auto l = GameEventDeliver<E_GameEvent::UpdateRewardNextTime>::FromClosure([&] { ++ticks; });
    EventModule::AddListener<E_GameEvent::UpdateRewardNextTime>(l);
    // 12 frames of 0.25 s make 3 s and so three events. Frame advances the engine clock, and the
    // host is then updated by hand.
    for (int i = 0; i < 12; ++i) {  // 3 seconds in quarter seconds
        Frame(1, 0.25f);
        host->OnUpdate(0.25f);
    }
    EXPECT_EQ(ticks, 3);
    // With the scale at 0 the host is still handed 0.25 s per call, 2 s in all, yet no event
    // comes. The check follows the engine's scaled clock, not the delta it is passed.
    engine::Time::SetTimeScale(0.0f);
    for (int i = 0; i < 8; ++i) {
        Frame(1, 0.25f);
        host->OnUpdate(0.25f);
    }
    EXPECT_EQ(ticks, 3);
    // The time scale is global engine state and is put back for whatever runs next.
    engine::Time::SetTimeScale(1.0f);
}

TEST_F(SubSystemTest, DeviceClassification) {
    struct Case {
        // The rows pin the limits. 2800 and 6144 still count as High while 2799 and 6143 do not,
        // and 2048 of graphics memory passes where 1024 fails. One value below its limit is enough
        // for Low, as the six-processor row shows with everything else high.
        int cpus, mhz, mem, gpuMem;
        E_DevicePerformance expected;
    } cases[] = {
        {8, 3000, 8192, 1024, E_DevicePerformance::Low},
        {8, 3000, 8192, 4096, E_DevicePerformance::High},
        {6, 4000, 16384, 8192, E_DevicePerformance::Low},
        {8, 2799, 8192, 4096, E_DevicePerformance::Low},
        {8, 2800, 6144, 2048, E_DevicePerformance::High},
        {8, 2800, 6143, 2048, E_DevicePerformance::Low},
    };
    for (const Case& c : cases) {
        DeviceFacts f;
        f.processorCount = c.cpus;
        f.processorFrequency = c.mhz;
        f.systemMemorySize = c.mem;
        f.graphicsMemorySize = c.gpuMem;
        EXPECT_EQ(GameSettingModule::Classify(f), c.expected) << c.cpus << " " << c.mhz << " " << c.mem << " " << c.gpuMem;
    }
    auto* m = engine::GameObject::Create("S")->AddComponent<GameSettingModule>();
    EXPECT_EQ(m->devicePerformance, E_DevicePerformance::Low);
}

struct TimerTarget {
    int fired = 0;
    void Fire() { ++fired; }
};

TEST_F(SubSystemTest, TimersRunOnUnscaledTime) {
    auto* timers = engine::GameObject::Create("Timers")->AddComponent<TimerModule>();
    TimerTarget t;
    // Kept in a variable because StopTimer finds the timer by its action.
    auto action = Quarn::Action::Bind(&t, &TimerTarget::Fire);
    EXPECT_TRUE(timers->AddTimer(action, 0.5f, 0));
    // Refused although interval and last argument differ: the same target and method make the
    // actions equal, and an action can be registered once.
    EXPECT_FALSE(timers->AddTimer(Quarn::Action::Bind(&t, &TimerTarget::Fire), 1.0f, 1));  // equal action
    engine::Time::SetTimeScale(0.0f);
    // 31 frames of 1/60 s are about 0.517 s, just past the 0.5 s interval. Scaled time stands
    // still here, so the call proves that unscaled time is used.
    Frame(31, 1.0f / 60.0f);
    EXPECT_EQ(t.fired, 1);
    timers->StopTimer(action);
    // One more second, twice the interval, brings no further call once the timer is stopped.
    Frame(60, 1.0f / 60.0f);
    EXPECT_EQ(t.fired, 1);
    engine::Time::SetTimeScale(1.0f);
}

// The connectivity ping with a fake HTTP client that answers when told to.
class NetworkCheckTest : public CoreFixture {
protected:
    void SetUp() override {
        CoreFixture::SetUp();
        auto& s = NetworkCheckServices::Get();
        // Reads address at call time, so a test can change it before calling Make.
        s.pingAddress = [this] { return address; };
        // Keeps the callback instead of calling it, so the request stays open until Answer. It
        // also checks that each request asks for a 3 s timeout and no redirects.
        s.httpGet = [this](const std::string& url, float timeout, int redirects, std::function<void(bool)> done) {
            requests.push_back(url);
            EXPECT_FLOAT_EQ(timeout, 3.0f);
            EXPECT_EQ(redirects, 0);
            pending = std::move(done);
        };
        s.openNetDisconnectTipsPage = [this] { ++dialogs; };
        s.showDictTips = [this](const std::string& key, float seconds) {
            tips.push_back(key);
            EXPECT_FLOAT_EQ(seconds, 3.0f);
        };
    }
    // Calls Start directly, without a frame, so the first request is already recorded when this
    // returns.
    NetworkCheck* Make() {
        auto* go = engine::GameObject::Create("Net");
        auto* n = go->AddComponent<NetworkCheck>();
        n->Start();
        return n;
    }
    void Answer(bool ok) {
        ASSERT_TRUE(pending);
        // The callback is moved out and pending cleared before the call. If the callback sent a
        // new request, clearing afterwards would wipe that request's callback.
        auto done = std::move(pending);
        pending = nullptr;
        done(ok);
    }
    std::string address = "http://127.0.0.1:9/ping";
    std::vector<std::string> requests, tips;
    std::function<void(bool)> pending;
    int dialogs = 0;
};

TEST_F(NetworkCheckTest, LossAndReturnOfTheConnection) {
    NetworkCheck* n = Make();
    ASSERT_EQ(requests.size(), 1u);
    Answer(false);  // the first answer is stored silently
    EXPECT_EQ(dialogs, 0);
    EXPECT_FALSE(n->IsNetStatus());
    n->Step(2.0f);
    // A step looks at the elapsed time before adding its own. This one starts at 2.0 s, so 3.5 s
    // is noticed only by the next step.
    n->Step(1.5f);  // 3.5 s since sending: not yet checked
    EXPECT_EQ(requests.size(), 1u);
    n->Step(0.1f);  // now over 3 s
    ASSERT_EQ(requests.size(), 2u);
    Answer(false);
    // Unlike the first answer, a later failure opens the dialog.
    EXPECT_EQ(dialogs, 1);
    n->Step(4.0f);
    n->Step(0.0f);
    ASSERT_EQ(requests.size(), 3u);
    Answer(true);
    EXPECT_EQ(tips, (std::vector<std::string>{"网络已连接"}));
    EXPECT_TRUE(n->IsNetStatus());
    n->Step(4.0f);
    n->Step(0.0f);
    Answer(true);
    // The tip belongs to the change from lost to connected, so a second success adds none.
    EXPECT_EQ(tips.size(), 1u);
    // Counts the four answers given here, not the changes of state, of which there was one after
    // the first answer.
    EXPECT_EQ(n->FluctuateCount(), 4);
}

TEST_F(NetworkCheckTest, NoRequestWhileWaitingForAnAnswer) {
    NetworkCheck* n = Make();
    // 10 s is well past the 3 s interval, but an open request blocks the next one.
    for (int i = 0; i < 10; ++i) n->Step(1.0f);
    EXPECT_EQ(requests.size(), 1u);
    EXPECT_FALSE(n->IsDone());
}

TEST_F(NetworkCheckTest, AnAddressThatIsNotHttpTurnsTheCheckOff) {
    for (std::string a : {std::string(), std::string("ftp://example.org"), std::string("127.0.0.1")}) {
        // Must be set before Make, because Start reads it. The five 1 s steps then pass the
        // interval, so a later attempt would show up too.
        address = a;
        requests.clear();
        NetworkCheck* n = Make();
        for (int i = 0; i < 5; ++i) n->Step(1.0f);
        EXPECT_TRUE(requests.empty()) << a;
        EXPECT_FALSE(n->IsNetStatus());
    }
}

TEST_F(NetworkCheckTest, TheDefaultDialogHoldsOnePause) {
    // Brings back the default hooks, since the one from SetUp only counts calls and would never
    // pause the world.
    NetworkCheckServices::Reset();
    auto* world = engine::GameObject::Create("World")->AddComponent<World>();
    auto open = NetworkCheckServices::Get().openNetDisconnectTipsPage;
    open();
    open();
    open();
    EXPECT_EQ(world->PauseCount(), 1);
    // One confirmation ends the pause however often the dialog was opened. The second one below
    // finds nothing to release.
    NetworkCheckServices::ConfirmDisconnectDialog();
    EXPECT_EQ(world->PauseCount(), 0);
    NetworkCheckServices::ConfirmDisconnectDialog();
    EXPECT_EQ(world->PlayStackTrace().size(), 1u);
}

}  // namespace
