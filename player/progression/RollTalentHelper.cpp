/*
 * Answers questions about the player's rolled talents and turns them into property rates. The
 * level is the number of stored floors, combos come from slots of equal type within one floor, and
 * the reroll price depends on how many slots are locked. PropertyHelper keeps shared static
 * arrays; AddTalent walks the saved floors and adds each slot's value, raised by its combo rate,
 * to the player unit rates.
 */
#include "player/progression/RollTalentHelper.h"

#include <stdexcept>
#include <string>

#include "player/ledger/PlayerConfig.h"
#include "player/save/SaveDataModule.h"

int RollTalentHelper::CurLevel() {
    const GameSaveData* game = SaveDataModule::GameSave();
    return game ? static_cast<int>(game->rollTalents.size()) : 0;
}

const cfg::RollTalentLevelConfig* RollTalentHelper::CurTalent() {
    const cfg::Tables* t = PlayerConfig();
    return t ? t->TblRollTalentLevel.GetOrDefault(CurLevel()) : nullptr;
}

std::vector<int>& RollTalentHelper::CalcTalCount(const std::vector<RollTalentSlotData>& floor,
                                                 std::vector<int>& countList) {
    // Each slot starts at 1 for itself, and each pair of slots is compared once, crediting both
    // sides. Types 5, 5, 3 give counts 2, 2, 1.
    countList.assign(floor.size(), 1);
    for (size_t i = 0; i < floor.size(); ++i)
        for (size_t j = i + 1; j < floor.size(); ++j)
            if (floor[i].type == floor[j].type) {
                ++countList[i];
                ++countList[j];
            }
    return countList;
}

std::vector<int> RollTalentHelper::CalcTalCount(const std::vector<RollTalentSlotData>& floor) {
    std::vector<int> list;
    CalcTalCount(floor, list);
    return list;
}

float RollTalentHelper::GetComboRate(int count) {
    const cfg::Tables* t = PlayerConfig();
    // Three or more of a type share one rate. Without tables the rate is a neutral 1.
    if (count > 2) return t ? t->TblGlobal.TalThreeRate() : 1.0f;
    if (count == 2) return t ? t->TblGlobal.TalPairRate() : 1.0f;
    return 1.0f;
}

int RollTalentHelper::GetLockCount(int floor) {
    GameSaveData* game = SaveDataModule::GameSave();
    if (game == nullptr) throw std::out_of_range("not found floor\nfloor is " + std::to_string(floor));
    int n = 0;
    for (const RollTalentSlotData& s : game->GetTalentFloor(floor)) n += s.lock ? 1 : 0;
    return n;
}

std::vector<cfg::CurrencyStruct> RollTalentHelper::GetRerollCost(int floor) {
    // Counted before the table check, so a missing save throws even when the tables are absent
    // too. Two or more locks share the last price.
    int locks = GetLockCount(floor);
    const cfg::Tables* t = PlayerConfig();
    if (t == nullptr) return {};
    if (locks == 0) return t->TblGlobal.TalRerollCost0();
    if (locks == 1) return t->TblGlobal.TalRerollCost1();
    return t->TblGlobal.TalRerollCost2();
}

// ---------------------------------------------------------------- PropertyHelper

#define PROPERTY_ARRAY(name)                 \
    PropertyHelper::Array& PropertyHelper::name() { \
        static Array a{};                    \
        return a;                            \
    }
// Each accessor returns a reference to its own function-local static, zeroed at first use, so
// writes through it are seen by all later callers.
PROPERTY_ARRAY(EnemyUnitValue)
PROPERTY_ARRAY(EnemyUnitRate)
PROPERTY_ARRAY(PlayerUnitRate)
PROPERTY_ARRAY(PlayerBuildingValue)
PROPERTY_ARRAY(PlayerBuildingRate)
#undef PROPERTY_ARRAY

void PropertyHelper::UpdateProperty() {
    // Clearing must come first, since AddTalent only adds to what is there.
    EnemyUnitValue().fill(0.0f);
    EnemyUnitRate().fill(0.0f);
    PlayerUnitRate().fill(0.0f);
    PlayerBuildingValue().fill(0.0f);
    PlayerBuildingRate().fill(0.0f);
    AddTalent(PlayerUnitRate().data(), arrayLength);
}

void PropertyHelper::UpdateTalent() { AddTalent(PlayerUnitRate().data(), arrayLength); }

void PropertyHelper::AddTalent(float* targetRate, int length) {
    const cfg::Tables* t = PlayerConfig();
    const GameSaveData* game = SaveDataModule::GameSave();
    if (targetRate == nullptr || length < arrayLength || t == nullptr || game == nullptr) return;
    std::vector<int> counts;
    for (const auto& floor : game->rollTalents) {
        // Counted floor by floor: equal types on different floors form no combo.
        RollTalentHelper::CalcTalCount(floor, counts);
        for (size_t i = 0; i < floor.size(); ++i) {
            int type = floor[i].type;
            // The stored type is used as an array index, so a value outside the array is skipped.
            if (type < 0 || type >= length) continue;
            const cfg::RollTalentPropConfig* row =
                t->TblRollTalentProp.GetOrDefault(static_cast<cfg::E_PropertyType>(type));
            float v = row ? row->Value : 0.0f;
            // Each slot of a combo adds its own share: two slots of one type with Value 10 and a
            // pair rate of 1.5 add 0.15 each, 0.30 together. A type without a row adds 0.
            targetRate[type] += v * RollTalentHelper::GetComboRate(counts[i]) * 0.01f;
        }
    }
}
