// Damage, heal and kill rules with scripted random draws: miss, critical hit,
// half-to-even rounding, tag bonus, invincibility, overkill and kill
// triggers, hit buffs, lifesteal, heals and outright kills.
#include "battle/board/BattleDamage.h"
#include "config/records/BulletConfigX.h"
#include "tests/battle/BattleFixture.h"
#include "engine/core/Random.h"

namespace {

using namespace BattleUtil;
using cfg::E_PropertyType;
using cfg::E_TagType;

// Checks the damage code by replacing what surrounds it with recorders. The fixture hooks the unit
// neighbours and the damage event, so triggers, buffs, be-hit animations and events land in lists
// that the tests compare. A test queues the miss and crit draws, makes a monster with chosen hit
// points, strikes it, and then reads the result, the remaining hit points and the records. The
// onTrigger and onBuff callbacks let a test destroy a unit in the middle of a hit.
struct TriggerRecord {
    int32_t unitGuid;
    E_ActionTriggerType trigger;
    int32_t otherGuid;
    bool unitStillLive;
};

class DamageTest : public BattleFixture {
protected:
    void SetUp() override {
        BattleFixture::SetUp();
        auto& n = BattleUnitsNeighbours::Get();
        // The record is taken before onTrigger runs, so unitStillLive tells the state on arrival
        // even if the callback then destroys the unit. An otherGuid of 0 means that no other unit
        // was passed.
        n.fireBuffTrigger = [this](BattleActor& u, E_ActionTriggerType t, BattleActor* other) {
            triggers.push_back({u.GUID(), t, other ? other->GUID() : 0, BattleActorUnit(&u).Alive()});
            if (onTrigger) onTrigger(u, t);
        };
        // The effects are handed over unfiltered; matching their masks against the target is left
        // to the code under test.
        n.getTagEffects = [this](const BattleActor&, std::vector<BattleUnitsNeighbours::TagDamageBonus>& out) {
            out.insert(out.end(), tagEffects.begin(), tagEffects.end());
        };
        // One string holds the whole call: "Slowx1/8" is the buff Slow with 1 layer and a dot
        // value of 8.
        n.addBuffWithDot = [this](BattleActor&, const std::string& id, int layers, int dot) {
            buffs.push_back(id + "x" + std::to_string(layers) + "/" + std::to_string(dot));
            if (onBuff) onBuff();
        };
        n.playBeHitAnimation = [this](BattleActor&) { ++beHits; };
        listener = GameEventDeliver<E_GameEvent::DamageOrHeal>::FromClosure(
            [this](BattleUtil::DamageInfo info) { events.push_back(info); });
        EventModule::AddListener<E_GameEvent::DamageOrHeal>(listener);
        // The tower is spawned before the scripted source takes over, so its spawning cannot use
        // up a queued draw.
        tower = SpawnNow(Args("Tower_Archer", 0)).Actor();
        ASSERT_TRUE(tower);
        // From here every draw of the shared source is scripted.
        random = std::make_unique<engine::ScriptedRandom>();
        random->SetStrict(true);
    }
    void TearDown() override {
        // The scripted source goes first, so the base teardown does not run against its queue.
        random.reset();
        BattleFixture::TearDown();
    }
    // The next two draws: the miss draw, then the crit draw.
    void Script(float first, float second) { random->Queue({first, second}); }

    // Makes a monster one unit to the right of the tower's side of the board, or returns null if
    // the spawn fails. HPMax is written before HP, so the new hit points are never set against the
    // template's own maximum.
    BattleActor* Monster(float hp, float hpMax = 60.0f) {
        BattleActor* m = SpawnNow(Args("Monster_Slime", 1, {1, 0, 0})).Actor();
        if (!m) return nullptr;
        m->propertyCmpt->SetBaseValue(E_PropertyType::HPMax, hpMax, E_PropertyChangeReason::None);
        m->propertyCmpt->SetBaseValue(E_PropertyType::HP, hp, E_PropertyChangeReason::None);
        return m;
    }
    static void Set(BattleActor* u, E_PropertyType t, float v) {
        u->propertyCmpt->SetBaseValue(t, v, E_PropertyChangeReason::None);
    }
    static float HP(BattleActor* u) { return u->propertyCmpt->Get(E_PropertyType::HP); }
    // With the defaults a hit deals its plain damage and cannot crit, since a rate of 0 beats no
    // draw. A crit multiplies by critRateFactor, here 2.
    ConfigBulletHit Bullet(float damage, float factor = 1.0f, float critRate = 0.0f, float critRateFactor = 2.0f) {
        return {tower, damage, factor, critRate, critRateFactor};
    }

