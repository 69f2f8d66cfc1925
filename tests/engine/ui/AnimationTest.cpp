#include "UIFixture.h"

#include <nlohmann/json.hpp>

#include "engine/render/HeadlessBackend.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/ClipAnimation.h"
#include "engine/ui/TweenPlayer.h"

using namespace uitest;

namespace {

// A tween player on go with one tween of the scale at path (its own by
// default) from one uniform scale to another.
TweenPlayer* AddScaleTween(GameObject* go, float from, float to, float duration, UIEase ease, const char* path = "") {
    auto* tp = go->AddComponent<TweenPlayer>();
    PropertyTween tw;
    tw.path = path;
    tw.property = "localScale";
    tw.from = {from, from, 1, 0};
    tw.to = {to, to, 1, 0};
    tw.duration = duration;
    tw.ease = ease;
    tp->tweens.push_back(tw);
    return tp;
}

// A scale player on img, as AddScaleTween makes it, that poses only for drawn
// frames when lookOnly; with the image's transform, for twins compared frame by frame.
std::pair<Transform*, TweenPlayer*> ScaleTwin(Image* img, float from, float to, float duration, UIEase ease,
                                              bool lookOnly) {
    auto* tp = AddScaleTween(img->gameObject(), from, to, duration, ease);
    tp->posesWhenSeen = lookOnly;
    return {img->transform(), tp};
}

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

AnimationClip HoldX(const char* name, float x, float length) {
    nlohmann::json j = {{"name", name},
                        {"length", length},
                        {"curves", {{{"path", "Panel"}, {"property", "localPosition.x"}, {"keys", {{0, x}, {length, x}}}}}}};
    return AnimationClip::FromJson(j, "test");
}

// A player with nothing to play is passed over by the frame; played again it
// steps in the place it had, so of two players writing one value the later
// one still has the last word.
TEST_F(ClipTest, IdlePlayersWakeInTheirPlaceInTheFrame) {
    auto* second = page->AddComponent<ClipAnimation>();
    anim->AddClip(HoldX("one", 1, 0.5f));
    second->AddClip(HoldX("two", 2, 2.0f));
    Frame();
    Frame();
    ASSERT_TRUE(second->Play("two"));
    Frame(0.1f);
    EXPECT_EQ(panel->transform()->localPosition().x, 2.0f);
    ASSERT_TRUE(anim->Play("one"));
    EXPECT_EQ(panel->transform()->localPosition().x, 1.0f);  // sampled at once
    Frame(0.1f);
    EXPECT_EQ(panel->transform()->localPosition().x, 2.0f);
    Frame(0.2f);
    Frame(0.2f);  // the first ends
    EXPECT_FALSE(anim->isPlaying());
    EXPECT_TRUE(second->isPlaying());
    EXPECT_EQ(Joined(), "end:one");
}

// A player whose pose only the picture reads keeps its clock, events and end
// while no frame is shown, and writes the pose just before the next drawn
// frame, as it would have stood; stopping writes what it owes first, so a
// later write is not undone.
TEST_F(ClipTest, APoseOnlyThePictureReadsWaitsForTheNextDrawnFrame) {
    HeadlessBackend rec{{540, 960}};
    RenderSystem& rs = RenderSystem::Instance();
    rs.SetBackend(&rec);
    anim->posesWhenSeen = true;
    rs.SetDrawOnDemand(true);
    ASSERT_TRUE(anim->Play("anim_show"));
    Frame(0.15f);
    EXPECT_EQ(Joined(), "anim_show:shine");
    EXPECT_EQ(page->transform()->localScale().x, 1.0f) << "nothing written while nothing is drawn";
    rs.SetDrawOnDemand(false);
    rs.RenderFrame();
    EXPECT_NEAR(page->transform()->localScale().x, 0.75f, 1e-5);

    rs.SetDrawOnDemand(true);
    Frame(0.05f);
    anim->Stop();
    EXPECT_NEAR(page->transform()->localScale().x, 0.5f + 0.5f * 0.2f / 0.3f, 1e-5) << "settled on stop";
    page->transform()->SetLocalScale({3, 3, 1});
    rs.SetDrawOnDemand(false);
    rs.RenderFrame();
    EXPECT_EQ(page->transform()->localScale().x, 3.0f);

    rs.SetDrawOnDemand(true);
    ASSERT_TRUE(anim->Play("anim_show"));
    Frame(0.5f);
    EXPECT_FALSE(anim->isPlaying());
    EXPECT_EQ(Joined(), "anim_show:shine anim_show:shine end:anim_show");
    rs.SetDrawOnDemand(false);
    rs.RenderFrame();
    EXPECT_EQ(page->transform()->localScale().x, 1.0f) << "the end pose";
    rs.SetBackend(nullptr);
}

// Played again while a pose is owed, the player writes the owed pose first
// only where the new clip leaves some of it standing, and its clock runs on
// unseen: the drawn frame shows what an eager twin shows, whichever clip
// follows which.
TEST_F(ClipTest, PlayedAgainWhileAPoseIsOwedItDrawsAsAnEagerPlayer) {
    auto clip = [](const char* name, bool withX) {
        nlohmann::json curves = nlohmann::json::array();
        curves.push_back({{"path", ""}, {"property", "localScale"}, {"keys", {{0, 0.5}, {1, 1.5}}}});
        if (withX) curves.push_back({{"path", "Panel"}, {"property", "localPosition.x"}, {"keys", {{0, 0}, {1, 40}}}});
        return AnimationClip::FromJson({{"name", name}, {"length", 1.0}, {"curves", curves}}, "test");
    };
    GameObject* twinPage = MakeRect("Twin", canvas, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0})->gameObject();
    Image* twinPanel = MakeImage("Panel", twinPage, {100, 100}, {0, 0});
    auto* twin = twinPage->AddComponent<ClipAnimation>();
    for (ClipAnimation* a : {anim, twin}) {
        a->AddClip(clip("wide", true));
        a->AddClip(clip("narrow", false));
    }
    HeadlessBackend rec{{540, 960}};
    RenderSystem& rs = RenderSystem::Instance();
    rs.SetBackend(&rec);
    anim->posesWhenSeen = true;
    auto same = [&](const char* when) {
        EXPECT_EQ(page->transform()->localScale(), twinPage->transform()->localScale()) << when;
        EXPECT_EQ(panel->transform()->localPosition(), twinPanel->transform()->localPosition()) << when;
    };
    const char* plays[] = {"wide", "narrow", "narrow", "wide", "wide", "narrow"};
    for (bool drawEach : {false, true}) {
        rs.SetDrawOnDemand(true);
        for (const char* name : plays) {
            ASSERT_TRUE(anim->Play(name));
            ASSERT_TRUE(twin->Play(name));
            Frame(0.1f);
            if (drawEach) {
                rs.SetDrawOnDemand(false);
                rs.RenderFrame();
                same(name);
                rs.SetDrawOnDemand(true);
            }
        }
        rs.SetDrawOnDemand(false);
        rs.RenderFrame();
        same("the last");
        // Played to its end unseen, it ends in the same frame and draws the end pose.
        rs.SetDrawOnDemand(true);
        for (int i = 0; i < 12; ++i) {
            Frame(0.1f);
            EXPECT_EQ(anim->time(), twin->time()) << i;
            EXPECT_EQ(anim->isPlaying(), twin->isPlaying()) << i;
        }
        EXPECT_FALSE(anim->isPlaying());
        rs.SetDrawOnDemand(false);
        rs.RenderFrame();
        same("the end");
    }
    rs.SetBackend(nullptr);
}

