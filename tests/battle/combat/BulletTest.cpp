// Emitter bullets: each of the six motions lands where it should, hits with
// their through-numbers and cooldowns, the child burst, and pooled bullets
// that start clean.
#include <bit>
#include <cmath>

#include "battle/board/BattleSys_VFX.h"
#include "tests/battle/combat/CombatFixture.h"

namespace {

using engine::Vector2;
using engine::Vector3;

class BulletTest : public CombatFixture {
protected:
    void SetUp() override {
        CombatFixture::SetUp();
        auto p = [](const char* name, const char* target, const char* track, float life, const char* type = "Circle") {
            return nlohmann::json{{"name", name},      {"targetType", target}, {"trackType", track},
                                  {"lifeCycle", life}, {"bulletType", type},   {"paramList", {{{"bulletAmount", 1}}}}};
        };
        nlohmann::json burst = p("Explode_Once", "NoTarget", "Hold", -1.0f);
        burst["paramList"] = {{{"bulletAmount", 3}}, {{"bulletAmount", 2}, {"angular", 10.0}}};
        nlohmann::json list = {{"emitters",
                                {p("M_Direction", "DirectionTarget", "Hold", 10.0f), p("M_Unit", "UnitTarget", "Hold", 10.0f),
                                 p("M_Line", "PointTarget", "Line", 10.0f), p("M_Parabola", "PointTarget", "Parabola", 10.0f),
                                 p("M_Ellipse", "PointTarget", "Ellipse", 10.0f), p("M_Hold", "NoTarget", "Hold", -1.0f),
                                 p("M_Laser", "UnitTarget", "Hold", 10.0f, "Laser"), burst}}};
        ASSERT_EQ(EmitterUtil::LoadList(list, "test"), 0);
    }

    // A bullet of the given pattern and row from `from`; camp 1 (the monsters'
    // own) unless it should hit.
    BulletActor* Launch(const char* pattern, Vector3 from, float speed, float turn = 0.0f, float angular = 0.0f,
                        const char* row = "BX_Archer_H0", int camp = 1) {
        LaunchBulletArgs a;
        a.emitterConfig = EmitterUtil::GetConfigSO(pattern);
        a.bulletConfig = DataTableModule::Tables()->TblBulletX.GetOrDefault(row);
        EXPECT_TRUE(a.emitterConfig && a.bulletConfig) << pattern << " " << row;
        a.param.linearVelocity = speed;
        a.param.angularVelocity = turn;
        a.param.angular = angular;
        a.startPos = from;
        a.campId = camp;
        a.damage = damage;
        a.targetUnit = target;
        a.targetPoint = point;
        return Bullets()->LaunchBullet(a);
    }
    static Vector3 Pos(BulletActor* b) { return b->transform()->position(); }
    static bool Gone(BulletActor* b, int guid) { return !World::Current()->IsEnable(guid) || b->GUID() != guid; }

