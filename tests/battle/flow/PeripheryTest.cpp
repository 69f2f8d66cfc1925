// The battle's small periphery: the phase runner with its start banner, the
// banner's stay on the scaled clock, and the rating prompt's stars and its
// one-time reward.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "battle/flow/BattleWidgets.h"
#include "battle/flow/GamePlaySys_Phase.h"
#include "battle/flow/LevelSkin.h"
#include "battle/flow/UIPhaseBanner.h"
#include "battle/flow/UIScorePage.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/platform/PlatformServices.h"
#include "engine/render/Renderers.h"
#include "player/save/SaveDataModule.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/TweenPlayer.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/VertexHelper.h"
#include "framework/localisation/LanguageUtil.h"
#include "framework/ui/PageLookup.h"
#include "framework/ui/UIButtons.h"
#include "framework/ui/UIKitHooks.h"
#include "tests/battle/BattleFixture.h"
#include "tests/player/ledger/LedgerFixture.h"

namespace {

// ---------------------------------------------------------------- phase runner

// Records what the runner does with it; ends itself after `updates` updates.
class RecordingPhase : public Phase {
public:
    // The log is kept by reference, not copied, so the vector must outlive the phase. The runner
    // owns the phase and can still write "destroy" when it is torn down.
    RecordingPhase(std::string name, int updates, std::vector<std::string>& log)
        : m_name(std::move(name)), m_updates(updates), m_log(log) {}
    // Both recording phases answer with the same type, one that differs from the battle phase's,
    // so a lookup by E_Phase::Battle cannot land on them.
    E_Phase PhaseType() const override { return E_Phase::TurnEnd; }
    void Start() override {
        m_log.push_back("start " + m_name);
        // The countdown is reloaded on start rather than in the constructor, so a phase that is
        // started again gets its full number of updates.
        m_left = m_updates;
    }
    void Update(float) override {
        m_log.push_back("update " + m_name);
        // The count drops before the check: with 2 updates the first leaves 1 and goes on, the
        // second leaves 0 and ends the phase. A count of 1, 0 or less ends it in its first update.
        if (--m_left <= 0) EndPhase();
    }
    void OnDestroy() override {
        // The base class does its own part first, so the log entry marks a finished destroy.
        Phase::OnDestroy();
        m_log.push_back("destroy " + m_name);
    }

private:
    std::string m_name;
    int m_updates, m_left = 0;
    std::vector<std::string>& m_log;
};

// Builds its own mode object with a phase runner on it and records the three events the battle
// phase sends. The tests then advance it with WorldFrame and read the records.
class PhaseRunnerTest : public BattleFixture {
protected:
    void SetUp() override {
        // Must be set before the base SetUp runs, because this fixture assembles the mode itself
        // further down.
        startMode = false;
        BattleFixture::SetUp();
        // The listeners are added before the mode object exists, so a banner sent as early as its
        // creation would be recorded and would fail the check that none has been shown yet.
        EventModule::AddListener<E_GameEvent::ShowPhaseBanner>(
            GameEventDeliver<E_GameEvent::ShowPhaseBanner>::FromClosure([this](std::string text, float time) {
                banners.push_back(text + "@" + std::to_string(time).substr(0, 3));
            }));
        EventModule::AddListener<E_GameEvent::BattleStart>(
            GameEventDeliver<E_GameEvent::BattleStart>::FromClosure([this] { ++battleStarts; }));
        EventModule::AddListener<E_GameEvent::PhaseStart>(
            GameEventDeliver<E_GameEvent::PhaseStart>::FromClosure([this](E_Phase p) { phaseStarts.push_back(static_cast<int>(p)); }));
        // The object is created unactivated so that the mode, the unit system and the runner are
        // all attached before FinishCreation; none of them comes up with a sibling still to be
        // added.
        auto* go = engine::GameObject::CreateUnactivated("BattleMode");
        mode = go->AddComponent<TestBattleMode>();
        go->AddComponent<BattleSys_Unit>();
        runner = go->AddComponent<GamePlaySys_Phase>();
        go->FinishCreation();
        // From here the world drives the mode. A test that destroys the mode has to take it out of
        // the world first.
        world->AddActor(mode);
    }
    GamePlaySys_Phase* runner = nullptr;
    std::vector<std::string> banners;
    std::vector<int> phaseStarts;
    int battleStarts = 0;
};

// With a single phase the index has nowhere to go: after the end it wraps from 0 to 0, and the
// runner does not treat that as a new start. The banner and the BattleStart count therefore stay
// at one.
TEST_F(PhaseRunnerTest, TheBattlePhaseShowsTheStartBannerOnceAndIsNotStartedAgainAfterItEnds) {
    ASSERT_EQ(GamePlaySys_Phase::Instance(), runner);
    ASSERT_EQ(runner->phases.size(), 1u);
    EXPECT_NE(runner->GetPhase(E_Phase::Battle), nullptr);
    EXPECT_EQ(runner->GetPhase(E_Phase::LevelStart), nullptr);
    EXPECT_TRUE(banners.empty());
    WorldFrame();
    // Built in the same "text@time" form the listener records, with the text looked up so that the
    // check does not depend on the language.
    const std::string start = LanguageUtil::GetText("BattleStart") + "@0.8";
    EXPECT_EQ(banners, std::vector<std::string>{start});
    EXPECT_EQ(battleStarts, 1);
    EXPECT_EQ(phaseStarts, std::vector<int>{static_cast<int>(E_Phase::Battle)});
    // Thirty more frames inside the same phase show that the banner belongs to the start and not
    // to the update.
    WorldFrame(30);
    EXPECT_EQ(banners.size(), 1u);
    // BattleEnd ends the phase: it is destroyed on the next frame and, being
    // the only phase, never started again; it then runs on.
    EventModule::BroadCast<E_GameEvent::BattleEnd>();
    // The flag is up straight after the broadcast, without a frame in between; the runner acts on
    // it in the next frame.
    EXPECT_TRUE(runner->CurPhase()->End);
    WorldFrame();
    // The same phase object is current again with its flag lowered, otherwise the runner would
    // destroy it anew on the following frames.
    EXPECT_FALSE(runner->CurPhase()->End);
    WorldFrame(5);
    EXPECT_EQ(banners.size(), 1u);
    EXPECT_EQ(battleStarts, 1);
    // Still the first and only index, so the unchanged counts above come from a phase that is
    // running on and not from a runner that ran off its list.
    EXPECT_EQ(runner->phaseIndex, 0);
}

// Follows three phases frame by frame: the battle phase at index 0, A at 1 and B at 2. Destroying
// takes a frame of its own, so a phase that needs n updates occupies n + 1 frames: A takes three,
// B two.
TEST_F(PhaseRunnerTest, AnEndedPhaseIsDestroyedOnItsFrameAndTheNextStartsOnTheFollowingOne) {
    std::vector<std::string> log;
    runner->AddPhase(std::make_unique<RecordingPhase>("A", 2, log));
    runner->AddPhase(std::make_unique<RecordingPhase>("B", 1, log));
    // Frame 1 starts and updates the battle phase; end it at once.
    WorldFrame();
    // Ending the phase by hand only marks it. Its destruction, and the move of the index, wait for
    // the next frame.
    runner->CurPhase()->EndPhase();
    WorldFrame();  // battle phase destroyed, index moves to A
    // An empty log proves that the frame which destroys one phase does not also start the next.
    EXPECT_TRUE(log.empty());
    WorldFrame();  // A starts and updates
    EXPECT_EQ(log, (std::vector<std::string>{"start A", "update A"}));
    WorldFrame();  // A's second update ends it
    WorldFrame();  // A destroyed; nothing else on this frame
    // Two updates, as asked for, and no "start B" yet: the destroying frame again does nothing
    // more.
    EXPECT_EQ(log, (std::vector<std::string>{"start A", "update A", "update A", "destroy A"}));
    WorldFrame();  // B starts and ends
    WorldFrame();  // B destroyed, the runner wraps to the battle phase
    // The index went from 2 past the end of the three phases and back to 0.
    EXPECT_EQ(runner->phaseIndex, 0);
    WorldFrame();  // the battle phase starts again: a second banner
    // The restarted battle phase does not write to this log, so B's destroy remains the last entry
    // and the restart shows in the banner count instead.
    EXPECT_EQ(log.back(), "destroy B");
    EXPECT_EQ(banners.size(), 2u);
    // Releasing the mode destroys the running phase.
    world->RemoveActor(mode);
    // Done inside the test body while the log is still alive. Tearing the mode down later, in the
    // fixture, would leave A and B with a reference to a vector that is already gone.
    engine::DestroyImmediate(mode->gameObject());
    // The pointer belongs to the fixture and outlives this body, so it must not keep pointing at
    // the destroyed object.
    mode = nullptr;
    EXPECT_EQ(GamePlaySys_Phase::Instance(), nullptr);
}

// ---------------------------------------------------------------- banner

class PhaseBannerTest : public BattleFixture {
protected:
    void SetUp() override {
        startMode = false;
        BattleFixture::SetUp();
        // Created unactivated so that the image, the tween and the Content child are in place
        // before the banner wakes up.
        auto* go = engine::GameObject::CreateUnactivated("Banner");
        go->AddComponent<engine::Image>();
        auto* tween = go->AddComponent<engine::TweenPlayer>();
        engine::PropertyTween t;
        t.property = "localScale";
        // The tween opens the banner vertically, from a tenth of its height to full height. The
        // tests read localScale.y to tell whether it is opening, fully in or closing.
        t.from = {1, 0.1f, 1, 0};
        t.to = {1, 1, 1, 0};
        t.duration = 0.25f;
        // Linear easing makes the height a plain function of time, so a frame count alone says
        // where the tween stands.
        t.ease = engine::UIEase::Linear;
        tween->tweens.push_back(t);
        banner = go->AddComponent<UIPhaseBanner>();
        auto* content = engine::GameObject::Create("Content");
        content->transform()->SetParent(go->transform(), false);
        content->AddComponent<engine::Text>();
        go->FinishCreation();
        object = go;
    }
    void TearDown() override {
        engine::DestroyImmediate(object);
        BattleFixture::TearDown();
    }
    UIPhaseBanner* banner = nullptr;
    engine::GameObject* object = nullptr;
};

// At 100 frames a second the banner needs 0.25 s to open, stays 0.8 s and needs 0.25 s to close.
// Checks fall at 0.26, 1.02, 1.08 and 1.38 s, on either side of the end of the stay near 1.05 s
// and after the close near 1.30 s.
TEST_F(PhaseBannerTest, TheBannerStaysFullyInForItsTimeThenTweensOutAndHides) {
    EXPECT_FALSE(object->activeSelf());  // hidden until told
    EventModule::BroadCast<E_GameEvent::ShowPhaseBanner>(std::string("战斗开始"), 0.8f);
    EXPECT_TRUE(object->activeSelf());
    EXPECT_EQ(banner->Content(), "战斗开始");
    const float dt = 1.0f / 100.0f;
    Frame(26, dt);  // the 0.25 s tween has arrived: the stay runs
    // The stay begins when the tween has arrived, not at the broadcast. Had it started with the
    // broadcast, 0.26 s would be gone and about 0.54 left.
    EXPECT_GT(banner->StayLeft(), 0.7f);
    EXPECT_NEAR(object->transform()->localScale().y, 1.0f, 1e-4f);
    Frame(76, dt);  // 0.76 s into the stay: still fully in
    EXPECT_TRUE(object->activeSelf());
    EXPECT_NEAR(object->transform()->localScale().y, 1.0f, 1e-4f);
    Frame(6, dt);  // the stay ended: tweening out
    // A value below zero marks the stay as over, while the object remains active until the closing
    // tween is through.
    EXPECT_LT(banner->StayLeft(), 0.0f);
    EXPECT_LT(object->transform()->localScale().y, 1.0f);
    EXPECT_TRUE(object->activeSelf());
    // 0.3 s is more than the 0.25 s the closing tween takes, so the object must be inactive by
    // now.
    Frame(30, dt);
    EXPECT_FALSE(object->activeSelf());
    EXPECT_EQ(banner->Content(), "") << "a hidden banner keeps no text of a language since switched";
    // A paused clock holds the stay.
    EventModule::BroadCast<E_GameEvent::ShowPhaseBanner>(std::string("again"), 0.5f);
    // 0.3 s covers the opening and a little of the 0.5 s stay, so the clock is stopped in the
    // middle of the stay and not during a tween.
    Frame(30, dt);
    const float left = banner->StayLeft();
    engine::Time::SetTimeScale(0.0f);
    // One real second at time scale zero is twice the whole stay, so a banner on the unscaled
    // clock would have run out.
    Frame(100, dt);
    EXPECT_FLOAT_EQ(banner->StayLeft(), left);
    // The time scale is global and would otherwise leave the next test with a stopped clock.
    engine::Time::SetTimeScale(1.0f);
}

// ---------------------------------------------------------------- rating prompt

class ScorePageTest : public ledgertest::LedgerFixture {
protected:
    void SetUp() override {
        ledgertest::LedgerFixture::SetUp();
        // Headless mode is set before the page exists, since confirming a high rating may go on to
        // the platform's store.
        engine::PlatformServices::Instance().SetHeadless(true);
        Start({{"tbl_tblitem", ledgertest::Rows("tbl_tblitem", {{{"id", "IN00001"}, {"itemType", 1}},
                                                              {{"id", "IN00002"}, {"itemType", 2}}})}});
        // The account is loaded after the item table is in place, because the tests count items
        // whose ids come from that table.
        module->accountStrategy.LoadData();
        auto* root = engine::GameObject::CreateUnactivated("UI_ScorePage");
        page = root->AddComponent<UI_ScorePage>();
        page->GoogleStoreUrl = "https://play.example.org/store/app";
        for (int i = 0; i < 5; ++i) {
            // Star1 to Star5 are plain named children; nothing here fills page->StarItems, the
            // page gathers them itself.
            auto* star = engine::GameObject::Create("Star" + std::to_string(i + 1));
            star->transform()->SetParent(root->transform(), false);
            star->AddComponent<UITweenButton>();
            engine::GameObject::Create("StarLight")->transform()->SetParent(star->transform(), false);
            // Added last, when the star already has its button and its StarLight child, so the
            // component can find both whenever it looks for them.
            star->AddComponent<StarItem>();
        }
        // The spelling has to match the names passed to Press below, and those the page looks for.
        for (const char* name : {"CancleBtn", "ConfirmBtn"}) {
            auto* b = engine::GameObject::Create(name);
            b->transform()->SetParent(root->transform(), false);
            b->AddComponent<UITweenButton>();
        }
        root->FinishCreation();
        // There is no page manager here, so the fixture calls the page's steps itself, in the
        // order awake, open, show.
        page->OnAwake();
        page->OnOpen();
        page->OnShow();
    }
    void TearDown() override {
        // The page goes before the ledger it reads and credits. The check covers a SetUp that
        // stopped before the page was made.
        if (page) engine::DestroyImmediate(page->gameObject());
        ledgertest::LedgerFixture::TearDown();
    }
    // One character for each star from left to right, '*' for lit: four of five give "****.".
    std::string Lit() {
        std::string s;
        for (auto& ref : page->StarItems) s += ref.Get()->IsLit() ? '*' : '.';
        return s;
    }
    // Stars are counted from 1. Zero would wrap around to a huge index, which is why the reward
    // test skips the tap in its case without stars.
    void Tap(int star) { page->StarItems[static_cast<size_t>(star - 1)].Get()->StarBtn.Get()->Click(); }
    void Press(const char* name) { pagelookup::Find<UITweenButton>(page->gameObject(), name)->Click(); }
    UI_ScorePage* page = nullptr;
};

TEST_F(ScorePageTest, StarsLightUpToTheOneTapped) {
    ASSERT_EQ(page->StarItems.size(), 5u);
    EXPECT_EQ(Lit(), ".....");
    Tap(4);
    EXPECT_EQ(Lit(), "****.");
    // A lower star after a higher one must also switch lights off: stars 3 and 4 go dark again.
    Tap(2);
    EXPECT_EQ(Lit(), "**...");
    EXPECT_EQ(page->m_StarIndex, 2);
}

// The cases run on one page and one save, so their order matters: 3 and 0 stars come first to show
// that neither grants or records anything, 4 grants, and 5 then meets the record left by 4.
TEST_F(ScorePageTest, FourOrFiveStarsGrantTheRewardOnceAndSaveItWithItsRecord) {
    struct Case {
        int stars;
        bool rewarded;
    } cases[] = {{3, false}, {0, false}, {4, true}, {5, false}};  // the last: already rewarded
    // Running totals of what the account should hold; they grow only in the case that is rewarded,
    // so a second grant would show up as a mismatch.
    int gems = Count("IN00002"), coins = Count("IN00001");
    for (const Case& c : cases) {
        page->OnShow();
        if (c.stars > 0) Tap(c.stars);
        Press("ConfirmBtn");
        if (c.rewarded) {
            gems += 300;
            coins += 3000;
        }
        EXPECT_EQ(Count("IN00002"), gems) << c.stars;
        EXPECT_EQ(Count("IN00001"), coins) << c.stars;
        // Before the first grant there may be no stored entry for the item at all, which counts as
        // zero.
        EXPECT_EQ(StoredCount("IN00002").value_or(0), gems) << c.stars;
        // Parsing without exceptions turns an empty or missing save into a discarded value, which
        // the next line reads as "no record".
        nlohmann::json game = nlohmann::json::parse(Stored("GameData"), nullptr, false);
        const bool stored = !game.is_discarded() && game.value("OverseaScoreRecord", 0) == 1;
        // True for the 5-star case as well: it grants nothing, but the record written by the
        // 4-star case is still in the save.
        EXPECT_EQ(stored, c.stars >= 4) << c.stars;
    }
    // Four confirmations, one reward panel.
    EXPECT_EQ(reward->PanelRequests(), 1);
}

// The stars tapped do not count until they are confirmed: even a full five leaves both the record
// and the gems at zero.
TEST_F(ScorePageTest, LaterLeavesTheRecordSoTheNextVictoryAsksAgain) {
    Tap(5);
    Press("CancleBtn");
    EXPECT_EQ(SaveDataModule::GameSave()->OverseaScoreRecord, 0);
    EXPECT_EQ(Count("IN00002"), 0);
}

// ---------------------------------------------------------------- level skin, particle spot

class LevelSkinTest : public ledgertest::LedgerFixture {};

TEST_F(LevelSkinTest, TheBackgroundTakesTheArtOfTheRunsLevelAndAMissingRowChangesNothing) {
    Start({{"tbl_tbllevel", ledgertest::Rows("tbl_tbllevel", {{{"id", 3}, {"bg", "BattleBg/BG_Chapter02.png"},
                                                              {"nineSliced", "BattleBg/Frame_Chapter02.png"}}})}});
    // Loads the temporary save, whose level field the test sets to choose the art.
    module->tempStrategy.LoadData();
    auto* root = engine::GameObject::CreateUnactivated("LevelSkin");
    auto* skin = root->AddComponent<LevelSkin>();
    // The child names stand for the skin's bg and nineSliced fields, which are not assigned here.
    for (const char* name : {"Bg", "NineSliced"}) {
        auto* c = engine::GameObject::Create(name);
        c->transform()->SetParent(root->transform(), false);
        c->AddComponent<engine::SpriteRenderer>();
    }
    root->FinishCreation();
    SaveDataModule::TempSave()->level = 3;
    EXPECT_TRUE(skin->Apply());
    EXPECT_EQ(skin->bg.Get()->sprite, "BattleBg/BG_Chapter02.png");
    EXPECT_EQ(skin->nineSliced.Get()->sprite, "BattleBg/Frame_Chapter02.png");
    // The table has a row for level 3 only. Level 9 finds none, so Apply returns false and leaves
    // the sprites of level 3 standing.
    SaveDataModule::TempSave()->level = 9;
    EXPECT_FALSE(skin->Apply());
    EXPECT_EQ(skin->bg.Get()->sprite, "BattleBg/BG_Chapter02.png");
    engine::DestroyImmediate(root);
}

TEST(ParticleCodeTest, TypesOneAndTwoMoveTheAttractionPointAnyOtherLeavesIt) {
    auto* root = engine::GameObject::CreateUnactivated("Particles");
    auto* code = root->AddComponent<ParticleCode>();
    engine::GameObject::Create("Target")->transform()->SetParent(root->transform(), false);
    root->FinishCreation();
    engine::Transform* target = code->target.Get();
    ASSERT_NE(target, nullptr);
    code->Init(1);
    EXPECT_EQ(target->position(), (engine::Vector3{-400, 835, 0}));
    // Type 3 is tried between 1 and 2, when the target is away from its starting place, so both a
    // reset and a wrong move would show.
    code->Init(3);
    EXPECT_EQ(target->position(), (engine::Vector3{-400, 835, 0}));
    code->Init(2);
    EXPECT_EQ(target->position(), (engine::Vector3{340, 835, 0}));
    engine::DestroyImmediate(root);
}

// ---------------------------------------------------------------- small widgets

class WidgetTest : public BattleFixture {
protected:
    void SetUp() override {
        startMode = false;
        BattleFixture::SetUp();
    }
    // Makes an active child under the parent, keeping its local placement; rect adds a
    // RectTransform for widgets that are laid out as UI.
    static engine::GameObject* Child(engine::GameObject* parent, const std::string& name, bool rect = false) {
        auto* go = engine::GameObject::Create(name);
        go->transform()->SetParent(parent->transform(), false);
        if (rect) go->AddComponent<engine::RectTransform>();
        return go;
    }
};

// The clicks go closed, open, closed. The third is there so that disabling the button has
// something to reopen; after two clicks the check would pass without any work done.
TEST_F(WidgetTest, TheEyeToggleAlternatesItsSpritesAndOpensWhenDisabled) {
    auto* root = engine::GameObject::CreateUnactivated("Eye");
    auto* eye = root->AddComponent<UIEyeBtn>();
    eye->eyeOpen = "UI/EyeOpen";
    eye->eyeClose = "UI/EyeClose";
    Child(root, "Hide");
    Child(root, "Eye")->AddComponent<engine::Image>();
    root->FinishCreation();
    engine::GameObject* hide = eye->hide.Get();
    ASSERT_NE(hide, nullptr);
    eye->Click();
    EXPECT_FALSE(hide->activeSelf());
    EXPECT_EQ(eye->eye.Get()->sprite, "UI/EyeClose");
    eye->Click();
    EXPECT_TRUE(hide->activeSelf());
    EXPECT_EQ(eye->eye.Get()->sprite, "UI/EyeOpen");
    eye->Click();
    eye->SetEnabled(false);
    EXPECT_TRUE(hide->activeSelf());
    EXPECT_EQ(eye->eye.Get()->sprite, "UI/EyeOpen");
    engine::DestroyImmediate(root);
}

// The curve hands out its points one by one and returns an empty optional when it is finished. The
// arc rises along z, and its peak is the rate times the distance: 0.15 * 10 = 1.5.
TEST(ParabolaTest, RateZeroPointOneFiveOverTenPeaksAtOnePointFiveAtTheMiddleAndEndsOnTheEnd) {
    auto seq = ParabolaCurve::GetParabolaCurve({0, 0, 0}, {10, 0, 0}, 1.0f, 0.15f);
    std::vector<engine::Vector3> points;
    while (auto p = seq.Next(0.1f)) points.push_back(*p);
    ASSERT_EQ(points.size(), 11u);  // t = 0, 0.1 .. 0.9, then the end
    EXPECT_FLOAT_EQ(points.front().z, 0.0f);
    // Index 5 is t = 0.5, half of the 10 units and the top of the arc.
    EXPECT_NEAR(points[5].x, 5.0f, 1e-4f);
    EXPECT_NEAR(points[5].z, 1.5f, 1e-4f);
    // Compared exactly: the last point is the given end itself and carries no rounding from the
    // summed steps.
    EXPECT_EQ(points.back(), (engine::Vector3{10, 0, 0}));
    EXPECT_FALSE(seq.Next(0.1f).has_value());
    // No distance, no points.
    auto none = ParabolaCurve::GetParabolaCurve({1, 1, 0}, {1, 1, 5}, 1.0f, 0.15f);
    // The two ends differ in z alone, 0 against 5, and still count as no distance, so the length
    // is measured in x and y.
    EXPECT_FALSE(none.Next(0.1f).has_value());
    // 2 * 2 * 2 - 3 * 2 + 1 = 3: the arguments are the coefficients from the square term down.
    EXPECT_FLOAT_EQ(Quadratic(2, -3, 1).CalcY(2), 3.0f);
}

TEST_F(WidgetTest, AnEffectBallCoversNinetyFivePercentAndItsArcIsBackAtZeroOnArrival) {
    auto* root = engine::GameObject::CreateUnactivated("Ball");
    auto* ball = root->AddComponent<EffectBall>();
    ball->paraboalOffset = {0, 2, 0};
    // One colour for each quality, indexed by it: SetQuality(1) takes the second entry of both
    // lists, the blue start and the transparent cyan end.
    ball->startColor = {engine::Color{1, 0, 0, 1}, engine::Color{0, 0, 1, 1}};
    ball->endColor = {engine::Color{1, 1, 0, 0}, engine::Color{0, 1, 1, 0}};
    engine::GameObject* renderer = Child(root, "Renderer");
    renderer->AddComponent<engine::ShapeRenderer>();
    Child(renderer, "Trail")->AddComponent<engine::ShapeRenderer>();
    root->FinishCreation();
    ball->SetQuality(1);
    EXPECT_EQ(renderer->GetComponent<engine::ShapeRenderer>()->color, (engine::Color{0, 0, 1, 1}));
    EXPECT_EQ(ball->trailEnd, (engine::Color{0, 1, 1, 0}));
    int arrived = 0;
    ball->onForwardArrived.AddListener([&] { ++arrived; });
    // The flight stops at 95 percent of the way, so a target at x = 10 is reached at 9.5.
    ball->MoveTo({10, 0, 0}, 1.0f);
    const float dt = 1.0f / 200.0f;
    float peak = 0.0f;
    for (int i = 0; i < 200; ++i) {
        Frame(1, dt);
        // The root flies along the straight line and the renderer child carries the arc as a local
        // offset, so the height is read from the child.
        peak = std::max(peak, renderer->transform()->localPosition().y);
    }
    // 200 frames of 1/200 s add up to the full second, and arrival is not reported yet; the two
    // frames that follow leave room for the last step and the event.
    EXPECT_EQ(arrived, 0);
    Frame(1, dt);
    Frame(1, dt);
    EXPECT_EQ(arrived, 1);
    EXPECT_NEAR(root->transform()->position().x, 9.5f, 0.06f);
    EXPECT_NEAR(peak, 2.0f, 0.05f);
    EXPECT_NEAR(renderer->transform()->localPosition().y, 0.0f, 0.05f);
    engine::DestroyImmediate(root);
}

// The bottom edge takes m_Color1 and the top edge the colour set through SetColor, so the gradient
// runs over the height of the rectangle.
TEST_F(WidgetTest, TheGradientImageIsOneQuadBottomInItsOwnColourAndOtherTypesDrawNothing) {
    auto* go = engine::GameObject::CreateUnactivated("Gradient");
    auto* rt = go->AddComponent<engine::RectTransform>();
    rt->SetSizeDelta({100, 40});
    auto* img = go->AddComponent<QuarnImage>();
    img->m_Color1 = engine::Color{1, 0, 0, 1};
    img->SetColor(engine::Color{0, 0, 1, 1});
    go->FinishCreation();
    engine::VertexHelper vh;
    img->OnPopulateMesh(vh);
    ASSERT_EQ(vh.currentVertCount(), 4);
    EXPECT_EQ(vh.currentIndexCount(), 6);
    const auto& v = vh.vertices();
    // Two triangles that share the diagonal from corner 0 to corner 2.
    EXPECT_EQ(vh.indices(), (std::vector<int>{0, 1, 2, 2, 3, 0}));
    // Corners bottom-left, top-left, top-right, bottom-right: the bottom red, the top blue.
    EXPECT_EQ(v[0].color, (engine::Color{1, 0, 0, 1}));
    EXPECT_EQ(v[1].color, (engine::Color{0, 0, 1, 1}));
    EXPECT_FLOAT_EQ(v[1].position.y - v[0].position.y, 40.0f);
    EXPECT_EQ(v[2].color, (engine::Color{0, 0, 1, 1}));
    EXPECT_EQ(v[3].color, (engine::Color{1, 0, 0, 1}));
    EXPECT_EQ(v[2].uv0, (engine::Vector4{}));  // no sprite: no texture coordinates
    img->type = engine::Image::Type::Sliced;
    // The same helper is passed again with its four vertices still inside, so a count of zero also
    // proves that filling begins by clearing it.
    img->OnPopulateMesh(vh);
    EXPECT_EQ(vh.currentVertCount(), 0);
    engine::DestroyImmediate(go);
}

TEST_F(WidgetTest, ADamageRowShowsItsShareAndHidesWithoutDamage) {
    auto* root = engine::GameObject::CreateUnactivated("Row");
    auto* row = root->AddComponent<DamegePre>();
    // The child names, odd spelling included, are how the row finds its parts.
    Child(root, "CharaIcon", true)->AddComponent<engine::Image>();
    Child(root, "DamagePress", true)->AddComponent<engine::Image>();
    Child(root, "DamegeText", true)->AddComponent<engine::Text>();
    root->FinishCreation();
    row->Init("Card_1001", 250, 1000);
    EXPECT_TRUE(root->activeSelf());
    // The bar shows the share of the total: 250 of 1000 is 0.25.
    EXPECT_FLOAT_EQ(row->damagePress.Get()->fillAmount(), 0.25f);
    EXPECT_EQ(row->damegeText.Get()->text(), "250");
    // With a total of zero there is no share to divide out; the row sets the bar to zero and hides
    // itself.
    row->Init("Card_1001", 0, 0);
    EXPECT_FALSE(root->activeSelf());
    EXPECT_FLOAT_EQ(row->damagePress.Get()->fillAmount(), 0.0f);
    engine::DestroyImmediate(root);
}

class WaveStripTest : public ledgertest::LedgerFixture {
protected:
    void SetUp() override {
        ledgertest::LedgerFixture::SetUp();
        using ledgertest::Rows;
        nlohmann::json waves = nlohmann::json::array();
        // Waves 1 to 5 have a card count of 1 and wave 6 has 3; the strip marks wave 6 alone as a
        // boss wave.
        for (int k = 1; k <= 6; ++k)
            waves.push_back(ledgertest::Row("tbl_tbllevelwave", {{"id", "W" + std::to_string(k)}, {"gachaCardCount", k == 6 ? 3 : 1}}, k - 1));
        Start({{"tbl_tbllevel", Rows("tbl_tbllevel", {{{"id", 1}, {"waveList", {"W1", "W2", "W3", "W4", "W5", "W6"}}}})},
               {"tbl_tbllevelwave", waves}});
        SaveDataModule::GameSave()->playerSelectedLv = 1;
        // The hook reads the member at call time, so a test picks its wave by setting it before
        // Init. It captures the fixture and is global, so TearDown has to clear it.
        UIKitHooks::Get().tempWave = [this] { return wave; };
        root = engine::GameObject::CreateUnactivated("Strip");
        strip = root->AddComponent<AddWaveNum>();
        auto* pos = engine::GameObject::Create("WavePos");
        pos->transform()->SetParent(root->transform(), false);
        pos->AddComponent<engine::RectTransform>();
        auto* tpl = engine::GameObject::CreateUnactivated("WaveInfoPre");
        tpl->transform()->SetParent(root->transform(), false);
        // The order is fixed: end, play and none for ordinary waves, then the same three for a
        // boss.
        tpl->AddComponent<WaveInfoPre>()->waveSprites = {"end", "play", "none", "bossEnd", "bossPlay", "bossNone"};
        for (const char* n : {"WaveIcon", "WavePress"}) {
            auto* c = engine::GameObject::Create(n);
            c->transform()->SetParent(tpl->transform(), false);
            c->AddComponent<engine::Image>();
        }
        auto* last = engine::GameObject::Create("LastWave");
        last->transform()->SetParent(tpl->transform(), false);
        tpl->FinishCreation();
        root->FinishCreation();
    }
    void TearDown() override {
        engine::DestroyImmediate(root);
        UIKitHooks::Get().tempWave = nullptr;
        ledgertest::LedgerFixture::TearDown();
    }
    // One letter for each marker, E for passed, P for playing and a dot for still to come, with
    // '!' after a boss. Seven markers with a boss at the end thus give eight characters.
    std::string States() {
        std::string out;
        for (auto& m : strip->waveObjList) {
            const WaveInfoPre* w = m.Get();
            out += w->state == E_WaveType::End ? 'E' : w->state == E_WaveType::Play ? 'P' : '.';
            if (w->isBoss) out += '!';
        }
        return out;
    }
    int wave = 1;
    engine::GameObject* root = nullptr;
    AddWaveNum* strip = nullptr;
};

TEST_F(WaveStripTest, FirstWaveStartsAtTheStartMarkerAndNextWaveRunsTheFillThenMoves) {
    strip->Init();
    // Six waves and the start marker in front of them.
    ASSERT_EQ(strip->waveObjList.size(), 7u);
    EXPECT_EQ(States(), "EP.....!");
    // The strip counts from 0 while the game's wave counts from 1, so wave 1 is index 0, the start
    // marker.
    EXPECT_EQ(strip->currentWave, 0);
    EXPECT_FLOAT_EQ(strip->waveObjList[0].Get()->Fill(), 0.0f);
    EXPECT_EQ(strip->waveObjList[1].Get()->waveIcon.Get()->sprite, "play");
    EXPECT_EQ(strip->waveObjList[6].Get()->waveIcon.Get()->sprite, "bossNone");
    engine::Engine::Tick(1.0f / 60.0f);  // the strip listens from its first frame
    EventModule::BroadCast<E_GameEvent::NextWaveAnim>();
    // The strip advances by itself on the event; the hook still answers wave 1.
    EXPECT_EQ(strip->currentWave, 1);
    EXPECT_EQ(States(), "EP.....!");  // the fill towards marker 1 runs first
    // 70 ticks are about 1.17 s, long enough for the fill to finish and the markers to move on.
    for (int i = 0; i < 70; ++i) engine::Engine::Tick(1.0f / 60.0f);
    EXPECT_FLOAT_EQ(strip->waveObjList[0].Get()->Fill(), 1.0f);
    EXPECT_EQ(States(), "EEP....!");  // marker 1 passed, marker 2 plays
    // Past the last marker nothing moves.
    for (int k = 0; k < 10; ++k) EventModule::BroadCast<E_GameEvent::NextWaveAnim>();
    // Five of the ten events take the index from 1 to 6, the last of the seven markers; the rest
    // are ignored.
    EXPECT_EQ(strip->currentWave, 6);
}

TEST_F(WaveStripTest, ALaterWaveMarksThePassedWavesAndShiftsThePanel) {
    wave = 5;
    strip->Init();
    EXPECT_EQ(strip->currentWave, 4);
    // Index 4 means markers 0 to 4 are passed, 5 plays and the boss at 6 is still to come.
    EXPECT_EQ(States(), "EEEEEP.!");
    EXPECT_FLOAT_EQ(strip->waveObjList[3].Get()->Fill(), 1.0f);
    EXPECT_FLOAT_EQ(strip->waveObjList[4].Get()->Fill(), 0.0f);  // the wave just left
    // The panel moves left by 180 for each wave passed, from 360 at the first: 360 - 720 = -360.
    EXPECT_FLOAT_EQ(strip->PanelX(), 360.0f - 180.0f * 4);
}

}  // namespace
