// The roll-talent castle's questions (floors of three slots in the player
// record) and the property arrays the castle's bonuses go into.
#pragma once

#include <array>
#include <vector>

#include "config/records/RollTalentLevelConfig.h"
#include "config/records/ValueRecords.h"
#include "player/save/GameSaveData.h"

class RollTalentHelper {
public:
    static constexpr int slotCount = 3;

    // Floors built.
    static int CurLevel();
    // The row that prices the next floor; null when the table has none.
    static const cfg::RollTalentLevelConfig* CurTalent();
    // Per slot: how many slots of the floor share its type (itself included).
    static std::vector<int>& CalcTalCount(const std::vector<RollTalentSlotData>& floor, std::vector<int>& countList);
    static std::vector<int> CalcTalCount(const std::vector<RollTalentSlotData>& floor);
    static float GetComboRate(int count);
    // Locked slots of an existing floor (std::out_of_range for a missing one).
    static int GetLockCount(int floor);
    static std::vector<cfg::CurrencyStruct> GetRerollCost(int floor);
};

class PropertyHelper {
public:
    static constexpr int arrayLength = 32;
    using Array = std::array<float, arrayLength>;

    static Array& EnemyUnitValue();
    static Array& EnemyUnitRate();
    static Array& PlayerUnitRate();
    static Array& PlayerBuildingValue();
    static Array& PlayerBuildingRate();
    static Array NewPropertyValueArray() { return Array{}; }

    // Clears the five arrays, then adds the castle's bonuses to PlayerUnitRate.
    static void UpdateProperty();
    // Adds the castle's bonuses to PlayerUnitRate again (calls add up).
    static void UpdateTalent();
    // Adds v x combo rate x 0.01 per slot to targetRate[slot type]; types
    // outside the array are skipped.
    static void AddTalent(float* targetRate, int length);
};