// Copies share their clips until one of them adds a clip: then each plays its own.
TEST_F(ClipTest, ACopyPlaysItsOwnClipsOnceItAddsOne) {
    GameObject* copy = GameObject::Instantiate(*page, canvas->transform());
    auto* copyAnim = copy->GetComponent<ClipAnimation>();
    ASSERT_NE(copyAnim, nullptr);
    EXPECT_EQ(copyAnim->clipCount(), 1u);
    auto j = nlohmann::json::parse(kShowClip);
    j["curves"][0]["keys"] = nlohmann::json::parse("[[0, 2], [0.3, 2]]");
    copyAnim->AddClip(AnimationClip::FromJson(j, "test"));
    copyAnim->AddClip(HoldX("extra", 3, 1));
    ASSERT_TRUE(copyAnim->Play("anim_show"));
    ASSERT_TRUE(anim->Play("anim_show"));
    EXPECT_EQ(copy->transform()->localScale().x, 2.0f);
    EXPECT_EQ(page->transform()->localScale().x, 0.5f);
    EXPECT_EQ(anim->clipCount(), 1u);
    EXPECT_EQ(copyAnim->clipCount(), 2u);
    Frame(0.15f);
    EXPECT_EQ(copy->transform()->localScale().x, 2.0f);
    EXPECT_NEAR(page->transform()->localScale().x, 0.75f, 1e-5);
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
    auto* tp = AddScaleTween(button->gameObject(), 1, 0.8f, 0.2f, UIEase::Linear);
    tp->onComplete.AddListener([] { Events().push_back("complete"); });
    tp->onRewound.AddListener([] { Events().push_back("rewound"); });

    tp->Restart();
    Frame(0.1f);
    EXPECT_NEAR(button->transform()->localScale().x, 0.9f, 1e-4);
    // Released mid-press: it goes back from where it stands.
    tp->PlayBackward();
    Frame(0.05f);
    EXPECT_NEAR(button->transform()->localScale().x, 0.95f, 1e-4);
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
    tp->SetEnabled(false);
    Frame(1.0f);
    EXPECT_NEAR(button->transform()->localScale().x, 1.0f, 1e-4);
}