    BattleActorUnit target;
    Vector2 point;
    float damage = 10.0f;
};

TEST_F(BulletTest, DirectionBulletsFlyStraightAlongTheirHeadingAndTurnBy) {
    struct Case {
        float angular, turn;
        Vector2 at;
    } cases[] = {{0.0f, 0.0f, {0.0f, 1.0f}}, {-90.0f, 0.0f, {1.0f, 0.0f}}, {90.0f, 0.0f, {-1.0f, 0.0f}}};
    for (const Case& c : cases) {
        BulletActor* b = Launch("M_Direction", {0, 0, 0}, 2.0f, c.turn, c.angular);
        ASSERT_TRUE(b);
        Step(30);  // half a second at 2 units a second
        EXPECT_NEAR(Pos(b).x, c.at.x, 1e-3f) << c.angular;
        EXPECT_NEAR(Pos(b).y, c.at.y, 1e-3f) << c.angular;
        BulletUtil::RemoveBullet(b);
    }
    // With a turn rate the heading changes by it: a quarter turn in half a second.
    BulletActor* b = Launch("M_Direction", {0, 0, 0}, 0.0f, 180.0f);
    Step(30);
    EXPECT_NEAR(b->angle, 90.0f, 1e-3f);
}

TEST_F(BulletTest, HomingAndLineBulletsLandExactlyOnTheirTarget) {
    BattleActor* m = Monster({2.0f, 1.0f, 0.0f});
    ASSERT_TRUE(m);
    target = BattleActorUnit(m);
    BulletActor* homing = Launch("M_Unit", {0, 0, 0}, 6.0f, 720.0f);
    point = {-1.5f, 2.0f};
    BulletActor* line = Launch("M_Line", {0, 0, 0}, 6.0f, 720.0f);
    const int lineGuid = line->GUID();
    bool lineArrived = false, removedNextFrame = false;
    for (int i = 0; i < 60; ++i) {
        Step();
        if (lineArrived) {
            removedNextFrame = Gone(line, lineGuid);
            break;
        }
        if (Pos(line).x == point.x && Pos(line).y == point.y) lineArrived = true;
    }
    EXPECT_TRUE(lineArrived);
    EXPECT_TRUE(removedNextFrame) << "a point bullet goes on the frame after it arrives";
    EXPECT_FLOAT_EQ(Pos(homing).x, 2.0f);
    EXPECT_FLOAT_EQ(Pos(homing).y, 1.0f);
    // Its target gone, a homing bullet flies straight on.
    Vector3 before = Pos(homing);
    float heading = homing->angle;
    Units()->DestroyBattleActor(m);
    Step(6);
    Vector3 d = Pos(homing) - before;
    EXPECT_NEAR(std::atan2(-d.x, d.y) * engine::kRad2Deg, heading, 1e-2f);
}

TEST_F(BulletTest, ParabolaArcsAboveTheLineAndEndsOnThePoint) {
    point = {3.0f, 0.0f};
    BulletActor* b = Launch("M_Parabola", {0, 0, 0}, 3.0f);
    const int guid = b->GUID();
    float highest = 0.0f;
    bool arrived = false;
    for (int i = 0; i < 90 && !arrived; ++i) {
        Step();
        highest = std::max(highest, Pos(b).y);
        arrived = b->fsmMgr->FSM() == nullptr;  // the track completed this frame
    }
    ASSERT_TRUE(arrived);
    EXPECT_FLOAT_EQ(Pos(b).x, 3.0f);
    EXPECT_NEAR(Pos(b).y, 0.0f, 1e-4f);
    // Apex 3 x 0.15 = 0.45 above the line, shown at half scale.
    EXPECT_NEAR(highest, 0.225f, 0.01f);
    Step();
    EXPECT_TRUE(Gone(b, guid));
    // A throw onto its own launch point completes at once and goes the frame after.
    point = {5.0f, 5.0f};
    BulletActor* still = Launch("M_Parabola", {5, 5, 0}, 3.0f);
    const int g2 = still->GUID();
    ASSERT_TRUE(still->fsmMgr->FSM());
    Step();
    EXPECT_EQ(still->fsmMgr->FSM(), nullptr) << "completed";
    EXPECT_EQ(still->fsmMgr->OrderCount(), 1u);
    EXPECT_FALSE(Gone(still, g2));
    Step();
    EXPECT_TRUE(Gone(still, g2));
}

TEST_F(BulletTest, EllipsePassesTheTargetHalfWayAndComesBack) {
    point = {2.0f, 0.0f};
    struct Case {
        float angular;
        float sideSign;  // which side of the line the first quarter lies on
    } cases[] = {{0.0f, -1.0f}, {1.0f, 1.0f}};
    for (const Case& c : cases) {
        BulletActor* b = Launch("M_Ellipse", {0, 0, 0}, 2.0f, 0.0f, c.angular);
        const int guid = b->GUID();
        const auto* fsm = dynamic_cast<BulletEllipseMovePointTargetFsm*>(b->fsmMgr->FSM());
        ASSERT_TRUE(fsm);
        const float l = fsm->l;
        EXPECT_FLOAT_EQ(fsm->b, 0.5f) << "semi-minor half the semi-major";
        float farthest = 0.0f, side = 0.0f, maxSide = 0.0f;
        int frames = 0;
        while (!Gone(b, guid) && frames < 400) {
            Step();
            ++frames;
            if (Gone(b, guid)) break;
            farthest = std::max(farthest, Pos(b).x);
            if (side == 0.0f && std::fabs(Pos(b).y) > 0.1f) side = Pos(b).y;
            if (std::fabs(Pos(b).y) > maxSide) maxSide = std::fabs(Pos(b).y);
            if (fsm->x >= l) {
                EXPECT_NEAR(Pos(b).x, 0.0f, 1e-4f);
                EXPECT_NEAR(Pos(b).y, 0.0f, 1e-4f);
            }
        }
        EXPECT_NEAR(farthest, 2.0f, 1e-3f);
        EXPECT_GT(side * c.sideSign, 0.0f) << c.angular;
        EXPECT_NEAR(maxSide, 0.5f, 1e-3f);
        EXPECT_NEAR(frames, static_cast<int>(std::ceil(l / 2.0f * 60.0f)) + 1, 1);
    }
}

TEST_F(BulletTest, LaserSpansFromItsEmitterToItsTarget) {
    BattleActor* m = Monster({0.0f, 3.0f, 0.0f});
    target = BattleActorUnit(m);
    engine::GameObject* emitter = engine::GameObject::Create("Muzzle");
    LaunchBulletArgs a;
    a.emitterConfig = EmitterUtil::GetConfigSO("M_Laser");
    a.bulletConfig = DataTableModule::Tables()->TblBulletX.GetOrDefault("BX_Lightning_H0");
    a.parent = emitter->transform();
    a.targetUnit = target;
    a.campId = 0;
    a.damage = 5.0f;
    BulletActor* beam = Bullets()->LaunchBullet(a);
    ASSERT_TRUE(beam);
    EXPECT_EQ(beam->stayUnit, std::vector<int32_t>{m->GUID()}) << "the target is its contact";
    Step(3);
    EXPECT_NEAR(Pos(beam).y, 1.5f, 1e-4f);
    EXPECT_NEAR(beam->Up().y, 1.0f, 1e-4f);
    ASSERT_TRUE(beam->model.Get());
    EXPECT_NEAR(beam->model->transform()->localScale().y, 3.0f, 1e-4f);
    EXPECT_LT(m->Health(), m->MaxHealth()) << "a beam damages what it spans";
    // Retargeting makes the new unit its only contact; the same target changes nothing.
    BattleActor* other = Monster({2.0f, 0.0f, 0.0f});
    beam->SetTargetUnit(BattleActorUnit(other));
    EXPECT_EQ(beam->stayUnit, std::vector<int32_t>{other->GUID()});
    beam->stayUnit.push_back(77);
    beam->SetTargetUnit(BattleActorUnit(other));
    EXPECT_EQ(beam->stayUnit.size(), 2u);
}

TEST_F(BulletTest, ThroughNumbersAndCooldownsDecideTheHits) {
    BattleActor* a = Monster({0.0f, 0.0f, 0.0f});
    BattleActor* b = Monster({0.1f, 0.0f, 0.0f});
    const float full = a->Health();
    // One hit: the bullet is spent on its first unit even with two in contact.
    BulletActor* once = Launch("M_Hold", {0.05f, 0, 0}, 0.0f, 0.0f, 0.0f, "BX_Archer_H0", 0);
    const int g1 = once->GUID();
    Step(3);
    EXPECT_TRUE(Gone(once, g1));
    EXPECT_EQ((a->Health() < full ? 1 : 0) + (b->Health() < full ? 1 : 0), 1);

    // Unlimited hits (a lightning row): each unit once per cooldown (0.2 s).
    BattleActor* c = Monster({5.0f, 5.0f, 0.0f});
    const float before = c->Health();
    damage = 1.0f;
    BulletActor* field = Launch("M_Hold", {5.0f, 5.0f, 0}, 0.0f, 0.0f, 0.0f, "BX_Lightning_H0", 0);
    const int g2 = field->GUID();
    Step(2);
    EXPECT_FLOAT_EQ(c->Health(), before - 1.0f);
    Step(6);  // 0.1 s later: still cooling down
    EXPECT_FLOAT_EQ(c->Health(), before - 1.0f);
    Step(8);
    EXPECT_FLOAT_EQ(c->Health(), before - 2.0f);
    EXPECT_FALSE(Gone(field, g2));
    // Modifiers that cut more than the whole cooldown still leave 0.01 s:
    // once the running cooldown is over, the unit is hit every frame.
    EventModule::BroadCast<E_GameEvent::AddIntensifyBulletEvent>(AddIntensifyBullet{0, 0, 0, 5.0f});
    Step(20);
    const float h1 = c->Health();
    const float now = EmitterBase::Now();
    EXPECT_NEAR(field->lastDamageTime[c->GUID()] - now, 0.01f, 1e-3f);
    Step(1);
    EXPECT_FLOAT_EQ(c->Health(), h1 - 1.0f);
}

// The cooldown list reuses a run-out entry for a new unit: a long-lived
// bullet keeps a short list, and no unit still cooling down loses its time.
TEST(GuidTimesTest, ANewUnitTakesTheSlotOfARunOutCooldownOnly) {
    struct Case {
        const char* what;
        std::vector<GuidTimes::Entry> before;
        int32_t guid;
        float until, now;
        std::vector<GuidTimes::Entry> after;
    };
    const std::vector<Case> cases = {
        {"a known unit is updated in place", {{1, 0.5f}, {2, 3.0f}}, 2, 4.0f, 1.0f, {{1, 0.5f}, {2, 4.0f}}},
        {"a known unit wins over a spare slot before it", {{1, 0.5f}, {2, 0.7f}}, 2, 4.0f, 1.0f, {{1, 0.5f}, {2, 4.0f}}},
        {"the first run-out entry is reused", {{1, 2.0f}, {2, 1.0f}, {3, 0.5f}}, 9, 4.0f, 1.0f,
         {{1, 2.0f}, {9, 4.0f}, {3, 0.5f}}},
        {"entries still cooling down are kept", {{1, 2.0f}, {2, 1.5f}}, 9, 4.0f, 1.0f, {{1, 2.0f}, {2, 1.5f}, {9, 4.0f}}},
        {"an empty list grows", {}, 9, 4.0f, 1.0f, {{9, 4.0f}}},
    };
    for (const Case& c : cases) {
        GuidTimes t;
        for (const auto& [g, v] : c.before) t[g] = v;
        t.Set(c.guid, c.until, c.now);
        std::vector<GuidTimes::Entry> got(t.begin(), t.end());
        EXPECT_EQ(got, c.after) << c.what;
    }
}

// The kept direction follows every change of the angle, down to the sign of a
// zero (which moves a bullet sitting on an axis differently).
TEST_F(BulletTest, TheHeadingFollowsEachChangeOfTheAngle) {
    BulletActor* b = Launch("M_Hold", {0, 0, 0}, 0.0f);
    for (float a : {0.0f, -0.0f, 90.0f, 90.0f, -45.5f, 0.0f, 720.0f}) {
        b->angle = a;
        const Vector2 want = BulletMotionMath::UpOf(a), got = b->Heading();
        EXPECT_EQ(std::bit_cast<uint32_t>(got.x), std::bit_cast<uint32_t>(want.x)) << a;
        EXPECT_EQ(std::bit_cast<uint32_t>(got.y), std::bit_cast<uint32_t>(want.y)) << a;
    }
}

TEST_F(BulletTest, PassThroughLeavesUnlimitedBulletsUnlimited) {
    // Four monsters in one unlimited field that carries two pass-throughs:
    // every one is hit and the field stays.
    std::vector<BattleActor*> ms;
    for (int i = 0; i < 4; ++i) ms.push_back(Monster({5.0f + 0.05f * i, 5.0f, 0.0f}));
    const float full = ms[0]->Health();
    damage = 1.0f;
    BulletActor* field = Launch("M_Hold", {5.05f, 5.0f, 0}, 0.0f, 0.0f, 0.0f, "BX_Lightning_H0", 2);
    const int guid = field->GUID();
    Step(3);
    for (BattleActor* m : ms) EXPECT_FLOAT_EQ(m->Health(), full - 1.0f);
    EXPECT_FALSE(Gone(field, guid));
}

TEST_F(BulletTest, AChildBurstLaunchesEachStepWithTheCardBonus) {
    EventModule::BroadCast<E_GameEvent::AddIntensifyBulletEvent>(AddIntensifyBullet{0, 0, 1, 0.0f});
    BulletActor* shell = Launch("M_Hold", {1, 1, 0}, 0.0f, 0.0f, 0.0f, "BX_Cannon_H0");
    ASSERT_EQ(LiveBullets(), 1);
    shell->RemoveSelf();
    EXPECT_EQ(LiveBullets(), 7) << "(3 + 1) + (2 + 1)";
    for (Actor* act : World::Current()->AllActiveActors())
        if (auto* child = dynamic_cast<BulletActor*>(act)) {
            EXPECT_EQ(child->BulletConfig()->Id, "BX_Cannon_Explosion");
            EXPECT_FLOAT_EQ(Pos(child).x, 1.0f);
        }
}

TEST_F(BulletTest, APooledBulletStartsCleanAndMinesSurviveAMonsterClear) {
    BulletActor* b = Launch("M_Hold", {0, 0, 0}, 0.0f);
    b->stayUnit.push_back(5);
    b->lastDamageTime[5] = 99.0f;
    b->lifeCycle = 0.5f;
    BulletUtil::RemoveBullet(b);
    EXPECT_TRUE(b->stayUnit.empty());
    EXPECT_TRUE(b->lastDamageTime.empty());
    // It waits switched off under the world, out of its actors, hitting nothing.
    EXPECT_FALSE(b->gameObject()->activeInHierarchy());
    EXPECT_EQ(b->transform()->parent(), World::Current()->transform());
    BattleActor* near = Monster({0.0f, 0.0f, 0.0f});
    const float full = near->Health();
    Step(3);
    EXPECT_FLOAT_EQ(near->Health(), full);
    EXPECT_EQ(LiveBullets(), 0);
    BulletActor* again = Launch("M_Direction", {0, 0, 0}, 1.0f);
    EXPECT_EQ(again, b) << "taken from the pool";
    EXPECT_TRUE(again->stayUnit.empty());
    EXPECT_FLOAT_EQ(again->LifeCycle(), 10.0f);
    EXPECT_EQ(again->hitPoint, 1);
    // A mine stays when only the monsters' bullets are cleared.
    BulletActor* mine = Launch("M_Hold", {3, 3, 0}, 0.0f, 0.0f, 0.0f, "Bullet_Circle_300");
    const int mineGuid = mine->GUID();
    BulletUtil::RemoveAllBullect(false);
    EXPECT_EQ(LiveBullets(), 1);
    EXPECT_TRUE(World::Current()->IsEnable(mineGuid));
    BulletUtil::RemoveAllBullect(true);
    EXPECT_EQ(LiveBullets(), 0);
}

}  // namespace