    std::unique_ptr<engine::ScriptedRandom> random;
    BattleActor* tower = nullptr;
    std::vector<TriggerRecord> triggers;
    std::vector<BattleUnitsNeighbours::TagDamageBonus> tagEffects;
    std::vector<std::string> buffs;
    std::vector<BattleUtil::DamageInfo> events;
    int beHits = 0;
    std::function<void(BattleActor&, E_ActionTriggerType)> onTrigger;  // after the record
    std::function<void()> onBuff;                                       // after the record
    GameEventDeliver<E_GameEvent::DamageOrHeal> listener;
};

TEST_F(DamageTest, MissCritAndRoundingTable) {
    // Both comparisons are strict: a miss needs a draw below missingRate and a crit a draw below
    // critRate, so an equal draw does neither. The rounding rows belong together: 9 * 0.5 = 4.5
    // goes down to 4 and 5 * 1.5 = 7.5 goes up to 8, which neither rounding halves up nor cutting
    // off the fraction would give.
    struct Case {
        const char* name;
        float missingRate, r1, r2, damage, factor, critRate;
        int applied;
        bool crit;
    } cases[] = {
        {"never missed at rate 0", 0.0f, 0.0f, 1.0f, 10, 1.0f, 0.0f, 10, false},
        {"rate 1 misses a draw below 1", 1.0f, 0.999f, 1.0f, 10, 1.0f, 0.0f, 0, false},
        {"rate 0.25 misses a draw of 0.2", 0.25f, 0.2f, 1.0f, 10, 1.0f, 0.0f, 0, false},
        {"rate 0.25 hits a draw of 0.25", 0.25f, 0.25f, 1.0f, 10, 1.0f, 0.0f, 10, false},
        {"rate 1 hits a draw of exactly 1", 1.0f, 1.0f, 1.0f, 10, 1.0f, 0.0f, 10, false},
        {"4.5 rounds to 4", 0.0f, 0.5f, 1.0f, 9, 0.5f, 0.0f, 4, false},
        {"7.5 rounds to 8", 0.0f, 0.5f, 1.0f, 5, 1.5f, 0.0f, 8, false},
        {"crit when the rate beats the draw", 0.0f, 0.5f, 0.25f, 10, 1.0f, 0.5f, 20, true},
        {"no crit when the draw equals the rate", 0.0f, 0.5f, 0.5f, 10, 1.0f, 0.5f, 10,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new monster for each row keeps the starting hit points at 50 whatever the row before
        // it dealt.
        BattleActor* m = Monster(50);
        ASSERT_TRUE(m);
        Set(m, E_PropertyType::MissingRate, c.missingRate);
        events.clear();
        triggers.clear();
        Script(c.r1, c.r2);
        EXPECT_EQ(Damage(m, Bullet(c.damage, c.factor, c.critRate)), c.applied);
        EXPECT_FLOAT_EQ(HP(m), 50.0f - static_cast<float>(c.applied));
        // In this table an applied value of 0 stands for a miss. A row that hits for 0 would need
        // its own flag, as it would wrongly land in this branch.
        if (c.applied == 0) {
            // A miss: no trigger, no event, and no second draw.
            EXPECT_TRUE(events.empty());
            EXPECT_TRUE(triggers.empty());
            EXPECT_EQ(random->Pending(), 1u);
            // The unused crit draw has to go, or the next row would take it as its miss draw.
            random->ClearQueue();
        } else {
            ASSERT_EQ(events.size(), 1u);
            EXPECT_EQ(events[0].crit, c.crit);
            EXPECT_EQ(events[0].value, static_cast<float>(c.applied));
            EXPECT_EQ(events[0].target, m);
            EXPECT_EQ(events[0].attacker, tower);
            // The attacker's trigger comes before the target's. There are just two because 50 hit
            // points outlast the largest hit here, 20.
            ASSERT_EQ(triggers.size(), 2u);
            EXPECT_EQ(triggers[0].trigger, E_ActionTriggerType::CauseAttack);
            EXPECT_EQ(triggers[0].unitGuid, tower->GUID());
            EXPECT_EQ(triggers[1].trigger, E_ActionTriggerType::BeAttack);
            EXPECT_EQ(triggers[1].otherGuid, tower->GUID());
        }
        Units()->DestroyBattleActor(m);
    }
}

TEST_F(DamageTest, TagBonusAppliesWhenEveryBitOfTheMaskIsOnTheTarget) {
    const int32_t human = static_cast<int32_t>(E_TagType::Human), little = static_cast<int32_t>(E_TagType::Little);
    // Monster_Slime carries Little only.
    struct Case {
        // A mask of 0 has no bit that the target could lack, so it matches and gives the bonus.
        // Little together with Human fails, because one of the two bits is missing.
        int32_t mask;
        int applied;
    } cases[] = {{little, 20}, {human, 10}, {little | human, 10}, {0, 20}};
    for (const Case& c : cases) {
        // The bonus is a flat 5 and 50 percent: 10 * 1.5 + 5 = 20. Scaling after adding the flat
        // part would give 22.5.
        tagEffects = {{c.mask, 5.0f, 50.0f}};
        BattleActor* m = Monster(50);
        ASSERT_TRUE(m);
        Script(0.5f, 1.0f);
        EXPECT_EQ(Damage(m, Bullet(10)), c.applied) << c.mask;
        Units()->DestroyBattleActor(m);
    }
    // Two matching effects add their parts.
    tagEffects = {{little, 5.0f, 50.0f}, {little, 1.0f, 50.0f}};
    // The percentages are summed before they scale, so two of 50 double the damage; compounding
    // them would give 10 * 2.25 + 6 = 28.5.
    BattleActor* m = Monster(50);
    Script(0.5f, 1.0f);
    EXPECT_EQ(Damage(m, Bullet(10)), 26);  // 6 + 10 * 2
}

TEST_F(DamageTest, InvincibleTargetsTakeNothingButAreStillHit) {
    BattleActor* m = Monster(50);
    ASSERT_TRUE(m);
    m->propertyCmpt->ChangeBattleFlag(E_BattleFlagType::Invincible, E_PropertyChangeType::Add);
    // Time has to move off 0 first, or the first-hit time could not be told from 0 below.
    engine::Engine::Tick(0.5f);
    Script(0.5f, 1.0f);
    EXPECT_EQ(Damage(m, Bullet(10)), 0);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].value, 0.0f);  // the bullet's event reports the zero it asked for
    EXPECT_EQ(beHits, 1);
    EXPECT_GT(tower->battleCmpt->firstCauseDmgTime, 0.0f);
    const float first = tower->battleCmpt->firstCauseDmgTime;
    // An effect's damage reports its amount.
    EXPECT_EQ(DamageF(m, nullptr, 7.9f, E_PropertyChangeReason::Damage, cfg::E_DamageType::Fire, false), 0.0f);
    ASSERT_EQ(events.size(), 2u);
    // The fraction is cut off, not rounded: 7.9 is reported as 7. The call itself still returns 0,
    // the amount applied.
    EXPECT_EQ(events[1].value, 7.0f);
    EXPECT_EQ(events[1].damageType, cfg::E_DamageType::Fire);
    EXPECT_EQ(beHits, 2);
    EXPECT_FLOAT_EQ(HP(m), 50.0f);
    // The clock moves on so that a second write to firstCauseDmgTime would show as a different
    // value.
    engine::Engine::Tick(0.5f);
    EXPECT_EQ(Damage(m, tower, 3, E_PropertyChangeReason::Damage, cfg::E_DamageType::Normal, false), 0);
    EXPECT_EQ(tower->battleCmpt->firstCauseDmgTime, first);  // set on the first hit only
}