// A value already in place is not set again (the node keeps its version),
// except where a rectangle would re-derive its anchored position from the
// write: then it is set, as always.
TEST_F(UITest, UIPropertiesInPlaceAreLeftUnlessARectangleFollowsTheWrite) {
    GameObject* canvas = MakeCanvas();
    RectTransform* parent = MakeRect("Parent", canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {200, 100}, {0, 0});
    RectTransform* child = MakeRect("Child", parent->gameObject(), {0, 0}, {0, 0}, {0.5f, 0.5f}, {20, 20}, {10, 10});
    Frame();
    GameObject* go = child->gameObject();
    const uint64_t version = child->version();
    EXPECT_TRUE(ApplyUIProperty(go, "localScale", {1, 0, 0, 0}, 1));
    EXPECT_TRUE(ApplyUIProperty(go, "localPosition.y", {child->localPosition().y, 0, 0, 0}, 1));
    EXPECT_TRUE(ApplyUIProperty(go, UIProperty::Parse("localEulerAngles"), {0, 0, 0, 0}, 1));
    EXPECT_EQ(child->version(), version);
    EXPECT_TRUE(ApplyUIProperty(go, "localPosition.x", {5, 0, 0, 0}, 1));
    EXPECT_NE(child->version(), version);
    EXPECT_EQ(child->localPosition().x, 5.0f);

    // The parent grows, no layout walk yet: the same scale written again
    // takes the anchored position from where the node stands, as any write does.
    parent->SetSizeDelta({400, 100});
    const Vector3 lp = child->localPosition();
    const uint64_t before = child->version();
    EXPECT_TRUE(ApplyUIProperty(go, "localScale", {1, 0, 0, 0}, 1));
    EXPECT_NE(child->version(), before);
    EXPECT_FLOAT_EQ(child->anchoredPosition().x, lp.x + 200);
    EXPECT_FLOAT_EQ(child->anchoredPosition().y, lp.y + 50);

    EXPECT_FALSE(ApplyUIProperty(go, "localScale.q", {1, 0, 0, 0}, 1));
    EXPECT_FALSE(ApplyUIProperty(go, "wobble", {1, 0, 0, 0}, 1));
    EXPECT_FALSE(ApplyUIProperty(go, "color.a", {1, 0, 0, 0}, 1));  // no graphic
    EXPECT_EQ(UIProperty::Parse("color.a").comp, 3);
    EXPECT_EQ(UIProperty::Parse("sizeDelta").Components(), 2);
}

