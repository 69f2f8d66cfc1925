/*
 * Keeps a fixed and a rate sum for each level property, in an array indexed by the enum's number,
 * and turns a unit's level change into stat growth and a view scale. Level changes go through
 * ChangeLevelProperty, which stores first and broadcasts second, so a listener that reads a getter
 * sees the new sum. OnIniting subscribes to the events and then resets; OnRelease unsubscribes and
 * clears the sums.
 */
#include "battle/units/BattleSys_Property.h"

#include <cmath>
#include <string>

#include "battle/units/BACmpt_Property.h"
#include "battle/units/BattleUnitsNeighbours.h"
#include "config/tables/Tables.h"
#include "foundation/LogSystem.h"
#include "framework/events/EventModule.h"

const LevelPropertyEntry* BattleSys_Property::Slot(E_LevelPropertyType t) const {
    int32_t i = static_cast<int32_t>(t);
    // The bounds are those of the array, not of the enum: numbers 0 to 7 have a slot. For others
    // the getters answer 0 and a change is dropped without a broadcast.
    if (i < 0 || i >= kEntryCount) {
        LogUtil::Error("level property type out of range: " + std::to_string(i));
        return nullptr;
    }
    return &_levelPropertyValues[static_cast<size_t>(i)];
}

void BattleSys_Property::ChangeLevelProperty(E_LevelPropertyType t, E_PropertyChangeType changeType,
                                             float fixedDeltaValue, float rateDeltaValue) {
    auto* e = const_cast<LevelPropertyEntry*>(Slot(t));
    if (!e) return;
    const float sign = changeType == E_PropertyChangeType::Add ? 1.0f : -1.0f;
    e->fixedDeltaValue += sign * fixedDeltaValue;
    // The rate is stored as a fraction: adding 20 and then subtracting 5 leaves 0.2 - 0.05 = 0.15.
    e->rateDeltaValue += sign * rateDeltaValue / 100.0f;
    EventModule::BroadCast<E_GameEvent::ChangeLevelProperty>(t);
}

float BattleSys_Property::GetLevelRateProperty(E_LevelPropertyType t) const {
    const LevelPropertyEntry* e = Slot(t);
    return e ? e->rateDeltaValue : 0.0f;
}

float BattleSys_Property::GetLevelFixedProperty(E_LevelPropertyType t) const {
    const LevelPropertyEntry* e = Slot(t);
    return e ? e->fixedDeltaValue : 0.0f;
}

void BattleSys_Property::ResetLevelProperty() { _levelPropertyValues.fill(LevelPropertyEntry{}); }

void BattleSys_Property::LevelReset() {
    ResetLevelProperty();
    // This must follow the reset, which would wipe it. The revive goes through the normal change,
    // so listeners hear of it, while the zeroing of the entries is silent.
    ChangeLevelProperty(E_LevelPropertyType::ReviveCount, E_PropertyChangeType::Add, 1.0f, 0.0f);
    ReviveCount = 0;
    IpuCount = 0;
}

void BattleSys_Property::OnIniting() {
    EventModule::AddListener<E_GameEvent::PropertyChange, &BattleSys_Property::OnPropertyChange>(this);
    EventModule::AddListener<E_GameEvent::JumpToLevel, &BattleSys_Property::OnJumpToLevel>(this);
    LevelReset();
}

void BattleSys_Property::OnRelease() {
    BaseRelease();
    EventModule::RemoveListener<E_GameEvent::PropertyChange, &BattleSys_Property::OnPropertyChange>(this);
    ResetLevelProperty();
    EventModule::RemoveListener<E_GameEvent::JumpToLevel, &BattleSys_Property::OnJumpToLevel>(this);
}

void BattleSys_Property::OnPropertyChange(BattleActor* unit, cfg::E_PropertyType type, float newValue, float oldValue,
                                          E_PropertyChangeReason reason) {
    if (type != cfg::E_PropertyType::Level || !unit) return;
    // The lethal change of a unit arrives after its release: nothing to grow.
    if (!unit->propertyCmpt || !unit->propertyCmpt->Inited()) return;
    if (unit->config && !unit->config->LevelAddProperties.empty()) {
        // Only whole levels count: 1 to 3 gives d = 2, so an amount of 5 adds 10, while 2.2 to 2.8
        // gives 0. A falling level makes d negative, and the same Add then takes growth back.
        const float d = std::trunc(newValue) - std::trunc(oldValue);
        for (const auto& [propType, amount] : unit->config->LevelAddProperties)
            PropertyUtil::ChangeProperty(unit, propType, E_PropertyChangeType::Add, amount * d, 0.0f);
    }
    const auto& n = BattleUnitsNeighbours::Get();
    if (n.hasView && n.hasView(*unit)) {
        const int level = unit->propertyCmpt->GetInt(cfg::E_PropertyType::Level);
        float scale = n.getScaleByLevel ? n.getScaleByLevel(*unit, level) : 1.0f;
        if (n.setScale) n.setScale(*unit, scale);
        // A level set with reason Init still scales the view, but plays no merge animation.
        if (reason != E_PropertyChangeReason::Init && n.playMergeAnim) n.playMergeAnim(*unit);
    }
}
