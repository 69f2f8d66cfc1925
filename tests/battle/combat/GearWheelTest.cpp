// Gear groups and charging on the level-1 board: a lone tower beside a
// source, a tower between two sources, an advertisement bubble breaking the
// flood, and gear steps that end on multiples of 45 degrees.
#include <cmath>

#include "tests/battle/combat/CombatFixture.h"

namespace {

using V2 = engine::Vector2Int;

class GearWheelTest : public CombatFixture {
protected:
    static float Charge(BattleActor* tower) {
        auto* g = tower->activeEmitterGroups.empty() ? nullptr : tower->activeEmitterGroups[0].Get();
        return g ? g->charge() : -1.0f;
    }
    static void Empty(BattleActor* tower) {
        for (auto& w : tower->activeEmitterGroups)
            if (auto* g = dynamic_cast<EmitterGroup*>(w.Get())) g->chargeValue = 0.0f;
    }
};

TEST_F(GearWheelTest, ALoneTowerBesideOneSourceChargesAtItsBaseRate) {
    BattleActor* wheel = Place("SourceWheel_01", kWheel);
    BattleActor* tower = Place("Tower_Archer", {3, 3});
    BattleActor* far = Place("Tower_Cannon", {0, 0});
    ASSERT_TRUE(wheel && tower && far);
    Step();
    BACmptGearWheel* w = tower->gearWheelCmpt;
    ASSERT_TRUE(w->Group());
    // The template's base rate (a content number; charge per second while faced).
    const float base = w->InitChargeBaseValue;
    ASSERT_GT(base, 0.0f);
    EXPECT_EQ(w->Group()->ChargeFactor, 1);
    EXPECT_FLOAT_EQ(w->GroupChargeFactor(), 0.0f);
    EXPECT_FLOAT_EQ(w->ChargeFinalValue(), base);
    EXPECT_FLOAT_EQ(w->ChargeSpeed(), 0.25f * base) << "a quarter of the final value with the default 45 degrees";
    EXPECT_FALSE(tower->hierarchyCmpt->BodyGray());
    EXPECT_EQ(far->gearWheelCmpt->Group(), nullptr);
    EXPECT_TRUE(far->hierarchyCmpt->BodyGray()) << "no source in its cluster: grey";
    EXPECT_EQ(wheel->gearWheelCmpt->Group(), nullptr) << "a source joins no group";

    // Faced, the group charges by the final value times the frame time; not faced, nothing.
    Empty(tower);
    Gears()->Turn({3, 3}, 0.1f, false);
    EXPECT_FLOAT_EQ(Charge(tower), 0.0f);
    Gears()->Turn({3, 3}, 0.1f, true);
    EXPECT_FLOAT_EQ(Charge(tower), 0.1f * base);

    // Over two seconds of play the connected tower charges and the far one never does.
    Empty(tower);
    Empty(far);
    for (int i = 0; i < 120 && !tower->CheckFire(); ++i) Step();
    EXPECT_GT(Charge(tower), 0.0f);
    EXPECT_FLOAT_EQ(Charge(far), 0.0f);
    EXPECT_TRUE(far->hierarchyCmpt->BodyGray());
}

TEST_F(GearWheelTest, AClusterBetweenTwoSourcesChargesTwiceAsFast) {
    Place("SourceWheel_01", kWheel);
    Place("SourceWheel_01", {4, 3});
    BattleActor* tower = Place("Tower_Archer", {3, 3});
    BattleActor* behind = Place("Tower_Archer", {3, 2});
    Step();
    BACmptGearWheel* w = tower->gearWheelCmpt;
    ASSERT_TRUE(w->Group());
    const float base = w->InitChargeBaseValue;
    EXPECT_EQ(w->Group()->ChargeFactor, 2);
    EXPECT_FLOAT_EQ(w->GroupChargeFactor(), 1.0f);
    EXPECT_FLOAT_EQ(w->ChargeFinalValue(), 2.0f * base);
    EXPECT_EQ(behind->gearWheelCmpt->Group(), w->Group()) << "joined through the tower";
    EXPECT_FLOAT_EQ(behind->gearWheelCmpt->ChargeFinalValue(), 2.0f * base);
    // The cluster belongs to a group of each source; the last one given wins.
    EXPECT_EQ(Gears()->AllWellGroup.size(), 8u);
    EXPECT_EQ(Gears()->AllWellGroup[3]->Whells.size(), 2u);
    EXPECT_EQ(Gears()->AllWellGroup[6]->Whells.size(), 2u);
    EXPECT_EQ(w->Group(), Gears()->AllWellGroup[6].get());
    Empty(behind);
    Gears()->Turn({3, 2}, 0.1f, true);
    EXPECT_FLOAT_EQ(Charge(behind), 0.2f * base);
}

TEST_F(GearWheelTest, AnAdvertisementBubbleStopsTheFlood) {
    Place("SourceWheel_01", kWheel);
    BattleActor* bubbled = Place("Tower_Archer", {3, 3});
    BattleActor* behind = Place("Tower_Archer", {4, 3});
    Step();
    ASSERT_TRUE(behind->gearWheelCmpt->Group());
    TowerNeighbours::Get().isAD = [bubbled](const BattleActor& u) { return &u == bubbled; };
    EventModule::BroadCast<E_GameEvent::ChangeTowerAD>(bubbled);
    Step();
    EXPECT_EQ(bubbled->gearWheelCmpt->Group(), nullptr);
    EXPECT_EQ(behind->gearWheelCmpt->Group(), nullptr) << "not reachable through the bubble";
    EXPECT_TRUE(behind->hierarchyCmpt->BodyGray());
    // The bubble gone, the flood reaches both again.
    TowerNeighbours::Get().isAD = nullptr;
    EventModule::BroadCast<E_GameEvent::ChangeTowerAD>(bubbled);
    Step();
    EXPECT_TRUE(behind->gearWheelCmpt->Group());
    EXPECT_FALSE(behind->hierarchyCmpt->BodyGray());
}

TEST_F(GearWheelTest, EveryGearStepEndsOnAMultipleOf45Degrees) {
    BattleActor* wheel = Place("SourceWheel_01", kWheel);
    BattleActor* tower = Place("Tower_Archer", {3, 3});
    BattleActor* odd = Place("Tower_Archer", {3, 2});
    Step();
    // A tower's step: 45 degrees in its cell's direction, then it stops.
    BACmptGearWheel* w = tower->gearWheelCmpt;
    const float dt = 1.0f / 60.0f;
    w->Turn(dt, true);
    ASSERT_TRUE(w->IsTurn);
    int frames = 0;
    while (w->IsTurn && frames < 100) {
        w->OnUpdate(dt);
        ++frames;
    }
    EXPECT_EQ(frames, 15) << "180 degrees a second cover 45 in a quarter second";
    EXPECT_FLOAT_EQ(tower->hierarchyCmpt->Rot(), 45.0f);
    // An odd cell turns the other way, with the 22.5-degree body offset.
    odd->gearWheelCmpt->Turn(dt, true);
    while (odd->gearWheelCmpt->IsTurn) odd->gearWheelCmpt->OnUpdate(dt);
    EXPECT_FLOAT_EQ(odd->hierarchyCmpt->Rot(), -45.0f);
    Body* body = odd->hierarchyCmpt->Bodys[0].Get();
    ASSERT_TRUE(body);
    EXPECT_FLOAT_EQ(body->AngleOffset(), 22.5f);

    // The source turns without pause, slowed near its towers, and still ends each step on 45.
    int ended = 0;
    for (int i = 0; i < 240; ++i) {
        Step(1, dt);
        BACmptGearWheel* s = wheel->gearWheelCmpt;
        if (!s->IsTurn) {
            float r = wheel->hierarchyCmpt->Rot();
            EXPECT_FLOAT_EQ(std::fmod(std::fabs(r), 45.0f), 0.0f) << r;
            ++ended;
        }
    }
    EXPECT_GT(ended, 8);
}

}  // namespace

