/*
 * Reads, changes and initialises the property entries of a unit. The value setters share one path:
 * fetch the slot, read the final value, write one part of the entry, then pass the new and old
 * values to OnPropertyValueChange, which rescales HP under a growing maximum and broadcasts.
 * ChangeBaseValue is the path on which HP can kill, and the death may reset this component in
 * mid-call. OnIniting needs the owner's row and components in place before it runs. PropertyUtil
 * supplies the row values and routes HP changes apart from all other types.
 */
#include "battle/units/BACmpt_Property.h"

#include <algorithm>
#include <string>

#include "battle/units/QXActionComp.h"
#include "battle/units/BattleConstants.h"
#include "battle/units/BattleSys_Property.h"
#include "battle/units/BattleUnitsNeighbours.h"
#include "battle/units/GamePlayDatabase.h"
#include "battle/units/UnitFsm.h"
#include "config/tables/Tables.h"
#include "foundation/LogSystem.h"
#include "foundation/SimplePool.h"
#include "framework/core/DataTableModule.h"
#include "framework/events/EventModule.h"

using cfg::E_PropertyType;

namespace {
int32_t TypeIndex(E_PropertyType t) { return static_cast<int32_t>(t); }
}  // namespace

// Bounds check for the mutating methods: they return on null, so a type outside 0 to 31 is logged
// and changes nothing.
PropertyEntry* BACmpt_Property::Slot(E_PropertyType t) {
    int32_t i = TypeIndex(t);
    if (i < 0 || i >= kEntryCount) {
        LogUtil::Error("property type out of range: " + std::to_string(i));
        return nullptr;
    }
    return &_propertyValues[static_cast<size_t>(i)];
}

const PropertyEntry* BACmpt_Property::Slot(E_PropertyType t) const {
    int32_t i = TypeIndex(t);
    if (i < 0 || i >= kEntryCount) {
        LogUtil::Error("property type out of range: " + std::to_string(i));
        return nullptr;
    }
    return &_propertyValues[static_cast<size_t>(i)];
}

// Returned by value, so the caller holds a copy that later changes do not touch.
PropertyEntry BACmpt_Property::Entry(E_PropertyType t) const {
    const PropertyEntry* e = Slot(t);
    return e ? *e : PropertyEntry{};
}

// LevelRate calls this for just the three types below, which spares reads of other types the
// singleton lookup.
float BACmpt_Property::LevelRateOf(E_PropertyType t) {
    E_LevelPropertyType level;
    switch (t) {
        case E_PropertyType::Attack: level = E_LevelPropertyType::AttackPercent; break;
        case E_PropertyType::AttackRange: level = E_LevelPropertyType::RangePercent; break;
        case E_PropertyType::AttackRate: level = E_LevelPropertyType::AttackRatePercent; break;
        default: return 0.0f;
    }
    // Without the level-wide system (no battle mode) the level adds nothing.
    BattleSys_Property* sys = BattleSys_Property::Instance();
    return sys ? sys->GetLevelRateProperty(level) : 0.0f;
}

float BACmpt_Property::OutOfRange(E_PropertyType t) {
    LogUtil::Error("property type out of range: " + std::to_string(TypeIndex(t)));
    return 0.0f;
}

int32_t BACmpt_Property::GetInt(E_PropertyType t) const { return RoundHalfToEven(Get(t)); }

bool BACmpt_Property::HasBattleFlag(E_BattleFlagType flag) const {
    const int32_t f = static_cast<int32_t>(flag);
    // Every bit of the flag must be set, not just one. With stored flags 5, asking for 4 is true,
    // while asking for 6 is false because 5 & 6 gives 4. A flag of 0 is always true.
    return (_battleFlags & f) == f;
}

// Writes the base as given: there is no limit to HPMax here, and setting HP to 0 does not kill.
// Those rules live in ChangeBaseValue. The old value must be read before the write, since Get
// computes from the entry itself.
void BACmpt_Property::SetBaseValue(E_PropertyType t, float baseValue, E_PropertyChangeReason reason) {
    PropertyEntry* e = Slot(t);
    if (!e) return;
    float oldValue = Get(t);
    e->propertyType = t;
    e->baseValue = baseValue;
    OnPropertyValueChange(t, Get(t), oldValue, reason);
}

void BACmpt_Property::SetPropertyFixedDeltaValue(E_PropertyType t, float fixedDeltaValue) {
    PropertyEntry* e = Slot(t);
    if (!e) return;
    float oldValue = Get(t);
    e->fixedDeltaValue = fixedDeltaValue;
    OnPropertyValueChange(t, Get(t), oldValue, E_PropertyChangeReason::None);
}

