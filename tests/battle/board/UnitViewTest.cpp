// The unit view on shipped unit templates: the advertisement bubble and its
// broadcast, the white hit flash, the animation controller's triggers, the
// scale by level, the pooled effects with their caps and delays, and the
// merge hints that follow placement, merges, bubbles and removal.
#include <algorithm>

#include "battle/board/ActorCmpt_View.h"
#include "battle/board/BattleBoardInstall.h"
#include "battle/board/BattleSys_TowerUpHierarchyView.h"
#include "battle/board/BattleSys_VFX.h"
#include "battle/board/BoardDrag.h"
#include "engine/render/Animator.h"
#include "engine/render/Renderers.h"
#include "engine/ui/ClipAnimation.h"
#include "tests/battle/combat/CombatFixture.h"

namespace {

class UnitViewTest : public CombatFixture {
protected:
    void SetUp() override {
        CombatFixture::SetUp();
        // The fixture clears the tower hooks; the view binds them again.
        BattleBoardInstall::Install();
        vfx = BattleSys_VFX::Instance();
        hints = BattleSys_TowerUpHierarchyView::Instance();
        ASSERT_TRUE(vfx && hints);
        EventModule::AddListener<E_GameEvent::ChangeTowerAD>(
            QVEventDeliver<BattleActor*>::FromClosure([this](BattleActor* u) { adEvents.push_back(u); }));
    }
    void AddModeSystems(engine::GameObject* go) override {
        go->AddComponent<BattleSys_VFX>();
        go->AddComponent<BattleSys_TowerUpHierarchyView>();
    }

    static ActorCmpt_View& View(BattleActor* u) { return *u->viewCmpt; }
    static engine::Color LayerColor(BattleActor* u, int layer) {
        auto* t = u->hierarchyCmpt->BodyLayers[static_cast<size_t>(layer)].Get();
        return t->gameObject()->GetComponentInChildren<engine::ShapeRenderer>(true)->color;
    }
    static bool TipShown(BattleActor* u, const char* name) {
        auto* t = u->transform()->Find(name);
        return t && t->gameObject()->activeSelf();
    }

