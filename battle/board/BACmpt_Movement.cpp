/*
 * Moves queued by Move and DurationMove wait in one list until a tick sums them into a single
 * displacement and applies it. The late update does this in the KinematicBody, Position and
 * PathFinding modes, the fixed update in BodyVelocity mode, so one tick drains the list in a given
 * mode. Summing also ages and removes entries, so a second call in the same tick would use them up
 * early. OnIniting resets the mode to Position and empties the list, so a mode or move set before
 * it is lost.
 */
#include "battle/board/BACmpt_Movement.h"

#include <algorithm>

#include "battle/board/ActorCmpt_View.h"
#include "battle/units/BACmpt_Property.h"
#include "engine/assets/FieldReader.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"

using engine::Vector3;

void BACmpt_Movement::ReadFields(engine::FieldReader& reader) {
    std::string path;
    // Assigned only when the read succeeds, which lets OnIniting tell an absent field from an
    // empty path.
    if (reader.Read("_collider", path)) m_colliderPath = path;
}

void BACmpt_Movement::OnIniting() {
    _collider.Reset();
    if (m_colliderPath) {
        // A path that finds no object leaves the collider unset, and TryMoveByCollider then moves
        // without an overlap test.
        if (engine::Transform* t = m_colliderPath->empty() ? Trans() : Trans()->Find(*m_colliderPath))
            _collider = t->gameObject()->GetComponent<engine::CircleCollider2D>();
    } else {
        _collider = GO()->GetComponent<engine::CircleCollider2D>();
    }
    mergeTargetActor.Reset();
    movementType = E_MovementType::Position;
    prepareMoveFinish = false;
    _moveData.clear();
}

void BACmpt_Movement::OnRelease() {
    _moveData.clear();
    _pathFindingPoints.clear();
    _obstacles.clear();
    mergeTargetActor.Reset();
}

void BACmpt_Movement::Move(Vector3 delta, E_MovePriority priority, bool overlap) {
    // In mode None neither tick drains the list, so a queued entry would stay and take effect
    // after a later mode change.
    if (movementType == E_MovementType::None) return;
    _moveData.push_back({priority, overlap, delta, {}, 0.0f});
}

void BACmpt_Movement::DurationMove(Vector3 velocity, float duration, E_MovePriority priority, bool overlap) {
    if (movementType == E_MovementType::None) return;
    _moveData.push_back({priority, overlap, {}, velocity, duration});
}

void BACmpt_Movement::AssurePosYBeyondGround() {
    Vector3 p = Trans()->position();
    if (p.y == 0.01f) return;
    p.y = 0.01f;
    Trans()->SetPosition(p);
}

bool BACmpt_Movement::SuperArmor() const {
    const BattleActor* unit = Owner();
    return unit && unit->propertyCmpt && unit->propertyCmpt->HasBattleFlag(E_BattleFlagType::SuperArmor);
}

Vector3 BACmpt_Movement::GetTotalMovement(float dt) {
    const bool armour = SuperArmor();
    auto ignored = [armour](const MoveData& m) { return armour && m.Priority == E_MovePriority::BeHitMove; };
    // Ignored pushes must not raise the bar, or they would shut out lower moves while adding
    // nothing. With an overlapping Skill (2), a NormalMove (1) is dropped and a LevelObjMove (3)
    // still adds; with no overlapping entry the bar stays 0 and lower moves count too.
    int32_t bar = 0;
    for (const MoveData& m : _moveData)
        if (m.Overlap && !ignored(m)) bar = std::max(bar, static_cast<int32_t>(m.Priority));
    const float step = engine::Time::fixedDeltaTime();
    Vector3 total;
    // Runs backwards so that erasing an entry does not shift the ones still to be visited.
    for (size_t i = _moveData.size(); i-- > 0;) {
        MoveData& m = _moveData[i];
        if (!ignored(m) && static_cast<int32_t>(m.Priority) >= bar) total = total + m.Delta + m.Velocity * step;
        // Entries add before they age, so a one-off with duration 0 counts once and goes when dt
        // is positive. A duration of 0.05 at dt 0.02 adds on three calls. Outranked and ignored
        // entries age as well.
        if (m.Duration - dt < 0.0f) {
            _moveData.erase(_moveData.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            m.Duration -= dt;
        }
    }
    return total;
}

std::vector<engine::Collider2D*>& BACmpt_Movement::OverlapBuffer() {
    static std::vector<engine::Collider2D*> buffer;
    return buffer;
}

bool BACmpt_Movement::TryMoveByCollider(Vector3 delta) {
    BattleActor* unit = Owner();
    if (!unit) return false;
    const Vector3 p = Trans()->position();
    if (engine::CircleCollider2D* c = _collider.Get()) {
        std::vector<engine::Collider2D*>& hits = OverlapBuffer();
        const engine::Vector2 at{p.x + delta.x + c->offset().x, p.y + delta.y + c->offset().y};
        engine::Physics2D::OverlapCircle(at, c->radius(), engine::ContactFilter2D{}, hits, kOverlapBuffer);
        bool blocked = false;
        for (engine::Collider2D* h : hits) {
            const BattleActor* other = h ? h->gameObject()->GetComponentInParent<BattleActor>() : nullptr;
            // The unit's own collider passes because its camp matches, and colliders with no
            // BattleActor above them do not block.
            if (other && other->campId != unit->campId) {
                blocked = true;
                break;
            }
        }
        // The buffer is shared by all movement components, so no collider pointers are left in it
        // between calls.
        hits.clear();
        if (blocked) return false;
    }
    Trans()->SetPosition(p + delta);
    if (unit->viewCmpt) unit->viewCmpt->SetDirection(delta);
    return true;
}

void BACmpt_Movement::OnLateUpdate(float delta) {
    switch (movementType) {
        case E_MovementType::KinematicBody:
            // Without a character controller the movement goes nowhere; the
            // entries still age.
            if (engine::Time::timeScale() != 0.0f) GetTotalMovement(delta);
            break;
        case E_MovementType::Position:
        case E_MovementType::PathFinding: {
            const Vector3 m = GetTotalMovement(delta);
            // The entries have already aged, so movement lost to a block is not made up later.
            if (!TryMoveByCollider(m)) TryMoveByCollider(m * 0.2f);
            break;
        }
        default: break;
    }
    // The depth rule: z follows y.
    Vector3 p = Trans()->position();
    // Runs after the switch to use the moved y, and in every mode, None included: y = 2 gives z =
    // 0.2.
    p.z = 0.1f * p.y;
    Trans()->SetPosition(p);
}

void BACmpt_Movement::OnFixedUpdate(float) {
    if (movementType != E_MovementType::BodyVelocity || engine::Time::timeScale() == 0.0f) return;
    const Vector3 m = GetTotalMovement(engine::Time::fixedDeltaTime());
    Vector3 p = Trans()->position();
    p.y += m.y;
    // A fall from y = 0.05 by 0.1 stops at 0.01 instead of reaching -0.05.
    if (p.y <= 0.01f) p.y = 0.01f;
    Trans()->SetPosition(p);
    // No physics body takes the velocity m / step here (see the header).
}