namespace {

// A unit taken from the pool starts without the gear step, the charge
// cooldown or the body turn its object had when it was released.
TEST_F(GearWheelTest, APooledTowerComesBackWithItsGearStepReset) {
    Place("SourceWheel_01", kWheel);
    BattleActor* tower = Place("Tower_Archer", {3, 3});
    ASSERT_TRUE(tower);
    Step();
    BACmptGearWheel* w = tower->gearWheelCmpt;
    w->ChargeCD = 2.0f;
    w->Turn(1.0f / 60.0f, true);
    w->OnUpdate(1.0f / 60.0f);  // half-way through a step
    w->LastChargeCD = 1.5f;
    w->chargeTime = 0.0f;
    w->curAngleDir = 3;
    ASSERT_TRUE(w->IsTurn);
    ASSERT_GT(w->curAngle, 0.0f);
    ASSERT_NE(tower->hierarchyCmpt->Rot(), 0.0f);
    engine::GameObject* object = tower->gameObject();
    Units()->DestroyBattleActor(tower);

    BattleActor* again = Place("Tower_Archer", {4, 4});
    ASSERT_TRUE(again);
    ASSERT_EQ(again->gameObject(), object) << "the same pooled object";
    BACmptGearWheel* g = again->gearWheelCmpt;
    EXPECT_FALSE(g->IsTurn);
    EXPECT_FLOAT_EQ(g->curAngle, 0.0f);
    EXPECT_EQ(g->curAngleDir, 360);
    EXPECT_FLOAT_EQ(g->LastChargeCD, 0.0f);
    EXPECT_FLOAT_EQ(again->hierarchyCmpt->Rot(), 0.0f);
    for (auto& b : again->hierarchyCmpt->Bodys)
        if (Body* body = b.Get()) {
            EXPECT_FLOAT_EQ(body->Angle(), 0.0f);
        }
    // Like a new tower it charges from its first update on, without a cooldown left over.
    g->OnUpdate(1.0f / 60.0f);
    EXPECT_TRUE(g->CanCharge());
}

}  // namespace

