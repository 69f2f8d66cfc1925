/*
 * Parses timelines from JSON, binds their tracks by name to game objects and checks what playback
 * writes to those objects. Time moves either by hand, with SetTime followed by Evaluate, or
 * through Play and engine ticks. The other tests feed in broken timelines and load one embedded in
 * a template, which brings its own bindings. The fixture resets the engine around each test
 * because the objects live in shared engine state.
 */
#include <gtest/gtest.h>

#include "engine/assets/Asset.h"
#include "engine/assets/Template.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/timeline/TimelinePlayer.h"

using namespace engine;

namespace {

class TimelineTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::ResetForTests();
        RegisterTimelineComponents();
    }
    void TearDown() override { engine::ResetForTests(); }
};

// Clip ends are exclusive: Glow is on at 0.0 and off at 0.5. Size has no key before 0.5 or after
// 1.5 and holds its first or last value there.
const char* kTimeline = R"({
  "duration": 2.0,
  "tracks": [
    {"name": "Glow", "kind": "Activation", "clips": [[0.0, 0.5], [1.0, 1.5]]},
    {"name": "Ring", "kind": "Position", "keys": [[0, [0, 0, 0]], [1, [0, 2, 0]], [2, [4, 2, 0]]]},
    {"name": "Size", "kind": "Scale", "keys": [[0.5, [1, 1, 1]], [1.5, [3, 3, 3]]]}
  ]})";

}  // namespace

TEST_F(TimelineTest, SeekAndEvaluateApplyEveryBoundTrackAtThatTime) {
    TimelinePlayer* p = GameObject::Create("view")->AddComponent<TimelinePlayer>();
    p->SetAsset(TimelineAsset::FromJson(nlohmann::json::parse(kTimeline), "test"));
    GameObject* glow = GameObject::Create("glow");
    GameObject* ring = GameObject::Create("ring");
    GameObject* size = GameObject::Create("size");
    EXPECT_TRUE(p->SetGenericBinding("Glow", glow));
    EXPECT_TRUE(p->SetGenericBinding("Ring", ring->transform()));  // a component binds its object
    EXPECT_TRUE(p->SetGenericBinding("Size", size));
    EXPECT_FALSE(p->SetGenericBinding("Missing", ring)) << "no track of that name";

    struct Case {
        double t;
        bool glowActive;
        Vector3 ring, size;
    };
    // Values between keys are linear. At 0.25 Ring is a quarter of the way to y 2, so y is 0.5; at
    // 1.0 Size is halfway between its keys, 1 + 2 * 0.5 = 2; at 1.75 Ring's x is 4 * 0.75 = 3.
    const Case cases[] = {
        {0.0, true, {0, 0, 0}, {1, 1, 1}},    {0.25, true, {0, 0.5f, 0}, {1, 1, 1}},
        {0.5, false, {0, 1, 0}, {1, 1, 1}},   {1.0, true, {0, 2, 0}, {2, 2, 2}},
        {1.75, false, {3, 2, 0}, {3, 3, 3}},  {5.0, false, {4, 2, 0}, {3, 3, 3}},
    };
    for (const Case& c : cases) {
        p->SetTime(c.t);
        // A time past the duration is kept as given: 5.0 stays 5.0 on a timeline of 2.0.
        EXPECT_DOUBLE_EQ(p->time(), c.t);
        p->Evaluate();
        EXPECT_EQ(glow->activeSelf(), c.glowActive) << "t=" << c.t;
        EXPECT_NEAR(ring->transform()->localPosition().x, c.ring.x, 1e-5) << "t=" << c.t;
        EXPECT_NEAR(ring->transform()->localPosition().y, c.ring.y, 1e-5) << "t=" << c.t;
        EXPECT_NEAR(size->transform()->localScale().x, c.size.x, 1e-5) << "t=" << c.t;
    }

    // Clearing a binding (or destroying its object) leaves the object alone.
    p->SetGenericBinding("Ring", nullptr);
    EXPECT_EQ(p->GetGenericBinding("Ring"), nullptr);
    DestroyImmediate(size);
    // The last case left Ring at x 4. Evaluating at 0.0 would move it back to 0 if it were still
    // bound, and must also cope with the destroyed Size object.
    p->SetTime(0.0);
    p->Evaluate();
    EXPECT_NEAR(ring->transform()->localPosition().x, 4.0f, 1e-5);
}

