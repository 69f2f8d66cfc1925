// The battle systems that keep what picked cards grant beyond tower stats:
// chances that a merge jumps more than one level, crystals paid after a
// delay, and crystals paid when the player's lives reach a threshold or change
// by a multiple of an interval. Fed only by the cards' events; every crystal
// payout is a RequestCrystalNumberChange broadcast. All three return to their
// battle-start state on a level jump or restart.
#pragma once

#include <array>
#include <vector>

#include "battle/combat/NestedDictionary.h"
#include "battle/units/BattleSys_Unit.h"
#include "battle/units/IPassComponent.h"
#include "battle/units/TowerModifierTypes.h"
#include "framework/core/IUpdate.h"

namespace engine {
class GameObject;
}

// Merge chances by merge level.
class BattleSys_TowerCombineEvent : public BattleSystemBase<BattleSys_TowerCombineEvent>, public IPassComponent {
public:
    static constexpr int kLevels = 5;

    BattleSys_TowerCombineEvent() = default;
    BattleSys_TowerCombineEvent(const BattleSys_TowerCombineEvent& o) : BattleSystemBase<BattleSys_TowerCombineEvent>(o) {}

    std::array<float, kLevels> weights{};   // chance that a merge at the level gains more than one level
    std::array<int, kLevels> addHierarch{};  // levels such a merge gains

    void OnTowerCombineEvent(const std::vector<float>& weight, const std::vector<int>& hierarch);
    // The levels a merge at `curHierarch` gains: draws r in [0, 1] on every
    // call; the stored gain when the level's weight is above 0 and at least
    // r, else 1 (also for a level outside 0 to 4).
    int GetAddHierarch(int curHierarch) const;
    void ResetData();
    void OnJumpToLevel(int) override { ResetData(); }
    void RestartLevel() override { ResetData(); }
    void OnIniting() override;
    void OnRelease() override;
};

// Crystals paid once their delay has run down with the battle mode's frames.
class BattleSys_AddCrystalEvent : public BattleSystemBase<BattleSys_AddCrystalEvent>,
                                  public IPassComponent,
                                  public IUpdate {
public:
    BattleSys_AddCrystalEvent() = default;
    BattleSys_AddCrystalEvent(const BattleSys_AddCrystalEvent& o) : BattleSystemBase<BattleSys_AddCrystalEvent>(o) {}

    std::vector<float> Delay;  // seconds left, one per pending payout
    std::vector<int> Crystal;  // its crystals

    void OnAddCrystalEvent(float delay, int crystal);
    // Pending payouts are dropped unpaid.
    void ResetData();
    void OnJumpToLevel(int) override { ResetData(); }
    void RestartLevel() override { ResetData(); }
    void OnIniting() override;
    void OnRelease() override;
    bool Enabled() const override { return BattleSystemBase<BattleSys_AddCrystalEvent>::Enabled(); }
    // Payouts that fall due in the same frame are paid last-queued first.
    void OnUpdate(float delta) override;
};

// Crystals paid by the player's lives.
class BattleSys_PlayerLiveEvent : public BattleSystemBase<BattleSys_PlayerLiveEvent>, public IPassComponent {
public:
    BattleSys_PlayerLiveEvent() = default;
    BattleSys_PlayerLiveEvent(const BattleSys_PlayerLiveEvent& o) : BattleSystemBase<BattleSys_PlayerLiveEvent>(o) {}

    // Mode, then a lives threshold (or for ChangedInterval an interval), to crystals.
    NestedDictionary<EPlayerLiveChangedEventMode, int, int> playerLiveChangedEventMap;
    int playerLiverNumberAdd = 0;  // lives gained so far
    int playerLiverNumberSub = 0;  // lives lost so far (0 or negative)

    void OnHPChangedEvent(EPlayerLiveChangedEventMode mode, int hp, int crystal);
    // Pays every threshold entry that the reported lives meet; entries stay.
    void OnPlayerLiveNumber(int playerLiverNumber);
    // Pays every interval entry of the change's sign that divides the running total.
    void OnPlayerLiveNumberChanged(int add);
    // Thresholds, intervals and both counters go, like every other card grant.
    void ResetData();
    void OnJumpToLevel(int) override { ResetData(); }
    void RestartLevel() override { ResetData(); }
    void OnIniting() override;
    void OnRelease() override;
};

// Adds to a mode built in code the eight systems the picked cards' events
// feed (tower stats by event, count, distance and level, waves, merge
// chances, crystals and lives), in the order the battle mode's template lists them.
void AddCardEventSystems(engine::GameObject* mode);
