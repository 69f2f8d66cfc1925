// The event data kinds as they act on a battle unit. Each derives from the
// kind that holds the authored fields (actions/EventDataKinds.h) and is
// registered with the factory, so the action files create these. The unit of
// every operation is the action owner; its actor is the battle unit.
// Main thread only.
#pragma once

#include <functional>
#include <string>

#include "actions/EventDataKinds.h"
#include "battle/board/BattleSys_VFX.h"
#include "engine/core/Math.h"

namespace Tessary::ActionEngine {

// The effect request of the battle's effect spawner (BattleSys_VFX).
using ::E_VFXType;
using ::VFXSpawnArgs;

// Where effect events go: the battle's effect spawner unless a test binds
// its own receiver here.
struct BattleVFX {
    static inline std::function<void(const VFXSpawnArgs&)> SpawnFx;
};

// Plays the named state of the unit's animation controller at once.
class BattleEventPlayAnim : public EventPlayAnim {
public:
    void Enter(Unit* unit) override;
    std::unique_ptr<IEventData> Clone() const override { return std::make_unique<BattleEventPlayAnim>(*this); }
};

// Spawns an effect at the bind child (or the unit) when it fires.
class BattleEventPlayVFX : public EventPlayVFX {
public:
    void Execute(Unit* unit) override;
    std::unique_ptr<IEventData> Clone() const override { return std::make_unique<BattleEventPlayVFX>(*this); }
};

// Resets the unit's fire counter when it enters; spawns no bullet.
class BattleSpawnBullet : public SignalEvent_SpawnBullet {
public:
    void Enter(Unit* unit) override;
    std::unique_ptr<IEventData> Clone() const override { return std::make_unique<BattleSpawnBullet>(*this); }
};

// Adds the buff to the unit, or to the first friend in range that may take it.
class BattleAddBuff : public SignalEvent_AddBuff {
public:
    void Execute(Unit* unit) override;
    std::unique_ptr<IEventData> Clone() const override { return std::make_unique<BattleAddBuff>(*this); }
};

// Keeps an attack target while it runs.
class BattlePursue : public DurationEvent_Pursue {
public:
    void Update(Unit* unit, int deltaTime) override;
    std::unique_ptr<IEventData> Clone() const override { return std::make_unique<BattlePursue>(*this); }
};

// Kills the unit once its target is within DashSpeed (a distance).
class BattleKillSelf : public DurationEvent_KillSelf {
public:
    void Update(Unit* unit, int deltaTime) override;
    std::unique_ptr<IEventData> Clone() const override { return std::make_unique<BattleKillSelf>(*this); }
};

namespace BattleEventKinds {
// Registers the kinds above with the factory (before the action files load).
void Register();
}  // namespace BattleEventKinds

}  // namespace Tessary::ActionEngine
