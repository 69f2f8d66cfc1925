/*
 * Runs clip playback, clip parsing, easing curves and property tweens against a simulated clock.
 * The playback tests start an animation on a small object tree, step it with Frame(seconds) and
 * read the scale or alpha back from the objects. Listeners append to the shared Events() log,
 * which Joined() returns as one space-separated string, so a single comparison covers which
 * signals came, how often and in what order.
 */
#include "UIFixture.h"

#include <nlohmann/json.hpp>

#include "engine/ui/ClipAnimation.h"
#include "engine/ui/TweenPlayer.h"

using namespace uitest;

namespace {

// The empty path animates the object holding the ClipAnimation, "Panel" its child of that name.
// The event lies inside the clip's length, so a test can stop before it or run past both.
const char* kShowClip = R"({
  "name": "anim_show", "length": 0.3, "wrapMode": "Once",
  "curves": [
    {"path": "", "property": "localScale", "keys": [[0, 0.5], [0.3, 1.0]]},
    {"path": "Panel", "property": "color.a", "keys": [[0, 0], [0.2, 1]], "interpolation": "step"}
  ],
  "events": [{"time": 0.1, "name": "shine"}]
})";

class ClipTest : public UITest {
protected:
    void SetUp() override {
        UITest::SetUp();
        canvas = MakeCanvas();
        page = MakeRect("Page", canvas, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0})->gameObject();
        panel = MakeImage("Panel", page, {100, 100}, {0, 0});
        anim = page->AddComponent<ClipAnimation>();
        anim->AddClip(AnimationClip::FromJson(nlohmann::json::parse(kShowClip), "test"));
        anim->onClipEnd.AddListener([](const std::string& n) { Events().push_back("end:" + n); });
        anim->onClipEvent.AddListener([](const std::string& c, const std::string& e) { Events().push_back(c + ":" + e); });
    }
    GameObject* canvas = nullptr;
    GameObject* page = nullptr;
    Image* panel = nullptr;
    ClipAnimation* anim = nullptr;
};

TEST_F(ClipTest, OnceClipPlaysToItsEndThenSignalsOnce) {
    ASSERT_TRUE(anim->Play("anim_show"));
    // No frame has run yet, so Play itself must apply the values at time 0, or the old scale would
    // show until the next frame.
    EXPECT_NEAR(page->transform()->localScale().x, 0.5f, 1e-5);
    EXPECT_EQ(panel->color().a, 0.0f);
    int framesPlaying = 0;
    for (int i = 0; i < 10; ++i) {
        Frame(0.1f);
        if (anim->IsPlaying("anim_show")) ++framesPlaying;
    }
    // 0.1 and 0.2 still play; the frame reaching 0.3 ends it.
    EXPECT_EQ(framesPlaying, 2);
    EXPECT_EQ(Joined(), "anim_show:shine end:anim_show");
    EXPECT_NEAR(page->transform()->localScale().x, 1.0f, 1e-5);
    EXPECT_NEAR(page->transform()->localScale().z, 1.0f, 1e-5);
    EXPECT_EQ(panel->color().a, 1.0f);
}

TEST_F(ClipTest, UnknownClipEndsAtOnceAndStopGivesNoSignal) {
    EXPECT_FALSE(anim->Play("no_such_clip"));
    EXPECT_FALSE(anim->isPlaying());
    ASSERT_TRUE(anim->Play("anim_show"));
    // 0.05 s stops short of the event at 0.1, so the log stays empty only if Stop raises no end
    // signal and the next frame no longer advances the clip.
    Frame(0.05f);
    anim->Stop();
    Frame(1.0f);
    EXPECT_EQ(Joined(), "");
    // Time scale 0 holds a playing clip (scaled time), unless it plays on unscaled time.
    anim->Play("anim_show");
    Time::SetTimeScale(0);
    Frame(1.0f);
    EXPECT_TRUE(anim->IsPlaying("anim_show"));
    anim->useUnscaledTime = true;
    // The flag changes while the clip plays and counts from the next frame. This one step jumps
    // over both 0.1 and 0.3, yet the event must still come, ahead of the end signal.
    Frame(1.0f);
    EXPECT_FALSE(anim->isPlaying());
    EXPECT_EQ(Joined(), "anim_show:shine end:anim_show");
}

TEST_F(ClipTest, LoopingClipsNeverEndAndRepeatTheirEvents) {
    auto j = nlohmann::json::parse(kShowClip);
    j["name"] = "loop";
    j["wrapMode"] = "Loop";
    anim->AddClip(AnimationClip::FromJson(j, "test"));
    anim->Play("loop");
    for (int i = 0; i < 9; ++i) Frame(0.1f);  // 0.9 s = three cycles
    EXPECT_TRUE(anim->IsPlaying("loop"));
    // The event falls at 0.1, 0.4 and 0.7 s, and next at 1.0. Wrapping round must not log
    // "end:loop".
    EXPECT_EQ(Joined(), "loop:shine loop:shine loop:shine");
}

