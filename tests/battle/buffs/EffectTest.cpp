// Every effect kind on its main path: the broadcasts of the card effects, the
// damage-over-time spread with and without cooldown cards, damage, property
// and flag changes, the lost-health additions, the level properties, the
// visual effects that go back with their buff, and the target messages.
#include <sstream>

#include "battle/board/BattleDamage.h"

#include "tests/battle/buffs/BuffFixture.h"

namespace {

using Trig = E_ActionTriggerType;

// Checks buff effects one at a time or through a whole buff, by watching events, hooks, properties
// and the error log. Run reads an effect from JSON and executes it directly on the test unit, with
// T_Perm as the buff behind it; other tests add a buff and tick it. The damages list records
// DamageOrHeal values in order and is shared by a test's steps, so a test clears it before it
// counts afresh.
class EffectTest : public BuffFixture {
protected:
    void SetUp() override {
        BuffFixture::SetUp();
        // The value is cut to an int; lost health arrives as a positive number, so a loss of 10 is
        // recorded as 10.
        damage = GameEventDeliver<E_GameEvent::DamageOrHeal>::FromClosure(
            [this](BattleUtil::DamageInfo d) { damages.push_back(static_cast<int>(d.value)); });
        EventModule::AddListener<E_GameEvent::DamageOrHeal>(damage);
    }
    // Runs one effect, read from its designer entry, on the test unit with a
    // running buff of `layers` layers.
    void Run(const json& effect, int layers = 1, Actor* target = nullptr) {
        // The entry goes through ReadAsset like a complete asset, so the parsing of its keys and
        // defaults is tested along with the effect.
        auto so = BuffUtil::ReadAsset(Asset("T_Run", {Group("OnStart", {effect})}));
        // SetBuffLayer adds T_Perm if it is not running and otherwise sets its count, so repeated
        // runs in a test share one buff. Layers must be at least 1: a count of 0 ends the buff,
        // and GetBuff below would have none to give.
        Buffs().SetBuffLayer("T_Perm", layers, false);
        ActionExecuteArgs args{unit, Buffs().GetBuff("T_Perm"), target, nullptr};
        // Executes the group itself instead of firing a trigger, so the OnStart named above is
        // only a label and T_Perm's own groups are not involved in this call.
        so->actionGroups[0].Execute(args);
    }
    // A stream prints 0.25 and 0 where std::to_string would print 0.250000 and 0.000000, which
    // keeps the expected strings short. An entry that sets only Attack to 0.25 reads 0.25/0/0/0.
    static std::string Text(const TowerProperty& p) {
        std::ostringstream o;
        o << p.Attack << "/" << p.AttackRange << "/" << p.AttackSpeed << "/" << p.AttackInterval;
        return o.str();
    }
    float HP() const { return unit->propertyCmpt->Get(P::HP); }