// A tween on a path follows the path: after a rename and a new child of that
// name it moves the new one; a copy moves its own child.
// A tween player whose values only the picture reads keeps its clock and
// its end while no frame is shown, and writes its values just before the
// next drawn frame; its end is written at once, before the signal.
TEST_F(UITest, ALookOnlyThePictureReadsIsWrittenForDrawnFrames) {
    HeadlessBackend rec{{540, 960}};
    RenderSystem& rs = RenderSystem::Instance();
    rs.SetBackend(&rec);
    GameObject* canvas = MakeCanvas();
    Image* badge = MakeImage("Badge", canvas, {40, 40}, {0, 0});
    auto* tp = AddScaleTween(badge->gameObject(), 1, 2, 0.4f, UIEase::Linear);
    tp->posesWhenSeen = true;
    float scaleAtEnd = 0.0f;
    tp->onComplete.AddListener([&] { scaleAtEnd = badge->transform()->localScale().x; });
    tp->Restart();
    rs.SetDrawOnDemand(true);
    Frame(0.1f);
    EXPECT_EQ(badge->transform()->localScale().x, 1.0f) << "nothing written while nothing is drawn";
    rs.SetDrawOnDemand(false);
    rs.RenderFrame();
    EXPECT_NEAR(badge->transform()->localScale().x, 1.25f, 1e-4);
    rs.SetDrawOnDemand(true);
    Frame(0.5f);
    EXPECT_FALSE(tp->isPlaying());
    EXPECT_EQ(scaleAtEnd, 2.0f);
    rs.SetBackend(nullptr);
}

// A look-only player restarted while nothing is drawn (a pooled effect
// switched on again, still in its last life's end pose) writes its start
// for the next drawn frame only, and that frame shows what a player that
// wrote every pose shows; a run that ends before the draw writes its end.
TEST_F(UITest, ALookOnlyRestartShowsAtTheNextDrawnFrameWhatAnEagerOneShows) {
    HeadlessBackend rec{{540, 960}};
    RenderSystem& rs = RenderSystem::Instance();
    rs.SetBackend(&rec);
    GameObject* canvas = MakeCanvas();
    auto make = [&](const char* name, bool lookOnly) {
        auto twin = ScaleTwin(MakeImage(name, canvas, {40, 40}, {0, 0}), 0.5f, 1.2f, 0.3f, UIEase::OutQuad, lookOnly);
        twin.first->SetLocalScale({3, 3, 1});  // the end pose of a last life
        return twin;
    };
    auto [lazy, lazyTp] = make("Lazy", true);
    auto [eager, eagerTp] = make("Eager", false);
    rs.SetDrawOnDemand(true);
    for (int round = 0; round < 2; ++round) {
        lazyTp->Restart();
        eagerTp->Restart();
        EXPECT_EQ(lazy->localScale().x, 3.0f) << "nothing written while nothing is drawn";
        EXPECT_EQ(eager->localScale().x, 0.5f);
        Frame(0.1f);
        Frame(0.05f);
        rs.SetDrawOnDemand(false);
        rs.RenderFrame();
        rs.SetDrawOnDemand(true);
        EXPECT_EQ(lazy->localScale().x, eager->localScale().x) << "round " << round;
        EXPECT_EQ(lazy->localScale().y, eager->localScale().y) << "round " << round;
        lazy->SetLocalScale({3, 3, 1});
    }
    // Restarted and ended with no drawn frame between: the end is written.
    lazyTp->Restart();
    Frame(0.2f);
    Frame(0.2f);
    EXPECT_FALSE(lazyTp->isPlaying());
    EXPECT_EQ(lazy->localScale().x, 1.2f);
    rs.SetBackend(nullptr);
}