// Replaces the rate delta instead of adding to it; ChangeProperty is the accumulating counterpart.
void BACmpt_Property::SetPropertyRateDeltaValue(E_PropertyType t, float rateDeltaValue) {
    PropertyEntry* e = Slot(t);
    if (!e) return;
    float oldValue = Get(t);
    e->rateDeltaValue = rateDeltaValue;
    OnPropertyValueChange(t, Get(t), oldValue, E_PropertyChangeReason::None);
}

void BACmpt_Property::ChangeProperty(E_PropertyType t, E_PropertyChangeType changeType, float fixedDeltaValue,
                                     float rateDeltaValue) {
    PropertyEntry* e = Slot(t);
    if (!e) return;
    // Deltas accumulate, so a Sub with the same numbers takes back an earlier Add, apart from
    // float rounding. With base 100, adding 20 fixed and 0.1 rate reads (100 + 20) * 1.1 = 132;
    // the matching Sub leads back to 100. Any change type other than Add subtracts.
    const float sign = changeType == E_PropertyChangeType::Add ? 1.0f : -1.0f;
    float oldValue = Get(t);
    e->fixedDeltaValue += sign * fixedDeltaValue;
    e->rateDeltaValue += sign * rateDeltaValue;
    OnPropertyValueChange(t, Get(t), oldValue, E_PropertyChangeReason::None);
}

void BACmpt_Property::Kill(E_PropertyChangeReason reason) {
    BattleActor* unit = Owner();
    if (!unit) return;
    // The reason is stored before the state change, so it is already on the unit when the death
    // state takes over.
    unit->deathReson = reason;
    if (!unit->fsmMgrCmpt) {
        LogUtil::Error("unit without a state machine cannot die: " + (unit->config ? unit->config->Key : unit->name()));
        return;
    }
    // The death state comes from a shared pool and its ownership moves into the state machine. The
    // unit may be released before ChangeFSM returns, so nothing here touches the unit afterwards.
    std::unique_ptr<ActorFSM<BattleActor>> death = Quarn::StaticSimplePool::GetPool<UnitDeathFSM>().Get();
    unit->fsmMgrCmpt->ChangeFSM(std::move(death), E_FsmInterruptPriority::Death);
}

void BACmpt_Property::ChangeBaseValue(E_PropertyType t, E_PropertyChangeType changeType, float value,
                                      E_PropertyChangeReason reason) {
    PropertyEntry* slot = Slot(t);
    if (!slot) return;
    const float oldValue = Get(t);
    // Copied by value because Kill can reset the slot; both the new entry and the late
    // announcement are built from this copy.
    const PropertyEntry before = *slot;
    float newBase = changeType == E_PropertyChangeType::Add ? before.baseValue + value : before.baseValue - value;
    // Taken before Kill can run. A different count afterwards means OnRelease has cleared the
    // entries, and writing the slot then would leave old hit points in a pooled unit.
    const uint32_t releases = m_releases;
    if (t == E_PropertyType::HP) {
        // A loss of 50 from a base of 30 gives -20, so the unit is killed and the base becomes 0.
        // Healing 25 on a base of 90 with an HPMax of 100 gives 115, limited to 100. The second
        // test catches a result of exactly 0, and also a maximum of 0 or less.
        if (newBase < 0.0f) {
            Kill(reason);
            newBase = 0.0f;
        } else {
            newBase = std::min(newBase, Get(E_PropertyType::HPMax));
            if (newBase <= 0.0f) Kill(reason);
        }
    }
    PropertyEntry after = before;
    after.baseValue = newBase;
    if (m_releases == releases) {
        *slot = after;
        OnPropertyValueChange(t, Get(t), oldValue, reason);
    } else {
        // The unit died and went back to its pool during the change: its
        // entries stay reset; the change is still announced, with the value it
        // would have had.
        EventModule::BroadCast<E_GameEvent::PropertyChange>(Owner(), t, ValueOf(after, t, 0.0f), oldValue, reason);
    }
}

// Stores inheritance data that does not enter the value formula, so no change is announced.
void BACmpt_Property::SetInherit(E_PropertyType t, bool bInherit, float inheritFactor) {
    PropertyEntry* e = Slot(t);
    if (!e) return;
    e->bInherit = bInherit;
    e->inheritFactor = inheritFactor;
}

void BACmpt_Property::ChangeBattleFlag(E_BattleFlagType flag, E_PropertyChangeType changeType) {
    const int32_t f = static_cast<int32_t>(flag);
    if (changeType == E_PropertyChangeType::Add) _battleFlags |= f;
    else _battleFlags &= ~f;
}