    GameEventDeliver<E_GameEvent::DamageOrHeal> damage;
    std::vector<int> damages;
};

// Each listener turns its event into one line of text, and each case compares the whole list of
// lines. A wrong value, a missing event, an extra one among those listened to, or a swapped order
// therefore fails. The listeners hold references to locals of this test.
TEST_F(EffectTest, CardEffectsSendTheirEvents) {
    std::vector<std::string> heard;
    auto hear = [&](std::string s) { heard.push_back(std::move(s)); };
    using E = E_GameEvent;
    // Reads entries 0 and 3 without a size check, so an event with fewer than four entries must
    // not reach it. The case gives entry 3 a different property from the rest, which shows that
    // the order of the list is kept.
    auto l1 = GameEventDeliver<E::TowerPropertyEvent>::FromClosure([&](std::vector<TowerProperty> v) {
        hear("property " + std::to_string(v.size()) + " " + Text(v[0]) + " " + Text(v[3]));
    });
    auto l2 = GameEventDeliver<E::TowerNumberEvent>::FromClosure([&](ETowerNumberMode m, int c, TowerProperty p) {
        hear("number " + std::to_string(int(m)) + " " + std::to_string(c) + " " + Text(p));
    });
    auto l3 = GameEventDeliver<E::TowerHierarchyNumberEvent>::FromClosure([&](TowerHierarchyNumber h) {
        hear("hierarchy " + std::to_string(int(h.mode)) + " " + std::to_string(int(h.target)) + " " +
             std::to_string(h.hierarch) + " " + std::to_string(h.number) + " " + Text(h.property));
    });
    auto l4 = GameEventDeliver<E::TowerDistanceEvent>::FromClosure(
        [&](ETowerDistanceMode m, TowerProperty p) { hear("distance " + std::to_string(int(m)) + " " + Text(p)); });
    // Looks at the last of five entries, the only one the case sets to something other than 0, so
    // a shifted or shortened list shows up.
    auto l5 = GameEventDeliver<E::TowerCombineEvent>::FromClosure([&](std::vector<float> w, std::vector<int> a) {
        std::ostringstream o;
        o << "combine " << w.size() << " " << w[4] << " " << a[4];
        hear(o.str());
    });
    auto l6 = GameEventDeliver<E::OneHierarchyTowerPropertyEvent>::FromClosure(
        [&](ETowerNumberMode m, TowerProperty p) { hear("one " + std::to_string(int(m)) + " " + Text(p)); });
    auto l7 = GameEventDeliver<E::WaveEvent>::FromClosure([&](WaveEventData d) {
        hear("wave " + std::to_string(d.hp) + " " + std::to_string(d.waveHp) + " " + Text(d.waveProperty) + " " +
             std::to_string(d.waveNumber));
    });
    auto l8 = GameEventDeliver<E::AddIntensifyBulletEvent>::FromClosure([&](AddIntensifyBullet b) {
        hear("bullet " + std::to_string(b.number) + " " + std::to_string(b.throughNumber));
    });
    auto l9 = GameEventDeliver<E::BulletDamageCDEvent>::FromClosure([&](BulletDamageCD c) {
        std::ostringstream o;
        o << "cd " << int(c.target) << " " << c.DamageCD;
        hear(o.str());
    });
    auto l10 = GameEventDeliver<E::PlayerLiveChangedEvent>::FromClosure([&](EPlayerLiveChangedEventMode m, int hp, int c) {
        hear("live " + std::to_string(int(m)) + " " + std::to_string(hp) + " " + std::to_string(c));
    });
    auto l11 = GameEventDeliver<E::PlayerLiveNumberChanged>::FromClosure([&](int n) { hear("lives " + std::to_string(n)); });
    auto l12 = GameEventDeliver<E::RequestCrystalNumberChange>::FromClosure([&](int n) { hear("crystals " + std::to_string(n)); });
    // Position and flag are ignored; only the amount is compared. AddDiamond is expected to send
    // the crystal change first and this burst second.
    auto l13 = GameEventDeliver<E::GetCrystal>::FromClosure([&](engine::Vector3, int n, bool) { hear("burst " + std::to_string(n)); });
    auto l14 = GameEventDeliver<E::DiscountPercent>::FromClosure([&](float d) {
        std::ostringstream o;
        o << "discount " << d;
        hear(o.str());
    });
    EventModule::AddListener<E::TowerPropertyEvent>(l1);
    EventModule::AddListener<E::TowerNumberEvent>(l2);
    EventModule::AddListener<E::TowerHierarchyNumberEvent>(l3);
    EventModule::AddListener<E::TowerDistanceEvent>(l4);
    EventModule::AddListener<E::TowerCombineEvent>(l5);
    EventModule::AddListener<E::OneHierarchyTowerPropertyEvent>(l6);
    EventModule::AddListener<E::WaveEvent>(l7);
    EventModule::AddListener<E::AddIntensifyBulletEvent>(l8);
    EventModule::AddListener<E::BulletDamageCDEvent>(l9);
    EventModule::AddListener<E::PlayerLiveChangedEvent>(l10);
    EventModule::AddListener<E::PlayerLiveNumberChanged>(l11);
    EventModule::AddListener<E::RequestCrystalNumberChange>(l12);
    EventModule::AddListener<E::GetCrystal>(l13);
    EventModule::AddListener<E::DiscountPercent>(l14);
    int opened = -1;
    // This effect calls a hook rather than sending an event, so both qualities are packed into one
    // number: 1 and 3 give 13. The start value -1 would remain if the hook were not called.
    BuffNeighbours::Get().openThreeForOne = [&](int lo, int hi) { opened = lo * 10 + hi; };

    const json atk = {{"Attack", 0.25}};
    const json ticks = {{"AttackSpeed", 0.5}};
    // Enum fields appear both as names and as numbers, as in the hierarchy case with mode 2 and
    // target CurrentHierarch. Some cases leave the mode out to pin its default:
    // OneHierarchyTowerPropertyEvent without one prints 0.
    const std::vector<std::pair<json, std::vector<std::string>>> cases = {
        {{{"type", "SignalEffect_TowerPropertyEvent"}, {"property", {atk, atk, atk, ticks, atk}}},
         {"property 5 0.25/0/0/0 0/0/0.5/0"}},
        {{{"type", "SignalEffect_TowerNumberEvent"}, {"mode", "Less"}, {"Count", 5}, {"property", atk}},
         {"number 1 5 0.25/0/0/0"}},
        {{{"type", "SignalEffect_TowerHierarchyNumberEvent"},
          {"hierarchyNumber", {{"mode", 2}, {"target", "CurrentHierarch"}, {"hierarch", 2}, {"number", 3}, {"property", atk}}}},
         {"hierarchy 2 1 2 3 0.25/0/0/0"}},
        {{{"type", "SignalEffect_TowerDistanceEvent"}, {"mode", "None"}, {"property", ticks}}, {"distance 1 0/0/0.5/0"}},
        {{{"type", "SignalEffect_TowerCombineEvent"}, {"weights", {0, 0, 0, 0, 0.2}}, {"addHierarch", {0, 0, 0, 0, 2}}},
         {"combine 5 0.2 2"}},
        {{{"type", "SignalEffect_OneHierarchyTowerPropertyEvent"}, {"property", atk}}, {"one 0 0.25/0/0/0"}},
        {{{"type", "SignalEffect_WaveEvent"}, {"waveEventData", {{"hp", 1}, {"waveHp", 2}, {"waveProperty", atk}, {"waveNumber", 3}}}},
         {"wave 1 2 0.25/0/0/0 3"}},
        {{{"type", "SignalEffect_AddIntensifyBulletbEvent"}, {"bulletNumber", {{"number", 2}, {"throughNumber", 1}}}},
         {"bullet 2 1"}},
        {{{"type", "SignalEffect_BulletDamageCDEvent"}, {"damageCD", {{"target", "Laser"}, {"DamageCD", 0.5}}}},
         {"cd " + std::to_string(int(ECDMode::Laser)) + " 0.5"}},
        {{{"type", "SignalEffect_ChangedHPEvent"}, {"mode", "ChangedInterval"}, {"hp", 1}, {"crystal", 60}}, {"live 3 1 60"}},
        {{{"type", "SignalEffect_AddHP"}, {"HPCount", 2}}, {"lives 2"}},
        {{{"type", "SignalEffect_AddDiamond"}, {"Count", 150}}, {"crystals 150", "burst 150"}},
        {{{"type", "SignalEffect_RefreshThreeForOneEvent"}, {"crystal", 20}, {"minQuality", 1}, {"maxQuality", 3}},
         {"crystals -20"}},
        {{{"type", "SignalEffect_ChangeLevelProperty"}, {"propertyType", "DiscountPercent"}, {"rateDeltaValue", 10}},
         {"discount 10"}},
    };
    for (const auto& [effect, expected] : cases) {
        SCOPED_TRACE(effect.dump());
        // Cleared for each case, so that a case sees only its own events.
        heard.clear();
        Run(effect);
        EXPECT_EQ(heard, expected);
    }
    EXPECT_EQ(opened, 13);
    // A discount is only announced: the level's discount rate stays.
    EXPECT_FLOAT_EQ(BattleSys_Property::Instance()->GetLevelRateProperty(E_LevelPropertyType::DiscountPercent), 0.0f);
    // The counterpart to the discount: a drop rate is stored by the level, in hundredths, so 20
    // becomes 0.2.
    Run({{"type", "SignalEffect_ChangeLevelProperty"}, {"propertyType", "DropPercent"}, {"rateDeltaValue", 20}});
    EXPECT_FLOAT_EQ(BattleSys_Property::Instance()->GetLevelRateProperty(E_LevelPropertyType::DropPercent), 0.2f);
}

// Deals a total of 100 over 5 s and checks that rounding and shortened intervals lose nothing. The
// plain case has a tick each second, 100 / 5 = 20 per tick. A buff ticks at most once a frame, so
// the frame length dt limits the count too: with dt 0.5 there are ten frames, of which nine deal
// damage.
TEST_F(EffectTest, DamageOverTimeSpreadsItsTotal) {
    struct Case {
        const char* buff;
        float cooldown;  // the battle's buff-damage cooldown reduction
        float dt;
        std::vector<int> shares;  // empty: only the sum and positivity are checked
        int ticks;  // -1: not checked
    };
    // The two T_Dot and T_DotFire pairs differ only in damage type, since the reduction applies to
    // fire but not to normal damage. A reduction of 3 is larger than the interval of 1 s; there
    // only the sum and the absence of empty ticks are asked for.
    const std::vector<Case> cases = {
        {"T_Dot", 0.0f, 1.0f, {20, 20, 20, 20, 20}, 5},
        {"T_DotFire", 0.0f, 1.0f, {20, 20, 20, 20, 20}, 5},
        // Normal damage keeps its interval whatever the cards.
        {"T_Dot", 1.0f, 1.0f, {20, 20, 20, 20, 20}, 5},
        // Shorter ticks spread the same total.
        {"T_DotFire", 0.5f, 0.5f, {}, 9},
        // A reduction as large as the interval: ticks at the shortest interval, none of zero, all of the total.
        {"T_DotFire", 1.0f, 1.0f, {}, 5},
        {"T_DotFire", 3.0f, 0.05f, {}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.buff) + " cd " + std::to_string(c.cooldown) + " dt " + std::to_string(c.dt));
        // Written straight into the system instead of sent as a card event, and set in each case
        // so that the value of the case before does not carry over.
        BattleSys_AddIntensifyBulletEvent::Instance()->buffDamageCD.DamageCD = c.cooldown;
        // The fixture's 100 hit points would be used up by a total of 100; the larger pool is
        // refilled for each case.
        unit->propertyCmpt->SetBaseValue(P::HPMax, 10000.0f, E_PropertyChangeReason::None);
        unit->propertyCmpt->SetBaseValue(P::HP, 10000.0f, E_PropertyChangeReason::None);
        damages.clear();
        Buffs().AddBuff(c.buff, 1, 100);
        // The limit turns a buff that never ends into a failed check instead of a hang. The
        // longest case needs about 5 / 0.05 = 100 frames, far below 1000.
        for (int i = 0; i < 1000 && Buffs().HasBuff(c.buff); ++i) Buffs().Tick(c.dt);
        EXPECT_FALSE(Buffs().HasBuff(c.buff));
        if (!c.shares.empty()) {
            EXPECT_EQ(damages, c.shares);
        }
        if (c.ticks >= 0) {
            EXPECT_EQ(static_cast<int>(damages.size()), c.ticks);
        }
        int sum = 0;
        for (int d : damages) {
            EXPECT_GT(d, 0);
            sum += d;
        }
        // The shares are whole numbers, so the sum has to be exactly 100; a remainder dropped in
        // the division would show here.
        EXPECT_EQ(sum, 100);
    }
}

