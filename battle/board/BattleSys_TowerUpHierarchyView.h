// Marks on the board every player tower that has a merge partner: the unit
// view's merge hint (the ordinary hint, or at merge level 3 the
// fourth-merge hint). Every mark is recomputed whenever a tower is created,
// merged, leaves the board, or enters or leaves its advertisement bubble.
#pragma once

#include <array>
#include <cstdint>

#include "battle/units/BattleSys_Unit.h"
#include "framework/core/IUpdate.h"

class BattleActor;

class BattleSys_TowerUpHierarchyView : public BattleSystemBase<BattleSys_TowerUpHierarchyView>, public IUpdate {
public:
    static constexpr int kSlots = 8;
    static constexpr int kLevels = 5;

    BattleSys_TowerUpHierarchyView() = default;
    BattleSys_TowerUpHierarchyView(const BattleSys_TowerUpHierarchyView& o)
        : BattleSystemBase<BattleSys_TowerUpHierarchyView>(o) {}

    // Unit ids of the towers the player brought into this battle, in slot
    // order; 0 for an empty slot.
    std::array<int32_t, kSlots> ids{};
    // Per slot and merge level, the towers of that id on the board.
    std::array<std::array<int, kLevels>, kSlots> map{};

    void OnInitEnd() override;
    void OnRelease() override;
    bool Enabled() const override { return BattleSystemBase<BattleSys_TowerUpHierarchyView>::Enabled(); }
    // Once more after a tower left: its release may still have told of a
    // burst bubble while it was on the list.
    void OnUpdate(float delta) override;

    // Reads the carried towers (or, resuming a battle, its hand cards).
    void InitData();
    void ShowTowerUpLevelMark();

    void OnCreateTower(BattleActor*) { ShowTowerUpLevelMark(); }
    void OnCombineTower(BattleActor*) { ShowTowerUpLevelMark(); }
    void OnChangeTowerAD(BattleActor*) { ShowTowerUpLevelMark(); }
    // A tower leaving the board (sold, merged away, destroyed) no longer
    // counts as a partner.
    void OnReleaseTower(BattleActor* unit);

private:
    BattleActor* m_leaving = nullptr;
    bool m_dirty = false;
    void Subscribe(bool on);
    bool m_subscribed = false;
};