TEST_F(DamageTest, FractionalHitPointsAndOverkill) {
    BattleActor* a = Monster(3.2f);
    ASSERT_TRUE(a);
    // The result is what the target lost, rounded up to a whole number: 3.2 becomes 4, and the
    // attacker's total grows by the same 4.
    EXPECT_EQ(Damage(a, tower, 10, E_PropertyChangeReason::Damage, cfg::E_DamageType::Normal, false), 4);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events.back().value, 10.0f);  // asked, not applied
    EXPECT_EQ(tower->battleCmpt->causeTotalDmg, 4.0f);
    EXPECT_EQ(Units()->Camp2.allUnits.size(), 0u);

    BattleActor* b = Monster(3.2f);
    ASSERT_TRUE(b);
    // The float form returns the loss as it is, 3.2, without rounding up.
    EXPECT_FLOAT_EQ(DamageF(b, tower, 10.0f, E_PropertyChangeReason::Damage, cfg::E_DamageType::Normal, false), 3.2f);

    // Overkill: the kill triggers fire when the hit points before were at
    // most the damage, with the victim still standing; no be-hit on the dead.
    BattleActor* c = Monster(6);
    ASSERT_TRUE(c);
    // The id is kept beforehand because the hit ends the unit, while the trigger records name
    // units by id.
    const int32_t cg = c->GUID();
    triggers.clear();
    beHits = 0;
    Script(0.5f, 1.0f);
    EXPECT_EQ(Damage(c, Bullet(100)), 6);
    // The kill pair follows the attack pair, so a lethal hit fires CauseAttack, BeAttack,
    // CauseKill and BeKill in that order.
    ASSERT_EQ(triggers.size(), 4u);
    EXPECT_EQ(triggers[2].trigger, E_ActionTriggerType::CauseKill);
    EXPECT_EQ(triggers[2].otherGuid, cg);
    EXPECT_EQ(triggers[3].trigger, E_ActionTriggerType::BeKill);
    EXPECT_EQ(triggers[3].unitGuid, cg);
    EXPECT_TRUE(triggers[3].unitStillLive);
    EXPECT_EQ(beHits, 0);
    // Exactly lethal also counts; one short does not.
    BattleActor* d = Monster(6);
    triggers.clear();
    Script(0.5f, 1.0f);
    EXPECT_EQ(Damage(d, Bullet(5)), 5);
    EXPECT_EQ(triggers.size(), 2u);
}