// The pointer cone answers exactly as the angle taken by acos, for dot
// products swept across the whole range and walked ulp by ulp over each edge.
TEST(GearConeTest, FacesExactlyWhereTheAngleIsWithinTheCone) {
    auto exact = [](float dot, float angle) { return std::acos(dot) * engine::kRad2Deg <= angle; };
    for (float angle : {0.0f, 1.0f, 22.5f, 30.0f, 45.0f, 60.0f, 89.9f, 90.0f, 120.0f, 179.0f, 180.0f, 270.0f, -5.0f}) {
        const GearCone cone(angle);
        for (int i = 0; i <= 20000; ++i) {
            const float dot = -1.0f + 2.0f * static_cast<float>(i) / 20000.0f;
            ASSERT_EQ(cone.Faces(dot), exact(dot, angle)) << "angle " << angle << " dot " << dot;
        }
        // Around the edge's cosine, every float within a few thousand ulps.
        const float edge = std::cos(angle * engine::kDeg2Rad);
        float dot = edge;
        for (int i = 0; i < 4000 && dot > -1.0f; ++i) dot = std::nextafter(dot, -2.0f);
        for (int i = 0; i < 8000 && dot <= 1.0f; ++i, dot = std::nextafter(dot, 2.0f))
            ASSERT_EQ(cone.Faces(dot), exact(dot, angle)) << "angle " << angle << " dot " << dot;
    }
    // A pointer that is not a number faces nothing.
    EXPECT_FALSE(GearCone(45.0f).Faces(std::nanf("")));
}
