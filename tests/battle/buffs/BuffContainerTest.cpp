// The buff container: layers and their cap, refreshes, timers and the
// one-layer-a-frame expiry, removal, the trigger walk, once-conditions,
// continuous additions folded in hundredths, and the shared pool.
#include "battle/units/BattleDigest.h"
#include "battle/units/QXActionComp.h"
#include "tests/battle/buffs/BuffFixture.h"

namespace {

using Trig = E_ActionTriggerType;

class BuffContainerTest : public BuffFixture {};

TEST_F(BuffContainerTest, AddingRefreshingAndRemovingLayers) {
    struct Case {
        const char* what;
        std::function<void(ActorCmpt_Buff&)> act;
        int layers;                  // after the act, on T_Count (cap 2)
        std::vector<int> triggers;   // the triggers fired by the act, in order
    };
    const std::vector<Case> cases = {
        {"three layers asked, two kept, OnRefresh three times",
         [](ActorCmpt_Buff& b) { b.AddBuff("T_Count", 3, 0); }, 2, {1, 101, 101, 101}},
        {"a second add refreshes once", [](ActorCmpt_Buff& b) { b.AddBuff("T_Count", 1, 0); b.AddBuff("T_Count", 1, 0); },
         2, {1, 101, 101}},
        {"a layer removed from two only refreshes",
         [](ActorCmpt_Buff& b) { b.AddBuff("T_Count", 2, 0); b.RemoveBuff("T_Count", 1); }, 1, {1, 101, 101, 101}},
        {"-1 removes every layer", [](ActorCmpt_Buff& b) { b.AddBuff("T_Count", 2, 0); b.RemoveBuff("T_Count", -1); },
         0, {1, 101, 101, 4}},
        {"removing 0 layers of a buff with layers refreshes",
         [](ActorCmpt_Buff& b) { b.AddBuff("T_Count", 1, 0); b.RemoveBuff("T_Count", 0); }, 1, {1, 101, 101}},
        {"a layer count set without a timer reset",
         [](ActorCmpt_Buff& b) { b.AddBuff("T_Count", 1, 0); b.SetBuffLayer("T_Count", 2, false); }, 2, {1, 101, 101}},
        {"a layer count set on a buff not running adds it", [](ActorCmpt_Buff& b) { b.SetBuffLayer("T_Count", 1, true); },
         1, {1, 101}},
        {"a layer count of 0 ends the buff",
         [](ActorCmpt_Buff& b) { b.AddBuff("T_Count", 1, 0); b.SetBuffLayer("T_Count", 0, true); }, 0, {1, 101, 4}},
        {"removing a buff that does not run does nothing", [](ActorCmpt_Buff& b) { b.RemoveBuff("T_Count", 1); }, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Buffs().ClearBuff();
        TakeMarks();
        c.act(Buffs());
        EXPECT_EQ(Layers("T_Count"), c.layers);
        EXPECT_EQ(TakeMarks(), c.triggers);
    }
}

TEST_F(BuffContainerTest, TimersTickOnceAFrameAndExpiryTakesOneLayerAFrame) {
    Buffs().AddBuff("T_Count", 2, 0);  // duration 1 s, interval 0.25 s
    TakeMarks();
    Buffs().Tick(0.2f);
    EXPECT_EQ(TakeMarks(), std::vector<int>{});
    Buffs().Tick(0.1f);  // interval runs out
    EXPECT_EQ(TakeMarks(), std::vector<int>{2});
    Buffs().Tick(1.0f);  // one interval tick however long the frame; the time runs out: one layer goes
    EXPECT_EQ(TakeMarks(), (std::vector<int>{2, 101}));
    EXPECT_EQ(Layers("T_Count"), 1);
    Buffs().Tick(0.01f);  // the timer still <= 0: the interval ticks again, the last layer ends
    EXPECT_EQ(TakeMarks(), (std::vector<int>{2, 4}));
    EXPECT_FALSE(Buffs().HasBuff("T_Count"));

    // A refresh restarts the duration but keeps the interval's phase.
    Buffs().AddBuff("T_Count", 1, 0);
    Buffs().Tick(0.9f);
    Buff* b = Buffs().GetBuff("T_Count");
    const float phase = b->intervalTimer;
    Buffs().AddBuff("T_Count", 1, 0);
    EXPECT_FLOAT_EQ(b->durationTimer, 1.0f);
    EXPECT_FLOAT_EQ(b->intervalTimer, phase);

    // Duration 0 ends on the first frame; a permanent buff never does.
    Buffs().AddBuff("T_Zero", 1, 0);
    Buffs().AddBuff("T_Perm", 1, 0);
    Buffs().Tick(0.016f);
    EXPECT_FALSE(Buffs().HasBuff("T_Zero"));
    Buffs().Tick(1000.0f);
    EXPECT_TRUE(Buffs().HasBuff("T_Perm"));
}

TEST_F(BuffContainerTest, BuffsTickInTheEngineFrameAlsoWhileTheWorldIsPaused) {
    Buffs().AddBuff("T_Tick", 1, 0);
    TakeMarks();
    world->SetIsPause(true);
    Frame(1, 0.3f);
    world->SetIsPause(false);
    EXPECT_EQ(TakeMarks(), std::vector<int>{2});
}

TEST_F(BuffContainerTest, AContainerLeftWithoutBuffsSleepsAndTheNextBuffWakesIt) {
    // Idle frames first: without buffs the container leaves the engine's pass.
    Frame(3);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        Buffs().AddBuff("T_Count", 1, 0);
        TakeMarks();
        Buff* b = Buffs().GetBuff("T_Count");
        ASSERT_NE(b, nullptr);
        const float duration = b->durationTimer, interval = b->intervalTimer;
        // The next engine frame ticks it as if the container had never slept.
        Frame(1, 0.3f);
        EXPECT_EQ(TakeMarks(), std::vector<int>{2});
        EXPECT_FLOAT_EQ(b->durationTimer, duration - 0.3f);
        EXPECT_FLOAT_EQ(b->intervalTimer, interval - 0.3f + b->TickInterval());
        // Ended, it leaves the container empty again; idle frames pass.
        Buffs().RemoveBuff("T_Count", -1);
        TakeMarks();
        Frame(2);
        EXPECT_TRUE(TakeMarks().empty());
    }
}

TEST_F(BuffContainerTest, AddsThatDoNothing) {
    Buffs().AddBuff("T_Boss", 1, 0);  // the slime is no boss: silently nothing
    Buffs().AddBuff("T_Missing", 1, 0);  // no asset: silently nothing
    EXPECT_EQ(log->ErrorCount(), 0);
    Buffs().AddBuff("No_Such_Buff", 1, 0);
    EXPECT_TRUE(log->HasError("buff config is null: No_Such_Buff"));
    EXPECT_TRUE(Buffs().RunningBuffs().empty());
    EXPECT_TRUE(TakeMarks().empty());
}

TEST_F(BuffContainerTest, OnceConditionsRunOncePerLifeOfTheBuff) {
    Buffs().AddBuff("T_Once", 1, 0);
    auto hit = [&] {
        Buffs().ActiveTrigger(Trig::BeAttack, nullptr, nullptr);
        return TakeMarks();
    };
    EXPECT_EQ(hit(), (std::vector<int>{1, 2, 3, 8}));  // the half-health once fails: not used up
    EXPECT_EQ(hit(), (std::vector<int>{1, 3, 8}));
    unit->propertyCmpt->SetBaseValue(P::HP, 50.0f, E_PropertyChangeReason::None);  // exactly half
    EXPECT_EQ(hit(), (std::vector<int>{1, 3, 7, 8}));
    EXPECT_EQ(hit(), (std::vector<int>{1, 3, 8}));
    // The memory goes with the buff.
    Buffs().RemoveBuff("T_Once", -1);
    Buffs().AddBuff("T_Once", 1, 0);
    EXPECT_EQ(hit(), (std::vector<int>{1, 2, 3, 7, 8}));
    unit->propertyCmpt->SetBaseValue(P::HP, 51.0f, E_PropertyChangeReason::None);
    Buffs().RemoveBuff("T_Once", -1);
    Buffs().AddBuff("T_Once", 1, 0);
    EXPECT_EQ(hit(), (std::vector<int>{1, 2, 3, 8}));  // 0.51 is above the range
}

TEST_F(BuffContainerTest, ContinuousAdditionsAreFoldedInHundredths) {
    auto fixedAttack = [&] { return unit->propertyCmpt->Entry(P::Attack).fixedDeltaValue; };
    const float start = fixedAttack();
    Buffs().AddBuff("T_AtkUp", 1, 0);
    EXPECT_NEAR(fixedAttack() - start, 5.0f, 1e-4f);
    Buffs().AddBuff("T_AtkDown", 1, 0);
    EXPECT_NEAR(fixedAttack() - start, 3.0f, 1e-4f);
    Buffs().RemoveBuff("T_AtkUp", -1);
    EXPECT_NEAR(fixedAttack() - start, -2.0f, 1e-4f);
    EXPECT_FLOAT_EQ(Buffs().DynamicProperty().fixedValue[static_cast<int>(P::Attack)], -200.0f);
    Buffs().RemoveBuff("T_AtkDown", -1);
    EXPECT_NEAR(fixedAttack() - start, 0.0f, 1e-4f);
}

TEST_F(BuffContainerTest, AReleasedUnitKeepsNoBuffsAndPooledBuffsStartClean) {
    Buffs().AddBuff("T_Once", 1, 0);
    Buffs().ActiveTrigger(Trig::BeAttack, nullptr, nullptr);  // fills the once-memory
    Buffs().AddBuff("T_Count", 2, 0);
    Buffs().ClearBuff();
    EXPECT_TRUE(Buffs().RunningBuffs().empty());
    TakeMarks();
    // The pooled buffs come back without their last life's layers or memory.
    Buffs().AddBuff("T_Once", 1, 0);
    EXPECT_EQ(Layers("T_Once"), 1);
    Buffs().ActiveTrigger(Trig::BeAttack, nullptr, nullptr);
    EXPECT_EQ(TakeMarks(), (std::vector<int>{1, 2, 3, 8}));

    ActorCmpt_Buff* container = unit->buffCmpt;
    Units()->DestroyBattleActor(unit);
    EXPECT_TRUE(container->RunningBuffs().empty());
    EXPECT_EQ(container->DynamicProperty().Count(), 0);
    container->OnIniting();
    EXPECT_EQ(container->DynamicProperty().Count(), 30);
}

TEST_F(BuffContainerTest, EffectsThatChangeTheRunningListDuringATrigger) {
    // A buff that removes itself when hit: the rest of its group is skipped,
    // the other buffs still hear the trigger.
    Buffs().AddBuff("T_SelfRemove", 1, 0);
    Buffs().AddBuff("T_Once", 1, 0);
    TakeMarks();
    Buffs().ActiveTrigger(Trig::BeAttack, nullptr, nullptr);
    EXPECT_FALSE(Buffs().HasBuff("T_SelfRemove"));
    EXPECT_EQ(TakeMarks(), (std::vector<int>{1, 2, 3, 8}));
    // A buff that adds another on start and removes it on its end.
    Buffs().AddBuff("T_Chain", 1, 0);
    EXPECT_TRUE(Buffs().HasBuff("T_Perm"));
    Buffs().RemoveBuff("T_Chain", -1);
    EXPECT_FALSE(Buffs().HasBuff("T_Perm"));
}

TEST_F(BuffContainerTest, ARestoredBuffKeepsItsLayersAndRunsNoOneShotEffects) {
    const float start = unit->propertyCmpt->Entry(P::Attack).fixedDeltaValue;
    Buffs().RestoreBuff("T_Count", 5);  // cap 2
    Buffs().RestoreBuff("T_AtkUp", 1);
    EXPECT_EQ(Layers("T_Count"), 2);
    EXPECT_TRUE(TakeMarks().empty());  // neither OnStart nor OnRefresh
    EXPECT_NEAR(unit->propertyCmpt->Entry(P::Attack).fixedDeltaValue - start, 5.0f, 1e-4f);
    Buffs().RestoreBuff("T_Count", 1);  // a running buff takes the count, silently
    EXPECT_EQ(Layers("T_Count"), 1);
    EXPECT_TRUE(TakeMarks().empty());
    // Later triggers run as usual.
    Buffs().Tick(0.3f);
    EXPECT_EQ(TakeMarks(), std::vector<int>{2});
}

TEST_F(BuffContainerTest, TheDigestFollowsLayersAndTimers) {
    auto digest = [&] {
        BattleDigestHasher h;
        Buffs().AddToDigest(h);
        return h.Value();
    };
    const uint64_t none = digest();
    Buffs().AddBuff("T_Count", 1, 0);
    const uint64_t one = digest();
    EXPECT_NE(one, none);
    Buffs().AddBuff("T_Count", 1, 0);
    EXPECT_NE(digest(), one);
    const uint64_t two = digest();
    Buffs().Tick(0.1f);
    EXPECT_NE(digest(), two);
    Buffs().ClearBuff();
    EXPECT_EQ(digest(), none);
}

TEST_F(BuffContainerTest, TheDamageRulesReachTheContainerThroughTheUnitHooks) {
    auto& n = BattleUnitsNeighbours::Get();
    n.addBuffWithDot(*unit, "T_Dot", 1, 40);
    ASSERT_TRUE(Buffs().HasBuff("T_Dot"));
    EXPECT_EQ(Buffs().GetBuff("T_Dot")->totalDamage, 40);
    Buffs().AddBuff("T_Once", 1, 0);
    TakeMarks();
    n.fireBuffTrigger(*unit, Trig::BeAttack, nullptr);
    EXPECT_EQ(TakeMarks(), (std::vector<int>{1, 2, 3, 8}));
    Buffs().AddBuff("T_Tag", 1, 0);
    std::vector<BattleUnitsNeighbours::TagDamageBonus> tags;
    n.getTagEffects(*unit, tags);
    ASSERT_EQ(tags.size(), 1u);
    EXPECT_EQ(tags[0].tag, 8192);
    EXPECT_FLOAT_EQ(tags[0].rateAdditionDamage, 20.0f);
    Buffs().RemoveBuff("T_Tag", 1);
    EXPECT_TRUE(Buffs().TagEffects().empty());
    // The action player's release reaches the buffs as OnSkillRelease.
    Buffs().AddBuff("T_Skill", 1, 0);
    TakeMarks();
    ASSERT_TRUE(unit->actionCmpt);
    // Without an action player (none made at Init) the release does nothing.
    EXPECT_FALSE(unit->actionCmpt->ReleaseAction("Skill"));
    EXPECT_EQ(TakeMarks(), std::vector<int>{});
    // With one, the trigger fires even when the group has no such action.
    struct StubPlayer : IUnitActionPlayer {
        std::string group;
        const std::string& ActionGroup() const override { return group; }
        void SetActionGroup(const std::string& g) override { group = g; }
        void Update(float) override {}
        bool HasActiveAction() const override { return false; }
        void FinishActiveAction() override {}
        bool ChangeAction(const std::string&) override { return false; }
        std::string ActiveActionName() const override { return {}; }
        void ResetAndDispose() override {}
    };
    QXActionComp::SetPlayerMaker([](BattleActor&) { return std::make_shared<StubPlayer>(); });
    unit->actionCmpt->Init("Group", {});
    QXActionComp::SetPlayerMaker({});
    EXPECT_FALSE(unit->actionCmpt->ReleaseAction("Skill"));
    EXPECT_EQ(TakeMarks(), std::vector<int>{103});
}

}  // namespace