TEST_F(DamageTest, EmitterHitsAddHitBuffsThenCustomBuffsOnlyToSurvivors) {
    // A shipped row is the base so that the other columns keep valid values; just the fields under
    // test are replaced.
    nlohmann::json row = ShippedRows("tbl_tblbulletx")[0];
    row["HitBuff"] = {"Slow", "Burn"};
    row["damageFactor"] = 0.5;
    row["DamageType"] = 2;
    const cfg::BulletConfigX config(row);
    const std::vector<std::string> custom{"Mark"};
    EmitterBulletHit hit;
    hit.Owner = BattleActorUnit(tower);
    hit.Damage = 7.2f;
    // The hit keeps plain pointers to the buff list and the config, so both must outlive its use.
    hit.CustomBuff = &custom;
    hit.BulletConfig = &config;

    BattleActor* m = Monster(50);
    ASSERT_TRUE(m);
    Script(0.5f, 1.0f);
    EXPECT_FLOAT_EQ(BulletDamageUnitF(hit, m), 3.6f);  // no rounding
    // The last number is the hit's own damage rounded up, before damageFactor: 7.2 gives 8,
    // although 7.2 * 0.5 = 3.6 is dealt. Config buffs come before custom ones.
    EXPECT_EQ(buffs, (std::vector<std::string>{"Slowx1/8", "Burnx1/8", "Markx1/8"}));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].damageType, cfg::E_DamageType::Fire);
    // The event carries 3.6 cut off to 3, while the target loses the full 3.6.
    EXPECT_EQ(events[0].value, 3.0f);

    buffs.clear();
    Script(0.5f, 1.0f);
    EXPECT_EQ(BulletDamageUnit(hit, m), 4);  // 3.6 rounds to 4; hit buffs only
    EXPECT_EQ(buffs, (std::vector<std::string>{"Slowx1/8", "Burnx1/8"}));

    buffs.clear();
    hit.Damage = 1000.0f;
    Script(0.5f, 1.0f);
    BulletDamageUnitF(hit, m);
    EXPECT_TRUE(buffs.empty());  // a killing hit adds none
    EXPECT_EQ(Units()->Camp2.allUnits.size(), 0u);

    // An owner that has died leaves the hit without an attacker.
    BattleActor* other = Monster(50);
    // The hit still refers to the tower after this. The damage goes on, 2 * 0.5 = 1, but with no
    // CauseAttack trigger and no attacker in the event.
    Units()->DestroyBattleActor(tower);
    triggers.clear();
    hit.Damage = 2.0f;
    Script(0.5f, 1.0f);
    EXPECT_FLOAT_EQ(BulletDamageUnitF(hit, other), 1.0f);
    ASSERT_EQ(triggers.size(), 1u);
    EXPECT_EQ(triggers[0].trigger, E_ActionTriggerType::BeAttack);
    EXPECT_EQ(triggers[0].otherGuid, 0);
    EXPECT_EQ(events.back().attacker, nullptr);
}