// A look-only player that loops forever (a bobbing marker) runs its clock
// unseen exactly as an eager twin does, and a drawn frame shows the same pose.
TEST_F(UITest, AnEndlessLookOnlyPlayerKeepsTheClockAndPoseOfAnEagerOne) {
    HeadlessBackend rec{{540, 960}};
    RenderSystem& rs = RenderSystem::Instance();
    rs.SetBackend(&rec);
    GameObject* canvas = MakeCanvas();
    auto make = [&](const char* name, bool lookOnly) {
        auto twin = ScaleTwin(MakeImage(name, canvas, {40, 40}, {0, 0}), 0.5f, 1.5f, 0.45f, UIEase::InOutSine, lookOnly);
        twin.second->tweens[0].loops = -1;
        twin.second->tweens[0].yoyo = true;
        return twin;
    };
    auto [lazy, lazyTp] = make("Lazy", true);
    auto [eager, eagerTp] = make("Eager", false);
    lazyTp->Restart();
    eagerTp->Restart();
    rs.SetDrawOnDemand(true);
    const float steps[] = {1.0f / 60, 0.031f, 0.0f, 0.017f};
    for (int i = 0; i < 120; ++i) {
        Frame(steps[i % std::size(steps)]);
        ASSERT_EQ(lazyTp->position(), eagerTp->position()) << "frame " << i;
        ASSERT_TRUE(lazyTp->isPlaying());
        if (i % 37 == 36) {
            rs.SetDrawOnDemand(false);
            rs.RenderFrame();
            rs.SetDrawOnDemand(true);
            EXPECT_EQ(lazy->localScale(), eager->localScale()) << "frame " << i;
        }
    }
    rs.SetBackend(nullptr);
}

TEST_F(UITest, TweenPlayerFollowsItsPathAfterTheHierarchyChanges) {
    GameObject* canvas = MakeCanvas();
    RectTransform* root = MakeRect("Root", canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 100}, {0, 0});
    RectTransform* flash = MakeRect("Flash", root->gameObject(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {10, 10}, {0, 0});
    auto* tp = AddScaleTween(root->gameObject(), 0, 1, 1, UIEase::Linear, "Flash");
    tp->Restart();
    Frame(0.25f);
    Frame(0.25f);
    EXPECT_NEAR(flash->localScale().x, 0.5f, 1e-5);
    flash->gameObject()->SetName("Old");
    RectTransform* fresh = MakeRect("Flash", root->gameObject(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {10, 10}, {0, 0});
    Frame(0.25f);
    EXPECT_NEAR(fresh->localScale().x, 0.75f, 1e-5);
    EXPECT_NEAR(flash->localScale().x, 0.5f, 1e-5);

    GameObject* copy = GameObject::Instantiate(*root->gameObject(), canvas->transform());
    auto* copyTp = copy->GetComponent<TweenPlayer>();
    ASSERT_NE(copyTp, nullptr);
    copyTp->Goto(0.1f);
    EXPECT_NEAR(copy->transform()->Find("Flash")->localScale().x, 0.1f, 1e-5);
    EXPECT_NEAR(fresh->localScale().x, 0.75f, 1e-5);
    // The property changed in place is read again.
    tp->tweens[0].property = "localPosition";
    tp->Goto(1.0f);
    EXPECT_NEAR(fresh->localPosition().x, 1.0f, 1e-5);
}

}  // namespace
