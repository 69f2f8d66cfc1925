// The property store of a battle unit: one entry per E_PropertyType with a
// base value and two deltas, the battle flags, and the rule that ties hit
// points to the unit's life. Every change is announced as PropertyChange with
// the unit, the property, the new and the old value and the reason.
//
// value(type) = (base + fixed + external) * (1 + rate + level rate), where the
// level rate is the level-wide AttackPercent for Attack, RangePercent for
// AttackRange, AttackRatePercent for AttackRate and 0 otherwise; integer reads
// round half to even.
//
// A lethal hit-point change destroys the unit inside that change:
// BattleActorDead and BattleActorDestroy go out while the unit still shows its
// previous hit points, and the change's PropertyChange comes after the unit
// went back to its pool.
#pragma once

#include <array>
#include <cstdint>

#include "battle/units/BattleActor.h"
#include "battle/units/BattleEnums.h"
#include "config/records/Enums.h"
#include "framework/core/ActorComponent.h"

namespace cfg {
class UnitConfig;
}

struct PropertyEntry {
    cfg::E_PropertyType propertyType = cfg::E_PropertyType::None;
    float baseValue = 0.0f;
    float fixedDeltaValue = 0.0f;
    float rateDeltaValue = 0.0f;  // a fraction: 0.1 is +10 %
    bool bInherit = false;
    float inheritFactor = 0.0f;
};

class BACmpt_Property : public ActorComponent<BattleActor> {
public:
    static constexpr int kEntryCount = 32;

    BACmpt_Property() = default;
    BACmpt_Property(const BACmpt_Property& o) : ActorComponent<BattleActor>(o) {}

    float Get(cfg::E_PropertyType propertyType) const { return GetExtra(propertyType, 0.0f); }
    int32_t GetInt(cfg::E_PropertyType propertyType) const;
    // Inline: units read their properties thousands of times a frame (every
    // hit, every availability test, every walk step).
    float GetExtra(cfg::E_PropertyType propertyType, float externalValue) const {
        const auto i = static_cast<uint32_t>(static_cast<int32_t>(propertyType));
        if (i >= static_cast<uint32_t>(kEntryCount)) return OutOfRange(propertyType);
        return ValueOf(_propertyValues[i], propertyType, externalValue);
    }
    bool HasBattleFlag(E_BattleFlagType battleFlag) const;
    int32_t BattleFlags() const { return _battleFlags; }
    // The entry of a type (an all-zero entry for a type out of range).
    PropertyEntry Entry(cfg::E_PropertyType propertyType) const;

    void SetBaseValue(cfg::E_PropertyType propertyType, float baseValue, E_PropertyChangeReason reason);
    void SetPropertyFixedDeltaValue(cfg::E_PropertyType propertyType, float fixedDeltaValue);
    void SetPropertyRateDeltaValue(cfg::E_PropertyType propertyType, float rateDeltaValue);
    void ChangeProperty(cfg::E_PropertyType propertyType, E_PropertyChangeType changeType, float fixedDeltaValue,
                        float rateDeltaValue);
    // The base plus or minus `value`. For HP: limited to the HPMax value, and
    // a result of 0 or less kills the unit (see above).
    void ChangeBaseValue(cfg::E_PropertyType propertyType, E_PropertyChangeType changeType, float value,
                         E_PropertyChangeReason reason);
    void SetInherit(cfg::E_PropertyType propertyType, bool bInherit, float inheritFactor);
    // Add sets the flag's bits, Sub clears them (flags are not counted).
    void ChangeBattleFlag(E_BattleFlagType battleFlag, E_PropertyChangeType changeType);

    void OnIniting() override;
    void OnRelease() override;

private:
    PropertyEntry* Slot(cfg::E_PropertyType propertyType);
    const PropertyEntry* Slot(cfg::E_PropertyType propertyType) const;
    float ValueOf(const PropertyEntry& e, cfg::E_PropertyType propertyType, float externalValue) const {
        return (e.baseValue + e.fixedDeltaValue + externalValue) * (1.0f + e.rateDeltaValue + LevelRate(propertyType));
    }
    // The level-wide rate of Attack, AttackRange and AttackRate; 0 for the rest.
    static float LevelRate(cfg::E_PropertyType t) {
        return t == cfg::E_PropertyType::Attack || t == cfg::E_PropertyType::AttackRange ||
                       t == cfg::E_PropertyType::AttackRate
                   ? LevelRateOf(t)
                   : 0.0f;
    }
    static float LevelRateOf(cfg::E_PropertyType t);
    // Logs the type and reads 0.
    static float OutOfRange(cfg::E_PropertyType t);
    void OnPropertyValueChange(cfg::E_PropertyType propertyType, float newValue, float oldValue,
                               E_PropertyChangeReason reason);
    void Kill(E_PropertyChangeReason reason);

    int32_t _battleFlags = 0;
    std::array<PropertyEntry, kEntryCount> _propertyValues{};
    ActorCmpt_Buff* _buffCmpt = nullptr;
    uint32_t m_releases = 0;  // counts releases, to see one happen during a change
};

struct PropertyUtil {
    // The row's value of a property (see the table of OnIniting); 0 for types
    // the row does not give.
    static float GetPropertyFromConfig(const cfg::UnitConfig& config, cfg::E_PropertyType propertyType);
    // GetPropertyFromConfig plus LevelAddProperties[type] * (level - 1).
    static float GetFinalPropertyFromConfig(const cfg::UnitConfig& config, cfg::E_PropertyType propertyType, int level);
    // HP goes through its base (HPMax * rate + fixed + ExtraRecover, also
    // taken away on a Sub); every other type adds both deltas. Nothing without
    // a unit or when both deltas are 0.
    static void ChangeProperty(BattleActor* battleActor, cfg::E_PropertyType propertyType,
                               E_PropertyChangeType propertyChangeType, float fixedDeltaValue, float rateDeltaValue,
                               float& finalAddedFixedValue, float& finalAddedRateValue);
    static void ChangeProperty(BattleActor* battleActor, cfg::E_PropertyType propertyType,
                               E_PropertyChangeType propertyChangeType, float fixedDeltaValue, float rateDeltaValue);
    static bool IsBaseProperty(cfg::E_PropertyType t);
    static bool IsRateProperty(cfg::E_PropertyType t);
    static bool IsExtraProperty(cfg::E_PropertyType t);
    // A * HPMax + (HPMax * HPRecover / 10 when AttackRange <= 1, else
    // A * AttackRange * 0.5), A = Attack / (AttackInterval / AttackRate);
    // rounded half to even (0 when a divisor is 0).
    static int32_t GetFightingValue(const BattleActor* battleActor);
    static float GetMonsterAdditionFactor(int difficultLevel) { return 1.0f + 0.02f * static_cast<float>(difficultLevel); }
};