// Two ticks deal 40 of the 100, then the refresh makes (60 + 50) / 5 = 22 per tick for five ticks.
// When the time runs out only one of the two layers goes; the timer is still at or below 0, so the
// next frame ticks once more, with 0 damage, and ends the last layer.
TEST_F(EffectTest, ARefreshSpreadsWhatRemainsAndTheNewTotalOverTheFullDuration) {
    // The test deals 150 in all, more than the fixture's 100 hit points.
    unit->propertyCmpt->SetBaseValue(P::HPMax, 1000.0f, E_PropertyChangeReason::None);
    unit->propertyCmpt->SetBaseValue(P::HP, 1000.0f, E_PropertyChangeReason::None);
    Buffs().AddBuff("T_Dot", 1, 100);
    Buffs().Tick(1.0f);
    Buffs().Tick(1.0f);
    Buffs().AddBuff("T_Dot", 1, 50);  // 60 left + 50 over 5 s again
    while (Buffs().HasBuff("T_Dot")) Buffs().Tick(1.0f);
    // The refresh added a layer: the buff outlives its time by one frame, with nothing left to deal.
    EXPECT_EQ(damages, (std::vector<int>{20, 20, 22, 22, 22, 22, 22, 0}));
}

// The steps build on each other's health, so their order matters: 100 falls to 94 and then to 84.
TEST_F(EffectTest, UnitEffects) {
    // Damage grows with the layers: factor 2 times 3 layers takes 6 points.
    Run({{"type", "SignalEffect_Damaged"}, {"damageFactor", 2}}, 3);
    EXPECT_FLOAT_EQ(HP(), 94.0f);
    damages.clear();
    // Subtracting HP goes through the damage path, as the DamageOrHeal event shows, and not just
    // through the property.
    Run({{"type", "SignalEffect_ChangeProperty"}, {"propertyType", "HP"}, {"propertyChangeType", "Sub"},
         {"fixedDeltaValue", 10}});
    EXPECT_EQ(damages, std::vector<int>{10});
    EXPECT_FLOAT_EQ(HP(), 84.0f);
    // Without a propertyChangeType the values are added, and they are taken as they are: 1.5 stays
    // 1.5. This differs from the DynamicProperty effects, whose numbers are hundredths.
    Run({{"type", "SignalEffect_ChangeProperty"}, {"propertyType", "AttackRange"}, {"fixedDeltaValue", 1.5},
         {"rateDeltaValue", 0.1}});
    EXPECT_FLOAT_EQ(unit->propertyCmpt->Entry(P::AttackRange).fixedDeltaValue, 1.5f);
    EXPECT_FLOAT_EQ(unit->propertyCmpt->Entry(P::AttackRange).rateDeltaValue, 0.1f);
    Run({{"type", "SignalEffect_BattleFlag"}, {"BattleFlagType", "Dizziness"}});
    EXPECT_TRUE(unit->propertyCmpt->HasBattleFlag(E_BattleFlagType::Dizziness));
    Run({{"type", "SignalEffect_BattleFlag"}, {"BattleFlagType", "Dizziness"}, {"ChangeType", "Sub"}});
    EXPECT_FALSE(unit->propertyCmpt->HasBattleFlag(E_BattleFlagType::Dizziness));

    // A flag that follows its buff, and one that stays.
    Buffs().AddBuff("T_Flag", 1, 0);
    // T_Flag has autoRemove and is tested before T_FlagKeep, because the latter leaves Invincible
    // on the unit and would hide whether the first flag was taken back.
    EXPECT_TRUE(unit->propertyCmpt->HasBattleFlag(E_BattleFlagType::Invincible));
    Buffs().RemoveBuff("T_Flag", 1);
    EXPECT_FALSE(unit->propertyCmpt->HasBattleFlag(E_BattleFlagType::Invincible));
    Buffs().AddBuff("T_FlagKeep", 1, 0);
    Buffs().RemoveBuff("T_FlagKeep", 1);
    EXPECT_TRUE(unit->propertyCmpt->HasBattleFlag(E_BattleFlagType::Invincible));
}

