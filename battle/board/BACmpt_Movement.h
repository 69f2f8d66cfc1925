// The unit movement component that unit templates may carry (no code adds
// it). Moves are queued as MoveData entries (a one-off displacement or a
// velocity for a duration, each with a priority) and combined once per frame:
// the highest priority among the overlapping entries sets the bar, and every
// entry at or above it adds to the frame's movement; hit pushes are ignored
// while the unit has super armour. In Position and PathFinding modes the unit
// moves by the combination unless a unit of the other camp stands where it
// would go (then it tries a fifth of the way). After every frame the unit's
// depth follows its height: z = 0.1 y.
//
// The battle queues no moves, so in play the component only keeps the depth
// rule. The engine has no character controller and no physics bodies: the
// look-ups of those find nothing, so KinematicBody mode moves nothing and
// BodyVelocity mode only moves the unit's height.
//
// Designer field: "_collider", the path of the object below the unit that
// carries the circle collider of the overlap test ("" for the unit's own
// object); absent, the collider is looked up on the unit's object.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "battle/units/BattleActor.h"
#include "engine/core/Math.h"
#include "engine/physics2d/Collider2D.h"
#include "framework/core/ActorComponent.h"
#include "framework/core/IUpdate.h"

enum class E_MovementType : int32_t { None = 0, KinematicBody = 1, BodyVelocity = 2, Position = 3, PathFinding = 4 };
enum class E_MovePriority : int32_t { None = 0, NormalMove = 1, Skill = 2, LevelObjMove = 3, BeHitMove = 4 };

struct MoveData {
    E_MovePriority Priority = E_MovePriority::None;
    bool Overlap = false;
    engine::Vector3 Delta;     // a one-off displacement
    engine::Vector3 Velocity;  // per second
    float Duration = 0.0f;     // seconds left
};

class BACmpt_Movement : public ActorComponent<BattleActor>, public ILateUpdate, public IFixedUpdate {
public:
    static constexpr int kOverlapBuffer = 16;

    BACmpt_Movement() { _moveData.reserve(4); }
    BACmpt_Movement(const BACmpt_Movement& o) : ActorComponent<BattleActor>(o), m_colliderPath(o.m_colliderPath) {
        _moveData.reserve(4);
    }

    int32_t rvoId = -1;
    engine::WeakRef<engine::CircleCollider2D> _collider;
    engine::Vector3 prepareTargetPos;
    engine::WeakRef<BattleActor> mergeTargetActor;
    bool prepareMoveFinish = false;
    int32_t prepareIdx = 0;
    engine::Vector3 lastFramePos;
    E_MovementType movementType = E_MovementType::None;
    std::vector<MoveData> _moveData;
    std::vector<engine::Vector3> _pathFindingPoints;
    std::vector<engine::Vector2Int> _obstacles;
    float _lastPathFindingTime = 0.0f;

    void Init(E_MovementType type) { movementType = type; }
    E_MovementType MovementType() const { return movementType; }
    // Queue a one-off displacement, or a velocity for `duration` seconds;
    // nothing while the type is None.
    void Move(engine::Vector3 delta, E_MovePriority priority, bool overlap);
    void DurationMove(engine::Vector3 velocity, float duration, E_MovePriority priority, bool overlap);
    // The unit's y becomes 0.01 unless it is exactly that.
    void AssurePosYBeyondGround();

    // The frame's combined movement; every entry ages by `dt` and leaves
    // once its time has run out.
    engine::Vector3 GetTotalMovement(float dt);
    // Moves the unit by `delta` (turning its view to face x) unless the
    // circle of the collider there overlaps a unit of the other camp.
    bool TryMoveByCollider(engine::Vector3 delta);

    void OnIniting() override;
    void OnRelease() override;
    void OnLateUpdate(float delta) override;
    void OnFixedUpdate(float delta) override;
    void ReadFields(engine::FieldReader& reader) override;

private:
    static std::vector<engine::Collider2D*>& OverlapBuffer();
    bool SuperArmor() const;
    std::optional<std::string> m_colliderPath;
};
