// A battle with the buff runtime installed, a test monster of 100 hit points,
// test buff rows whose assets come from a small list, and a recorder of the
// markers the assets send (AddCrystalEvent with the trigger's number as the
// crystal count, so a test reads which triggers ran, in order).
#pragma once

#include "battle/buffs/ActorCmpt_Buff.h"
#include "battle/buffs/BattleBuffsInstall.h"
#include "battle/buffs/BattleSys_Buff.h"
#include "battle/buffs/BuffAsset.h"
#include "battle/buffs/BuffNeighbours.h"
#include "battle/buffs/Effects.h"
#include "battle/units/TowerModifierTypes.h"
#include "tests/battle/BattleFixture.h"

// Sets up a battle in which a test can add buffs to one monster and read back what they did. The
// constructor adds test rows to the shipped buff table, SetUp then builds the world, the battle
// mode with its systems and the assets, and spawns the unit last. Rows and assets meet by name: a
// row's actionId has to equal the name that Asset builds. Assets report through AddCrystalEvent,
// whose numbers collect in marks until TakeMarks hands them over and empties the list.
class BuffFixture : public BattleFixture {
protected:
    using json = nlohmann::json;
    using P = cfg::E_PropertyType;

    // Runs before SetUp, so the overrides are in place when the base fixture sets the battle up.
    // Each test row is a copy of the first shipped row with seven fields replaced; the fields not
    // named here keep the shipped values. Ids count up in list order, T_Count 90001, T_Perm 90002,
    // so a new row is best added at the end.
    BuffFixture() {
        startMode = false;
        json rows = ShippedRows("tbl_tblbuff");
        int id = 90001;
        for (const auto& [key, asset, maxLayer, duration, interval, allow] : TestRows()) {
            json r = rows[0];
            r["id"] = id++;
            r["key"] = key;
            r["actionId"] = "Buffs/" + std::string(asset) + ".asset";
            r["maxLayer"] = maxLayer;
            r["duration"] = duration;
            r["triggerInterval"] = interval;
            r["allowTargetTag"] = allow;
            rows.push_back(r);
        }
        tableOverrides["tbl_tblbuff"] = rows;
    }

    // A duration of -1 is permanent, while 0 ends on the first frame. With maxLayer 0 a buff still
    // stacks: EffectTest runs T_Perm with three layers. An allow of 0 lets the slime take the
    // buff; a tag such as 8192 keeps it off units without that tag.
    struct Row {
        const char* key;
        const char* asset;
        int maxLayer;
        float duration;
        float interval;
        int allow;
    };
    // Several rows share the T_Count asset on purpose: T_Perm, T_Zero, T_Tick and T_Boss send the
    // same markers and differ only in timing or allowed tag. T_Missing names an asset that
    // TestAssets does not define.
    static std::vector<Row> TestRows() {
        return {
            {"T_Count", "T_Count", 2, 1.0f, 0.25f, 0},   {"T_Perm", "T_Count", 0, -1.0f, 0.0f, 0},
            {"T_Zero", "T_Count", 0, 0.0f, 0.0f, 0},     {"T_Tick", "T_Count", 0, -1.0f, 0.25f, 0},
            {"T_Boss", "T_Count", 0, -1.0f, 0.0f, 8192}, {"T_Missing", "T_NoSuchAsset", 0, -1.0f, 0.0f, 0},
            {"T_Once", "T_Once", 0, -1.0f, 0.0f, 0},     {"T_Dot", "T_Dot", 0, 5.0f, 1.0f, 0},
            {"T_DotFire", "T_DotFire", 0, 5.0f, 1.0f, 0}, {"T_AtkUp", "T_AtkUp", 0, -1.0f, 0.0f, 0},
            {"T_AtkDown", "T_AtkDown", 0, -1.0f, 0.0f, 0}, {"T_Flag", "T_Flag", 0, -1.0f, 0.0f, 0},
            {"T_FlagKeep", "T_FlagKeep", 0, -1.0f, 0.0f, 0}, {"T_Hit", "T_Hit", 0, -1.0f, 0.0f, 0},
            {"T_Hp", "T_Hp", 0, -1.0f, 0.0f, 0},         {"T_LackHp", "T_LackHp", 0, -1.0f, 0.0f, 0},
            {"T_Tag", "T_Tag", 0, -1.0f, 0.0f, 0},       {"T_Owner", "T_Owner", 0, -1.0f, 0.0f, 0},
            {"T_Chain", "T_Chain", 0, -1.0f, 0.0f, 0},   {"T_SelfRemove", "T_SelfRemove", 0, -1.0f, 0.0f, 0},
            {"T_Level", "T_Level", 0, -1.0f, 0.0f, 0},   {"T_Skill", "T_Skill", 0, -1.0f, 0.0f, 0},
            {"T_Card", "T_Card", 0, -1.0f, 0.0f, 0},
        };
    }