// Only whole steps of lost health count, each worth 5 hundredths. At 35 hit points 65 are lost:
// steps of 10 give 6 and so 30, steps of 25 give 2 and so 10. At 0.5 hit points 99.5 / 25 is 3.98,
// which counts as 3 and gives 15.
TEST_F(EffectTest, LostHealthAdditions) {
    struct Case {
        float hp;
        float lackHpPercent;
        float expectedRate;  // hundredths
    };
    for (const Case& c : std::vector<Case>{{100, 10, 0}, {35, 10, 30}, {35, 25, 10}, {0.5f, 25, 15}, {60, 0, 0}}) {
        SCOPED_TRACE(std::to_string(c.hp) + " / " + std::to_string(c.lackHpPercent));
        unit->propertyCmpt->SetBaseValue(P::HP, c.hp, E_PropertyChangeReason::None);
        DynamicProperty_LackHpAddProperty e;
        e.propertyType = P::Attack;
        e.lackHpPercent = c.lackHpPercent;
        e.rateDeltaValue = 5.0f;
        // Starting from -1 shows that the call writes both outputs, also when the result is 0.
        float fixed = -1.0f, rate = -1.0f;
        e.GetPropertyAddition(*unit, fixed, rate);
        EXPECT_FLOAT_EQ(rate, c.expectedRate);
        EXPECT_FLOAT_EQ(fixed, 0.0f);
    }
    // Comes from the last case: a step of 0 cannot divide the lost health, so the addition is 0
    // and the bad setting is reported.
    EXPECT_TRUE(log->HasError("参数配置错误:lackHpPercent:0"));
    // Through a buff: 35 % health, 6 steps of 5 hundredths.
    unit->propertyCmpt->SetBaseValue(P::HP, 35.0f, E_PropertyChangeReason::None);
    // The buff's share is measured as a difference, so additions already on the unit do not
    // matter. The 30 hundredths arrive in the property entry as 0.3.
    const float before = unit->propertyCmpt->Entry(P::Attack).rateDeltaValue;
    Buffs().AddBuff("T_LackHp", 1, 0);
    EXPECT_NEAR(unit->propertyCmpt->Entry(P::Attack).rateDeltaValue - before, 0.3f, 1e-5f);
}

