// Config bullets: the launch fan, time-outs, auto-aim hits with rebounds,
// delayed recycling of lasers and missing rows; unit inspection and weapon
// slots; the pattern preview's bullets and restarts.
#include <cmath>

#include "battle/buffs/ActorCmpt_Buff.h"
#include "battle/buffs/BattleBuffsInstall.h"
#include "battle/buffs/BuffAsset.h"
#include "battle/combat/ConfigBullet.h"
#include "battle/combat/EmitterInEditor.h"
#include "battle/combat/UnitInspection.h"
#include "battle/units/BACmpt_Property.h"
#include "engine/assets/Template.h"
#include "foundation/MathUtil.h"
#include "tests/battle/combat/CombatFixture.h"

namespace {

using engine::Vector3;

// Runs config bullets against a bullet table of four shipped rows plus small T_ rows, each built
// to isolate one behaviour. SetUp fills the table overrides, lets the combat fixture build the
// battle, then loads the test buff and caches the bullet template. Tests launch through Launch and
// read the bullets back from the system's own list.
class ConfigBulletTest : public CombatFixture {
protected:
    // Copies the first shipped row so that every column is present, then sets the ones the tests
    // depend on. By default a row launches one bullet without offset or turn. A duration of 0 ends
    // the bullet after a physics step, while -1 leaves it flying until the general limit of twenty
    // seconds.
    static nlohmann::json Row(const std::string& id, int movement, float duration, float speed = 0.0f) {
        nlohmann::json r = ShippedRows("tbl_tblbullet")[0];
        r["id"] = id;
        r["movementType"] = movement;
        r["moveDuration"] = duration;
        r["moveSpeed"] = speed;
        r["resPath"] = "WeaponBullets/Test.prefab";
        r["fireSound"] = "";
        r["hitActorFeedBack"] = nlohmann::json::array();
        r["trajactoryNum"] = 1;
        r["trajactoryDist"] = 0.0;
        r["trajactoryAngle"] = 0.0;
        return r;
    }
    // All rows, the buff row included, must be in tableOverrides before CombatFixture::SetUp runs,
    // while the buff asset and the template follow once the battle exists.
    void SetUp() override {
        // Three bullets, 1 apart and 10 degrees apart, centred on the launch line: offsets -1, 0
        // and 1 with turns of -10, 0 and 10 degrees.
        nlohmann::json fan = Row("T_Fan", 0, -1.0f);
        fan["trajactoryNum"] = 3;
        fan["trajactoryDist"] = 1.0;
        fan["trajactoryAngle"] = 10.0;
        // Movement 4 is the auto-aim flight. One reflection is allowed, so the bullet may hit two
        // units in all, and the next target has to lie within the 90-degree cone of its heading.
        nlohmann::json rebound = Row("T_Rebound", 4, -1.0f, 20.0f);
        rebound["reflectTimes"] = 1;
        rebound["reflectParams"] = {10.0, 90.0};
        nlohmann::json laser = Row("T_Laser", 0, 0.0f);
        laser["bulletType"] = 4;
        // With -1 reflections the rebounds never run out, so a hit can end this bullet only
        // through the buff in its buffList.
        nlohmann::json ender = Row("T_Ender", 4, -1.0f, 20.0f);
        ender["reflectTimes"] = -1;
        ender["buffList"] = {"T_BulletHitEnds"};
        AddTestBuffRow(90001, "T_BulletHitEnds");
        // Far more trajectories than one launch may create, to reach the cap of
        // kMaxBulletsPerLaunch.
        nlohmann::json huge = Row("T_Huge", 0, -1.0f);
        huge["trajactoryNum"] = 100000;
        nlohmann::json rows = ShippedRows("tbl_tblbullet");
        for (auto& r : rows) r["moveDuration"] = -1.0;  // shipped rows end at once; these fly
        // This copy is taken after the loop above has already set its duration to -1, which is why
        // the 0.0 has to be written back below.
        nlohmann::json once = rows[2];                      // the bomb's area as shipped: one physics step
        once["id"] = "T_AreaOnce";
        once["moveDuration"] = 0.0;
        // Replaces the whole bullet table: only the first four shipped rows stay available by id,
        // so a test that needs another one must add it here.
        tableOverrides["tbl_tblbullet"] = {
            rows[0], rows[1], rows[2], rows[3], fan, Row("T_Zero", 1, 0.0f, 1.0f), Row("T_Forever", 1, -1.0f, 1.0f),
            rebound, laser,   huge,    ender,   once};
        CombatFixture::SetUp();
        // A bullet buff that ends its bullet on a hit and marks its end.
        nlohmann::json asset = {
            {"name", "Buffs/T_BulletHitEnds.asset"},
            {"actionGroups",
             {{{"triggerType", "OnBulletHit"}, {"actionList", {{{"type", "Action_DestroyBullet"}}}}},
              {{"triggerType", "OnEnd"},
               {"actionList", {{{"type", "SignalEffect_AddCrystalEvent"}, {"Crystal", 7}}}}}}}};
        UseTestBuffAsset(asset);
        BattleCombatInstall::InstallConfigBulletHooks();
        // A failed ASSERT inside the base SetUp returns from that function only. Checking here
        // stops this SetUp as well, instead of going on with a battle that is half built.
        ASSERT_FALSE(HasFailure());
        // The smallest template a launch can use: one object with the bullet component and no
        // collider or visuals. It is cached under the path that Row writes to resPath, so the T_
        // rows made by Row need no asset on disk.
        nlohmann::json tpl = {{"name", "Test"}, {"components", {{{"type", "Actor_Bullet"}}}}};
        engine::Assets::AddCache("WeaponBullets/Test.prefab",
                                 std::make_shared<engine::Template>("WeaponBullets/Test.prefab", tpl));
    }
    // Called by CombatFixture::SetUp while the mode object is still unactivated, so the bullet
    // system starts together with the other battle systems.
    void AddModeSystems(engine::GameObject* go) override { go->AddComponent<BattleSys_Bullet>(); }
    static BattleSys_Bullet* Sys() { return BattleSys_Bullet::Instance(); }

