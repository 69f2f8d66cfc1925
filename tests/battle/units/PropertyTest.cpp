// The property formula: base values from the unit row, the pass's HP factor,
// hit points sharing a growing maximum, death inside the lethal change,
// half-to-even integer reads, flags, level-wide rates and level growth.
#include "battle/units/ActorProperty.h"
#include "tests/battle/BattleFixture.h"

namespace {

using cfg::E_PropertyType;
using T = E_PropertyType;

// Spawns units from purpose-built table rows, changes their values through the property component
// and checks the numbers, events and view calls that result. The constructor puts the extra rows
// into tableOverrides, so they sit beside the shipped ones. A test then usually calls Spawn,
// drives propertyCmpt and reads back through the actor's getters. Level-wide rates go through
// BattleSys_Property instead, and the last test works on bare snapshots and their pool without the
// fixture.
class PropertyTest : public BattleFixture {
protected:
    // Both test units start as copies of the first shipped row, so fields not set here keep that
    // row's values. The monster gets 100 hit points, which lets shares be read as percentages, and
    // no level growth that could disturb the sums. The tower gets attack 10 and 5 more per level
    // from level 1.
    PropertyTest() {
        nlohmann::json units = ShippedRows("tbl_tblunit");
        nlohmann::json monster = units[0];
        monster["id"] = 7201;
        monster["key"] = "Test_Monster";
        monster["hpMax"] = 100;
        monster["levelAddProperties"] = nlohmann::json::array();
        monster["resPath"] = "Units/Monster_Slime.prefab";
        units.push_back(monster);
        nlohmann::json tower = units[0];
        tower["id"] = 7202;
        tower["key"] = "Test_Tower";
        tower["atk"] = 10;
        tower["originLevel"] = 1;
        tower["levelAddProperties"] = {{5, 5.0}};
        units.push_back(tower);
        tableOverrides["tbl_tblunit"] = units;
        nlohmann::json passes = ShippedRows("tbl_tblpass");
        // The factor is added to 1 before it multiplies the maximum: for the monster's 100 hit
        // points, 0.5 gives 150, -0.2 gives 80 and 0.0 leaves 100.
        for (auto [id, factor] : {std::pair{91, 0.5}, std::pair{92, -0.2}, std::pair{93, 0.0}}) {
            nlohmann::json p = passes[0];
            p["id"] = id;
            p["HPFactor"] = factor;
            passes.push_back(p);
        }
        tableOverrides["tbl_tblpass"] = passes;
    }