// A trigger or a hit buff may end a unit in the middle of an emitter hit:
// each later step must see it, whatever the hit looked like before.
TEST_F(DamageTest, EmitterHitStopsWhereATriggerOrBuffEndsAUnit) {
    nlohmann::json row = ShippedRows("tbl_tblbulletx")[0];
    row["HitBuff"] = {"Slow", "Burn"};
    // A factor of 1 makes the dealt damage equal the hit's damage, so the table needs no scaling.
    row["damageFactor"] = 1.0;
    const cfg::BulletConfigX config(row);
    const std::vector<std::string> custom{"Mark"};
    struct Case {
        const char* what;
        float damage;
        // Which unit to end, and when: on this trigger, or (None) after the first hit buff.
        bool endAttacker;
        E_ActionTriggerType on;
        // What the call returns: 0 if the target is gone before the damage lands, and 50 for a hit
        // of 100, since the target has no more than that to lose.
        float dealt;
        size_t damageEvents;
        int beHits;
        std::vector<std::string> buffs;
    };
    const Case cases[] = {
        {"the victim ended by its be-attack trigger takes nothing", 5, false, E_ActionTriggerType::BeAttack, 0, 0, 0, {}},
        {"the victim ended by its be-kill trigger takes nothing", 100, false, E_ActionTriggerType::BeKill, 0, 0, 0, {}},
        {"an attacker ended by its cause-kill trigger leaves the hit without one", 100, true,
         E_ActionTriggerType::CauseKill, 50, 1, 0, {}},
        {"an attacker ended by its cause-attack trigger gives no bonus, the hit goes on", 5, true,
         E_ActionTriggerType::CauseAttack, 5, 1, 1, {"Slowx1/5", "Burnx1/5", "Markx1/5"}},
        {"a victim ended by its first hit buff gets no other", 5, false, E_ActionTriggerType::None, 5, 1, 1,
         {"Slowx1/5"}},
    };
    for (const Case& k : cases) {
        // The case may destroy its attacker, so it gets its own and the fixture's tower stays out
        // of it.
        BattleActor* attacker = SpawnNow(Args("Tower_Archer", 0)).Actor();
        BattleActor* m = Monster(50);
        ASSERT_TRUE(attacker && m) << k.what;
        // This is the unit that the case ends, which may be the attacker and not the target of the
        // hit.
        BattleActor* victim = k.endAttacker ? attacker : m;
        bool ended = false;
        auto end = [&] {
            if (ended) return;
            // The flag goes up before the destroy call, so a trigger raised from inside it cannot
            // end the unit twice.
            ended = true;
            Units()->DestroyBattleActor(victim);
        };
        onTrigger = [&](BattleActor& u, E_ActionTriggerType t) {
            if (t == k.on && &u == victim) end();
        };
        // The callback runs after the buff is recorded, so Slow is in the list while Burn and Mark
        // never arrive.
        onBuff = [&] {
            if (k.on == E_ActionTriggerType::None) end();
        };
        EmitterBulletHit hit;
        hit.Owner = BattleActorUnit(attacker);
        hit.Damage = k.damage;
        hit.CustomBuff = &custom;
        hit.BulletConfig = &config;
        buffs.clear();
        events.clear();
        beHits = 0;
        Script(0.5f, 1.0f);
        EXPECT_FLOAT_EQ(BulletDamageUnitF(hit, m), k.dealt) << k.what;
        // A trigger that never fired would leave the unit alive and the case would prove nothing.
        EXPECT_TRUE(ended) << k.what;
        EXPECT_EQ(events.size(), k.damageEvents) << k.what;
        if (!events.empty()) {
            EXPECT_EQ(events.back().attacker == nullptr, k.endAttacker) << k.what;
        }
        EXPECT_EQ(beHits, k.beHits) << k.what;
        EXPECT_EQ(buffs, k.buffs) << k.what;
        // Both callbacks hold references to this round's locals, so they must be gone before the
        // round ends.
        onTrigger = nullptr;
        onBuff = nullptr;
    }
}