// Common end of the value changes. The HP adjustment nests one level deep, since the inner call is
// for HP and not HPMax, and its broadcast goes out before the one for HPMax. A shrinking maximum
// leaves HP as it is.
void BACmpt_Property::OnPropertyValueChange(E_PropertyType t, float newValue, float oldValue,
                                            E_PropertyChangeReason reason) {
    // Hit points keep their share of a growing maximum.
    if (t == E_PropertyType::HPMax && newValue > oldValue && oldValue > 0.0f) {
        // With HP 50 and a maximum going from 100 to 150, the ratio is 0.5 and HP becomes 75. An
        // old maximum of 0 is excluded above because it would be the divisor; this is also the
        // case when a cleared unit gets its first HPMax. A unit at 0 HP is not revived.
        float ratio = Get(E_PropertyType::HP) / oldValue;
        if (ratio > 0.0f)
            SetBaseValue(E_PropertyType::HP, static_cast<float>(RoundHalfToEven(ratio * newValue)),
                         E_PropertyChangeReason::None);
    }
    EventModule::BroadCast<E_GameEvent::PropertyChange>(Owner(), t, newValue, oldValue, reason);
}

void BACmpt_Property::OnIniting() {
    BattleActor* unit = Owner();
    if (!unit) return;
    _buffCmpt = unit->buffCmpt;
    const cfg::UnitConfig* row = unit->config;
    if (!row) {
        LogUtil::Error("unit without a unit row: " + unit->name());
        return;
    }
    // Walks the enum by number, so a type placed outside MoveSpeed to ReflectDmg gets no base from
    // the row here.
    for (int32_t i = TypeIndex(E_PropertyType::MoveSpeed); i <= TypeIndex(E_PropertyType::ReflectDmg); ++i) {
        auto t = static_cast<E_PropertyType>(i);
        SetBaseValue(t, PropertyUtil::GetPropertyFromConfig(*row, t), E_PropertyChangeReason::Init);
    }
    // Runs after the loop so that the unit starts at the computed maximum.
    SetBaseValue(E_PropertyType::HP, Get(E_PropertyType::HPMax), E_PropertyChangeReason::Init);
    if (unit->actionCmpt) unit->actionCmpt->Init(row->ActionGroup, row->Skills);
    auto& addBuff = BattleUnitsNeighbours::Get().addBuff;
    for (const std::string& id : row->Buffs)
        if (addBuff) addBuff(*unit, id, 1);
    // Units other than players get the pass factor as their HPMax rate. HP must already be set,
    // because the raise scales it along: 200 of 200 with a factor of 0.5 becomes 300 of 300. A
    // pass id of 0 without a row is accepted silently.
    if (!unit->IsPlayer()) {
        const int32_t passId = GamePlayDatabase::Instance().PassID();
        const cfg::Tables* tables = DataTableModule::Tables();
        const cfg::PassConfig* pass = tables ? tables->TblPass.GetOrDefault(passId) : nullptr;
        if (pass) SetPropertyRateDeltaValue(E_PropertyType::HPMax, pass->HPFactor);
        else if (passId != 0) LogUtil::Error("pass config is null: " + std::to_string(passId));
    }
}

void BACmpt_Property::OnRelease() {
    _battleFlags = 0;
    // Cleared directly, without the setters, so a release broadcasts no property changes.
    _propertyValues.fill(PropertyEntry{});
    _buffCmpt = nullptr;
    // Not reset with the rest: ChangeBaseValue relies on this count differing after a release.
    ++m_releases;
}

// ---- PropertyUtil ----

float PropertyUtil::GetPropertyFromConfig(const cfg::UnitConfig& c, E_PropertyType t) {
    switch (t) {
        case E_PropertyType::MoveSpeed: return c.MoveSpeed;
        case E_PropertyType::HPMax: return static_cast<float>(c.HpMax);
        case E_PropertyType::HP: return static_cast<float>(c.HpMax);
        case E_PropertyType::HPRecover: return c.Recover;
        case E_PropertyType::Attack: return static_cast<float>(c.Atk);
        case E_PropertyType::AttackRange: return c.AtkRange;
        case E_PropertyType::AttackInterval: return c.AtkInterval;
        // The row has no attack rate. The neutral value is 1, since the rate divides the attack
        // interval in GetFightingValue.
        case E_PropertyType::AttackRate: return 1.0f;
        case E_PropertyType::AtkTargetNum: return static_cast<float>(c.TargetNum);
        case E_PropertyType::HealthSteal: return c.LifeSteal;
        case E_PropertyType::SecondTargetDmgFactor: return c.SecondTargetDmgFactor;
        // One table-wide value shared by all units, not a column of the row; 0 while the tables
        // are absent.
        case E_PropertyType::SearchRange: {
            const cfg::Tables* tables = DataTableModule::Tables();
            return tables ? tables->TblGlobal.UnitSearchRange() : 0.0f;
        }
        case E_PropertyType::SkillCdRate: return 1.0f;
        case E_PropertyType::CritDamageRate: return 1.0f;
        case E_PropertyType::Level: return static_cast<float>(c.OriginLevel);
        default: return 0.0f;
    }
}

