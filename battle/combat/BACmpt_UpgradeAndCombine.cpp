/*
 * Turns a board tower's card values, merge level and battle bonuses into entries of its unit's
 * property store. OnInitEnd sets the card's attack and range as base values,
 * OnHierarchyValueChanged scales the attack by the combine row, and SyncTowerProperty runs Resum
 * to renew the deltas. The two cache maps remember what this component last wrote, so each pass
 * can replace its own share only. Apart from OnRelease, the work depends on OnInitEnd having found
 * a board tower.
 */
#include "battle/combat/BACmpt_UpgradeAndCombine.h"

#include <string>

#include "battle/board/BACmpt_Hierarchy.h"
#include "battle/board/BattleSys_Map.h"
#include "battle/board/BoardCells.h"
#include "battle/board/GearWheel.h"
#include "battle/combat/TowerModifierAccumulators.h"
#include "battle/units/BACmpt_Property.h"
#include "config/records/CombineConfig.h"
#include "config/records/UnitConfig.h"
#include "config/tables/Tables.h"
#include "foundation/LogSystem.h"
#include "framework/core/DataTableModule.h"
#include "framework/events/EventModule.h"
#include "player/progression/GameSystem_Tower.h"
#include "player/save/SaveDataModule.h"

using cfg::E_PropertyType;

namespace {
// The card upgrades' attack and range of a tower. Without the tower
// collection system (a battle run without the meta-game) the unit row's
// values the property store started with stand for them.
float CardValue(const BattleActor& unit, const TowerData& data, E_PropertyType type) {
    if (const GameSystem_Tower* towers = GameSystem_Tower::Instance())
        return type == E_PropertyType::Attack ? towers->CalculateAtkValue(data).first
                                              : towers->CalculateRangeValue(data).first;
    return unit.propertyCmpt ? unit.propertyCmpt->Entry(type).baseValue : 0.0f;
}

}  // namespace

// Entries are appended but never removed, which keeps their indexes steady for Resum. Use the
// returned reference at once, as a later append may move the elements.
float& BACmpt_UpgradeAndCombine::Entry(PropertyMap& map, E_PropertyType type) {
    for (auto& [k, v] : map)
        if (k == type) return v;
    map.emplace_back(type, 0.0f);
    return map.back().second;
}

void BACmpt_UpgradeAndCombine::OnInitEnd() {
    BattleActor* unit = Owner();
    valid = TowerModifierUtil::IsBoardTower(unit);
    if (!valid) return;
    const int unitId = unit->config ? unit->config->Id : 0;
    if (const TowerSaveData* save = SaveDataModule::TowerSave()) {
        data = save->GetTowerDataById(unitId, ETowerArchiveMode::All);
    } else {
        // No tower save document (a battle run without the player's data):
        // the tower as a fresh card.
        data = TowerData{};
        data.TowerId = unitId;
        data.TowerLevel = 1;
    }
    // Read before the base values are written, because without the tower collection CardValue
    // reads that same store.
    cardAttack = CardValue(*unit, data, E_PropertyType::Attack);
    const float cardRange = CardValue(*unit, data, E_PropertyType::AttackRange);
    if (BACmpt_Property* p = unit->propertyCmpt) {
        p->SetBaseValue(E_PropertyType::Attack, cardAttack, E_PropertyChangeReason::None);
        p->SetBaseValue(E_PropertyType::AttackRange, cardRange, E_PropertyChangeReason::None);
    }
    // The first sum is complete before the component starts to listen for events.
    OnHierarchyValueChanged();
    Subscribe(true);
}

void BACmpt_UpgradeAndCombine::OnRelease() {
    valid = false;
    // The entries stay but their shares become zero, so the first Resum after a reuse subtracts
    // nothing.
    for (auto& [k, v] : cacheScalePropertyMap) v = 0.0f;
    for (auto& [k, v] : cacheBasePropertyMap) v = 0.0f;
    Subscribe(false);
}

