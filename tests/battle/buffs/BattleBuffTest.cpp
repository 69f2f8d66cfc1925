// The battle-wide buffs: a card taken again refreshes its buff, timers run in
// the engine frame, the registry pushes its layer counts onto present and
// newborn units, a restored buff keeps its layers without running its
// one-shot effects again, and a level jump drops the battle's buffs.
#include "BuffFixture.h"
#include "battle/units/BattleDigest.h"

namespace {

class BattleBuffTest : public BuffFixture {
protected:
    void SetUp() override {
        BuffFixture::SetUp();
        modifier = GameEventDeliver<E_GameEvent::TowerPropertyEvent>::FromClosure(
            [this](std::vector<TowerProperty>) { ++modifiers; });
        EventModule::AddListener<E_GameEvent::TowerPropertyEvent>(modifier);
        ASSERT_NE(Sys(), nullptr);
    }
    static BattleSys_Buff* Sys() { return BattleSys_Buff::Instance(); }
    static int SysLayers(const char* id) {
        Buff* b = Sys()->GetBuff(id);
        return b ? b->curLayer : 0;
    }
    int modifiers = 0;
    GameEventDeliver<E_GameEvent::TowerPropertyEvent> modifier;
};

TEST_F(BattleBuffTest, ACardTakenTwiceStartsOnceAndRefreshesOncePerPick) {
    Sys()->AddGlobalBuff("T_Card", 1);
    EXPECT_EQ(TakeMarks(), (std::vector<int>{1, 101}));
    Sys()->AddGlobalBuff("T_Card", 1);
    EXPECT_EQ(TakeMarks(), (std::vector<int>{101}));
    ASSERT_EQ(Sys()->Buffs().size(), 1u);
    EXPECT_EQ(SysLayers("T_Card"), 2);
    EXPECT_EQ(modifiers, 2);
    // The battle's buffs act with the battle mode as their agent and no owner.
    EXPECT_EQ(Sys()->GetBuff("T_Card")->owner, nullptr);
    // A capped buff stays at its cap and still refreshes.
    Sys()->AddGlobalBuff("T_Count", 3);
    Sys()->AddGlobalBuff("T_Count", 1);
    EXPECT_EQ(SysLayers("T_Count"), 2);
    EXPECT_EQ(TakeMarks(), (std::vector<int>{1, 101, 101, 101, 101}));
    // An id without a row adds nothing.
    Sys()->AddGlobalBuff("T_NoSuchRow", 1);
    EXPECT_TRUE(log->HasError("buff config is null: T_NoSuchRow"));
    EXPECT_EQ(Sys()->Buffs().size(), 2u);
}

TEST_F(BattleBuffTest, TimersRunInTheEngineFrameAndTheLastLayerEndsTheBuff) {
    world->SetIsPause(true);  // battle buffs tick while the world is paused
    Sys()->AddGlobalBuff("T_Count", 2);  // duration 1 s, interval 0.25 s, 2 layers
    TakeMarks();
    constexpr float kStep = 1.0f / 64.0f;  // exact in binary: no drift in the sums
    Frame(16, kStep);  // 0.25 s
    EXPECT_EQ(TakeMarks(), (std::vector<int>{2}));
    Frame(48, kStep);  // 1 s: the first layer goes (with a refresh)
    EXPECT_EQ(SysLayers("T_Count"), 1);
    EXPECT_EQ(TakeMarks(), (std::vector<int>{2, 2, 2, 101}));
    Frame(1, kStep);  // one frame later the second
    EXPECT_EQ(Sys()->GetBuff("T_Count"), nullptr);
    EXPECT_EQ(TakeMarks(), (std::vector<int>{4}));  // OnEnd
    world->SetIsPause(false);
}

TEST_F(BattleBuffTest, TheRegistryPushesItsLayersOntoPresentAndNewbornUnits) {
    EventModule::BroadCast<E_GameEvent::AddGlobalBuff>(std::string("T_Perm"));
    EventModule::BroadCast<E_GameEvent::AddGlobalBuff>(std::string("T_Perm"));
    ASSERT_NE(Sys()->FindGain("T_Perm"), nullptr);
    EXPECT_EQ(Sys()->FindGain("T_Perm")->GainLayer, 2);
    EXPECT_EQ(Layers("T_Perm"), 2);
    BattleActor* later = SpawnNow(Args("Monster_Slime", 1, {2, 0, 0})).Actor();
    ASSERT_TRUE(later && later->buffCmpt);
    Buff* got = later->buffCmpt->GetBuff("T_Perm");
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->curLayer, 2);
    // One remove keeps the layers; the second ends the buff on every unit.
    EventModule::BroadCast<E_GameEvent::RemoveGlobalBuff>(std::string("T_Perm"));
    EXPECT_EQ(Layers("T_Perm"), 2);
    EventModule::BroadCast<E_GameEvent::RemoveGlobalBuff>(std::string("T_Perm"));
    EXPECT_EQ(Sys()->FindGain("T_Perm"), nullptr);
    EXPECT_FALSE(Buffs().HasBuff("T_Perm"));
    EXPECT_FALSE(later->buffCmpt->HasBuff("T_Perm"));
    // A remove for an id without an entry does nothing.
    EventModule::BroadCast<E_GameEvent::RemoveGlobalBuff>(std::string("T_Perm"));
    EXPECT_EQ(log->ErrorCount(), 0);
}