TEST(AnimationClipData, BadClipsNameTheFieldAtFault) {
    struct Case { const char* json; const char* mustContain; } cases[] = {
        {R"({"curves": []})", "needs a \"name\""},
        {R"({"name": "a", "wrapMode": "Sometimes"})", "wrapMode"},
        {R"({"name": "a", "curves": [{"property": "wobble", "keys": [[0, 1]]}]})", "curves[0].property"},
        {R"({"name": "a", "curves": [{"property": "alpha", "keys": []}]})", "curves[0].keys"},
        {R"({"name": "a", "curves": [{"property": "alpha", "keys": [[1, 0], [0.5, 1]]}]})", "keys[1]"},
        {R"({"name": "a", "curves": [{"property": "alpha", "keys": [["x", 0]]}]})", "keys[0]"},
        {R"({"name": "a", "length": -1})", "length"},
        {R"({"name": "a", "events": [{"time": 1}]})", "events[0]"},
    };
    for (const auto& c : cases) {
        try {
            // The second argument labels the source of the JSON and has to come back in the
            // message. Only std::runtime_error is caught: nlohmann's exceptions derive from
            // std::exception directly, so one leaking out of FromJson would fail the test.
            AnimationClip::FromJson(nlohmann::json::parse(c.json), "ui/page.json");
            ADD_FAILURE() << "accepted " << c.json;
        } catch (const std::runtime_error& e) {
            std::string what = e.what();
            EXPECT_NE(what.find("ui/page.json"), std::string::npos) << what;
            EXPECT_NE(what.find(c.mustContain), std::string::npos) << what;
        }
    }
    // A clip without a length ends at its last key.
    auto clip = AnimationClip::FromJson(nlohmann::json::parse(R"({"name": "a", "curves": [{"property": "alpha", "keys": [[0, 0], [0.7, 1]]}]})"), "x");
    EXPECT_FLOAT_EQ(clip.length, 0.7f);
    EXPECT_FLOAT_EQ(clip.curves[0].Evaluate(0.35f), 0.5f);
}

TEST(UIEases, EndpointsAndShapes) {
    // Relies on the enum running without gaps from 0; an ease placed after InOutBounce would not
    // be tested.
    for (int e = 0; e <= static_cast<int>(UIEase::InOutBounce); ++e) {
        auto ease = static_cast<UIEase>(e);
        EXPECT_NEAR(EvaluateUIEase(ease, 0), 0, 1e-4) << e;
        EXPECT_NEAR(EvaluateUIEase(ease, 1), 1, 1e-4) << e;
        EXPECT_NEAR(EvaluateUIEase(ease, -3), 0, 1e-4) << e;  // clamped
    }
    EXPECT_LT(EvaluateUIEase(UIEase::InQuad, 0.5f), 0.5f);
    EXPECT_GT(EvaluateUIEase(UIEase::OutQuad, 0.5f), 0.5f);
    EXPECT_GT(EvaluateUIEase(UIEase::OutBack, 0.8f), 1.0f);  // overshoots
    UIEase parsed;
    EXPECT_TRUE(ParseUIEase("OutBack", parsed));
    EXPECT_EQ(parsed, UIEase::OutBack);
    EXPECT_FALSE(ParseUIEase("Wobbly", parsed));
}

TEST_F(UITest, TweenPlayerPlaysForwardBackAndSignalsTheEnds) {
    GameObject* canvas = MakeCanvas();
    Image* button = MakeImage("Button", canvas, {100, 40}, {0, 0});
    auto* tp = button->gameObject()->AddComponent<TweenPlayer>();
    PropertyTween tw;
    tw.property = "localScale";
    tw.from = {1, 1, 1, 0};
    tw.to = {0.8f, 0.8f, 1, 0};
    tw.duration = 0.2f;
    tw.ease = UIEase::Linear;
    tp->tweens.push_back(tw);
    tp->onComplete.AddListener([] { Events().push_back("complete"); });
    tp->onRewound.AddListener([] { Events().push_back("rewound"); });

    tp->Restart();
    Frame(0.1f);
    // 0.1 s of a linear 0.2 s is half way from 1 to 0.8, hence 0.9. Going back 0.05 s leaves a
    // quarter of the way, hence 0.95.
    EXPECT_NEAR(button->transform()->localScale().x, 0.9f, 1e-4);
    // Released mid-press: it goes back from where it stands.
    tp->PlayBackward();
    Frame(0.05f);
    EXPECT_NEAR(button->transform()->localScale().x, 0.95f, 1e-4);
    // Only 0.05 s remains to the start, so this step overshoots and must clamp at 1. It raises
    // rewound alone, as the end was never reached.
    Frame(0.1f);
    EXPECT_NEAR(button->transform()->localScale().x, 1.0f, 1e-4);
    EXPECT_EQ(Joined(), "rewound");
    tp->Restart();
    Time::SetTimeScale(0);
    Frame(1.0f);
    EXPECT_TRUE(tp->isPlaying());  // scaled time holds it
    tp->ignoreTimeScale = true;
    Frame(1.0f);
    EXPECT_EQ(Joined(), "rewound complete");
    EXPECT_NEAR(button->transform()->localScale().x, 0.8f, 1e-4);
    // A disabled player does not move.
    tp->Restart();
    // ignoreTimeScale is still true, so only the disabled state keeps the tween from moving. The
    // scale stood at 0.8 before; reading 1.0 shows that Restart put the start value back.
    tp->SetEnabled(false);
    Frame(1.0f);
    EXPECT_NEAR(button->transform()->localScale().x, 1.0f, 1e-4);
}

}  // namespace