    // Launches and steps until the template has arrived.
    std::vector<Actor_Bullet*> Launch(BulletLaunchArgs a) {
        // New bullets are appended to the list, so those from index `before` on belong to this
        // launch. That holds only while no earlier bullet leaves the list during the steps. If
        // nothing arrives within five frames the result is empty, which the callers catch by
        // asserting the size.
        const size_t before = Sys()->_allBullets.size();
        Sys()->LaunchBullet(a);
        for (int i = 0; i < 5 && Sys()->_allBullets.size() == before; ++i) Step();
        return {Sys()->_allBullets.begin() + static_cast<long>(before), Sys()->_allBullets.end()};
    }
    // Hides the inherited Args that takes a unit key, camp and position. Place and Monster are
    // members of the base class and keep using that one.
    static BulletLaunchArgs Args(const std::string& id) {
        BulletLaunchArgs a;
        a.Id = id;
        return a;
    }
};

TEST_F(ConfigBulletTest, AFanOfThreeSitsAcrossTheLaunchDirectionAndTurnsBy10Degrees) {
    auto bullets = Launch(Args("T_Fan"));
    ASSERT_EQ(bullets.size(), 3u);
    const float offsets[] = {-1.0f, 0.0f, 1.0f};
    for (int i = 0; i < 3; ++i) {
        Vector3 p = bullets[i]->transform()->position();
        EXPECT_NEAR(p.x, 0.0f, 1e-4f);
        EXPECT_NEAR(p.y, offsets[i], 1e-4f);
        // ClampAngle180 brings the angle into the signed range first, so that a turn of -10
        // degrees also matches when the transform reports it as 350.
        EXPECT_NEAR(MathUtil::ClampAngle180(bullets[i]->transform()->eulerAngles().z), 10.0f * offsets[i], 1e-3f);
    }
}

TEST_F(ConfigBulletTest, DurationZeroEndsAfterAPhysicsStepANegativeOneOnlyAtTwentySeconds) {
    auto zero = Launch(Args("T_Zero"));
    auto forever = Launch(Args("T_Forever"));
    ASSERT_EQ(zero.size(), 1u);
    ASSERT_EQ(forever.size(), 1u);
    EXPECT_TRUE(zero[0]->isActive);
    // Two frames are enough for the physics step that a zero duration waits for.
    Step(2);
    EXPECT_FALSE(zero[0]->isActive);
    EXPECT_TRUE(forever[0]->isActive);
    Step(60, 0.25f);  // 15 s
    EXPECT_TRUE(forever[0]->isActive);
    // 30 frames of 0.25 s add 7.5 s to the 15 s before, so about 22.5 s have passed and the limit
    // has been crossed.
    Step(30, 0.25f);  // past 20 s
    EXPECT_FALSE(forever[0]->isActive);
    EXPECT_TRUE(Sys()->_allBullets.empty());
}

TEST_F(ConfigBulletTest, AnAutoAimBulletReboundsOnceToANewTargetThenEnds) {
    BattleActor* tower = Place("Tower_Archer", {1, 1});
    // Behind the first hit (outside the 90-degree cone of the bullet's heading)
    // and ahead of it; the one behind comes first in the camp's list.
    BattleActor* behind = Monster({0.5f, 1.0f, 0.0f});
    BattleActor* first = Monster({3.0f, 0.0f, 0.0f});
    // Seen from the first monster this one is offset by (2, 1.5), about 37 degrees off the heading
    // and 2.5 away, so it lies inside the cone. The one behind is offset by (-2.5, 1), about 158
    // degrees off.
    BattleActor* second = Monster({5.0f, 1.5f, 0.0f});
    ASSERT_TRUE(tower && behind && first && second);
    const float hpBehind = behind->Health();
    const float hp1 = first->Health(), hp2 = second->Health();
    BulletLaunchArgs a = Args("T_Rebound");
    a.Attacker = BattleActorUnit(tower);
    a.Target = BattleActorUnit(first);
    a.LaunchPos = {0.0f, 0.0f, 0.0f};
    auto bullets = Launch(a);
    ASSERT_EQ(bullets.size(), 1u);
    Actor_Bullet* b = bullets[0];
    // Waits for the change of target instead of a fixed frame. At speed 20 the 3 units take about
    // 0.15 s, so the cap of 60 frames only keeps a failing test from hanging.
    for (int i = 0; i < 60 && b->Target() == first; ++i) Step();
    EXPECT_LT(first->Health(), hp1);
    EXPECT_EQ(b->Target(), second);
    EXPECT_TRUE(b->isActive);
    // The only reflection is spent by now, so the hit on the second monster must end the bullet.
    for (int i = 0; i < 60 && b->isActive; ++i) Step();
    EXPECT_FALSE(b->isActive);
    EXPECT_LT(second->Health(), hp2);
    EXPECT_EQ(behind->Health(), hpBehind);
}

TEST_F(ConfigBulletTest, LaserBulletsStayOutOfThePoolForPointEightSeconds) {
    auto bullets = Launch(Args("T_Laser"));
    ASSERT_EQ(bullets.size(), 1u);
    // The object is kept apart from the bullet's state because the two part ways here: isActive
    // drops at the end of the flight, while the object stays switched on until it is recycled.
    engine::GameObject* go = bullets[0]->gameObject();
    Step(2);
    EXPECT_FALSE(bullets[0]->isActive);
    ASSERT_EQ(Sys()->_delayRecycleBullets.size(), 1u);
    EXPECT_TRUE(go->activeSelf());
    Step(30);  // 0.5 s
    EXPECT_TRUE(go->activeSelf());
    // Together with the 30 frames before, this makes 54 frames or 0.9 s of waiting.
    Step(24);  // past 0.8 s
    EXPECT_TRUE(Sys()->_delayRecycleBullets.empty());
    EXPECT_FALSE(go->activeSelf());
}

TEST_F(ConfigBulletTest, BadRowsAndRepeatedDestroysAreLoggedAndHarmless) {
    BattleLogLines log;
    // The trailing blank is deliberate: the id must show up in the log exactly as it was passed.
    Sys()->LaunchBullet(Args("Nope "));
    EXPECT_TRUE(log.HasError("Bullet config null id=Nope "));
    auto huge = Launch(Args("T_Huge"));
    EXPECT_EQ(huge.size(), static_cast<size_t>(BattleSys_Bullet::kMaxBulletsPerLaunch));
    EXPECT_TRUE(log.HasError("trajectories"));
    Actor_Bullet* b = huge[0];
    Sys()->DestroyBullet(b);
    // The second call gets a bullet that has already ended. It must be reported and change
    // nothing, so that DestroyAllBullets can still clear the rest.
    Sys()->DestroyBullet(b);
    EXPECT_TRUE(log.HasError("Repeat destroy bullet"));
    Sys()->DestroyAllBullets();
    EXPECT_TRUE(Sys()->_allBullets.empty());
}

TEST_F(ConfigBulletTest, EveryShippedRowHasAGeneratedTemplateWithTheBulletActor) {
    // Reads the shipped rows directly rather than the overridden table, so rows that the other
    // tests leave out are checked too.
    for (const auto& row : ShippedRows("tbl_tblbullet")) {
        const std::string path = row["resPath"];
        std::string error;
        auto tpl = engine::Assets::LoadNow<engine::Template>(path, &error);
        ASSERT_TRUE(tpl) << path << ": " << error;
        engine::GameObject* go = tpl->Instantiate();
        EXPECT_TRUE(go->GetComponent<Actor_Bullet>()) << path;
        engine::DestroyImmediate(go);
    }
}

TEST_F(ConfigBulletTest, AShippedBombArcsOverLandsAndLeavesItsArea) {
    BattleActor* tower = Place("Tower_Archer", {1, 1});
    BattleActor* m = Monster({4.0f, 0.0f, 0.0f});
    ASSERT_TRUE(tower && m);
    BulletLaunchArgs a = Args("WB_Bomb");
    a.Attacker = BattleActorUnit(tower);
    a.Target = BattleActorUnit(m);
    a.LaunchPos = {0.0f, 1.0f, 0.0f};
    auto bullets = Launch(a);
    ASSERT_EQ(bullets.size(), 1u);
    Actor_Bullet* bomb = bullets[0];
    // In flight the bomb ignores units. Its damage comes from the area bullet it leaves where it
    // lands.
    EXPECT_FALSE(bomb->checkCollision);
    EXPECT_GT(bomb->parabola_Velocity.y, 0.0f);
    float top = 0.0f;
    bool area = false;
    // Allows 5 s of flight. The height is read only while the bomb is active, since a finished
    // bullet's position says nothing about the arc. The area row runs with duration -1 here, so it
    // is still listed when the search reaches it.
    for (int i = 0; i < 300 && !area; ++i) {
        if (bomb->isActive) top = std::max(top, bomb->transform()->position().y);
        Step();
        for (Actor_Bullet* b : Sys()->_allBullets) area |= b->bulletConfig && b->bulletConfig->Id == "WB_BombArea";
    }
    EXPECT_FALSE(bomb->isActive);
    // The launch height is 1 and the target stands at 0, so a peak above 1.5 proves a real arc and
    // not a straight drop.
    EXPECT_GT(top, 1.5f);
    EXPECT_TRUE(area);
}

TEST_F(ConfigBulletTest, AreaBulletsDamageTheUnitsInsideTheirReachOnly) {
    BattleActor* tower = Place("Tower_Archer", {1, 1});
    BattleActor* near = Monster({4.5f, 0.0f, 0.0f});
    BattleActor* side = Monster({3.6f, 0.4f, 0.0f});
    BattleActor* far = Monster({7.0f, 0.0f, 0.0f});
    ASSERT_TRUE(tower && near && side && far);
    // One value serves all three monsters, as they are spawned from the same unit key.
    const float hp = near->Health();
    // A one-step area: it hits what its disc covers in its first physics
    // step, then ends.
    BulletLaunchArgs a = Args("T_AreaOnce");
    a.Attacker = BattleActorUnit(tower);
    // From this centre the first monster is 0.5 away, the side one about 0.57 and the far one 3,
    // so only the far one stays outside the disc.
    a.LaunchPos = {4.0f, 0.0f, 0.0f};
    auto bullets = Launch(a);
    ASSERT_EQ(bullets.size(), 1u);
    Actor_Bullet* area = bullets[0];
    ASSERT_NE(area->areaTrigger, nullptr) << "the area template carries its contact tracker";
    for (int i = 0; i < 10 && area->isActive; ++i) Step();
    EXPECT_FALSE(area->isActive);
    EXPECT_LT(near->Health(), hp);
    EXPECT_LT(side->Health(), hp);
    EXPECT_FLOAT_EQ(far->Health(), hp) << "outside the area";
    EXPECT_EQ(tower->Health(), tower->MaxHealth()) << "its own camp";

    // An interval area (every 0.5 s) hits again while the unit stays inside.
    BulletLaunchArgs f = Args("WB_FireField");
    f.Attacker = BattleActorUnit(tower);
    // Centred on the far monster, which is still at full health after the first area, so `hp`
    // remains a valid baseline. The nearest other monster is 2.5 away.
    f.LaunchPos = far->transform()->position();
    bullets = Launch(f);
    ASSERT_EQ(bullets.size(), 1u);
    Step(6);
    const float afterFirst = far->Health();
    EXPECT_LT(afterFirst, hp);
    // 70 frames are about 1.17 s, more than two intervals of 0.5 s, so the check does not depend
    // on the exact frame of a pulse.
    Step(70);  // past the next pulse
    EXPECT_LT(far->Health(), afterFirst) << "a second pulse";
    EXPECT_EQ(bullets[0]->areaTrigger->stayActors.size(), 1u) << "entering again lists the unit once";
    EXPECT_TRUE(bullets[0]->isActive);
}

TEST_F(ConfigBulletTest, ABulletsOwnBuffsHearItsHitAndEndAndCanDestroyIt) {
    BattleActor* tower = Place("Tower_Archer", {1, 1});
    BattleActor* m = Monster({2.0f, 0.0f, 0.0f});
    ASSERT_TRUE(tower && m);
    std::vector<int> marks;
    auto marker =
        GameEventDeliver<E_GameEvent::AddCrystalEvent>::FromClosure([&](float, int n) { marks.push_back(n); });
    EventModule::AddListener<E_GameEvent::AddCrystalEvent>(marker);
    BattleLogLines log;
    BulletLaunchArgs a = Args("T_Ender");
    a.Attacker = BattleActorUnit(tower);
    a.Target = BattleActorUnit(m);
    auto bullets = Launch(a);
    ASSERT_EQ(bullets.size(), 1u);
    Actor_Bullet* b = bullets[0];
    ASSERT_TRUE(b->buffCmpt && b->buffCmpt->HasBuff("T_BulletHitEnds"));
    EXPECT_EQ(b->reboundTimes_Unit, -1);  // unlimited: only the buff ends it
    for (int i = 0; i < 60 && b->isActive; ++i) Step();
    EXPECT_FALSE(b->isActive);
    // The end action runs exactly once, although the bullet is destroyed from inside the handling
    // of its own hit. The 7 is the Crystal value of the test asset.
    EXPECT_EQ(marks, std::vector<int>{7});
    EXPECT_FALSE(log.HasError("动作对象"));
    EXPECT_FALSE(log.HasError("Repeat destroy bullet"));
    EXPECT_FALSE(b->buffCmpt->HasBuff("T_BulletHitEnds"));  // cleared with the bullet
    // The closure holds a reference to the local `marks`, so it must be unregistered before the
    // test returns.
    EventModule::RemoveListener<E_GameEvent::AddCrystalEvent>(marker);
}

TEST_F(ConfigBulletTest, TheSpareStateMachinesMoveByTheBulletsSpeed) {
    auto bullets = Launch(Args("T_Forever"));
    ASSERT_EQ(bullets.size(), 1u);
    // No frames run from here on, so the bullet's own flight cannot interfere and only the two
    // state machines move it.
    Actor_Bullet& b = *bullets[0];
    b.moveSpeed = 2.0f;
    b.transform()->SetPosition({0.0f, 0.0f, 0.0f});
    BulletMoveToPointFSM to;
    to.Init(b, {3.0f, 4.0f, 0.0f});  // 5 away: 2.5 s
    EXPECT_FALSE(to.Step(b, 1.0f));
    // One second at speed 2 covers 2 of the 5 units: x = 3 * 2 / 5 = 1.2.
    EXPECT_NEAR(b.transform()->position().x, 1.2f, 1e-4f);
    // Two more seconds would cover 4 units with only 3 left, so the step is cut to the remaining
    // distance and reports arrival.
    EXPECT_TRUE(to.Step(b, 2.0f));  // never past the point
    EXPECT_NEAR(b.transform()->position().y, 4.0f, 1e-4f);
    to.Init(b, b.transform()->position());
    EXPECT_TRUE(to.Step(b, 0.0f));  // already there

    BulletMoveDirectionFSM along;
    // A zero direction cannot be normalised. The bullet has to stay where it is, at x = 3, instead
    // of getting an invalid position.
    along.Init({0.0f, 0.0f, 0.0f});
    EXPECT_FALSE(along.Step(b, 1.0f));
    EXPECT_NEAR(b.transform()->position().x, 3.0f, 1e-4f);
    // Only the direction counts, not its length: one second at speed 2 moves y from 4 to 2, not by
    // 10.
    along.Init({0.0f, -10.0f, 0.0f});
    along.Step(b, 1.0f);
    EXPECT_NEAR(b.transform()->position().y, 2.0f, 1e-4f);
}

// ---- inspection and weapons ----

TEST_F(ConfigBulletTest, InspectionReadsPropertiesAndAddsToOne) {
    BattleLogLines log;
    BattleActor* tower = Place("Tower_Archer", {1, 1});
    ASSERT_TRUE(tower && tower->debugCmpt);
    auto lines = tower->debugCmpt->PropertyInfo();
    ASSERT_EQ(lines.size(), 28u);
    // rfind with position 0 matches only at the start of the line, so this is a prefix test that
    // leaves the number open.
    EXPECT_EQ(lines[0].rfind("战斗力:", 0), 0u);
    EXPECT_EQ(lines[5], "Prop_Attack:" + std::to_string(tower->propertyCmpt->GetInt(cfg::E_PropertyType::Attack)));
    const float before = tower->propertyCmpt->Get(cfg::E_PropertyType::Attack);
    tower->debugCmpt->GM_AddLevel(cfg::E_PropertyType::Attack, 10.0f, 0.0f);
    EXPECT_FLOAT_EQ(tower->propertyCmpt->Get(cfg::E_PropertyType::Attack), before + 10.0f);
    // A value outside the enum must end in a log line and not in an access to the property
    // storage.
    tower->debugCmpt->GM_AddLevel(static_cast<cfg::E_PropertyType>(99), 10.0f, 0.0f);
    EXPECT_TRUE(log.HasError("out of range"));
    // One line per running buff: its row's id, a blank and its layers.
    tower->buffCmpt->AddBuff("T_BulletHitEnds", 2, 0);
    // 90001 is the row id from AddTestBuffRow. Both layers count because that row sets no layer
    // cap.
    EXPECT_EQ(tower->debugCmpt->DebugBuffList(), (std::vector<std::string>{"90001 2"}));
}

TEST_F(ConfigBulletTest, AWeaponFiresItsRowFromItsSlot) {
    BattleLogLines log;
    BattleActor* tower = Place("Tower_Archer", {1, 1});
    ASSERT_TRUE(tower);
    // The slot has to hang below the tower before InitWeapon runs, since the weapons are matched
    // to the slots found there.
    auto* slotGo = engine::GameObject::Create("Slot");
    slotGo->transform()->SetParent(tower->transform(), false);
    slotGo->transform()->SetLocalPosition({0.0f, 0.5f, 0.0f});
    slotGo->AddComponent<WeaponSlot>();
    auto* weapon = tower->gameObject()->AddComponent<ActorCmpt_Weapon>();
    // Two bullet ids for a single slot: the first one gets it, the second is logged and receives
    // no weapon. Lookups beyond the list then give null.
    weapon->InitWeapon({"T_Fan", "T_Zero"});
    EXPECT_TRUE(log.HasError("武器槽位少于配置的子弹数量"));
    ASSERT_EQ(weapon->weapons.size(), 1u);
    EXPECT_EQ(weapon->GetWeapon(0)->transform()->parent(), tower->transform());
    EXPECT_EQ(weapon->GetWeapon(1), nullptr);
    EXPECT_EQ(weapon->GetWeaponSlot(-1), nullptr);
    const size_t before = Sys()->_allBullets.size();
    weapon->SpawnBulletWithWeapon(weapon->GetWeapon(0), nullptr);
    Step();
    // The weapon fires T_Fan, the row of its slot, hence three bullets from one call even without
    // a target.
    ASSERT_EQ(Sys()->_allBullets.size(), before + 3);
    EXPECT_EQ(Sys()->_allBullets.back()->Owner(), tower);
    weapon->OnRelease();
    EXPECT_TRUE(weapon->weapons.empty());
}

// ---- pattern preview ----

class PatternPreviewTest : public CombatFixture {
protected:
    // Adds two patterns that differ in target, track and lifetime: one bullet that holds its place
    // with a lifetime of -1, and one that travels a line to a point 2 units up.
    void SetUp() override {
        CombatFixture::SetUp();
        auto p = [](const char* name, const char* target, const char* track, float life) {
            return nlohmann::json{
                {"name", name},
                {"targetType", target},
                {"trackType", track},
                {"lifeCycle", life},
                {"loop", 1},
                {"loopInterval", 0.5},
                {"startParam",
                 {{"linearVelocity", 30.0}, {"angularVelocity", 720.0}, {"angular", 5.0}, {"interval", 0.2}}},
                {"paramList", {{{"bulletAmount", 1}, {"angular", 10.0}}, {{"bulletAmount", 1}, {"interval", 0.1}}}}};
        };
        ASSERT_EQ(EmitterUtil::LoadList(
                      {{"emitters",
                        {p("P_Neg", "DirectionTarget", "Hold", -1.0f), p("P_Line", "PointTarget", "Line", 10.0f)}}},
                      "test"),
                  0);
        visual = engine::GameObject::CreateUnactivated("Visual");
        visual->FinishCreation();
        visual->SetActive(false);
        point = engine::GameObject::Create("Point");
        point->transform()->SetPosition({0.0f, 2.0f, 0.0f});
    }
    EmitterInEditor* Emitter(const char* pattern) {
        // Created unactivated so that the pattern name, prefab and target are all set before
        // FinishCreation lets the component start.
        auto* go = engine::GameObject::CreateUnactivated("Emitter");
        auto* e = go->AddComponent<EmitterInEditor>();
        e->patternName = pattern;
        e->bulletPrefab = visual;
        e->pointTarget = point->transform();
        go->FinishCreation();
        return e;
    }
    // The counter is static and covers the preview bullets of all emitters, so each test here
    // works with a single emitter.
    static int Previews() { return BulletInEditor::Live; }
    engine::GameObject* visual = nullptr;
    engine::GameObject* point = nullptr;
};

TEST_F(PatternPreviewTest, ANegativeLifetimeBulletVanishesAfterOneFrame) {
    EmitterInEditor* e = Emitter("P_Neg");
    Frame();
    EXPECT_EQ(e->launched, 1);
    Frame();
    EXPECT_EQ(Previews(), 0);
}

TEST_F(PatternPreviewTest, APointBulletGoesTheFrameAfterItsTrackEndsAndThePatternLoops) {
    EmitterInEditor* e = Emitter("P_Line");
    Frame();
    ASSERT_EQ(e->launched, 1);
    ASSERT_EQ(Previews(), 1);
    // 2 units at 30 a second: on the point within 5 frames, gone on the one after.
    int frames = 0;
    // The cap of 20 frames ends the wait if the bullet never goes, and the checks below then fail.
    while (Previews() == 1 && frames < 20) {
        Frame();
        ++frames;
    }
    EXPECT_EQ(Previews(), 0);
    EXPECT_LE(frames, 6);
    Frame(40);  // the endless loop fires again
    EXPECT_GE(e->launched, 2);
}

TEST_F(PatternPreviewTest, DisablingAndEnablingRestartsFromTheStartParameters) {
    EmitterInEditor* e = Emitter("P_Line");
    Frame();  // the first shot moves the pattern on to its second step
    EXPECT_NE(e->param, e->config->startParam);
    // No frame runs between switching off and on, so the reset must come from enabling itself and
    // not from a later update.
    e->gameObject()->SetActive(false);
    e->gameObject()->SetActive(true);
    EXPECT_EQ(e->param, e->config->startParam);
    EXPECT_TRUE(e->running);
    // The pattern asks for one loop, but the preview holds -1 and keeps repeating, also after a
    // restart.
    EXPECT_EQ(e->loop, -1);
}

TEST_F(PatternPreviewTest, OpeningAnUnknownPatternSaysSo) {
    EXPECT_NE(PatternPreview::Open("Nope").find("unknown emitter pattern"), std::string::npos);
    EXPECT_EQ(PatternPreview::Open("P_Line"), "");
}

}  // namespace