TEST_F(BattleBuffTest, ARestoredBuffKeepsItsLayersAndRunsNoOneShotEffectAgain) {
    Sys()->RestoreGlobalBuff("T_Card", 3);
    EXPECT_EQ(SysLayers("T_Card"), 3);
    // The markers (crystals: one-shot) stay silent; the modifier broadcast
    // that rebuilds the battle's sums runs once per layer.
    EXPECT_EQ(TakeMarks(), std::vector<int>{});
    EXPECT_EQ(modifiers, 3);
    // A later pick of the card acts as usual.
    Sys()->AddGlobalBuff("T_Card", 1);
    EXPECT_EQ(TakeMarks(), (std::vector<int>{101}));
    EXPECT_EQ(SysLayers("T_Card"), 4);
    EXPECT_EQ(modifiers, 4);
}

TEST_F(BattleBuffTest, ALevelJumpDropsTheBattleBuffsWithoutTriggers) {
    Sys()->AddGlobalBuff("T_Card", 1);
    Sys()->AddGlobalBuff("T_Count", 1);
    TakeMarks();
    EventModule::BroadCast<E_GameEvent::JumpToLevel>(1);
    EXPECT_TRUE(Sys()->Buffs().empty());
    EXPECT_EQ(TakeMarks(), std::vector<int>{});  // no OnEnd
    Sys()->AddGlobalBuff("T_Card", 1);
    EventModule::BroadCast<E_GameEvent::RestartLevel>();
    EXPECT_TRUE(Sys()->Buffs().empty());
}

// The battle digest carries the battle-wide buffs: a pick, a second pick,
// their timers and their end all change it; with none running it is as before.
TEST_F(BattleBuffTest, TheDigestFollowsTheBattleWideBuffs) {
    auto digest = [] {
        BattleDigestHasher h;
        Sys()->AddToDigest(h);
        return h.Value();
    };
    const uint64_t none = digest();
    Sys()->AddGlobalBuff("T_Count", 1);
    const uint64_t one = digest();
    EXPECT_NE(one, none);
    Sys()->AddGlobalBuff("T_Count", 1);
    const uint64_t two = digest();
    EXPECT_NE(two, one);
    Sys()->Tick(0.1f);
    EXPECT_NE(digest(), two) << "the timers are part of it";
    EventModule::BroadCast<E_GameEvent::AddGlobalBuff>(std::string("T_Perm"));
    const uint64_t pushed = digest();
    EXPECT_NE(pushed, two);
    Sys()->ClearBuff();
    EXPECT_NE(digest(), pushed);
}

}  // namespace