TEST_F(EffectTest, TagAdditionsFollowTheUnitRowsTags) {
    DynamicProperty_AddPropertyByTag e;
    e.rateDeltaValue = 15.0f;
    float fixed = 0, rate = 0;
    e.tag = static_cast<int32_t>(unit->config->Tag);
    e.GetPropertyAddition(*unit, fixed, rate);
    EXPECT_FLOAT_EQ(rate, 15.0f);
    // A bit the slime's row is expected not to carry. The variable rate still holds 15 from the
    // call above, so reading 0 proves that a mismatch overwrites it and does not merely leave it
    // alone.
    e.tag = 1 << 29;
    e.GetPropertyAddition(*unit, fixed, rate);
    EXPECT_FLOAT_EQ(rate, 0.0f);
}

// Covers the three ways an object can fail: no owner behind the buff, a target that is an actor
// but not a unit, and no target at all. In these cases the effect logs an error and does not act.
TEST_F(EffectTest, ObjectsThatAreMissingOrOfTheWrongKindAreReported) {
    Buffs().AddBuff("T_Owner", 1, 0);
    EXPECT_TRUE(log->HasError("动作对象为空：【行为】设置战斗标记 Owner"));
    EXPECT_FALSE(unit->propertyCmpt->HasBattleFlag(E_BattleFlagType::Invincible));
    // The battle mode serves as the target because it is an actor without being a unit; the
    // message names its type.
    Run({{"type", "SignalEffect_Damaged"}, {"targetType", "Other"}}, 1, mode);
    EXPECT_TRUE(log->HasError("动作对象类型不匹配，需要【单位】类型，实际TestBattleMode"));
    // A condition has a target of its own, separate from the effect's. Here both are Other and
    // absent, and the expected message names the health check, not the damage.
    json other = HpCondition(0, 1, false);
    other["targetType"] = "Other";
    Run({{"type", "SignalEffect_Damaged"}, {"targetType", "Other"}, {"condition", other}}, 1);
    EXPECT_TRUE(log->HasError("动作对象为空：血量检查 Other"));
    // A visual effect on no unit is skipped without a message.
    const int errors = log->ErrorCount();
    Run({{"type", "SignalEffect_AddVFX"}, {"targetType", "Other"}, {"VFXRes", "x"}}, 1, mode);
    EXPECT_EQ(log->ErrorCount(), errors);
    Run({{"type", "SignalEffect_SellAllTowerEvent"}});
    EXPECT_TRUE(log->HasError("没有配置UID列表"));
}

