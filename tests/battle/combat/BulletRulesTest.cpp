// The rules both bullet families share: the camp and tag filters (a table),
// the hit step of area bullets (a hit limit that ends the bullet in the same
// check, an endless one, camps and tags that do not qualify, the contact
// triggers, the interval pulse), and the rebound search inside its cone.
#include "battle/buffs/ActorCmpt_Buff.h"
#include "battle/buffs/BattleBuffsInstall.h"
#include "battle/buffs/BuffAsset.h"
#include "battle/combat/BulletUtil.h"
#include "config/records/BulletConfig.h"
#include "engine/core/Transform.h"
#include "tests/battle/combat/CombatFixture.h"

namespace {

using cfg::E_CampFilter;
using cfg::E_TagType;
using V3 = engine::Vector3;

// Checks whom a bullet may hit, what a collision check does to its area, and which enemy a rebound
// picks. The filters are called with plain values; the other tests build a live bullet by hand
// from a row made here, and the area tests write units straight into the trigger's enter list
// before calling CheckCollision. The bullet's buff raises numbered crystal events, which a
// listener gathers in marks, so the order of triggers can be compared as a list.
nlohmann::json AreaRow(int hitTimes, int bulletType, int32_t allowTag, int campFilter = 0) {
    std::ifstream in(std::filesystem::path(GAME_DATA_DIR) / "Tables" / "tbl_tblbullet.json");
    // Takes the first row of the real table as a template, so fields the tests do not care about
    // are still present for BulletConfig to read.
    nlohmann::json row = nlohmann::json::parse(in)[0];
    row["id"] = "Area_Test";
    row["hitTimes"] = hitTimes;
    row["bulletType"] = bulletType;
    row["bulletTypeParams"] = {1.0};
    row["AllowTargetTag"] = allowTag;
    row["campFilter"] = campFilter;
    row["movementType"] = 0;
    return row;
}

// The tag check asks for (source & mask) == mask. 0b0110 & 0b1010 is 0b0010, not the mask, so a
// single missing bit rejects the target, while a mask of 0 is met by every source.
TEST(BulletFilterTest, CampFilterThenEveryFilterBitInTheSource) {
    struct Case {
        E_CampFilter filter;
        int self, target;
        int32_t source, mask;
        bool hit;
    } cases[] = {
        {E_CampFilter::EnemyCamp, 0, 1, 0b0110, 0b0010, true},
        {E_CampFilter::EnemyCamp, 0, 0, 0b0110, 0b0010, false},  // same camp
        {E_CampFilter::SelfCamp, 1, 1, 0b0110, 0b0110, true},
        {E_CampFilter::SelfCamp, 0, 1, 0b0110, 0b0010, false},   // other camp
        {E_CampFilter::All, 0, 0, 0b0110, 0b0010, true},
        {E_CampFilter::All, 0, 1, 0b0110, 0b1010, false},        // a filter bit the source lacks
        {E_CampFilter::EnemyCamp, 0, 1, 0b0110, 0, true},        // no filter bits
    };
    for (const Case& c : cases)
        EXPECT_EQ(BulletUtil::CheckCampAndTags(c.filter, c.self, c.target, c.source, c.mask), c.hit)
            << int(c.filter) << " " << c.self << "/" << c.target << " " << c.source << " " << c.mask;
    // The list form is looser than the bit mask: one shared tag is enough, as Little is in the
    // next line, and an empty filter list lets the target through.
    EXPECT_TRUE(BulletUtil::CheckTags({E_TagType::Boss}, {}));
    EXPECT_TRUE(BulletUtil::CheckTags({E_TagType::Boss, E_TagType::Little}, {E_TagType::Obstacle, E_TagType::Little}));
    EXPECT_FALSE(BulletUtil::CheckTags({E_TagType::Boss}, {E_TagType::Little}));
    EXPECT_TRUE(BulletUtil::IsAOE(cfg::E_BulletType::AOE));
    EXPECT_TRUE(BulletUtil::IsAOE(cfg::E_BulletType::AOE_Interval));
    EXPECT_FALSE(BulletUtil::IsAOE(cfg::E_BulletType::Laser));
    // Starts away from zero, so the last check shows that a ray without a hit clears the output.
    V3 hit{1, 2, 3};
    EXPECT_FALSE(BulletUtil::RayCastDamage(Actor_Bullet{}, {}, {}, 1.0f, 1.0f, hit));
    EXPECT_EQ(hit, (V3{0, 0, 0}));
}

// Area bullets under the config bullets' system; their buffs mark each
// trigger with a crystal event (enter 1, exit 2, hit 3, end 4).
class BulletRulesTest : public CombatFixture {
protected:
    void SetUp() override {
        AddTestBuffRow(90002, "T_AreaMarks");
        CombatFixture::SetUp();
        auto mark = [](const char* trigger, int n) {
            return nlohmann::json{{"triggerType", trigger},
                                  {"actionList", {{{"type", "SignalEffect_AddCrystalEvent"}, {"Crystal", n}}}}};
        };
        nlohmann::json asset = {{"name", "Buffs/T_AreaMarks.asset"},
                                {"actionGroups",
                                 {mark("OnUnitEnter", 1), mark("OnUnitExit", 2), mark("OnBulletHit", 3),
                                  mark("OnEnd", 4)}}};
        UseTestBuffAsset(asset);
        BattleCombatInstall::InstallConfigBulletHooks();
        // A fatal failure in a called SetUp only returns from that function, so it is checked for
        // here before the setup goes on.
        ASSERT_FALSE(HasFailure());
        marker = GameEventDeliver<E_GameEvent::AddCrystalEvent>::FromClosure(
            [this](float, int n) { marks.push_back(n); });
        EventModule::AddListener<E_GameEvent::AddCrystalEvent>(marker);
    }
    void TearDown() override {
        // The listener captures this fixture, so it goes before the fixture is taken down.
        EventModule::RemoveListener<E_GameEvent::AddCrystalEvent>(marker);
        CombatFixture::TearDown();
    }
    void AddModeSystems(engine::GameObject* go) override { go->AddComponent<BattleSys_Bullet>(); }
    static BattleSys_Bullet* Sys() { return BattleSys_Bullet::Instance(); }