// With the effect system on the mode an emitter bullet shows its row's
// effects: the birth effect where it is launched, the TblVFX hit effect
// attached to each unit it damages (once per key), the death effect where it
// is removed.
class BulletFxTest : public BulletTest {
protected:
    void AddModeSystems(engine::GameObject* go) override { go->AddComponent<BattleSys_VFX>(); }
};

TEST_F(BulletFxTest, BirthHitAndDeathEffectsOfTheRowAreSpawned) {
    BattleSys_VFX* vfx = BattleSys_VFX::Instance();
    ASSERT_TRUE(vfx);
    BattleActor* m = Monster({3.0f, 3.0f, 0.0f});
    ASSERT_TRUE(m && m->vfxCmpt);
    const int mGuid = m->GUID();
    BulletActor* shell = Launch("M_Hold", {3.0f, 3.0f, 0}, 0.0f, 0.0f, 0.0f, "BX_Cannon_H0", 0);
    ASSERT_TRUE(shell);
    Step(3);  // the templates load, the shell hits and bursts
    EXPECT_EQ(vfx->PendingCount(), 0);
    EXPECT_EQ(vfx->LiveCount(E_VFXType::BirthFx), 1) << "Effects/Muzzle_Cannon.prefab";
    EXPECT_EQ(vfx->LiveCount(E_VFXType::DeathFx), 1) << "Effects/Death_Cannon.prefab";
    ASSERT_TRUE(World::Current()->IsEnable(mGuid));
    int hits = 0;
    for (const auto& e : m->vfxCmpt->vfxes) hits += e.key == "Effects/VFX_Hit_Explosion.prefab" ? 1 : 0;
    EXPECT_EQ(hits, 1) << "the shell and its burst share one attached hit effect";
    EXPECT_EQ(vfx->LiveCount(E_VFXType::HitFx), 1);
    // The free effects go back after their second; the hit effect after the row's 0.6 s.
    Step(70);
    EXPECT_EQ(vfx->LiveCount(E_VFXType::BirthFx), 0);
    EXPECT_EQ(vfx->LiveCount(E_VFXType::DeathFx), 0);
    EXPECT_EQ(vfx->LiveCount(E_VFXType::HitFx), 0);
}