    // The default condition is a JSON null, which leaves the key out entirely, so the marker is
    // unconditional.
    static json Mark(int n, json condition = nullptr) {
        json e = {{"type", "SignalEffect_AddCrystalEvent"}, {"Crystal", n}};
        if (!condition.is_null()) e["condition"] = condition;
        return e;
    }
    static json Group(const char* trigger, json effects) { return {{"triggerType", trigger}, {"actionList", effects}}; }
    static json Asset(const char* name, json groups) {
        return {{"name", "Buffs/" + std::string(name) + ".asset"}, {"actionGroups", groups}};
    }
    // The bounds are shares of full health, not points: with 100 hit points, a max of 0.5 accepts
    // 50 and refuses 51.
    static json HpCondition(float min, float max, bool once) {
        return {{"type", "Condition_CheckHP"}, {"min", min}, {"max", max}, {"executeOnce", once}};
    }
    // The nested braces matter: nlohmann::json turns a list of pairs that each start with a string
    // into an object, and other lists into an array. An effect is therefore written as pairs in
    // double braces, with one more pair around it to make the action list. Additions of the
    // DynamicProperty kind are in hundredths: T_AtkUp's 500 raises Attack by 5, T_AtkDown's -200
    // lowers it by 2.
    static json TestAssets() {
        auto prop = [](const char* p, float fixed) {
            return json{{"type", "DynamicProperty_ChangeProperty"}, {"propertyType", p}, {"fixedDeltaValue", fixed}};
        };
        json list = json::array({
            Asset("T_Count", {Group("OnStart", {Mark(1)}), Group("OnInterval", {Mark(2)}), Group("OnEnd", {Mark(4)}),
                              Group("OnRefresh", {Mark(101)})}),
            Asset("T_Once", {Group("BeAttack", {Mark(1), Mark(2, HpCondition(0, 1, true)), Mark(3),
                                                Mark(7, HpCondition(0, 0.5f, true))}),
                             Group("BeAttack", {Mark(8)})}),
            Asset("T_Dot", {Group("OnInterval", {{{"type", "SignalEffect_DamagedTotalDot"}}})}),
            Asset("T_DotFire", {Group("OnInterval", {{{"type", "SignalEffect_DamagedTotalDot"}, {"damageType", "Fire"}}})}),
            Asset("T_AtkUp", {Group("OnStart", {prop("Attack", 500)})}),
            Asset("T_AtkDown", {Group("OnStart", {prop("Attack", -200)})}),
            Asset("T_Flag", {Group("OnStart", {{{"type", "SignalEffect_ChangeFlag"}, {"battleFlag", "Invincible"},
                                                {"changeType", "Add"}, {"autoRemove", true}}})}),
            Asset("T_FlagKeep", {Group("OnStart", {{{"type", "SignalEffect_ChangeFlag"}, {"battleFlag", "Invincible"}}})}),
            Asset("T_Hit", {Group("BeAttack", {{{"type", "SignalEffect_Damaged"}, {"damageFactor", 2}}})}),
            Asset("T_Hp", {Group("BeAttack", {{{"type", "SignalEffect_ChangeProperty"}, {"propertyType", "HP"},
                                               {"propertyChangeType", "Sub"}, {"fixedDeltaValue", 10}}})}),
            Asset("T_LackHp", {Group("OnStart", {{{"type", "DynamicProperty_LackHpAddProperty"},
                                                  {"propertyType", "Attack"}, {"lackHpPercent", 10},
                                                  {"rateDeltaValue", 5}}})}),
            Asset("T_Tag", {Group("OnStart", {{{"type", "TagEffect_ChangeDmgByTag"}, {"tag", 8192},
                                               {"fixedAdditionDamage", 3}, {"rateAdditionDamage", 20}}})}),
            Asset("T_Owner", {Group("OnStart", {{{"type", "SignalEffect_ChangeFlag"}, {"targetType", "Owner"},
                                                 {"battleFlag", "Invincible"}}})}),
            Asset("T_Chain", {Group("OnStart", {{{"type", "SignalEffect_AddBuff"}, {"bufffId", "T_Perm"}}}),
                              Group("OnEnd", {{{"type", "SignalEffect_RemoveBuff"}, {"bufffId", "T_Perm"}}})}),
            Asset("T_SelfRemove", {Group("BeAttack", {{{"type", "SignalEffect_RemoveBuff"}, {"bufffId", "T_SelfRemove"}},
                                                      Mark(9)})}),
            Asset("T_Skill", {Group("OnSkillRelease", {Mark(103)})}),
            // A card: a one-shot marker at its start and on each pick, and a
            // tower-modifier broadcast on each pick.
            Asset("T_Card", {Group("OnStart", {Mark(1)}),
                             Group("OnRefresh", {Mark(101), {{"type", "SignalEffect_TowerPropertyEvent"}}})}),
            Asset("T_Level", {Group("OnStart", {{{"type", "SignalEffect_ChangeLevelProperty"},
                                                 {"propertyType", "DiscountPercent"}, {"rateDeltaValue", 10}},
                                                {{"type", "SignalEffect_ChangeLevelProperty"},
                                                 {"propertyType", "DropPercent"}, {"rateDeltaValue", 20}}})}),
        });
        return {{"buffs", list}};
    }

