// Turns what the player has gained for a tower into the tower's stats.
//
// For a player tower it sets the base attack and range from the tower's card
// upgrades and the merge table, and re-derives the rate and fixed parts of its
// properties from the tower modifier sums, the attack talent and the gear-wheel
// gains at every merge-level change, gear-wheel redistribution and modifier
// event. A re-sum recomputes everything from the current sums, so the result
// depends on the state, not on the order of the events.
//
// The property store also holds the buffs' continuous additions in the same
// rate and fixed parts; a re-sum moves each part by the change of its own
// share only (what it wrote at the last re-sum is kept in the caches), so a
// buff's addition stays when the tower re-derives and leaves cleanly when the
// buff ends.
//
// Monsters, obstacles, source wheels and axes carry the component too; it
// stays inert on them (a tower is a player unit with a row in the tower table).
#pragma once

#include <utility>
#include <vector>

#include "battle/units/BattleActor.h"
#include "battle/units/TowerModifierTypes.h"
#include "config/records/Enums.h"
#include "framework/core/ActorComponent.h"
#include "player/save/SaveRecords.h"

class BACmpt_UpgradeAndCombine : public ActorComponent<BattleActor> {
public:
    BACmpt_UpgradeAndCombine() = default;
    BACmpt_UpgradeAndCombine(const BACmpt_UpgradeAndCombine& o) : ActorComponent<BattleActor>(o) {}

    // A property with the delta written for it; kept in the order first added.
    using PropertyMap = std::vector<std::pair<cfg::E_PropertyType, float>>;

    TowerData data;
    bool valid = false;
    PropertyMap cacheScalePropertyMap;  // rate deltas of the last re-sum
    PropertyMap cacheBasePropertyMap;   // fixed deltas of the last re-sum

    const TowerData& Data() const { return data; }
    bool Valid() const { return valid; }
    // The tower's attack from its card upgrades, before the merge factor.
    float CardAttack() const { return cardAttack; }

    // The merge level, sub-level or extra-bullet count changed: base attack
    // with the merge row's factor, and a re-sum.
    void OnHierarchyValueChanged();
    // The gear-wheel gains were redistributed.
    void SyncWheelGain() { SyncTowerProperty(); }
    void SyncTowerProperty();

    // Modifier events: the payload is the accumulator's; the tower re-sums.
    void OnTowerPropertyEvent(const std::vector<TowerProperty>&) { SyncTowerProperty(); }
    void OnTowerNumberEvent(ETowerNumberMode, int, const TowerProperty&) { SyncTowerProperty(); }
    void OnTowerDistanceEvent(ETowerDistanceMode, const TowerProperty&) { SyncTowerProperty(); }
    void OnTowerHierarchyNumber(const TowerHierarchyNumber&) { SyncTowerProperty(); }
    void OnOneHierarchyTowerPropertyEvent(ETowerNumberMode, const TowerProperty&) { SyncTowerProperty(); }
    void OnWaveEvent(const WaveEventData&) { SyncTowerProperty(); }

    void OnInitEnd() override;
    void OnRelease() override;

private:
    static float& Entry(PropertyMap& map, cfg::E_PropertyType type);
    void Resum();
    void Subscribe(bool on);
    float cardAttack = 0.0f;
    bool m_subscribed = false;
    bool m_syncing = false, m_resync = false;
    // The deltas of the re-sum before, by cache position (entries are never
    // removed, so a position keeps its property).
    std::vector<float> m_prevScale, m_prevBase;
};
