// Monster chains: a head unit followed along its road by a row of body units
// spaced at a fixed interval of road time. The chain is the state of the
// head's state machine; it advances on its own clock of road time (the
// distance along the road divided by the head's speed at the start), and
// every living member stands at the road time of its rank counted from the
// tail, so a body that dies closes the gap: the head and the bodies ahead of
// it slide back one place. Shown places ease towards the computed ones at
// TblGlobal.ZumaRebackScale road-seconds per second, and the clock advances
// only while the shown head has caught up.
//
// The head reaching the road's end costs one life (once per arrival) and,
// with lives left, pulls the chain back to half its progress; when every body
// is dead the head dies. Releasing the head kills the bodies still alive.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "battle/units/ActorFsm.h"
#include "battle/units/BattleActor.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "foundation/SimplePool.h"

namespace cfg {
class UnitConfig;
}
namespace engine {
class ShapeRenderer;
class Transform;
}

class ZumaGroupFsm : public ActorFSM<BattleActor>, public Quarn::IOnRelease {
public:
    std::vector<BattleActorUnit> bodies;  // living spawned bodies, head side first
    int32_t aliveCount = 0;               // bodies not yet killed, spawned or to come
    float interval = 0.0f;                // road-time spacing of members, seconds
    float tailTime = 0.0f;                // road time of the last member
    const cfg::UnitConfig* unitCfg = nullptr;  // the body kind being spawned
    int32_t curCount = 0;                 // bodies of that kind still to spawn
    int32_t curIndex = 0;                 // its index in bodyKeys
    std::vector<std::string> bodyKeys;
    std::vector<int32_t> countList;
    std::vector<float> roadTime;          // road time of each road point
    std::vector<engine::Vector3> roadLine;  // the road's points
    bool allReady = false;                // every body template has arrived
    std::vector<float> prevTime;          // shown road time of each body (parallel to bodies)
    float headPrevTime = 0.0f;            // shown road time of the head
    bool arrived = false;                 // the head stands at the road's end (life taken)

    // The dead bodies' indexes: one list shared by all chains, emptied at each use.
    static std::vector<int32_t>& removeList();
    // The living bodies of one update, by place in `bodies`: one list shared by all chains.
    static std::vector<BattleActor*>& memberList();

    // Every member still before the road's start.
    float MinTailTime() const { return -interval * static_cast<float>(aliveCount); }
    float HeadTime() const;
    float TailTime() const { return tailTime; }
    // Never below MinTailTime.
    void SetTailTime(float value);

    // Before the state is installed: the road, the body kinds and counts, and
    // the spacing; starts loading the body templates that have not arrived.
    void Init(int32_t path, const std::vector<std::string>& keys, const std::vector<int32_t>& counts, float spacing);

    E_FsmInterruptPriority InterruptPriorityType() const override { return E_FsmInterruptPriority::Death; }
    void Start(ActorFsmMgr_cmpt<BattleActor>& mgr) override;
    bool Update(ActorFsmMgr_cmpt<BattleActor>& mgr, float deltaTime) override;
    void OnDestroy(ActorFsmMgr_cmpt<BattleActor>& mgr) override;
    void OnRelease() override;

    // The XY point of the road at road time t (z 0).
    engine::Vector3 Position(float t) const;

private:
    void SpawnBody(BattleActor& head, engine::Vector3 pos);
    // Eases a shown time towards `target`; the unit is placed there and its
    // road progress follows.
    void Ease(BattleActor& unit, float& shown, float target, float r, float deltaTime) const;

    uint32_t m_token = 0;  // tells a pooled state's runs apart for late spawn callbacks
    // Each body's link line ("Link" child) as found for that body, by place
    // in `bodies`: looked up again only when another body stands there.
    struct LinkLine {
        const BattleActor* body = nullptr;
        engine::WeakRef<engine::Transform> link;
        engine::WeakRef<engine::ShapeRenderer> line;
    };
    std::vector<LinkLine> m_links;
};

struct ZumaUtils {
    // The chain of `battle` (its current state must be a chain): the head's
    // road time is multiplied by lerp (clamped to 0..1).
    static void ResetZuma(BattleActor& battle, float lerp);
    // Moves the chain's tail back by `back` road-seconds.
    static void BackZuma(BattleActor& battle, float back);
    // The chain state of a head, or none.
    static ZumaGroupFsm* Of(BattleActor& battle);
    // Installs a chain on a new head (the chain spawner's hook).
    static void StartZuma(BattleActor& head, int32_t path, const std::vector<std::string>& keys,
                          const std::vector<int32_t>& counts, float interval);
};
