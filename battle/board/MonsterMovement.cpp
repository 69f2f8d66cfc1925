/*
 * Walks monsters to points and restarts their skill cooldowns. The order checks whether the unit
 * has arrived and, if not, installs the walk state, whose updates run Step until the point is
 * reached. Step casts the movement collider ahead, derives a speed cap from the units it finds,
 * then moves the unit and adds the distance to its road progress. The cap lives in each unit's
 * formationSpeed, which the units behind read in turn.
 */
#include "battle/board/MonsterMovement.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "battle/units/QXActionComp.h"
#include "battle/units/BACmpt_Property.h"
#include "battle/units/BattleConstants.h"
#include "battle/units/BattleSys_Unit.h"
#include "config/records/SkillConfig.h"
#include "engine/core/Transform.h"
#include "foundation/SimplePool.h"

using engine::Vector2;
using engine::Vector3;

bool BattleActorMoveToPointOrder::Update(ActorFsmMgr_cmpt<BattleActor>& mgr) {
    BattleActor* unit = mgr.Owner();
    if (!unit) return true;
    const Vector3 p = unit->Position();
    const float dx = aim.x - p.x, dy = aim.y - p.y;
    // Compares squared distances, so 1e-10 means within 0.00001 units on the plane; z is ignored.
    if (dx * dx + dy * dy <= 1e-10f) return true;
    auto walk = std::make_unique<BattleActorMoveToPointFSM>();
    walk->Init(aim);
    mgr.ChangeFSM(std::move(walk), E_FsmInterruptPriority::Always);
    return false;
}

void BattleActorMoveToPointFSM::Start(ActorFsmMgr_cmpt<BattleActor>&) {}
void BattleActorMoveToPointFSM::OnDestroy(ActorFsmMgr_cmpt<BattleActor>&) {}

bool BattleActorMoveToPointFSM::Update(ActorFsmMgr_cmpt<BattleActor>& mgr, float deltaTime) {
    BattleActor* unit = mgr.Owner();
    return unit ? Step(*unit, aim, deltaTime) : true;
}

// One buffer shared by all walks saves an allocation per step; Step empties it after use, so
// nothing may keep its contents or run a second Step while reading it.
std::vector<engine::CastHit2D>& BattleActorMoveToPointFSM::HitBuffer() {
    static std::vector<engine::CastHit2D> hits;
    return hits;
}

bool BattleActorMoveToPointFSM::Step(BattleActor& unit, Vector2 aim, float deltaTime) {
    const Vector3 p = unit.Position();
    const Vector2 d{aim.x - p.x, aim.y - p.y};
    const float L = std::sqrt(d.x * d.x + d.y * d.y);
    // Must come before the divisions by L below.
    if (L == 0.0f) return true;
    const float v = unit.MoveSpeed();

    // Formation speed from the units ahead in the cast.
    bool capped = false;
    if (engine::Collider2D* collider = unit.actorMoveCollider2D.Get()) {
        std::vector<engine::CastHit2D>& hits = HitBuffer();
        const Vector2 dir{d.x / L, d.y / L};
        // Looks no further than this step can go: at speed 2 and 0.02 seconds that is 0.04, or
        // less when the point is nearer.
        collider->CastColliders(dir, engine::ContactFilter2D::Layers(static_cast<uint32_t>(ColliderLayerDefine::UnitMoveFlag())),
                       hits, std::min(v * deltaTime, L), kMaxHits);
        BattleSys_Unit* registry = BattleSys_Unit::Instance();
        if (registry) {
            for (const engine::CastHit2D& hit : hits) {
                engine::Collider2D* const hitCollider = engine::Collider2D::HitCollider(hit);
                if (!hitCollider) continue;
                const Vector3 q = hitCollider->transform()->position();
                const float dot = d.x * (q.x - p.x) + d.y * (q.y - p.y);
                // With d = (2, 0), a unit at offset (-0.5, 0) gives -1 and is skipped, while one
                // at (0, 1) gives 0 and counts.
                if (dot < -1e-10f) continue;
                BattleActor* other = registry->GetUnitByMoveCollider(hitCollider);
                // Counting itself would set capped on its own account, and its old cap would then
                // never lift.
                if (!other || other == &unit) continue;
                unit.formationSpeed = std::min(unit.formationSpeed, other->MoveSpeed());
                // Taking the other's cap as well passes a slow leader's speed down the queue: a
                // unit of speed 3 behind one of speed 2 that is itself capped at 1 also slows to
                // 1.
                unit.formationSpeed = std::min(unit.formationSpeed, other->formationSpeed);
                capped = true;
            }
        }
        hits.clear();
    }
    if (!capped) unit.formationSpeed = BattleActor::kNoFormationSpeed;

    float s = std::min(v, unit.formationSpeed) * deltaTime;
    s = std::min(s, L);
    // Written as a negation so that NaN also becomes 0, as a negative step does.
    if (!(s > 0.0f)) s = 0.0f;
    unit.moveDistance += s;
    // Uncapped at speed 3 for 0.05 seconds with 0.1 left, s is cut from 0.15 to 0.1, so t is 1 and
    // the walk ends.
    const float t = std::clamp(s / L, 0.0f, 1.0f);
    // The last step lands exactly on the point.
    const Vector3 next = t >= 1.0f ? Vector3{aim.x, aim.y, 0.0f} : Vector3{p.x + t * d.x, p.y + t * d.y, 0.0f};
    unit.transform()->SetPosition(next);
    return s / L >= 1.0f;
}

// List order is priority, since the first ready skill in range wins. Only the cooldown is started
// here; acting on the result is left to the caller.
bool MonsterFsmBehaviour::CheckAndCastSkill(BattleActor& agent) {
    QXActionComp* action = agent.actionCmpt;
    if (!action) return false;
    for (const cfg::SkillConfig* skill : action->skills()) {
        if (!skill) continue;
        BattleActor* target = agent.attackTarget.Get();
        if (!target) continue;
        const Vector3 a = agent.Position(), b = target->Position();
        const float dx = a.x - b.x, dy = a.y - b.y;
        if (std::sqrt(dx * dx + dy * dy) > skill->SkillDist) continue;
        if (action->GetSkillCdTimer(skill->SkillId) > 0.0f) continue;
        const float rate = agent.propertyCmpt ? agent.propertyCmpt->Get(cfg::E_PropertyType::SkillCdRate) : 0.0f;
        // A higher rate shortens the wait: a SkillCd of 6 at rate 2 gives 3. A rate of 0, or no
        // property component, keeps the full 6 and avoids dividing by zero.
        action->SetSkillCdTimer(skill->SkillId, rate != 0.0f ? skill->SkillCd / rate : skill->SkillCd);
        return true;
    }
    return false;
}

// Only marks the agent as moving; its position stays as it is, and a dt of 0 or less leaves the
// flag untouched.
void MonsterFsmBehaviour::PositionMove(BattleActor& agent, Vector2, float dt, float) {
    if (dt <= 0.0f) return;
    agent.moving = true;
}
