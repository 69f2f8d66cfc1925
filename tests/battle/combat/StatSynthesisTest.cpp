// The towers' stat synthesis: card attack with the merge factor, the rate and
// fixed parts re-summed from the modifier sums and the gear-wheel gains, the
// buffs' continuous additions kept through every re-sum, and units that are no
// towers left alone.
#include "battle/buffs/ActorCmpt_Buff.h"
#include "battle/buffs/BattleBuffsInstall.h"
#include "battle/buffs/BuffAsset.h"
#include "tests/battle/combat/ModifierFixture.h"

namespace {

using json = nlohmann::json;

class StatSynthesisTest : public ModifierFixture {
protected:
    StatSynthesisTest() {
        // A permanent buff whose continuous effect gives Attack +20 hundredths of rate.
        AddTestBuffRow(90001, "T_AtkRate");
    }
    void SetUp() override {
        ModifierFixture::SetUp();
        json effect = {{"type", "DynamicProperty_ChangeProperty"}, {"propertyType", "Attack"}, {"rateDeltaValue", 20}};
        json asset = {{"name", "Buffs/T_AtkRate.asset"},
                      {"actionGroups", {{{"triggerType", "OnStart"}, {"actionList", {effect}}}}}};
        UseTestBuffAsset(asset);
    }
    void TearDown() override {
        BuffUtil::ClearForTests();
        ModifierFixture::TearDown();
    }
    static void Gains(BattleActor* t, std::vector<std::tuple<P, float, float>> gains) {
        BACmptGearWheel* w = t->gearWheelCmpt;
        w->PropertyTypeList.clear();
        w->PropertyBaseValue.clear();
        w->PropertyScaleValue.clear();
        for (auto [p, base, scale] : gains) {
            w->PropertyTypeList.push_back(p);
            w->PropertyBaseValue.push_back(base);
            w->PropertyScaleValue.push_back(scale);
        }
        TowerNeighbours::Get().syncWheelGain(*t);
    }
};

TEST_F(StatSynthesisTest, MergeLevelsScaleTheCardAttack) {
    BattleActor* t = Place("Tower_Archer", {0, 0});
    ASSERT_TRUE(t && t->upgradeAndCombineCmpt);
    const float card = t->upgradeAndCombineCmpt->CardAttack();
    ASSERT_GT(card, 0.0f);
    EXPECT_FLOAT_EQ(Base(t, P::Attack), card) << "level 0: factor 0";
    const std::pair<int, float> levels[] = {{1, 1.0f}, {2, 2.6f}, {3, 6.325f}, {4, 12.65f}};
    for (auto [level, factor] : levels) {
        Gift(t, level);
        EXPECT_NEAR(Base(t, P::Attack), card * (1.0f + factor), 1e-3f) << level;
    }
    EXPECT_EQ(log->ErrorCount(), 0);
}

TEST_F(StatSynthesisTest, GearGainsAndCardBonusesShareTheRateParts) {
    BattleActor* t = Place("Tower_Archer", {0, 0});
    ASSERT_TRUE(t && t->gearWheelCmpt);
    EventModule::BroadCast<E_GameEvent::TowerPropertyEvent>(std::vector<TowerProperty>{Atk(0.1f)});
    Gains(t, {{P::Attack, 0.0f, 0.2f}, {P::CritRate, 3.0f, 0.05f}, {P::Attack, 1.0f, 0.05f}});
    EXPECT_NEAR(Rate(t, P::Attack), 0.35f, 1e-5f) << "a property listed twice sums both gains";
    EXPECT_NEAR(Fixed(t, P::Attack), 1.0f, 1e-5f);
    EXPECT_NEAR(Rate(t, P::CritRate), 0.05f, 1e-5f);
    EXPECT_NEAR(Fixed(t, P::CritRate), 3.0f, 1e-5f);
    // The gains go: the next re-sum writes the card bonus alone, and zero where nothing is left.
    Gains(t, {});
    EXPECT_NEAR(Rate(t, P::Attack), 0.1f, 1e-5f);
    EXPECT_NEAR(Fixed(t, P::Attack), 0.0f, 1e-6f);
    EXPECT_NEAR(Rate(t, P::CritRate), 0.0f, 1e-6f);
    EXPECT_NEAR(Fixed(t, P::CritRate), 0.0f, 1e-6f);
    // Speed cards reach AttackRate, interval cards AttackInterval.
    EventModule::BroadCast<E_GameEvent::TowerPropertyEvent>(
        std::vector<TowerProperty>{TowerProperty{0.0f, 0.0f, 0.3f, -0.2f}});
    EXPECT_NEAR(Rate(t, P::AttackRate), 0.3f, 1e-5f);
    EXPECT_NEAR(Rate(t, P::AttackInterval), -0.2f, 1e-5f);
}

TEST_F(StatSynthesisTest, ContinuousBuffAdditionsStayThroughEveryResum) {
    BattleActor* t = Place("Tower_Archer", {0, 0});
    ASSERT_TRUE(t && t->buffCmpt);
    t->buffCmpt->AddBuff("T_AtkRate", 1, 0);
    EXPECT_NEAR(Rate(t, P::Attack), 0.2f, 1e-5f) << "20 hundredths";
    // Cards, gear gains and merges re-sum the tower: the buff's share stays.
    EventModule::BroadCast<E_GameEvent::TowerPropertyEvent>(std::vector<TowerProperty>{Atk(0.1f), Atk(0.1f)});
    EXPECT_NEAR(Rate(t, P::Attack), 0.3f, 1e-5f);
    Gains(t, {{P::Attack, 0.0f, 0.05f}});
    EXPECT_NEAR(Rate(t, P::Attack), 0.35f, 1e-5f);
    Gift(t, 1);
    EXPECT_NEAR(Rate(t, P::Attack), 0.35f, 1e-5f);
    // The buff ends: its share leaves and the synthesis keeps its own.
    t->buffCmpt->RemoveBuff("T_AtkRate", 1);
    EXPECT_NEAR(Rate(t, P::Attack), 0.15f, 1e-5f);
    Gains(t, {});
    EXPECT_NEAR(Rate(t, P::Attack), 0.1f, 1e-5f);
}

TEST_F(StatSynthesisTest, UnitsThatAreNoTowersStayInert) {
    BattleActor* wheel = Place("SourceWheel_01", {4, 5});
    BattleActor* monster = Monster({0, 0, 0});
    ASSERT_TRUE(wheel && monster && wheel->upgradeAndCombineCmpt && monster->upgradeAndCombineCmpt);
    EXPECT_FALSE(wheel->upgradeAndCombineCmpt->Valid());
    EXPECT_FALSE(monster->upgradeAndCombineCmpt->Valid());
    const float attack = Base(monster, P::Attack);
    EventModule::BroadCast<E_GameEvent::TowerPropertyEvent>(std::vector<TowerProperty>(5, Atk(0.5f)));
    EXPECT_FLOAT_EQ(Rate(monster, P::Attack), 0.0f);
    EXPECT_FLOAT_EQ(Rate(wheel, P::Attack), 0.0f);
    EXPECT_FLOAT_EQ(Base(monster, P::Attack), attack);
    EXPECT_EQ(log->ErrorCount(), 0) << "no merge row is looked up for them";
    // A released tower stops listening; its pooled object starts afresh.
    BattleActor* t = Place("Tower_Archer", {0, 0});
    EXPECT_NEAR(Rate(t, P::Attack), 0.5f, 1e-5f);
    Release(t);
    EXPECT_FALSE(t->upgradeAndCombineCmpt->Valid());
}

}  // namespace
