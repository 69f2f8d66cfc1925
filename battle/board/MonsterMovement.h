// Monster movement along roads: a walk is a chain of point-to-point moves. A
// move order installs a walk state that moves the monster straight to its
// point at its move speed, capped by the speed of the units just ahead (found
// by casting its movement collider against the "UnitMove" layer), so monsters
// queue on the road instead of overtaking. The walk keeps the monster's road
// progress (moveDistance) for the end-of-road search.
//
// Units ahead or beside (dot product of the walk direction and the offset not
// below -1e-10) cap the speed; units behind never do. While blocked the cap
// never rises; a step that finds no unit ahead lifts it. The last step lands
// exactly on the point with z = 0.
#pragma once

#include <vector>

#include "battle/units/ActorFsm.h"
#include "battle/units/BattleActor.h"
#include "engine/core/Math.h"
#include "engine/physics2d/Collider2D.h"
#include "foundation/SimplePool.h"

class BattleActorMoveToPointOrder : public ActorOrder<BattleActor>, public Quarn::IOnRelease {
public:
    engine::Vector2 aim;
    void Init(engine::Vector2 a) { aim = a; }
    // Done when the unit stands on `aim` (squared distance within 1e-10);
    // otherwise installs a walk towards it and stays queued.
    bool Update(ActorFsmMgr_cmpt<BattleActor>& mgr) override;
    void OnRelease() override { aim = {}; }
};

class BattleActorMoveToPointFSM : public ActorFSM<BattleActor> {
public:
    engine::Vector2 aim;
    void Init(engine::Vector2 a) { aim = a; }
    void Start(ActorFsmMgr_cmpt<BattleActor>& mgr) override;
    bool Update(ActorFsmMgr_cmpt<BattleActor>& mgr, float deltaTime) override;
    void OnDestroy(ActorFsmMgr_cmpt<BattleActor>& mgr) override;

    // One walk step of `unit` towards `aim`; true when the point is reached.
    static bool Step(BattleActor& unit, engine::Vector2 aim, float deltaTime);
    static constexpr int kMaxHits = 10;

private:
    static std::vector<engine::CastHit2D>& HitBuffer();
};

// The monsters' static behaviour helpers; the battle calls none of those that
// would move or fire (the road walk does the moving).
struct MonsterFsmBehaviour {
    static constexpr const char* State = "State";
    // The first skill whose target is within its distance and whose cooldown
    // has run out gets its cooldown restarted: true. False without one.
    static bool CheckAndCastSkill(BattleActor& agent);
    static void PositionMove(BattleActor& agent, engine::Vector2 targetPos2D, float dt, float speedFactor);
    static void Fire(BattleActor&) {}
    static void CastSkill(BattleActor&) {}
    static void Move(BattleActor&) {}
    static void ApplyTranslateAndRotation(BattleActor&) {}
    static void PathFindingMove(BattleActor&) {}
};