// A hit on a unit already wearing its effect only moves that effect's end:
// done at once, it leaves the effect as the full spawn through the loader
// would, and it stands aside whenever the spawn has more to do.
TEST_F(BulletFxTest, MovingTheEndOfAWornHitEffectMatchesTheFullSpawn) {
    BattleSys_VFX* vfx = BattleSys_VFX::Instance();
    ASSERT_TRUE(vfx);
    BattleActor* m = Monster({3.0f, 3.0f, 0.0f});
    BattleActor* other = Monster({3.0f, 8.0f, 0.0f});
    ASSERT_TRUE(m && m->vfxCmpt && other && other->vfxCmpt);
    ASSERT_TRUE(Launch("M_Hold", {3.0f, 3.0f, 0}, 0.0f, 0.0f, 0.0f, "BX_Cannon_H0", 0));
    Step(3);
    const std::string key = "Effects/VFX_Hit_Explosion.prefab";
    auto worn = [&](BattleActor* u) -> ActorCmpt_VFX::VFXParam* {
        for (auto& e : u->vfxCmpt->vfxes)
            if (e.key == key) return &e;
        return nullptr;
    };
    ASSERT_TRUE(worn(m));
    Step(10);  // time passes: a new end lies later than the first
    auto spawn = [&](float last) {
        VFXSpawnArgs fx;
        fx.ResPath = key;
        fx.Position = m->Position();
        fx.parentGUID = m->GUID();
        fx.Scale = 1.0f;
        fx.LastTime = last;
        fx.vfxType = E_VFXType::HitFx;
        vfx->SpawnFx(fx);
    };
    const float first = worn(m)->endTime;
    // Later, shorter and unlimited ends, from a limited and an unlimited worn one.
    for (const float start : {first, -1.0f}) {
        for (const float last : {0.6f, 0.01f, -1.0f}) {
            worn(m)->endTime = start;
            spawn(last);
            const float viaSpawn = worn(m)->endTime;
            if (start == first && last == 0.6f) EXPECT_GT(viaSpawn, first) << "a later end moves it";
            worn(m)->endTime = start;
            EXPECT_TRUE(vfx->ExtendOnUnit(*m, key, last, E_VFXType::HitFx));
            EXPECT_EQ(worn(m)->endTime, viaSpawn) << start << " " << last;
        }
    }
    const size_t wornCount = m->vfxCmpt->vfxes.size();
    const int live = vfx->LiveCount(E_VFXType::HitFx);
    // A unit without the effect, an address not worn and a full cap go the full way.
    ASSERT_FALSE(worn(other));
    const size_t otherCount = other->vfxCmpt->vfxes.size();
    EXPECT_FALSE(vfx->ExtendOnUnit(*other, key, 0.6f, E_VFXType::HitFx));
    EXPECT_FALSE(vfx->ExtendOnUnit(*m, "Effects/VFX_Hit_Ice.prefab", 0.6f, E_VFXType::HitFx));
    EXPECT_FALSE(vfx->ExtendOnUnit(*m, "", 0.6f, E_VFXType::HitFx));
    for (int i = live; i < vfx->MaxCount(E_VFXType::HitFx); ++i) vfx->AddVFXTypeNum(E_VFXType::HitFx);
    EXPECT_FALSE(vfx->ExtendOnUnit(*m, key, 0.6f, E_VFXType::HitFx));
    EXPECT_EQ(m->vfxCmpt->vfxes.size(), wornCount);
    EXPECT_EQ(other->vfxCmpt->vfxes.size(), otherCount);
}