// Spawned objects belong to the buff that was running, so both runs have to use the same T_Perm.
// RemoveVFX only calls its own hook by name; the object itself is recycled when the buff ends,
// hence the order of the three calls. An entry without a lifetime passes -1.
TEST_F(EffectTest, VisualEffectsGoBackWithTheirBuff) {
    std::vector<std::string> calls;
    engine::GameObject* fx = engine::GameObject::Create("fx");
    BuffNeighbours::Get().spawnFx = [&](BattleActor&, const std::string& res, float kill) -> engine::Object* {
        calls.push_back("spawn " + res + " " + std::to_string(static_cast<int>(kill)));
        return fx;
    };
    // Compares the pointer, so handing back a different object shows as a question mark in the
    // list.
    BuffNeighbours::Get().recycleFx = [&](engine::Object* o) { calls.push_back(o == fx ? "recycle fx" : "recycle ?"); };
    BuffNeighbours::Get().removeVfx = [&](BattleActor&, const std::string& res) { calls.push_back("remove " + res); };
    Run({{"type", "SignalEffect_AddVFX"}, {"VFXRes", "VFX_Buff_Burn"}});
    Run({{"type", "SignalEffect_RemoveVFX"}, {"VFXRes", "VFX_Buff_Burn"}});
    Buffs().RemoveBuff("T_Perm", -1);
    EXPECT_EQ(calls, (std::vector<std::string>{"spawn VFX_Buff_Burn -1", "remove VFX_Buff_Burn", "recycle fx"}));
}

}  // namespace