    BattleSys_VFX* vfx = nullptr;
    BattleSys_TowerUpHierarchyView* hints = nullptr;
    std::vector<BattleActor*> adEvents;
};

TEST_F(UnitViewTest, TheBubbleBroadcastsOnlyWhenItChanges) {
    BattleActor* tower = Place("Tower_Archer", {0, 0});
    ASSERT_TRUE(tower && tower->viewCmpt);
    ActorCmpt_View& view = View(tower);
    auto* clips = view.adAnim.Get();
    ASSERT_TRUE(clips) << "the tower template carries the bubble";
    EXPECT_EQ(view.curAnimName, ActorCmpt_View::kNone) << "every spawn ends on the empty bubble clip";
    EXPECT_FLOAT_EQ(view.ad->localScale().x, 0.0f);

    view.SetIsAD(true);
    EXPECT_EQ(adEvents, std::vector<BattleActor*>{tower});
    EXPECT_TRUE(clips->IsPlaying(ActorCmpt_View::kShowPaoPao));
    EXPECT_TRUE(TowerNeighbours::Get().isAD(*tower)) << "the gear wheels read the view";
    view.SetIsAD(true);
    EXPECT_EQ(adEvents.size(), 1u) << "the same value plays and broadcasts nothing";

    view.SetIsAD(false);
    EXPECT_EQ(adEvents.size(), 2u);
    EXPECT_TRUE(clips->IsPlaying(ActorCmpt_View::kPaoPaoBroken));
    Step(30);
    EXPECT_FLOAT_EQ(view.ad->localScale().x, 0.0f) << "the burst bubble is gone";

    // A bubbled unit that leaves the board bursts its bubble and says so.
    view.SetIsAD(true);
    view.SetIsTeach(true);
    EXPECT_EQ(view.adRenderer->gameObject()->GetComponent<engine::ShapeRenderer>()->color.a, 0.0f);
    adEvents.clear();
    Units()->DestroyBattleActor(tower);
    EXPECT_EQ(adEvents.size(), 1u);
    EXPECT_FALSE(view.IsAD());
    EXPECT_FALSE(view.IsTeach());
    EXPECT_EQ(view.adRenderer->gameObject()->GetComponent<engine::ShapeRenderer>()->color.a, 1.0f);
}

TEST_F(UnitViewTest, AHitFlashesTheTopLayerWhiteOnceAndRestoresIt) {
    BattleActor* slime = Monster({0, 0, 0});
    ASSERT_TRUE(slime && slime->viewCmpt);
    ActorCmpt_View& view = View(slime);
    ASSERT_EQ(view.flashWhiteMode, E_FlashWhiteMode::Top);
    const engine::Color before = LayerColor(slime, 0);
    engine::Animator* anim = view.m_Animator.Get();
    ASSERT_TRUE(anim);

    view.PlayBeHitAnimation();
    EXPECT_TRUE(anim->IsTriggerSet("BeHit"));
    EXPECT_TRUE(view.IsPlayFlahWhiteAnim);
    Step(5);  // 0.083 s: the first half (0.08 s) has whitened the layer
    EXPECT_EQ(anim->currentState(), "BeHit");
    EXPECT_LT(slime->hierarchyCmpt->bodyShaderLerp[0], 0.1f);
    EXPECT_GT(LayerColor(slime, 0).r, 0.9f);
    EXPECT_GT(LayerColor(slime, 0).b, 0.9f);

    // A second hit during the flash plays the trigger but no second flash.
    view.PlayBeHitAnimation();
    EXPECT_TRUE(anim->IsTriggerSet("BeHit"));
    Step(6);  // 0.183 s: past both halves of the first flash
    EXPECT_FALSE(view.IsPlayFlahWhiteAnim);
    EXPECT_FLOAT_EQ(slime->hierarchyCmpt->bodyShaderLerp[0], 1.0f);
    EXPECT_EQ(LayerColor(slime, 0), before);
}

// The flash runs as one ticker; its layer takes, frame by frame, exactly the
// values of the whitening and the return played as a sequence of two tweens
// (1 -> 0, then 0 -> 1, flashWhiteTime each, the manager's default ease) and
// it ends in the same step.
TEST_F(UnitViewTest, TheFlashTakesTheValuesOfItsTwoHalvesAsTweensInASequence) {
    struct Case {
        float time;
        engine::Ease ease;
    };
    const Case cases[] = {{0.08f, engine::Ease::Linear},   // shipped: the halves end between frames
                          {0.05f, engine::Ease::OutQuad},  // a half ends two thirds into a frame
                          {1.0f / 30.0f, engine::Ease::InOutSine},
                          {0.0f, engine::Ease::Linear}};  // both halves in the first step
    engine::TweenManager& tm = engine::TweenManager::Instance();
    const engine::Ease ease = tm.defaultEase;
    for (const Case& k : cases) {
        BattleActor* slime = Monster({0, 0, 0});
        ASSERT_TRUE(slime && slime->viewCmpt);
        ActorCmpt_View& view = View(slime);
        view.flashWhiteTime = k.time;
        tm.defaultEase = k.ease;
        std::vector<float> expected;
        engine::Sequence reference = tm.CreateSequence();
        reference.Append(tm.To(1.0f, 0.0f, k.time, [&expected](float v) { expected.push_back(v); }));
        reference.Append(tm.To(0.0f, 1.0f, k.time, [&expected](float v) { expected.push_back(v); }));
        view.PlayBeHitAnimation();
        tm.defaultEase = ease;
        const float& lerp = slime->hierarchyCmpt->bodyShaderLerp[0];
        for (int frame = 0; frame < 20; ++frame) {
            Step();
            const float want = expected.empty() ? 1.0f : expected.back();
            EXPECT_EQ(lerp, want) << "half " << k.time << ", frame " << frame;
            EXPECT_EQ(view.IsPlayFlahWhiteAnim, reference.IsActive()) << "half " << k.time << ", frame " << frame;
        }
        EXPECT_FALSE(view.IsPlayFlahWhiteAnim);
        EXPECT_EQ(lerp, 1.0f);
        Units()->DestroyBattleActor(slime);
        Step();
    }
}

TEST_F(UnitViewTest, TheFullFlashLeavesTheTopLayerAndAReleaseCancelsIt) {
    BattleActor* tower = Place("Tower_Cannon", {1, 0});
    ASSERT_TRUE(tower);
    ActorCmpt_View& view = View(tower);
    view.flashWhiteMode = E_FlashWhiteMode::All;
    BACmpt_Hierarchy& h = *tower->hierarchyCmpt;
    h.Gift = true;
    h.SetHierarchy(4);
    h.Gift = false;
    Step(6);
    std::vector<engine::Color> before;
    for (int i = 0; i <= 4; ++i) before.push_back(LayerColor(tower, i));
    const bool wasGray = h.BodyGray();

    view.PlayBeHitAnimation();
    Step(5);
    EXPECT_EQ(view.cacheBodyLength, 4.0f);
    for (int i = 0; i < 4; ++i) EXPECT_LT(h.bodyShaderLerp[static_cast<size_t>(i)], 0.1f) << "layer " << i;
    EXPECT_FLOAT_EQ(h.bodyShaderLerp[4], 1.0f) << "layers 0 to TotalHierarchy - 1 flash";
    EXPECT_EQ(LayerColor(tower, 4), before[4]);

    // The body scripts keep the grey look of an unpowered tower under the flash.
    h.SetBodyGray(!h.BodyGray());
    for (auto& b : h.Bodys) EXPECT_EQ(b->Gray(), h.BodyGray());
    EXPECT_GT(LayerColor(tower, 0).r, 0.9f) << "still white in the middle of the flash";

    // Released in the middle of the flash: the flash is cancelled and undone.
    Units()->DestroyBattleActor(tower);
    EXPECT_FALSE(view.IsPlayFlahWhiteAnim);
    for (int i = 0; i <= 4; ++i) EXPECT_FLOAT_EQ(h.bodyShaderLerp[static_cast<size_t>(i)], 1.0f) << "layer " << i;
    for (auto& b : h.Bodys) EXPECT_FLOAT_EQ(b->Flash(), 1.0f);
    // Back in the grey state it had, the colours are those from before the flash.
    h.SetBodyGray(!wasGray);
    h.SetBodyGray(wasGray);
    for (int i = 0; i <= 4; ++i) EXPECT_EQ(LayerColor(tower, i), before[static_cast<size_t>(i)]) << "layer " << i;
}

TEST_F(UnitViewTest, TriggersPlayTheirStatesAndReturnToTheDefault) {
    BattleActor* tower = Place("Tower_Archer", {0, 0});
    ASSERT_TRUE(tower);
    engine::Animator* anim = View(tower).m_Animator.Get();
    ASSERT_TRUE(anim);
    EXPECT_EQ(tower->Animator(), anim) << "the unit's animation controller is the view's";
    std::vector<std::string> ended;
    anim->AddStateEndListener([&](const std::string& s) { ended.push_back(s); });
    Step(30);
    ended.clear();
    const engine::Vector3 rest = View(tower).body->localScale();

    TowerNeighbours::Get().playAttackAnimation(*tower);
    Step(4);
    EXPECT_EQ(anim->currentState(), "Attack");
    EXPECT_GT(View(tower).body->localScale().x, rest.x) << "the attack pose swells the body";
    Step(12);
    EXPECT_EQ(anim->currentState(), "Idle");
    EXPECT_EQ(ended, std::vector<std::string>{"Attack"});
    EXPECT_EQ(View(tower).body->localScale(), rest);

    // A merge plays the merge state; the birth of a fresh tower the birth state.
    TowerNeighbours::Get().playCombineAnimation(*tower);
    Step();
    EXPECT_EQ(anim->currentState(), "Combine");
    View(tower).PlayBirthAnimation();
    Step();
    EXPECT_EQ(anim->currentState(), "Birth");
    // A flag without a controller is logged.
    BattleLogLines log;
    View(tower).m_Animator.Reset();
    View(tower).SetBool("Run", true);
    EXPECT_TRUE(log.HasError("动画控制器为空:"));
}

TEST(UnitViewScaleTest, TheScaleByLevelInterpolatesBetweenTheMapsKeys) {
    const std::vector<std::pair<int, float>> map{{1, 1.0f}, {5, 2.0f}};
    struct Case {
        int level;
        float scale;
    };
    for (Case c : {Case{3, 1.5f}, Case{9, 2.0f}, Case{0, 1.0f}, Case{1, 1.0f}, Case{5, 2.0f}, Case{4, 1.75f}})
        EXPECT_FLOAT_EQ(ActorCmpt_View::ScaleByLevel(map, c.level), c.scale) << "level " << c.level;
    EXPECT_FLOAT_EQ(ActorCmpt_View::ScaleByLevel({}, 3), 1.0f);
    EXPECT_FLOAT_EQ(ActorCmpt_View::ScaleByLevel({{2, 3.0f}}, 0), 5.0f / 3.0f) << "from (-1, 1) towards the first key";
}

// ---------------------------------------------------------------- effects

class UnitVfxTest : public UnitViewTest {
protected:
    VFXSpawnArgs Free(E_VFXType type, float life) {
        VFXSpawnArgs a;
        a.ResPath = "Effects/Fx_BeHit";
        a.Position = {1, 2, 0};
        a.AutoRecycle = true;
        a.LastTime = life;
        a.vfxType = type;
        return a;
    }
    // The first request loads the template; the frames deliver it.
    void Preload() {
        vfx->SpawnFx(Free(E_VFXType::HitFx, 0.0f));
        for (int i = 0; i < 5 && vfx->PendingCount() > 0; ++i) Step();
        ASSERT_EQ(vfx->PendingCount(), 0);
    }
    // An effect instance on screen (pooled and template objects are inactive).
    static Actor_VFX* ShownEffect() { return engine::GameObject::FindObjectOfType<Actor_VFX>(false); }
};

TEST_F(UnitVfxTest, TheCapOfAKindDropsRequestsUntilOneReturns) {
    Preload();
    EXPECT_EQ(vfx->LiveCount(E_VFXType::HitFx), 0) << "a zero life goes back in the call that made it";
    for (int i = 0; i < 9; ++i) vfx->SpawnFx(Free(E_VFXType::BeHitFx, 1.0f));
    EXPECT_EQ(vfx->LiveCount(E_VFXType::BeHitFx), 8);
    EXPECT_EQ(vfx->DelayedCount(), 8u);
    EXPECT_EQ(vfx->MaxCount(E_VFXType::FireFx), 5);
    // The delayed returns run on the engine's frame, also while the world is paused.
    World::Current()->SetIsPause(true);
    Frame(30);
    EXPECT_EQ(vfx->LiveCount(E_VFXType::BeHitFx), 8);
    Frame(31);
    EXPECT_EQ(vfx->LiveCount(E_VFXType::BeHitFx), 0);
    EXPECT_EQ(vfx->DelayedCount(), 0u);
    World::Current()->SetIsPause(false);
    vfx->SpawnFx(Free(E_VFXType::BeHitFx, 1.0f));
    EXPECT_EQ(vfx->LiveCount(E_VFXType::BeHitFx), 1) << "room again once they returned";
    // Empty addresses are dropped.
    VFXSpawnArgs none = Free(E_VFXType::HitFx, 1.0f);
    none.ResPath.clear();
    vfx->SpawnFx(none);
    EXPECT_EQ(vfx->LiveCount(E_VFXType::HitFx), 0);
}

TEST_F(UnitVfxTest, AnEffectDestroyedWhileWaitingIsLoggedNotReturned) {
    Preload();
    vfx->SpawnFx(Free(E_VFXType::DeathFx, 0.5f));
    ASSERT_EQ(vfx->DelayedCount(), 1u);
    BattleLogLines log;
    Actor_VFX* shown = ShownEffect();
    ASSERT_TRUE(shown);
    engine::DestroyImmediate(shown->gameObject());
    vfx->StepDelayed(1.0f);
    EXPECT_TRUE(log.HasError(BattleSys_VFX::kDestroyedEarly));
    EXPECT_EQ(vfx->LiveCount(E_VFXType::DeathFx), 0);
}

TEST_F(UnitVfxTest, AnAttachedEffectIsNeverShortenedAndGoesBackWithItsUnit) {
    Preload();
    BattleActor* tower = Place("Tower_Archer", {0, 0});
    ASSERT_TRUE(tower && tower->vfxCmpt);
    ActorCmpt_VFX& held = *tower->vfxCmpt;
    VFXSpawnArgs a = Free(E_VFXType::None, 2.0f);
    a.AutoRecycle = false;
    a.parentGUID = tower->GUID();
    a.LocalPosition = {0, 0.5f, 0};
    vfx->SpawnFx(a);
    ASSERT_EQ(held.vfxes.size(), 1u);
    const float firstEnd = held.vfxes[0].endTime;
    EXPECT_NEAR(firstEnd, engine::Time::time() + 2.0f, 1e-4f);
    Actor_VFX* fx = held.vfxes[0].actor.Get();
    ASSERT_TRUE(fx);
    EXPECT_EQ(fx->transform()->parent(), tower->transform());
    EXPECT_EQ(fx->transform()->localPosition(), (engine::Vector3{0, 0.5f, 0}));

    Step(60);  // one second later the same request moves the end one second on
    vfx->SpawnFx(a);
    ASSERT_EQ(held.vfxes.size(), 1u) << "no second instance under one key";
    EXPECT_NEAR(held.vfxes[0].endTime, firstEnd + 1.0f, 1e-3f);
    a.LastTime = -1.0f;
    vfx->SpawnFx(a);
    EXPECT_EQ(held.vfxes[0].endTime, -1.0f);
    a.LastTime = 0.5f;
    vfx->SpawnFx(a);
    EXPECT_EQ(held.vfxes[0].endTime, -1.0f) << "a later timed request does not shorten it";
    Step(200);
    EXPECT_EQ(held.vfxes.size(), 1u);
    EXPECT_EQ(vfx->LiveCount(E_VFXType::None), 1);

    // Its unit leaving the board returns it at once; an unknown guid attaches nothing.
    Units()->DestroyBattleActor(tower);
    EXPECT_TRUE(held.vfxes.empty());
    EXPECT_EQ(vfx->LiveCount(E_VFXType::None), 0);
    a.parentGUID = 99999;
    vfx->SpawnFx(a);
    EXPECT_EQ(vfx->LiveCount(E_VFXType::None), 0);
}

TEST_F(UnitVfxTest, ATimedAttachedEffectEndsOnItsOwnAndRemoveEndsItAtOnce) {
    Preload();
    BattleActor* tower = Place("Tower_Archer", {0, 0});
    ASSERT_TRUE(tower);
    VFXSpawnArgs a = Free(E_VFXType::None, 0.5f);
    a.AutoRecycle = false;
    a.parentGUID = tower->GUID();
    vfx->SpawnFx(a);
    ASSERT_EQ(tower->vfxCmpt->vfxes.size(), 1u);
    Step(40);
    EXPECT_TRUE(tower->vfxCmpt->vfxes.empty());
    EXPECT_EQ(vfx->LiveCount(E_VFXType::None), 0);
    a.LastTime = -1.0f;
    vfx->SpawnFx(a);
    ASSERT_EQ(tower->vfxCmpt->vfxes.size(), 1u);
    tower->vfxCmpt->RemoveVFX(a.ResPath);
    EXPECT_TRUE(tower->vfxCmpt->vfxes.empty());
    EXPECT_EQ(vfx->LiveCount(E_VFXType::None), 0);
}

TEST_F(UnitVfxTest, ADyingMonsterLeavesItsDeathBurst) {
    Preload();
    BattleActor* slime = Monster({0, 0, 0});
    ASSERT_TRUE(slime);
    slime->OnDead();
    for (int i = 0; i < 5 && vfx->PendingCount() > 0; ++i) Step();
    EXPECT_EQ(vfx->LiveCount(E_VFXType::DeathFx), 1);
    Actor_VFX* shown = ShownEffect();
    ASSERT_TRUE(shown);
    EXPECT_NE(shown->gameObject()->name().find("Fx_Death"), std::string::npos) << shown->gameObject()->name();
    EXPECT_EQ(shown->vfxType, E_VFXType::DeathFx);
    slime->battleCmpt->playDeadFx = false;
    slime->OnDead();
    EXPECT_EQ(vfx->LiveCount(E_VFXType::DeathFx), 1) << "no feedback when the death feedback is off";
}

// ---------------------------------------------------------------- merge hints

class MergeHintTest : public UnitViewTest {
protected:
    void SetUp() override {
        UnitViewTest::SetUp();
        hints->ids = {1001, 1002, 0, 0, 0, 0, 0, 0};
    }
    static void Level(BattleActor* u, int level) {
        u->hierarchyCmpt->Gift = true;
        u->hierarchyCmpt->SetHierarchy(level);
        u->hierarchyCmpt->Gift = false;
    }
};

TEST_F(MergeHintTest, MarksFollowPlacementBubblesAndRemoval) {
    BattleActor* a = Place("Tower_Archer", {0, 0});
    BattleActor* b = Place("Tower_Archer", {0, 4});
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(View(a).IsCombine());
    EXPECT_TRUE(TipShown(a, "MergeTip"));
    EXPECT_TRUE(TipShown(b, "MergeTip"));
    EXPECT_FALSE(TipShown(a, "MergeTip4"));

    // A third at level 2 has no partner at its level.
    BattleActor* c = Place("Tower_Archer", {4, 0});
    Level(c, 2);
    EXPECT_FALSE(TipShown(c, "MergeTip"));
    EXPECT_TRUE(TipShown(a, "MergeTip"));

    // A bubble is not counted and is itself not marked.
    View(b).SetIsAD(true);
    EXPECT_FALSE(TipShown(a, "MergeTip"));
    EXPECT_FALSE(TipShown(b, "MergeTip"));
    View(b).SetIsAD(false);
    EXPECT_TRUE(TipShown(a, "MergeTip"));

    // A partner that leaves the board takes the other's mark with it.
    Units()->DestroyBattleActor(b);
    EXPECT_FALSE(TipShown(a, "MergeTip"));
}

TEST_F(MergeHintTest, MergesAndLevelThreeNeedTheRightPartner) {
    BattleActor* a = Place("Tower_Archer", {0, 0});
    BattleActor* b = Place("Tower_Archer", {0, 4});
    BattleActor* other = Place("Tower_Cannon", {4, 0});
    ASSERT_TRUE(a && b && other);
    EXPECT_FALSE(TipShown(other, "MergeTip")) << "alone of its kind";
    // A merge raises a; b is left without a partner at its level.
    a->hierarchyCmpt->SetHierarchy(1);
    EXPECT_FALSE(TipShown(a, "MergeTip"));
    EXPECT_FALSE(TipShown(b, "MergeTip"));
    // Two at level 3 and no gain tower: level 3 merges only in a gain pair.
    Level(a, 3);
    Level(b, 3);
    EXPECT_FALSE(TipShown(a, "MergeTip"));
    EXPECT_FALSE(TipShown(a, "MergeTip4"));
    EXPECT_FALSE(TipShown(b, "MergeTip4"));
    // A lifetime that forbids merging forbids the hint.
    Level(a, 0);
    Level(b, 0);
    EXPECT_TRUE(TipShown(a, "MergeTip"));
    TowerNeighbours::Get().canCombine = [b](const BattleActor& u) { return &u != b; };
    hints->ShowTowerUpLevelMark();
    EXPECT_TRUE(TipShown(a, "MergeTip"));
    EXPECT_FALSE(TipShown(b, "MergeTip"));
}

TEST_F(MergeHintTest, AMarkedTowerAtLevelThreeShowsTheFourthMergeHint) {
    BattleActor* a = Place("Tower_Archer", {0, 0});
    ASSERT_TRUE(a);
    Level(a, 3);
    View(a).SetIsCombine(true);
    EXPECT_TRUE(TipShown(a, "MergeTip4"));
    EXPECT_FALSE(TipShown(a, "MergeTip"));
    View(a).SetIsCombine(false);
    EXPECT_FALSE(TipShown(a, "MergeTip4"));
    EXPECT_FALSE(TipShown(a, "MergeTip"));
}

TEST_F(MergeHintTest, ALevelThreeGainPairMarksTheTowerThatMayBeDroppedOnTheOther) {
    // The archer's first variant pairs with the banner (a gain tower) once
    // both kinds have their level-5 merge.
    bool level5 = true;
    DragNeighbours::Get().level5Merge = [&level5](int) { return level5; };
    BattleActor* archer = Place("Tower_Archer", {0, 0});
    BattleActor* banner = Place("Tower_Banner", {0, 4});
    BattleActor* cannon = Place("Tower_Cannon", {4, 0});
    ASSERT_TRUE(archer && banner && cannon);
    Level(cannon, 3);
    Level(banner, 3);
    Level(archer, 3);
    EXPECT_TRUE(TipShown(archer, "MergeTip4")) << "the archer may be dropped on the banner";
    EXPECT_TRUE(TipShown(banner, "MergeTip4")) << "and the banner on the archer";
    EXPECT_FALSE(TipShown(cannon, "MergeTip4")) << "the cannon's variant pairs with the totem";
    DragNeighbours::Reset();
    level5 = false;
    View(archer).SetIsAD(true);
    View(archer).SetIsAD(false);
    EXPECT_FALSE(TipShown(archer, "MergeTip4")) << "without the level-5 merge no pair";
    EXPECT_FALSE(TipShown(banner, "MergeTip4")) << "a tower of no slot loses a mark whose pair is gone";
}

TEST_F(MergeHintTest, OnlyTheFirstEightCarriedIdsTakePart) {
    hints->ids = {0, 0, 0, 0, 0, 0, 0, 0};
    BattleActor* a = Place("Tower_Archer", {0, 0});
    BattleActor* b = Place("Tower_Archer", {0, 4});
    ASSERT_TRUE(a && b);
    EXPECT_FALSE(TipShown(a, "MergeTip")) << "a tower brought by no slot is never marked";
    EXPECT_FALSE(TipShown(b, "MergeTip"));
}

}  // namespace