void BACmpt_UpgradeAndCombine::Subscribe(bool on) {
    // Makes repeated calls harmless: a second OnRelease, for example, does not remove the
    // listeners twice.
    if (on == m_subscribed) return;
    m_subscribed = on;
    EventModule::SetListener<E_GameEvent::TowerPropertyEvent, &BACmpt_UpgradeAndCombine::OnTowerPropertyEvent>(this, on);
    EventModule::SetListener<E_GameEvent::TowerNumberEvent, &BACmpt_UpgradeAndCombine::OnTowerNumberEvent>(this, on);
    EventModule::SetListener<E_GameEvent::TowerDistanceEvent, &BACmpt_UpgradeAndCombine::OnTowerDistanceEvent>(this, on);
    EventModule::SetListener<E_GameEvent::TowerHierarchyNumberEvent, &BACmpt_UpgradeAndCombine::OnTowerHierarchyNumber>(
        this, on);
    EventModule::SetListener<E_GameEvent::OneHierarchyTowerPropertyEvent,
                             &BACmpt_UpgradeAndCombine::OnOneHierarchyTowerPropertyEvent>(this, on);
    EventModule::SetListener<E_GameEvent::WaveEvent, &BACmpt_UpgradeAndCombine::OnWaveEvent>(this, on);
}

void BACmpt_UpgradeAndCombine::OnHierarchyValueChanged() {
    if (!valid) return;
    BattleActor* unit = Owner();
    const BACmpt_Hierarchy* h = unit ? unit->hierarchyCmpt : nullptr;
    const cfg::Tables* tables = DataTableModule::Tables();
    if (!unit || !h || !tables) return;
    const int level = h->Hierarchy();
    const int sub = h->SubHierarchy();
    const cfg::CombineConfig* row =
        tables->TblCombine.Get(data.TowerId, level, sub, h->GetAddIntensifyBullet().number);
    // Without a row the method leaves before the sync, so base attack and deltas stay as they
    // were.
    if (!row) {
        LogUtil::Error("合并表中没有配置 [" + std::to_string(data.TowerId) + "," + std::to_string(level) + "," +
                       std::to_string(sub) + "]");
        return;
    }
    SyncTowerProperty();
    // Starts from the stored card attack, not the current base, so factors do not pile up: with
    // 100, a factor of 0.5 gives 150, and a later 1.0 gives 200, not 300.
    if (BACmpt_Property* p = unit->propertyCmpt)
        p->SetBaseValue(E_PropertyType::Attack, cardAttack * (1.0f + row->CommonFactor), E_PropertyChangeReason::None);
}

void BACmpt_UpgradeAndCombine::SyncTowerProperty() {
    if (!valid) return;
    // A property change heard during the writes may ask for another re-sum:
    // it runs after this one, from the state then.
    if (m_syncing) {
        m_resync = true;
        return;
    }
    m_syncing = true;
    // However many requests arrive during a pass, they lead to one further pass. The loop also
    // ends if the unit is released meanwhile.
    do {
        m_resync = false;
        Resum();
    } while (m_resync && valid);
    m_syncing = false;
}

