// The action view and the action-view event: pooled views shown per unit,
// sought on a timeline, cleared and pooled again; never leaked, never taken
// back from a unit the pool has handed them to since.
#include <filesystem>
#include <fstream>

#include "actions/ActionView.h"
#include "actions/ActionViewEvent.h"
#include "actions/ActionsStartup.h"
#include "engine/assets/Template.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "foundation/GameObjectPool.h"
#include "tests/actions/ActionsFixture.h"

using namespace actions_test;

namespace {

// The two percent-marked words stand where JSON values belong, so the text is not valid JSON until
// ViewJson fills them. Of the two bindings, Pulse names a track of the timeline below and Nope
// does not.
const char* kView = R"({
  "name": "Glow",
  "components": [
    {"type": "ActionView", "releaseOnDurationOver": %RELEASE%, "durationTime": %DURATION%,
     "spawns": [{"prefab": {"name": "Ring"}, "attachActorNode": "Hand"}],
     "bindings": [{"kind": "BlackBoard", "track": "Pulse"}, {"kind": "ActorAnimator", "track": "Nope"}]},
    {"type": "TimelinePlayer", "timeline": {"duration": 1.0, "tracks": [{"name": "Pulse", "kind": "Activation",
                                                                         "clips": [[0, 1]]}]}}
  ]})";

// The counts 9 and 10 are the lengths of the placeholders with their percent signs and must change
// with them. Both values go in unquoted, so they have to be JSON literals such as false or -1.
std::string ViewJson(const std::string& release, const std::string& duration) {
    std::string s = kView;
    s.replace(s.find("%RELEASE%"), 9, release);
    s.replace(s.find("%DURATION%"), 10, duration);
    return s;
}