namespace {

// The shipped burn: its flames go onto the unit by their effect address (a
// template of the data folder, not a table key) when it starts, once however
// often it is refreshed, and come off when it ends.
TEST_F(EffectTest, TheShippedBurnPutsItsFlamesOnAndTakesThemOff) {
    std::ifstream in(std::string(GAME_DATA_DIR) + "/" + BuffUtil::kListAddress);
    // Loads the shipped list on top of the fixture's test assets; TearDown clears them both.
    ASSERT_EQ(BuffUtil::LoadList(nlohmann::json::parse(in), BuffUtil::kListAddress), 0);
    std::vector<std::string> spawned, removed;
    auto& hooks = BuffNeighbours::Get();
    // Gives no object back, so the flames can only come off through removeVfx, which the end of
    // the test checks.
    hooks.spawnFx = [&](BattleActor&, const std::string& res, float) -> engine::Object* {
        spawned.push_back(res);
        return nullptr;
    };
    hooks.removeVfx = [&](BattleActor&, const std::string& res) { removed.push_back(res); };
    Buffs().AddBuff("Buff_Burn", 1, 0);
    Buffs().AddBuff("Buff_Burn", 1, 0);  // a second hit refreshes it
    // An assert and not an expectation, because the next line reads the first entry.
    ASSERT_EQ(spawned, std::vector<std::string>{"Effects/VFX_Buff_Burn.prefab"});
    EXPECT_TRUE(engine::Assets::Resolve<engine::Template>(spawned[0]).has_value()) << spawned[0];
    EXPECT_TRUE(removed.empty());
    // At most 80 frames of 0.1 s, that is 8 s; a burn that lasts longer fails the assert below
    // instead of looping on.
    for (int i = 0; i < 80 && Buffs().HasBuff("Buff_Burn"); ++i) Buffs().Tick(0.1f);
    ASSERT_FALSE(Buffs().HasBuff("Buff_Burn"));
    EXPECT_EQ(removed, std::vector<std::string>{"Effects/VFX_Buff_Burn.prefab"});
}

}  // namespace