void BACmpt_UpgradeAndCombine::Resum() {
    BattleActor* unit = Owner();
    BACmpt_Property* store = unit ? unit->propertyCmpt : nullptr;
    if (!store) return;
    const int level = unit->hierarchyCmpt ? unit->hierarchyCmpt->Hierarchy() : 0;

    // Stays false without a map, a position or a valid index, so such a tower gets the None bonus.
    bool neighbour = false;
    if (const BattleSys_Map* map = BattleSys_Map::InstanceNoAlloc(); map && unit->positionCmpt)
        if (map->ValidIndex(unit->positionCmpt->Index)) neighbour = map->ExistNeighbor(unit->positionCmpt->Index);

    TowerProperty sum;
    if (const auto* s = BattleSys_TowerNumberEvent::Instance()) sum = sum + s->Property();
    if (const auto* s = BattleSys_TowerPropertyEvent::Instance()) sum = sum + s->PropertyAt(level);
    if (const auto* s = BattleSys_TowerDistanceEvent::Instance())
        sum = sum + s->GetProperty(neighbour ? ETowerDistanceMode::Exist : ETowerDistanceMode::None);
    if (const auto* s = BattleSys_TowerHierarchyNumberEvent::Instance()) sum = sum + s->GetProperty(level);
    if (const auto* s = BattleSys_WaveEvent::Instance()) sum = sum + s->Property();
    if (level == 0)
        if (const auto* s = BattleSys_TowerHierarchyNumberEvent::Instance()) sum = sum + s->OneHierarchyTowerProperty();

    int talent = 0;
    if (const TalentData* talents = SaveDataModule::TalentSave())
        talent = talents->GetTalentNum(cfg::E_TalentType::AddWeaponAtk);

    // The old shares are saved by index before zeroing. A property that has lost its source keeps
    // an entry at 0, so the loops below can take its old share out of the store.
    m_prevScale.clear();
    m_prevBase.clear();
    for (auto& [k, v] : cacheScalePropertyMap) {
        m_prevScale.push_back(v);
        v = 0.0f;
    }
    for (auto& [k, v] : cacheBasePropertyMap) {
        m_prevBase.push_back(v);
        v = 0.0f;
    }
    if (const BACmptGearWheel* wheel = unit->gearWheelCmpt) {
        const size_t n = wheel->PropertyTypeList.size();
        // A property listed twice adds up: 0.1 and 0.2 give 0.3. The size tests allow value lists
        // shorter than the type list.
        for (size_t i = 0; i < n; ++i) {
            const E_PropertyType k = wheel->PropertyTypeList[i];
            if (i < wheel->PropertyScaleValue.size()) Entry(cacheScalePropertyMap, k) += wheel->PropertyScaleValue[i];
            if (i < wheel->PropertyBaseValue.size()) Entry(cacheBasePropertyMap, k) += wheel->PropertyBaseValue[i];
        }
    }
    // Each talent point is worth one hundredth: 5 points and a sum of 0.2 give a rate of 0.25.
    Entry(cacheScalePropertyMap, E_PropertyType::Attack) += sum.Attack + static_cast<float>(talent) * 0.01f;
    Entry(cacheScalePropertyMap, E_PropertyType::AttackRange) += sum.AttackRange;
    Entry(cacheScalePropertyMap, E_PropertyType::AttackRate) += sum.AttackSpeed;
    Entry(cacheScalePropertyMap, E_PropertyType::AttackInterval) += sum.AttackInterval;

    // Each part moves by the change of this component's share; what the
    // buffs folded into it stays.
    for (size_t i = 0; i < cacheScalePropertyMap.size(); ++i) {
        // Taken as a copy, so the pair stays fixed while the store write runs. Entries added in
        // this pass lie beyond the saved list and count as 0 before.
        const auto [k, v] = cacheScalePropertyMap[i];
        const float old = i < m_prevScale.size() ? m_prevScale[i] : 0.0f;
        // With a stored rate of 0.5, of which 0.2 was this component's, a new share of 0.35 gives
        // 0.65; the 0.3 from elsewhere survives.
        store->SetPropertyRateDeltaValue(k, store->Entry(k).rateDeltaValue - old + v);
    }
    for (size_t i = 0; i < cacheBasePropertyMap.size(); ++i) {
        const auto [k, v] = cacheBasePropertyMap[i];
        const float old = i < m_prevBase.size() ? m_prevBase[i] : 0.0f;
        // Same exchange for the fixed part, which only the gear wheel feeds.
        store->SetPropertyFixedDeltaValue(k, store->Entry(k).fixedDeltaValue - old + v);
    }
}