TEST_F(DamageTest, LifestealAndHeals) {
    Set(tower, E_PropertyType::HPMax, 100);
    Set(tower, E_PropertyType::HP, 50);
    // Half of the applied damage comes back as healing, rounded half to even like the damage
    // itself.
    Set(tower, E_PropertyType::HealthSteal, 0.5f);
    BattleActor* m = Monster(50);
    ASSERT_TRUE(m);
    Script(0.5f, 1.0f);
    EXPECT_EQ(Damage(m, Bullet(5)), 5);
    EXPECT_FLOAT_EQ(HP(tower), 52.0f);  // 2.5 rounds to 2
    Script(0.5f, 1.0f);
    EXPECT_EQ(Damage(m, Bullet(7)), 7);
    EXPECT_FLOAT_EQ(HP(tower), 56.0f);  // 3.5 rounds to 4

    events.clear();
    // The hit points climb by 44, from 56 to 100, yet the result is 0 and no event is sent, so
    // callers cannot read the healed amount from it.
    EXPECT_EQ(Recover(tower, 1000), 0);
    EXPECT_FLOAT_EQ(HP(tower), 100.0f);  // never above HPMax
    EXPECT_TRUE(events.empty());
    // The fraction is there on purpose: rounding during the refused negative heal would show as
    // 40.
    Set(tower, E_PropertyType::HP, 40.4f);
    Recover(tower, -5);
    EXPECT_FLOAT_EQ(HP(tower), 40.4f);  // a negative heal changes nothing
    // The sum is rounded, not the heal: 0.2 rounded by itself would add nothing.
    Recover(tower, 0.2f);
    EXPECT_FLOAT_EQ(HP(tower), 41.0f);  // 40.6 rounded
}

TEST_F(DamageTest, KillFiresOnlyTheVictimsBeKillBeforeItLeaves) {
    BattleActor* m = Monster(5);
    ASSERT_TRUE(m);
    const int32_t g = m->GUID();
    std::vector<BattleActor*> dead;
    auto onDead = GameEventDeliver<E_GameEvent::BattleActorDead>::FromClosure([&](BattleActor* u) {
        dead.push_back(u);
        // The flag mirrors the false passed to Kill, and listeners of the death event can already
        // read it.
        EXPECT_FALSE(u->battleCmpt->playDeadFx);  // set before the death starts
    });
    EventModule::AddListener<E_GameEvent::BattleActorDead>(onDead);
    Kill(m, false);
    EXPECT_TRUE(events.empty());
    ASSERT_EQ(triggers.size(), 1u);
    EXPECT_EQ(triggers[0].trigger, E_ActionTriggerType::BeKill);
    EXPECT_EQ(triggers[0].unitGuid, g);
    // An outright kill has no attacker, so the victim is passed as its own other unit.
    EXPECT_EQ(triggers[0].otherGuid, g);
    EXPECT_TRUE(triggers[0].unitStillLive);
    EXPECT_EQ(dead.size(), 1u);
    // The unit has left the battle, but its object can still be read here; no frame runs between
    // the kill and these checks.
    EXPECT_EQ(m->deathReson, E_PropertyChangeReason::KillSelf);
    // A unit already gone is not killed again.
    Kill(m, true);
    EXPECT_EQ(dead.size(), 1u);
}

}  // namespace