TEST_F(TimelineTest, APlayingPlayerAdvancesWithTheFrameAndStopsAtItsEnd) {
    TimelinePlayer* p = GameObject::Create("view")->AddComponent<TimelinePlayer>();
    p->SetAsset(TimelineAsset::FromJson(nlohmann::json::parse(kTimeline), "test"));
    GameObject* ring = GameObject::Create("ring");
    p->SetGenericBinding("Ring", ring);
    // From here the ticks evaluate the tracks: two of 0.25 reach 0.5, halfway to Ring's key at 1,
    // so y is 1.
    p->Play();
    Engine::Tick(0.25f);
    Engine::Tick(0.25f);
    EXPECT_NEAR(p->time(), 0.5, 1e-6);
    EXPECT_NEAR(ring->transform()->localPosition().y, 1.0f, 1e-5);
    // Ten more ticks would reach 3.0; the player stops at 2.0 with the final pose applied.
    for (int i = 0; i < 10; ++i) Engine::Tick(0.25f);
    EXPECT_DOUBLE_EQ(p->time(), 2.0);
    EXPECT_FALSE(p->playing());
    EXPECT_NEAR(ring->transform()->localPosition().x, 4.0f, 1e-5);
}

TEST_F(TimelineTest, MalformedTimelinesAreErrorsNamingTheProblem) {
    struct Case {
        const char* json;
        const char* expect;
    };
    // Each text is well-formed JSON, so the failure has to come from the timeline's own checks, as
    // an AssetError.
    const Case cases[] = {
        {R"({"tracks": [{"name": "A"}, {"name": "A"}]})", "a second track named \"A\""},
        {R"({"tracks": [{"name": "A", "kind": "Colour"}]})", "unknown kind"},
        {R"({"tracks": [{"kind": "Position"}]})", "needs a \"name\""},
        {R"({"tracks": [{"name": "A", "clips": [[2, 1]]}]})", "ends before it starts"},
        {R"({"tracks": [{"name": "A", "kind": "Scale", "keys": [[1, [0,0,0]], [0, [0,0,0]]]}]})", "out of time order"},
        {R"({"duration": -1})", "must not be negative"},
    };
    for (const Case& c : cases) {
        try {
            TimelineAsset::FromJson(nlohmann::json::parse(c.json), "View_X");
            ADD_FAILURE() << c.json;
        } catch (const AssetError& e) {
            EXPECT_NE(std::string(e.what()).find(c.expect), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("View_X"), std::string::npos) << e.what();
        }
    }
}

TEST_F(TimelineTest, ATemplateCarriesItsTimelineAndTheDurationDefaultsToItsEnd) {
    auto tpl = std::make_shared<Template>("View", nlohmann::json::parse(R"({
      "name": "View",
      "components": [{"type": "TimelinePlayer", "bindings": {"Glow": "Halo"}, "timeline": {"tracks": [
        {"name": "Glow", "clips": [[0.0, 0.75]]}]}}],
      "children": [{"name": "Halo"}]})"));
    GameObject* go = tpl->Instantiate();
    ASSERT_NE(go, nullptr);
    auto* p = go->GetComponent<TimelinePlayer>();
    ASSERT_NE(p, nullptr);
    ASSERT_NE(p->asset(), nullptr);
    // The JSON gives no duration, so it is taken from the end of the clip.
    EXPECT_DOUBLE_EQ(p->duration(), 0.75);
    EXPECT_EQ(p->asset()->outputs(), std::vector<std::string>{"Glow"});
    GameObject* halo = go->transform()->Find("Halo")->gameObject();
    EXPECT_EQ(p->GetGenericBinding("Glow"), halo) << "the authored binding";
    // This is past the clip's end, so Halo goes inactive. The track names no kind and is handled
    // as an activation track.
    p->SetTime(1.0);
    p->Evaluate();
    EXPECT_FALSE(halo->activeSelf());

    // The constructor itself throws, so a bad timeline is refused before anything is instantiated.
    EXPECT_THROW(Template("Bad", nlohmann::json::parse(R"({"name": "Bad", "components": [{"type": "TimelinePlayer",
        "timeline": {"tracks": [{"name": "A"}, {"name": "A"}]}}]})")),
                 AssetError);
    EXPECT_THROW(Template("Bad", nlohmann::json::parse(R"({"name": "Bad", "components": [{"type": "TimelinePlayer",
        "bindings": {"Missing": "X"}, "timeline": {"tracks": [{"name": "A"}]}}]})")),
                 AssetError);
}