float PropertyUtil::GetFinalPropertyFromConfig(const cfg::UnitConfig& c, E_PropertyType t, int level) {
    float v = GetPropertyFromConfig(c, t);
    // Level 1 is the row value itself. An attack of 50 with 5 per level gives 50 + 5 * 3 = 65 at
    // level 4.
    if (const float* add = c.LevelAddProperties.Find(t)) v += *add * static_cast<float>(level - 1);
    return v;
}

void PropertyUtil::ChangeProperty(BattleActor* unit, E_PropertyType t, E_PropertyChangeType changeType, float fixedDelta,
                                  float rateDelta, float& finalAddedFixedValue, float& finalAddedRateValue) {
    // Zeroed first, so the outputs are defined on every return. They stay 0 for HP too, because
    // its change goes into the base and leaves no delta behind.
    finalAddedFixedValue = 0.0f;
    finalAddedRateValue = 0.0f;
    if (!unit || !unit->propertyCmpt || (fixedDelta == 0.0f && rateDelta == 0.0f)) return;
    BACmpt_Property* p = unit->propertyCmpt;
    if (t == E_PropertyType::HP) {
        // With HPMax 200, rate 0.1, fixed 5 and ExtraRecover 3 the amount is 20 + 5 + 3 = 28. The
        // result can kill, as it passes through ChangeBaseValue.
        float amount = p->Get(E_PropertyType::HPMax) * rateDelta + fixedDelta + p->Get(E_PropertyType::ExtraRecover);
        p->ChangeBaseValue(E_PropertyType::HP, changeType, amount, E_PropertyChangeReason::None);
        return;
    }
    p->ChangeProperty(t, changeType, fixedDelta, rateDelta);
    finalAddedFixedValue = fixedDelta;
    finalAddedRateValue = rateDelta;
}

void PropertyUtil::ChangeProperty(BattleActor* unit, E_PropertyType t, E_PropertyChangeType changeType, float fixedDelta,
                                  float rateDelta) {
    float f = 0.0f, r = 0.0f;
    ChangeProperty(unit, t, changeType, fixedDelta, rateDelta, f, r);
}

bool PropertyUtil::IsBaseProperty(E_PropertyType t) {
    return t == E_PropertyType::HPMax || t == E_PropertyType::HP || t == E_PropertyType::Shield ||
           t == E_PropertyType::Level;
}

bool PropertyUtil::IsRateProperty(E_PropertyType t) {
    return t == E_PropertyType::AttackRate || t == E_PropertyType::SkillCdRate || t == E_PropertyType::MissingRate ||
           t == E_PropertyType::CritRate || t == E_PropertyType::CritDamageRate ||
           t == E_PropertyType::WeakMonsterKillRate;
}

bool PropertyUtil::IsExtraProperty(E_PropertyType t) {
    return t == E_PropertyType::ExtraBullet || t == E_PropertyType::ExtraTrajectory ||
           t == E_PropertyType::ExtraHitTimes || t == E_PropertyType::ExtraDamageRange ||
           t == E_PropertyType::ExtraRebound_Wall || t == E_PropertyType::ExtraRebound_Unit;
}

int32_t PropertyUtil::GetFightingValue(const BattleActor* unit) {
    if (!unit || !unit->propertyCmpt) return 0;
    const BACmpt_Property* p = unit->propertyCmpt;
    float interval = p->Get(E_PropertyType::AttackInterval);
    float rate = p->Get(E_PropertyType::AttackRate);
    // Both are divisors: the rate divides the interval, and that quotient divides the attack.
    if (interval == 0.0f || rate == 0.0f) return 0;
    float a = p->Get(E_PropertyType::Attack) / (interval / rate);
    float hpMax = p->Get(E_PropertyType::HPMax);
    float range = p->Get(E_PropertyType::AttackRange);
    // Attack 20, interval 2 and rate 1 give a = 10. With HPMax 100, range 1 and HPRecover 5 the
    // extra is 50 and the result 1050; with range 4 the extra is 10 * 4 * 0.5 = 20 and the result
    // 1020.
    float extra = range <= 1.0f ? hpMax * p->Get(E_PropertyType::HPRecover) / 10.0f : a * range * 0.5f;
    return RoundHalfToEven(a * hpMax + extra);
}