    // An active area bullet of the player's side at `pos`, with the marking buff.
    Actor_Bullet* Area(const cfg::BulletConfig& row, V3 pos, int hits) {
        engine::GameObject* go = engine::GameObject::CreateUnactivated("Area");
        auto* circle = go->AddComponent<engine::CircleCollider2D>();
        circle->SetTrigger(true);
        auto* area = go->AddComponent<AreaTrigger>();
        auto* b = go->AddComponent<Actor_Bullet>();
        go->FinishCreation();
        go->transform()->SetPosition(pos);
        // The bullet keeps a pointer, so the caller's row has to stay alive as long as the bullet
        // is in use.
        b->bulletConfig = &row;
        b->areaTrigger = area;
        b->camp = 0;
        b->damage = 10.0f;
        // The bullet's own counter of hits left; the row's hitTimes is given separately, and -1
        // there makes the bullet endless.
        b->hitTimes = hits;
        b->isActive = true;
        area->Init(row);
        world->AddActor(b);
        b->buffCmpt = go->AddComponent<ActorCmpt_Buff>();
        b->buffCmpt->AddBuff("T_AreaMarks", 1, 0);
        return b;
    }
    std::vector<int> marks;
    GameEventDeliver<E_GameEvent::AddCrystalEvent> marker;
    int Count(int mark) const { return static_cast<int>(std::count(marks.begin(), marks.end(), mark)); }
};

TEST_F(BulletRulesTest, AnAreaHitsUpToItsHitTimesAndIsDestroyedInTheSameCheck) {
    BattleActor* a = Monster({0, 0, 0});
    BattleActor* b = Monster({0.2f, 0, 0});
    BattleActor* c = Monster({0.4f, 0, 0});
    BattleActor* tower = Place("Tower_Archer", {0, 0});
    ASSERT_TRUE(a && b && c && tower);
    const int32_t tag = a->Tags();
    const cfg::BulletConfig row(AreaRow(2, 2, tag));
    Actor_Bullet* bullet = Area(row, {0, 0, 0}, 2);
    const float hp = a->Health();
    // The tower (own camp) comes first and costs no hit.
    bullet->areaTrigger->enterActors = {BattleActorUnit(tower), BattleActorUnit(a), BattleActorUnit(b),
                                        BattleActorUnit(c)};
    BulletUtil::CheckCollision(*bullet);
    EXPECT_LT(a->Health(), hp);
    EXPECT_LT(b->Health(), hp);
    EXPECT_FLOAT_EQ(c->Health(), hp) << "the hits ran out";
    EXPECT_EQ(tower->Health(), tower->MaxHealth());
    EXPECT_FALSE(bullet->isActive) << "destroyed in the same check";
    EXPECT_FALSE(world->IsEnable(bullet->GUID()));
    // Two unit hits, every entered unit's enter trigger, the final hit
    // without a unit, the exits of all four when the bullet ended, then OnEnd.
    EXPECT_EQ(marks, (std::vector<int>{3, 3, 1, 1, 1, 1, 3, 2, 2, 2, 2, 4}));
    // Opened after the first destruction, so the error found belongs to the second call.
    BattleLogLines log;
    Sys()->DestroyBullet(bullet);
    EXPECT_TRUE(log.HasError("Repeat destroy bullet"));
}

TEST_F(BulletRulesTest, AnEndlessAreaNeverRunsOutAndSkipsUnitsWithoutItsTags) {
    BattleActor* a = Monster({0, 0, 0});
    BattleActor* b = Monster({0.2f, 0, 0});
    ASSERT_TRUE(a && b);
    const float hp = a->Health();
    // An area that asks for a bit the slimes lack hits neither.
    const cfg::BulletConfig picky(AreaRow(-1, 2, a->Tags() | static_cast<int32_t>(E_TagType::Boss)));
    // The mask is the slime's own tags plus Boss, so one bit is missing and the hit is refused,
    // though the unit still moves from enterActors to stayActors.
    Actor_Bullet* p = Area(picky, {0, 0, 0}, 0);
    p->areaTrigger->enterActors = {BattleActorUnit(a)};
    BulletUtil::CheckCollision(*p);
    EXPECT_FLOAT_EQ(a->Health(), hp);
    ASSERT_EQ(p->areaTrigger->stayActors.size(), 1u) << "it still entered the area";
    EXPECT_TRUE(p->areaTrigger->enterActors.empty());

    const cfg::BulletConfig endless(AreaRow(-1, 2, a->Tags()));
    Actor_Bullet* e = Area(endless, {0, 0, 0}, 0);
    for (int round = 0; round < 3; ++round) {
        // Each round's check switches the collider off, so it has to be switched on again for the
        // next.
        e->areaTrigger->SetColliderEnabled(true);
        e->areaTrigger->enterActors = {BattleActorUnit(a), BattleActorUnit(b)};
        BulletUtil::CheckCollision(*e);
        EXPECT_FALSE(e->areaTrigger->ColliderEnabled()) << "an AOE area switches off on its hit";
    }
    EXPECT_TRUE(e->isActive);
    // Three rounds against two units leave the counter at 0: with -1 in the row it is not counted
    // down.
    EXPECT_EQ(e->hitTimes, 0);
    EXPECT_LT(b->Health(), hp);
    // A bullet that no longer checks collisions hits nothing.
    e->checkCollision = false;
    const float left = b->Health();
    e->areaTrigger->enterActors = {BattleActorUnit(b)};
    BulletUtil::CheckCollision(*e);
    EXPECT_FLOAT_EQ(b->Health(), left);
}

TEST_F(BulletRulesTest, AnIntervalAreaIsLiveForOnePhysicsStepPerInterval) {
    const cfg::BulletConfig row(AreaRow(-1, 3, 0));
    Actor_Bullet* b = Area(row, {0, 0, 0}, 0);
    b->areaTrigger->SetColliderEnabled(false);
    // Puts the last pulse two seconds back, so the first check finds the next one due.
    b->lastActiveTime = engine::Time::time() - 2.0f;
    // Only the change from 7 to 8 matters. The first check switches the area on and marks it to go
    // off again; the second sees the same count and leaves it on, so that a physics step can still
    // find contacts; the third sees 8 and switches it off.
    BattleSys_Bullet::fixedFrameCount = 7;  // the system's physics-step count
    BulletUtil::CheckCollision(*b);
    EXPECT_TRUE(b->areaTrigger->ColliderEnabled());
    EXPECT_TRUE(b->bDelaySetInactive);
    BulletUtil::CheckCollision(*b);
    EXPECT_TRUE(b->areaTrigger->ColliderEnabled()) << "no physics step yet";
    BattleSys_Bullet::fixedFrameCount = 8;
    BulletUtil::CheckCollision(*b);
    EXPECT_FALSE(b->areaTrigger->ColliderEnabled());
    EXPECT_FALSE(b->bDelaySetInactive);
}

TEST_F(BulletRulesTest, TheReboundTargetIsTheFirstEnemyInsideTheConeOtherThanTheTarget) {
    BattleActor* tower = Place("Tower_Archer", {0, 0});
    ASSERT_TRUE(tower);
    const V3 at{0, 0, 0};
    BattleActor* current = Monster({1.0f, 0.0f, 0});     // straight ahead, but the target
    BattleActor* wide = Monster({1.0f, 1.2f, 0});        // about 50 degrees off
    BattleActor* behind = Monster({-1.0f, 0.1f, 0});
    BattleActor* ahead = Monster({1.5f, 0.5f, 0});       // about 18 degrees off
    BattleActor* far = Monster({4.0f, 0.0f, 0});         // outside the radius
    ASSERT_TRUE(current && wide && behind && ahead && far);
    const cfg::BulletConfig row(AreaRow(1, 0, 0));
    Actor_Bullet* b = Area(row, at, 1);
    b->owner = BattleActorUnit(tower);
    b->target = BattleActorUnit(current);
    b->launchDir = {1, 0, 0};
    // The angle is the full cone, half to each side. At 90 degrees the limit is 45: wide, at
    // atan(1.2 / 1) = 50, is out and ahead, at atan(0.5 / 1.5) = 18, is in. At 20 the limit is 10
    // and nobody is left; at 120 it is 60 and both fit, so the one spawned first wins.
    EXPECT_EQ(BulletUtil::GetReflectTarget(*b, 3.0f, 90.0f), ahead);
    EXPECT_EQ(BulletUtil::GetReflectTarget(*b, 3.0f, 20.0f), nullptr) << "18 degrees is outside a 20-degree cone";
    EXPECT_EQ(BulletUtil::GetReflectTarget(*b, 3.0f, 120.0f), wide) << "the first in the camp's order";
    b->launchDir = {-1, 0, 0};
    // Seen along -x, behind is about 6 degrees off, within the limit of 15.
    EXPECT_EQ(BulletUtil::GetReflectTarget(*b, 3.0f, 30.0f), behind);
    b->owner = BattleActorUnit{};
    // A cone of 360 degrees rules nobody out by angle, so the null comes from the missing owner,
    // although the bullet's own camp is still set.
    EXPECT_EQ(BulletUtil::GetReflectTarget(*b, 3.0f, 360.0f), nullptr) << "no owner, no enemies";
}

}  // namespace
