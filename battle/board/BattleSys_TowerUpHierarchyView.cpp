#include "battle/board/BattleSys_TowerUpHierarchyView.h"

#include <algorithm>
#include <vector>

#include "battle/board/ActorCmpt_View.h"
#include "battle/board/BACmpt_GainTower.h"
#include "battle/board/BACmpt_Hierarchy.h"
#include "battle/board/BoardCells.h"
#include "battle/board/BoardDrag.h"
#include "battle/board/TowerNeighbours.h"
#include "config/records/UnitConfig.h"
#include "framework/events/EventModule.h"
#include "player/save/ProgressSaveData.h"
#include "player/save/SaveDataModule.h"
#include "player/save/SaveRecords.h"

namespace {
bool ShowsAD(const BattleActor& u) { return u.viewCmpt && u.viewCmpt->IsAD(); }
int Level(const BattleActor& u) { return u.hierarchyCmpt ? u.hierarchyCmpt->Hierarchy() : 0; }
int32_t UnitId(const BattleActor& u) { return u.config ? u.config->Id : 0; }
bool CanCombine(const BattleActor& u) {
    auto& hook = TowerNeighbours::Get().canCombine;
    return hook ? hook(u) : true;
}
// As the drag checks read it: by the gain part at the tower's current level.
bool IsGainTower(const BattleActor& u) { return BACmpt_GainTower::IsGainTower(&u); }
void SetCombine(BattleActor& u, bool value) {
    if (u.viewCmpt) u.viewCmpt->SetIsCombine(value);
}
}  // namespace

void BattleSys_TowerUpHierarchyView::OnInitEnd() {
    InitData();
    Subscribe(true);
}

void BattleSys_TowerUpHierarchyView::OnRelease() {
    Subscribe(false);
    m_leaving = nullptr;
    m_dirty = false;
}

void BattleSys_TowerUpHierarchyView::OnReleaseTower(BattleActor* unit) {
    // The leaving tower is still on the registry's list during its release.
    m_leaving = unit;
    ShowTowerUpLevelMark();
    m_leaving = nullptr;
    m_dirty = true;
}

void BattleSys_TowerUpHierarchyView::OnUpdate(float) {
    if (!m_dirty) return;
    m_dirty = false;
    ShowTowerUpLevelMark();
}

void BattleSys_TowerUpHierarchyView::Subscribe(bool on) {
    if (on == m_subscribed) return;
    m_subscribed = on;
    using Self = BattleSys_TowerUpHierarchyView;
    EventModule::SetListener<E_GameEvent::CreateTower, &Self::OnCreateTower>(this, on);
    EventModule::SetListener<E_GameEvent::CombineTower, &Self::OnCombineTower>(this, on);
    EventModule::SetListener<E_GameEvent::ChangeTowerAD, &Self::OnChangeTowerAD>(this, on);
    EventModule::SetListener<E_GameEvent::ReleaseTower, &Self::OnReleaseTower>(this, on);
}

void BattleSys_TowerUpHierarchyView::InitData() {
    ids.fill(0);
    std::vector<int32_t> source;
    if (ProgressHelper::IsValid()) {
        if (ProgressSaveData* p = ProgressHelper::Data())
            for (const CardSaveData& c : p->cards) source.push_back(c.tower.TowerId);
    } else if (TowerSaveData* t = SaveDataModule::TowerSave()) {
        for (const TowerData& d : t->CarryTowerDatas) source.push_back(d.TowerId);
    }
    for (size_t i = 0; i < source.size() && i < ids.size(); ++i) ids[i] = source[i];
}

void BattleSys_TowerUpHierarchyView::ShowTowerUpLevelMark() {
    BattleSys_Unit* registry = BattleSys_Unit::Instance();
    if (!registry) return;
    for (auto& row : map) row.fill(0);
    // The units of this moment, without the one leaving.
    std::vector<BattleActor*> units;
    for (BattleActor* u : registry->Camp1.allUnits)
        if (u && u != m_leaving) units.push_back(u);
    for (BattleActor* u : units) {
        if (ShowsAD(*u)) continue;
        const int level = Level(*u);
        if (level < 0 || level >= kLevels) continue;
        for (int i = 0; i < kSlots; ++i)
            if (ids[i] != 0 && UnitId(*u) == ids[i]) ++map[i][level];
    }
    // Ordinary hints: a partner of the same carried id at the same level, up to level 2.
    // A tower of no slot has no ordinary partner: its mark is cleared, so that
    // a fourth-merge mark it got earlier does not outlive its pair.
    for (BattleActor* u : units) {
        bool inSlot = false;
        for (int i = 0; i < kSlots; ++i) inSlot = inSlot || (ids[i] != 0 && UnitId(*u) == ids[i]);
        if (!inSlot) SetCombine(*u, false);
        for (int i = 0; i < kSlots; ++i) {
            if (ids[i] == 0 || UnitId(*u) != ids[i]) continue;
            const int level = Level(*u);
            const bool partner = level >= 0 && level < kLevels && map[i][level] >= 2;
            SetCombine(*u, !ShowsAD(*u) && level <= 2 && partner && CanCombine(*u));
        }
    }
    // Fourth-merge hints: a level-3 pair of one gain tower and one other
    // tower, where b may be dropped onto a's cell. This step only sets marks.
    for (BattleActor* a : units) {
        for (BattleActor* b : units) {
            if (a == b) continue;
            if (!CanCombine(*a) || !CanCombine(*b)) continue;
            if (IsGainTower(*a) == IsGainTower(*b)) continue;
            if (Level(*a) != 3 || Level(*b) != 3) continue;
            if (ShowsAD(*a) || ShowsAD(*b)) continue;
            if (!a->positionCmpt) continue;
            if (BattleUtil::CheckPutIn(*b, a->positionCmpt->Index)) SetCombine(*b, true);
        }
    }
}