class ActionViewTest : public ActionsTest {
protected:
    void SetUp() override {
        ActionsTest::SetUp();
        ActionsStartup::RegisterComponents();
        // Process id and test name keep tests running in parallel out of each other's files; a
        // leftover directory under the same name is removed first.
        m_root = std::filesystem::temp_directory_path() /
                 ("gd_views_" + std::to_string(::getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(m_root);
        std::filesystem::create_directories(m_root / "Views");
        // Each stream is a temporary that closes at the end of its statement, so the file is
        // complete before a load can read it.
        std::ofstream(m_root / "Views/Glow.prefab.json") << ViewJson("false", "-1");
        std::ofstream(m_root / "Views/Short.prefab.json") << ViewJson("true", "0.1");
        engine::Assets::SetRoot(m_root);
    }
    void TearDown() override {
        ActionsTest::TearDown();
        std::filesystem::remove_all(m_root);
    }

    // An action "Show" with a view event running 250 ms from time 0, and its views loaded.
    EventActionView* LoadShow(const std::string& address) {
        // Trigger time 0 makes the event enter within ChangeAction, so the tests can ask for the
        // view right after that call.
        const std::string evt = R"({"TrackName": "view", "TrackIndex": 0, "TriggerType": "Duration", "TriggerTime": 0,
            "Duration": 250, "EventType": "EET_ActionView", "EventData": {"mActionViewAsset": ")" + address + "\"}}";
        std::string error;
        EXPECT_TRUE(PropertyMgr::Instance().ReadActionFile("G", FileJson({ActionJson("Show", 1000, {evt})}), &error))
            << error;
        // Loading goes on in engine frames, so the task is given Ticks to complete; five frames
        // bound the wait. A missing asset must not fault the task: the event just stays unloaded.
        auto task = PropertyMgr::Instance().LoadActionAssets();
        for (int i = 0; i < 5 && !task.IsCompleted(); ++i) engine::Engine::Tick(0.016f);
        EXPECT_TRUE(task.IsCompleted() && !task.IsFaulted());
        // The event data belongs to the loaded action and is shared by its players, which is why
        // views are looked up by actor. The cast gives null for another event type, and the
        // callers check for that.
        return dynamic_cast<EventActionView*>(PropertyMgr::Instance().GetAction("G", "Show")->EventList[0]->EventData());
    }

    std::filesystem::path m_root;
};

}  // namespace

TEST_F(ActionViewTest, EachUnitGetsItsOwnViewSoughtToItsEventsTimeAndPooledOnExit) {
    EventActionView* data = LoadShow("Views/Glow");
    ASSERT_NE(data, nullptr);
    ASSERT_TRUE(data->loaded());
    EXPECT_EQ(LogCount("EventActionView加载成功: Views/Glow"), 1u);

    std::shared_ptr<TestUnit> u1, u2;
    auto p1 = MakePlayer("G", &u1, "one");
    auto p2 = MakePlayer("G", &u2, "two");
    // Has to exist before the action starts, as the attachment gets its parent when the view is
    // shown. The second unit has no such child and takes the other path.
    engine::GameObject* hand = engine::GameObject::Create("Hand", u1->GetActor()->transform());
    ASSERT_TRUE(p1->ChangeAction("Show"));
    ASSERT_TRUE(p2->ChangeAction("Show"));
    ActionView* v1 = data->ViewOf(u1->GetActor());
    ActionView* v2 = data->ViewOf(u2->GetActor());
    ASSERT_NE(v1, nullptr);
    ASSERT_NE(v2, nullptr);
    EXPECT_NE(v1, v2) << "two units, two instances";
    EXPECT_TRUE(v1->gameObject()->activeSelf());
    EXPECT_EQ(v1->TargetActor.Get(), u1->GetActor());
    EXPECT_EQ(v1->transform()->parent(), u1->GetActor()->transform()) << "the view goes with its unit";

    // Attachments: under the unit's named child, or unparented at the origin.
    engine::GameObject* ring1 = v1->theViewSpawn[0].ObjectInstance.Get();
    engine::GameObject* ring2 = v2->theViewSpawn[0].ObjectInstance.Get();
    ASSERT_NE(ring1, nullptr);
    ASSERT_NE(ring2, nullptr);
    EXPECT_EQ(ring1->transform()->parent(), hand->transform());
    EXPECT_EQ(ring2->transform()->parent(), nullptr);
    EXPECT_EQ(ring2->transform()->localPosition().x, 0.0f);

    // Bindings: a listed track is bound (to nothing); an unknown one is reported.
    EXPECT_EQ(v1->trackTable().count("Pulse"), 1u);
    // One report for each of the two views shown.
    EXPECT_EQ(LogCount("ActionView异常: Glow Timeline绑定不存在Key: Nope 请调整设置"), 2u);

    // Progress 250 is not past the span of 250, so this is still an Update; the next 16 ms give
    // 266 and the exit. Only the first player is ticked, hence 0.0 for the other view.
    p1->TickAction(250);
    EXPECT_DOUBLE_EQ(v1->TimelineDirector()->time(), 0.25) << "the last Update leaves the timeline at 0.25 s";
    EXPECT_DOUBLE_EQ(v2->TimelineDirector()->time(), 0.0);
    p1->TickAction(16);
    EXPECT_EQ(data->ViewOf(u1->GetActor()), nullptr);
    EXPECT_FALSE(v1->gameObject()->activeSelf()) << "pooled again";
    EXPECT_FALSE(v1->theViewSpawn[0].ObjectInstance.IsAlive()) << "attachments are destroyed at every clear";
    EXPECT_TRUE(v2->gameObject()->activeSelf()) << "the other unit's view is untouched";
    v1->Clear();  // already cleared: nothing more happens

    // A unit released mid-event: its view is exited and pooled with the action.
    p2->Dispose();
    EXPECT_FALSE(v2->gameObject()->activeSelf());
    EXPECT_EQ(data->ShownCount(), 0u);
}

TEST_F(ActionViewTest, AViewThatReleasesItselfEarlyIsNotTakenBackFromItsNextUnit) {
    EventActionView* data = LoadShow("Views/Short");
    ASSERT_NE(data, nullptr);
    std::shared_ptr<TestUnit> u1, u2;
    auto p1 = MakePlayer("G", &u1, "one");
    auto p2 = MakePlayer("G", &u2, "two");
    ASSERT_TRUE(p1->ChangeAction("Show"));
    ActionView* view = data->ViewOf(u1->GetActor());
    ASSERT_NE(view, nullptr);
    // Only the engine's frame runs here; p1 is not ticked, so its event still counts as running
    // while its view is already gone.
    engine::Engine::Tick(0.2f);  // past its own duration of 0.1 s
    EXPECT_FALSE(view->gameObject()->activeSelf()) << "back in the pool by itself";
    EXPECT_EQ(data->ViewOf(u1->GetActor()), nullptr);

    ASSERT_TRUE(p2->ChangeAction("Show"));
    EXPECT_EQ(data->ViewOf(u2->GetActor()), view) << "the pool hands the same instance on";
    // 500 is past 250, so the event exits. The view now belongs to the second actor, so the exit
    // must go by who holds the view now, not by the instance it once got.
    p1->TickAction(500);  // the first unit's event exits late
    EXPECT_TRUE(view->gameObject()->activeSelf()) << "its exit leaves the view of the next unit alone";
    EXPECT_EQ(view->TargetActor.Get(), u2->GetActor());
    EXPECT_TRUE(view->theViewSpawn[0].ObjectInstance.IsAlive());
    p2->TickAction(500);
    EXPECT_FALSE(view->gameObject()->activeSelf());
}

TEST_F(ActionViewTest, TheDurationRuleReleasesAfterTheTimerPassesItsTime) {
    engine::Time::SetMaximumDeltaTime(1.0f);  // frames of half a second are not clipped
    auto tpl = std::make_shared<engine::Template>("V", nlohmann::json::parse(ViewJson("true", "2")));
    engine::GameObject* original = tpl->Instantiate();
    original->SetActive(false);
    engine::GameObject* go = QuarnCommon::GameObjectPoolUtility::GetFromPool(original);
    ASSERT_NE(go, nullptr);
    go->transform()->SetParent(nullptr);  // free instances wait under the pool's inactive holder
    go->SetActive(true);
    auto* view = go->GetComponent<ActionView>();
    int released = 0;
    view->SetAction([&] { ++released; });
    // The timer has to be greater than the duration. Four frames give exactly 2.0, since 0.5 adds
    // up without rounding, so the limit itself can be checked.
    for (int i = 0; i < 4; ++i) engine::Engine::Tick(0.5f);
    EXPECT_TRUE(go->activeSelf()) << "timer 2.0 is not past 2";
    engine::Engine::Tick(0.5f);
    EXPECT_FALSE(go->activeSelf()) << "released in the fifth frame (timer 2.5)";
    EXPECT_EQ(released, 1);
    EXPECT_EQ(LogCount("销毁 ActionView!!!!"), 1u);

    auto endless = std::make_shared<engine::Template>("E", nlohmann::json::parse(ViewJson("true", "-1")));
    engine::GameObject* e = endless->Instantiate();
    // Ten seconds in all. releaseOnDurationOver is true here, so it is the negative duration alone
    // that keeps the view.
    for (int i = 0; i < 20; ++i) engine::Engine::Tick(0.5f);
    EXPECT_TRUE(e->activeSelf()) << "-1: the duration rule never releases";
}

TEST_F(ActionViewTest, AMissingTemplateIsLoggedAndLeavesTheEventWithoutAView) {
    EventActionView* data = LoadShow("Views/Absent");
    ASSERT_NE(data, nullptr);
    EXPECT_FALSE(data->loaded());
    EXPECT_EQ(LogCount("EventActionView加载失败: Views/Absent"), 1u);
    std::shared_ptr<TestUnit> u;
    auto p = MakePlayer("G", &u);
    ASSERT_TRUE(p->ChangeAction("Show"));
    EXPECT_EQ(data->ViewOf(u->GetActor()), nullptr);
    // Runs the event past its 250 ms, so its exit too has to cope with there being no view.
    p->TickAction(500);
    EXPECT_EQ(data->ShownCount(), 0u);
}