    // Level 0 leaves the row's origin level in force: Test_Tower spawned that way reads attack 15,
    // which is 10 plus one level of 5.
    BattleActor* Spawn(const char* id, int camp, int level = 0) {
        auto a = Args(id, camp);
        a.Level = level;
        return SpawnNow(a).Actor();
    }
    // The amount is positive, as Sub does the subtracting. The reason travels with the change and
    // ends up as the actor's death reason when the hit is lethal.
    static void Hit(BattleActor* u, float amount, E_PropertyChangeReason reason = E_PropertyChangeReason::Damage) {
        u->propertyCmpt->ChangeBaseValue(T::HP, E_PropertyChangeType::Sub, amount, reason);
    }
};

TEST_F(PropertyTest, BaseValuesComeFromTheUnitRow) {
    BattleActor* u = Spawn("Tower_Archer", 0);
    ASSERT_TRUE(u);
    const cfg::UnitConfig& row = *u->config;
    // Most expectations come from the unit's own row, but the search range comes from the global
    // table, and the rates start at 1 so that they leave a product unchanged.
    struct Case {
        T type;
        float value;
    } cases[] = {
        {T::MoveSpeed, row.MoveSpeed},     {T::HPMax, float(row.HpMax)},   {T::HP, float(row.HpMax)},
        {T::Attack, float(row.Atk)},       {T::AttackRange, row.AtkRange}, {T::AttackInterval, row.AtkInterval},
        {T::AttackRate, 1.0f},             {T::AtkTargetNum, float(row.TargetNum)},
        {T::SearchRange, DataTableModule::Tables()->TblGlobal.UnitSearchRange()},
        {T::SkillCdRate, 1.0f},            {T::CritDamageRate, 1.0f},      {T::MissingRate, 0.0f},
        {T::Level, float(row.OriginLevel)}, {T::ReflectDmg, 0.0f},         {T::Count, 0.0f},
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(u->propertyCmpt->Get(c.type), c.value) << int(c.type);
    EXPECT_FLOAT_EQ(u->atk(), float(row.Atk));
    EXPECT_FLOAT_EQ(u->searchRange(), DataTableModule::Tables()->TblGlobal.UnitSearchRange());
}

TEST_F(PropertyTest, ThePassHpFactorRaisesEnemiesAndHitPointsKeepTheirShare) {
    // Pass 92 is the odd case: the maximum falls to 80 while the hit points stay at 100 until
    // something changes them. With pass 91 they rise with the maximum straight away, from 100 to
    // 150.
    struct Case {
        int pass;
        float hpMax, hp, afterFirstChange;
    } cases[] = {{91, 150, 150, 150}, {92, 80, 100, 80}, {93, 100, 100, 100}};
    for (const Case& c : cases) {
        GamePlayDatabase::Instance().SetPassID(c.pass);
        BattleActor* m = Spawn("Test_Monster", 1);
        ASSERT_TRUE(m);
        EXPECT_FLOAT_EQ(m->MaxHealth(), c.hpMax) << c.pass;
        EXPECT_FLOAT_EQ(m->Health(), c.hp) << c.pass;
        // Adding zero still runs the full change, including the cap at the maximum, which is what
        // brings 100 down to 80 for pass 92.
        m->propertyCmpt->ChangeBaseValue(T::HP, E_PropertyChangeType::Add, 0.0f, E_PropertyChangeReason::None);
        EXPECT_FLOAT_EQ(m->Health(), c.afterFirstChange) << c.pass;
        // The player's side never takes the factor.
        EXPECT_FLOAT_EQ(Spawn("Test_Tower", 0)->MaxHealth(), 1000.0f) << c.pass;
    }
}

TEST_F(PropertyTest, HitPointsFollowAGrowingMaximumRoundedHalfToEven) {
    BattleActor* m = Spawn("Test_Monster", 1);
    ASSERT_TRUE(m);
    BACmpt_Property* p = m->propertyCmpt;
    // The maximum starts at 100. Raised to 125, 50 hit points become 62.5 and round to the even
    // 62, while 30 become 37.5 and round to 38. Zero stays zero. A maximum lowered to 80 does not
    // scale the 50 hit points down.
    struct Case {
        float hp, raiseBy, expected;
    } cases[] = {{50, 25, 62}, {30, 25, 38}, {0, 25, 0}, {50, -20, 50}};
    for (const Case& c : cases) {
        // Clears the previous case's raise first. Otherwise the raises would pile up, and the hit
        // points set next would be a share of the wrong maximum.
        p->SetPropertyFixedDeltaValue(T::HPMax, 0.0f);
        p->SetBaseValue(T::HP, c.hp, E_PropertyChangeReason::None);
        p->ChangeProperty(T::HPMax, E_PropertyChangeType::Add, c.raiseBy, 0.0f);
        EXPECT_FLOAT_EQ(m->Health(), c.expected) << c.hp << " +" << c.raiseBy;
    }
    // A heal beyond the maximum stops there.
    p->SetPropertyFixedDeltaValue(T::HPMax, 0.0f);
    p->ChangeBaseValue(T::HP, E_PropertyChangeType::Add, 1000.0f, E_PropertyChangeReason::None);
    EXPECT_FLOAT_EQ(m->Health(), 100.0f);
}

TEST_F(PropertyTest, ALethalChangeKillsInsideItAndAnnouncesItselfLast) {
    // One hit takes exactly the 30 hit points left and the other overshoots by 15. Both must
    // report a new value of 0, not -15.
    for (float hit : {30.0f, 45.0f}) {
        BattleActor* m = Spawn("Test_Monster", 1);
        ASSERT_TRUE(m);
        m->propertyCmpt->SetBaseValue(T::HP, 30.0f, E_PropertyChangeReason::None);
        std::vector<std::string> journal;
        auto dead = QVEventDeliver<BattleActor*>::FromClosure([&](BattleActor* u) {
            journal.push_back("dead hp=" + std::to_string(int(u->Health())));
        });
        auto destroy = QVEventDeliver<BattleActor*>::FromClosure([&](BattleActor* u) {
            journal.push_back("destroy hp=" + std::to_string(int(u->Health())));
        });
        auto change = QVEventDeliver<BattleActor*, E_PropertyType, float, float, E_PropertyChangeReason>::FromClosure(
            [&](BattleActor*, E_PropertyType t, float nv, float ov, E_PropertyChangeReason r) {
                if (t == T::HP)
                    journal.push_back("hp " + std::to_string(int(ov)) + "->" + std::to_string(int(nv)) + " r" +
                                      std::to_string(int(r)));
            });
        EventModule::AddListener<E_GameEvent::BattleActorDead>(dead);
        EventModule::AddListener<E_GameEvent::BattleActorDestroy>(destroy);
        EventModule::AddListener<E_GameEvent::PropertyChange>(change);
        Hit(m, hit, E_PropertyChangeReason::CritDamage);
        // The death and destroy listeners still read 30 because they run before the new value is
        // stored. The change event comes last, and r3 is the numeric value of CritDamage.
        EXPECT_EQ(journal, (std::vector<std::string>{"dead hp=30", "destroy hp=30", "hp 30->0 r3"})) << hit;
        EXPECT_EQ(m->deathReson, E_PropertyChangeReason::CritDamage);
        EXPECT_TRUE(Units()->Camp2.allUnits.empty());
        // The pooled object keeps its reset entries.
        EXPECT_FLOAT_EQ(m->propertyCmpt->Entry(T::HP).baseValue, 0.0f);
        EXPECT_EQ(m->propertyCmpt->Entry(T::HP).propertyType, T::None);
        // The closures hold references to this round's journal, so they must be gone before it is
        // destroyed and the next round registers its own.
        EventModule::RemoveListener<E_GameEvent::BattleActorDead>(dead);
        EventModule::RemoveListener<E_GameEvent::BattleActorDestroy>(destroy);
        EventModule::RemoveListener<E_GameEvent::PropertyChange>(change);
    }
}

TEST_F(PropertyTest, IntegerReadsRoundHalfToEvenAndFlagsAreNotCounted) {
    BattleActor* u = Spawn("Test_Tower", 0);
    ASSERT_TRUE(u);
    BACmpt_Property* p = u->propertyCmpt;
    // Takes off whatever fixed share the entry holds, so the reads below see the base value alone.
    // With a leftover of 5, a base of 2.5 would become 7.5 and read as 8.
    p->ChangeProperty(T::Attack, E_PropertyChangeType::Sub, p->Entry(T::Attack).fixedDeltaValue, 0.0f);
    // Ties go to the even neighbour on both sides of zero, and a value too large for an int stops
    // at the largest int instead of wrapping.
    struct Case {
        float value;
        int expected;
    } cases[] = {{2.5f, 2}, {3.5f, 4}, {-2.5f, -2}, {2.6f, 3}, {1e12f, 2147483647}};
    for (const Case& c : cases) {
        p->SetBaseValue(T::Attack, c.value, E_PropertyChangeReason::None);
        EXPECT_EQ(p->GetInt(T::Attack), c.expected) << c.value;
    }
    p->ChangeBattleFlag(E_BattleFlagType::Invincible, E_PropertyChangeType::Add);
    p->ChangeBattleFlag(E_BattleFlagType::Invincible, E_PropertyChangeType::Add);
    p->ChangeBattleFlag(E_BattleFlagType::SuperArmor, E_PropertyChangeType::Add);
    EXPECT_TRUE(p->HasBattleFlag(E_BattleFlagType::Invincible));
    // One removal undoes two additions, since a flag is either set or not. Callers that overlap on
    // the same flag therefore cannot rely on matching pairs. The other flag is left alone.
    p->ChangeBattleFlag(E_BattleFlagType::Invincible, E_PropertyChangeType::Sub);
    EXPECT_FALSE(p->HasBattleFlag(E_BattleFlagType::Invincible));
    EXPECT_TRUE(p->HasBattleFlag(E_BattleFlagType::SuperArmor));
}

TEST_F(PropertyTest, LevelRatesChangeEveryUnitAtOnceWithoutAUnitChange) {
    BattleActor* a = Spawn("Tower_Archer", 0);
    ASSERT_TRUE(a);
    const float attack = a->atk(), range = a->attackRange();
    int unitChanges = 0, levelChanges = 0;
    EventModule::AddListener<E_GameEvent::PropertyChange>(
        QVEventDeliver<BattleActor*, E_PropertyType, float, float, E_PropertyChangeReason>::FromClosure(
            [&](BattleActor*, E_PropertyType, float, float, E_PropertyChangeReason) { ++unitChanges; }));
    EventModule::AddListener<E_GameEvent::ChangeLevelProperty>(
        QVEventDeliver<E_LevelPropertyType>::FromClosure([&](E_LevelPropertyType) { ++levelChanges; }));
    BattleSys_Property* sys = BattleSys_Property::Instance();
    // Level rates are whole percents, so 20 multiplies attack by 1.2. The rate given to
    // PropertyUtil::ChangeProperty is a fraction, where 0.5 means half.
    sys->ChangeLevelProperty(E_LevelPropertyType::AttackPercent, E_PropertyChangeType::Add, 0.0f, 20.0f);
    EXPECT_FLOAT_EQ(a->atk(), attack * 1.2f);
    EXPECT_FLOAT_EQ(a->attackRange(), range);
    // Code listening only for PropertyChange does not notice a level rate; ChangeLevelProperty is
    // the event that announces it.
    EXPECT_EQ(unitChanges, 0);
    EXPECT_EQ(levelChanges, 1);
    sys->ChangeLevelProperty(E_LevelPropertyType::AttackPercent, E_PropertyChangeType::Sub, 0.0f, 20.0f);
    EXPECT_FLOAT_EQ(a->atk(), attack);

    // One revive at the level start; the revive page takes it; a jump restores it.
    EXPECT_FLOAT_EQ(sys->GetLevelFixedProperty(E_LevelPropertyType::ReviveCount), 1.0f);
    // The count lives in the fixed share, so the 1 goes in the third argument and the rate stays
    // 0.
    sys->ChangeLevelProperty(E_LevelPropertyType::ReviveCount, E_PropertyChangeType::Sub, 1.0f, 0.0f);
    EXPECT_FLOAT_EQ(sys->GetLevelFixedProperty(E_LevelPropertyType::ReviveCount), 0.0f);
    EventModule::BroadCast<E_GameEvent::JumpToLevel>(2);
    EXPECT_FLOAT_EQ(sys->GetLevelFixedProperty(E_LevelPropertyType::ReviveCount), 1.0f);
}

TEST_F(PropertyTest, LevelGrowthFollowsTheLevelAndPlaysTheMergeAnimation) {
    int mergeAnims = 0;
    auto& n = BattleUnitsNeighbours::Get();
    // These hooks have to be in place before the spawn, because the spawn itself already plays the
    // animation and sets the scale.
    n.hasView = [](const BattleActor&) { return true; };
    n.playMergeAnim = [&](BattleActor&) { ++mergeAnims; };
    std::vector<float> scales;
    n.setScale = [&](BattleActor&, float s) { scales.push_back(s); };
    // Gives each level its own scale: 1.25 at level 1, 1.5 at level 2 and 1.75 at level 3.
    n.getScaleByLevel = [](const BattleActor&, int level) { return 1.0f + 0.25f * float(level); };

    // Origin level 1, +5 attack per level: carried from the initialisation;
    // the spawn's own level set plays the animation though the level stays.
    BattleActor* t = Spawn("Test_Tower", 0);
    ASSERT_TRUE(t);
    EXPECT_FLOAT_EQ(t->atk(), 15.0f);
    EXPECT_EQ(mergeAnims, 1);
    EXPECT_FLOAT_EQ(scales.back(), 1.25f);
    // A merge from 1 to 3, then a fall back to 2.
    t->propertyCmpt->SetBaseValue(T::Level, 3.0f, E_PropertyChangeReason::None);
    EXPECT_FLOAT_EQ(t->atk(), 25.0f);
    // Growth is worked out from the current level and does not pile up: 10 + 3 * 5 is 25, and back
    // at level 2 it is 10 + 2 * 5, or 20. The drop plays the animation too, making three with the
    // spawn and the rise.
    t->propertyCmpt->SetBaseValue(T::Level, 2.0f, E_PropertyChangeReason::None);
    EXPECT_FLOAT_EQ(t->atk(), 20.0f);
    EXPECT_EQ(mergeAnims, 3);
    EXPECT_FLOAT_EQ(scales.back(), 1.5f);

    // The archer grows 2 per level from origin 0: spawned at level 3.
    BattleActor* a = Spawn("Tower_Archer", 0, 3);
    ASSERT_TRUE(a);
    EXPECT_FLOAT_EQ(a->atk(), float(a->config->Atk) + 6.0f);
}

TEST_F(PropertyTest, AHitPointChangeThroughTheHelperCountsTheHealBonusBothWays) {
    BattleActor* m = Spawn("Test_Monster", 1);
    ASSERT_TRUE(m);
    m->propertyCmpt->SetBaseValue(T::ExtraRecover, 5.0f, E_PropertyChangeReason::None);
    // The bonus enlarges the amount whichever way it goes: the loss is 10 + 5, leaving 85.
    PropertyUtil::ChangeProperty(m, T::HP, E_PropertyChangeType::Sub, 10.0f, 0.0f);
    EXPECT_FLOAT_EQ(m->Health(), 85.0f);
    // The rate is taken from the maximum, not from the current 85: 5 percent of 100 plus the bonus
    // of 5 gives 10, so 95.
    PropertyUtil::ChangeProperty(m, T::HP, E_PropertyChangeType::Add, 0.0f, 0.05f);
    EXPECT_FLOAT_EQ(m->Health(), 95.0f);
    // Starting at -1 shows that the call really writes both outputs, here the fixed and rate
    // shares it applied.
    float fixedOut = -1, rateOut = -1;
    PropertyUtil::ChangeProperty(m, T::Attack, E_PropertyChangeType::Add, 3.0f, 0.5f, fixedOut, rateOut);
    EXPECT_FLOAT_EQ(fixedOut, 3.0f);
    EXPECT_FLOAT_EQ(rateOut, 0.5f);
    // The fixed share is added before the rate multiplies, so the 3 is raised by half as well.
    EXPECT_FLOAT_EQ(m->atk(), (float(m->config->Atk) + 3.0f) * 1.5f);
}

// A property snapshot's clone comes from the shared pool with a copy of every
// entry; one given back is cleared before the pool hands it out again.
TEST(ActorPropertyTest, ACloneCopiesEveryEntryIntoAPooledSnapshot) {
    // The pool outlives a single test, and the count of 1 below holds only if it starts empty.
    Quarn::StaticSimplePool::ClearAllForTests();
    ActorProperty source;
    for (int i = 0; i < BACmpt_Property::kEntryCount; ++i)
        source.entries[static_cast<size_t>(i)] = {static_cast<T>(i), 1.0f * i, 2.0f * i, 0.1f * i, 3.0f * i};
    std::unique_ptr<ActorProperty> copy = source.Clone();
    ASSERT_TRUE(copy);
    EXPECT_NE(copy.get(), &source);
    EXPECT_EQ(copy->entries, source.entries);
    EXPECT_EQ(copy->entries.size(), 32u);

    // The raw pointer is kept because the move empties the owning one. It stays readable after the
    // release, as the pool holds the object.
    ActorProperty* pooled = copy.get();
    ActorProperty::Release(std::move(copy));
    EXPECT_EQ(ActorProperty::Pool().Count(), 1);
    EXPECT_EQ(pooled->entries, ActorProperty{}.entries) << "cleared as it goes back";
    std::unique_ptr<ActorProperty> again = source.Clone();
    EXPECT_EQ(again.get(), pooled) << "taken from the pool";
    EXPECT_EQ(again->entries, source.entries);
    // Entry 5 was filled with a final value of 3 * 5 = 15, which the clone must keep when its
    // source changes.
    source.entries[5].finalValue = 99.0f;
    EXPECT_FLOAT_EQ(again->entries[5].finalValue, 15.0f) << "a copy, not a view";
    ActorProperty::Release(std::move(again));
    Quarn::StaticSimplePool::ClearAllForTests();
}

}  // namespace