    void SetUp() override {
        // The base comes first, because the lines below need its world.
        BattleFixture::SetUp();
        // The battle mode, with the bullet upgrades whose cooldown cards shorten dot ticks.
        auto* go = engine::GameObject::CreateUnactivated("BattleMode");
        // The systems are added while the object is still unactivated and before FinishCreation,
        // so the mode enters the world with its components complete.
        mode = go->AddComponent<TestBattleMode>();
        go->AddComponent<BattleSys_Unit>();
        go->AddComponent<BattleSys_Property>();
        go->AddComponent<BattleSys_AddIntensifyBulletEvent>();
        go->AddComponent<BattleSys_Buff>();
        go->FinishCreation();
        world->AddActor(mode);
        BattleBuffsInstall::Install();
        log = std::make_unique<BattleLogLines>();
        BuffUtil::ClearForTests();
        // A failed ASSERT leaves SetUp at once, and GoogleTest then skips the test body but still
        // calls TearDown. A broken asset list thus stops here and not as a puzzling missing buff
        // later.
        ASSERT_EQ(BuffUtil::LoadList(TestAssets(), "test"), 0);
        marker = GameEventDeliver<E_GameEvent::AddCrystalEvent>::FromClosure(
            [this](float, int n) { marks.push_back(n); });
        // Listening starts before the unit is spawned, so a marker sent during the spawn would be
        // recorded too.
        EventModule::AddListener<E_GameEvent::AddCrystalEvent>(marker);
        unit = SpawnNow(Args("Monster_Slime", 1, {1, 0, 0})).Actor();
        ASSERT_TRUE(unit && unit->buffCmpt && unit->propertyCmpt);
        // With a full health of 100, points read as percent: 35 hit points are a share of 0.35.
        unit->propertyCmpt->SetBaseValue(P::HPMax, 100.0f, E_PropertyChangeReason::None);
        unit->propertyCmpt->SetBaseValue(P::HP, 100.0f, E_PropertyChangeReason::None);
    }
    void TearDown() override {
        // The log goes before the base is torn down, and the assets are cleared so that the next
        // test starts from its own list.
        log.reset();
        BuffUtil::ClearForTests();
        BattleFixture::TearDown();
    }

    // Valid only after SetUp has passed its asserts, since unit is dereferenced unchecked.
    ActorCmpt_Buff& Buffs() { return *unit->buffCmpt; }
    // Gives 0 for a buff that is not running, so a test can compare layers without a null check.
    int Layers(const char* id) {
        Buff* b = Buffs().GetBuff(id);
        return b ? b->curLayer : 0;
    }
    // Returns the marks since the last call and leaves the list empty; a test calls it once just
    // to drop the marks of its preparation.
    std::vector<int> TakeMarks() { return std::exchange(marks, {}); }

    BattleActor* unit = nullptr;
    std::vector<int> marks;
    GameEventDeliver<E_GameEvent::AddCrystalEvent> marker;
    std::unique_ptr<BattleLogLines> log;  // made after the reset of SetUp
};
