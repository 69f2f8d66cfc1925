// Properties of the whole level: a discount, a drop bonus, the three tower
// rates every unit's property store adds to its own rate, and the revives
// left. It also applies a unit row's per-level growth whenever a unit's Level
// property changes, and rescales the unit's view for its new level.
// A battle system of the battle game mode.
#pragma once

#include <array>
#include <cstdint>

#include "battle/units/BattleEnums.h"
#include "battle/units/BattleSys_Unit.h"
#include "config/records/Enums.h"

struct LevelPropertyEntry {
    E_LevelPropertyType propertyType = E_LevelPropertyType::None;
    float fixedDeltaValue = 0.0f;
    float rateDeltaValue = 0.0f;  // a fraction
};

class BattleSys_Property : public BattleSystemBase<BattleSys_Property> {
public:
    static constexpr int kEntryCount = 8;

    BattleSys_Property() = default;
    BattleSys_Property(const BattleSys_Property& o) : BattleSystemBase<BattleSys_Property>(o) {}

    // Revives used in this level (raised by the revive page).
    int32_t ReviveCount = 0;
    int32_t IpuCount = 0;

    // Adds (or subtracts) the fixed value and rateDeltaValue / 100 to the
    // rate (rates come in hundredths), then broadcasts ChangeLevelProperty.
    void ChangeLevelProperty(E_LevelPropertyType propertyType, E_PropertyChangeType changeType, float fixedDeltaValue,
                             float rateDeltaValue);
    float GetLevelRateProperty(E_LevelPropertyType propertyType) const;
    float GetLevelFixedProperty(E_LevelPropertyType propertyType) const;
    void ResetLevelProperty();
    // The level reset: all entries zero, one revive available, counters 0.
    void InitData() { LevelReset(); }
    void Update() override {}

    void OnIniting() override;
    void OnRelease() override;

    void OnPropertyChange(BattleActor* unit, cfg::E_PropertyType type, float newValue, float oldValue,
                          E_PropertyChangeReason reason);
    void OnJumpToLevel(int levelID) { LevelReset(); }

private:
    void LevelReset();
    const LevelPropertyEntry* Slot(E_LevelPropertyType t) const;

    std::array<LevelPropertyEntry, kEntryCount> _levelPropertyValues{};
};
