// The registry of the live battle units and the only way to create or destroy
// one: a list per camp, units by guid and by movement collider, the player's
// focus target, and asynchronous spawning from unit templates through an
// ActorSpawnLoader. A battle system on the battle game mode's object, reached
// through Instance while the mode lives. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "battle/units/ActorSpawnLoader.h"
#include "battle/units/BattleActor.h"
#include "battle/units/GuidTable.h"
#include "engine/core/Math.h"
#include "framework/core/GameModeBase.h"

// The base of the battle systems: Instance is set when the battle mode
// initialises them and cleared when it releases them.
template <class T>
class BattleSystemBase : public GameModeComponentBase<T> {
protected:
    BattleSystemBase() = default;
    BattleSystemBase(const BattleSystemBase& o) : GameModeComponentBase<T>(o) {}
};

class BattleCamp {
public:
    int32_t campId = 0;
    // The camp's live units; removals move the last unit into the freed slot.
    std::vector<BattleActor*> allUnits;
};

struct UnitSpawnArgs {
    std::string Id;  // UnitConfig.Key
    engine::Vector3 SpawnPos;
    int32_t CampId = 0;  // 0 player side, anything else enemy side
    // Buff ids with their starting layer counts, in order.
    std::vector<std::pair<std::string, int32_t>> Buffs;
    // Called with the new unit's handle at the end of the spawn.
    std::function<void(BattleActorUnit)> callback;
    // Starting merge level; 0 or less means the row's OriginLevel.
    int32_t Level = 0;
    bool defaultInactive = false;
};

class BattleSys_Unit : public BattleSystemBase<BattleSys_Unit> {
public:
    BattleSys_Unit() = default;
    BattleSys_Unit(const BattleSys_Unit& o) : BattleSystemBase<BattleSys_Unit>(o) {}

    BattleCamp Camp1{0, {}};  // camp 0, the player's side
    BattleCamp Camp2{1, {}};  // camp 1, the enemy side
    // The monster the player tapped; emitter groups prefer it while it lives.
    BattleActorUnit firstSearchEnemy;

    void OnIniting() override;
    void OnRelease() override;

    // Asks for a unit; it appears when its template has arrived (inside this
    // call when it already has).
    void SpawnUnit(const UnitSpawnArgs& spawnArgs);
    void DestroyBattleActor(BattleActor* actor);
    void DestroyAllBattleActor();
    void DestroyAllMonsterBattleActor();
    // Starts loading a unit's template.
    void Warmup(const std::string& id);
    bool CheckPrefabLoad(const std::string& resPath) const;

    bool IsEnable(int32_t guid) const { return activeUnits.Contains(guid); }
    BattleActor* GetUnit(int32_t guid) const;
    BattleActor* GetUnitByMoveCollider(const engine::Collider2D* collider) const;
    int TotalUnitNum() const { return static_cast<int>(Camp1.allUnits.size() + Camp2.allUnits.size()); }
    int AllUnitCount() const { return TotalUnitNum(); }
    int PendingActorCnt() const { return _pendingActorCnt; }
    bool HasEnemy() const { return !Camp2.allUnits.empty() || _pendingActorCnt > 0; }
    // Camp 0's units, then camp 1's (a copy: the camps may change meanwhile).
    std::vector<BattleActor*> AllUnits() const;
    // Walks camp 0, then camp 1; the camps must not change during the walk.
    template <class Fn>
    void ForEachUnit(Fn&& fn) const {
        for (BattleActor* u : Camp1.allUnits) fn(u);
        for (BattleActor* u : Camp2.allUnits) fn(u);
    }

private:
    void InternalSpawnBattleActor(BattleActor* prefab, const UnitSpawnArgs& spawnArgs);
    void OnSpawnDropped(const std::string& resPath, const UnitSpawnArgs& spawnArgs);
    static void RemoveFromCamp(BattleCamp& camp, BattleActor* unit);
    static void DestroyCamp(BattleSys_Unit& self, BattleCamp& camp);

    std::unique_ptr<ActorSpawnLoader<BattleActor, UnitSpawnArgs>> _actorSpawnLoader;
    GuidTable<BattleActor> activeUnits;
    std::unordered_map<const engine::Collider2D*, BattleActor*> dictMoveColliderUnits;
    int32_t _pendingActorCnt = 0;
    bool destroyingAll = false;
    bool destroyingAllMonster = false;
};
