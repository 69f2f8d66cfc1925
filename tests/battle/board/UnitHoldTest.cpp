// The hold order and the attack state: the order never finishes; once the
// attack time has passed, and at most every 0.2 seconds, it keeps a target in
// range or takes the nearest enemy in range and installs an attack state,
// which sets the next attack time to now + the attack interval.
#include "battle/board/UnitHold.h"
#include "engine/core/Time.h"
#include "tests/battle/BattleFixture.h"

namespace {

using cfg::E_PropertyType;

class UnitHoldTest : public BattleFixture {
protected:
    static constexpr float kDt = 0.125f;

    void SetUp() override {
        BattleFixture::SetUp();
        tower = SpawnNow(Args("Tower_Archer", 0, {0, 0, 0})).Actor();
        ASSERT_TRUE(tower);
        range = tower->attackRange();
        ASSERT_GT(range, 0.0f);
        mgr = tower->fsmMgrCmpt;
        ASSERT_TRUE(mgr);
    }
    // The clock back at 0, so that steps of kDt add up exactly.
    static void ClockAtZero() { engine::Time::ResetForTests(); }
    BattleActor* Monster(float x) { return SpawnNow(Args("Monster_Slime", 1, {x, 0, 0})).Actor(); }
    void Interval(float seconds) {
        tower->propertyCmpt->SetBaseValue(E_PropertyType::AttackInterval, seconds, E_PropertyChangeReason::None);
    }
    // Frames of kDt in which the tower's manager runs; the number of attacks
    // (starts of an attack state) seen.
    int Attacks(int frames) {
        int n = 0;
        for (int i = 0; i < frames; ++i) {
            Frame(1, kDt);
            const float before = tower->attackTime;
            mgr->OnUpdate(kDt);
            n += tower->attackTime != before ? 1 : 0;
        }
        return n;
    }

    BattleActor* tower = nullptr;
    UnitFsmMgr_cmpt* mgr = nullptr;
    float range = 0.0f;
};

TEST_F(UnitHoldTest, TheHoldOrderAttacksTheNearestEnemyInRangeAtTheAttackInterval) {
    BattleActor* far = Monster(range * 0.8f);
    BattleActor* near = Monster(range * 0.5f);
    Monster(range * 2.0f);  // out of range
    ASSERT_TRUE(far && near);
    Interval(0.5f);
    ClockAtZero();
    mgr->AddOrder(Quarn::StaticSimplePool::GetPool<UnitHold>().Get());
    // Taken at once: the nearest enemy in range, and an attack on it.
    EXPECT_EQ(tower->attackTargetUnit.Actor(), near);
    auto* attack = dynamic_cast<UnitAttackFSM*>(mgr->FSM());
    ASSERT_TRUE(attack);
    EXPECT_EQ(attack->target.Actor(), near);
    EXPECT_FLOAT_EQ(tower->attackTime, 0.5f);
    EXPECT_EQ(mgr->OrderCount(), 1u);

    EXPECT_EQ(Attacks(16), 4) << "every 0.5 s";
    EXPECT_EQ(mgr->OrderCount(), 1u) << "the hold order never finishes";
    // A shorter interval than 0.2 s still searches at most every 0.2 s.
    Interval(0.05f);
    EXPECT_EQ(Attacks(4), 1) << "the attack time the last attack set";
    EXPECT_EQ(Attacks(16), 8);

    // A target kept while in range, even when another comes nearer.
    BattleActor* nearer = Monster(range * 0.1f);
    ASSERT_TRUE(nearer);
    Attacks(2);
    EXPECT_EQ(tower->attackTargetUnit.Actor(), near);
    // Once it leaves the range the nearest one in range is taken.
    near->transform()->SetPosition({range * 3.0f, 0, 0});
    Attacks(2);
    EXPECT_EQ(tower->attackTargetUnit.Actor(), nearer);
    // With nobody in range nothing is attacked and the target is forgotten.
    nearer->transform()->SetPosition({range * 3.0f, 0, 0});
    far->transform()->SetPosition({range * 3.0f, 0, 0});
    EXPECT_EQ(Attacks(4), 0);
    EXPECT_EQ(tower->attackTargetUnit.Actor(), nullptr);
    EXPECT_EQ(mgr->FSM(), nullptr);
}

}  // namespace
