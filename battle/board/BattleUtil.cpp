/*
 * Each public Find overload packs its tag mask and exclusion set into a Filter and hands it to one
 * of two shared loops, Nearest or Random; FindEndEnemy and the list search run loops of their own
 * on the same Filter. Distances are compared squared, so no search takes a root. The single-unit
 * searches return null when nothing qualifies. Camp lists come from the BattleSys_Unit instance,
 * and without one the callers walk an empty list. The random searches share one static list, so
 * they must not overlap.
 */
#include "battle/board/BattleUtil.h"

#include <limits>

#include "battle/units/BattleActor.h"
#include "battle/units/BattleConstants.h"
#include "battle/units/BattleSys_Unit.h"
#include "engine/core/Random.h"
#include "engine/core/Transform.h"
#include "framework/ui/GameHelpers.h"

namespace BattleUtil {
namespace {

UnitList& Scratch() {
    static UnitList tempActors;
    return tempActors;
}

// Gives the camp getters something with static lifetime to return by reference when there is no
// unit system.
const UnitList& Empty() {
    static const UnitList none;
    return none;
}

struct Filter {
    // Kept apart from the mask because a mask of 0 is still a filter: it admits only units without
    // tag bits.
    bool useTag = false;
    int32_t allowTargetTag = 0;
    const ExcludeSet* exclude = nullptr;

    bool Passes(const BattleActor* u) const {
        // Must stay first: the tag test below, and callers that read Position() after Passes,
        // dereference u.
        if (!GameUtils::IsAvailable(u)) return false;
        if (useTag && !TagHelper::All(allowTargetTag, u->Tags())) return false;
        if (exclude && exclude->count(u)) return false;
        return true;
    }
};

// The sum is squared to match squared distances: radius 3 with a unit radius of 0 gives 9.
float Reach(const BattleActor& u, float radius) {
    float r = radius + u.Radius();
    return r * r;
}

BattleActor* Nearest(engine::Vector3 pos, float radius, const UnitList& enemies, const Filter& f) {
    // The tiny addend only matters near radius 0, where it lets a unit at exactly pos (0 < best)
    // be found. At radius 3 it is lost in rounding, best stays 9, and a unit at distance 3 is
    // rejected.
    float best = radius * radius + std::numeric_limits<float>::denorm_min();
    BattleActor* result = nullptr;
    for (size_t i = 0; i < enemies.size(); ++i) {
        BattleActor* u = enemies[i];
        // Distance first: most units are out of reach, and the filter reads
        // their properties. Both must hold, so the choice is the same.
        if (!u || u->IsDestroyed()) continue;
        float d2 = GameUtils::GetDistance2DSquare(pos, u->Position());
        if (d2 < best && d2 <= Reach(*u, radius) && f.Passes(u)) {
            result = u;
            best = d2;
        }
    }
    return result;
}

BattleActor* Random(engine::Vector3 pos, float radius, const UnitList& enemies, const Filter& f) {
    UnitList& temp = Scratch();
    temp.clear();
    for (size_t i = 0; i < enemies.size(); ++i) {
        BattleActor* u = enemies[i];
        if (f.Passes(u) && GameUtils::GetDistance2DSquare(pos, u->Position()) <= Reach(*u, radius)) temp.push_back(u);
    }
    BattleActor* result = nullptr;
    // Range is asked only when there are candidates, so a search that finds none draws no random
    // number.
    if (!temp.empty())
        result = temp[static_cast<size_t>(engine::Random::Instance().Range(0, static_cast<int32_t>(temp.size())))];
    // Leaves no unit pointers behind for TempActors to expose; the capacity stays for the next
    // search.
    temp.clear();
    return result;
}

}  // namespace

const UnitList& GetEnemyUnits(const BattleActor& unit) {
    BattleSys_Unit* reg = BattleSys_Unit::Instance();
    if (!reg) return Empty();
    // Any camp id other than Camp1's counts as Camp2, so such a unit gets Camp1 as its enemies.
    return unit.campId == reg->Camp1.campId ? reg->Camp2.allUnits : reg->Camp1.allUnits;
}

const UnitList& GetFriendUnits(const BattleActor& unit) {
    BattleSys_Unit* reg = BattleSys_Unit::Instance();
    if (!reg) return Empty();
    return unit.campId == reg->Camp1.campId ? reg->Camp1.allUnits : reg->Camp2.allUnits;
}

BattleActor* FindNearestEnemy(engine::Vector3 pos, float radius, const UnitList& enemies, const ExcludeSet* exclude) {
    return Nearest(pos, radius, enemies, Filter{false, 0, exclude});
}
BattleActor* FindNearestEnemy(engine::Vector3 pos, float radius, const UnitList& enemies, int32_t allowTargetTag) {
    return Nearest(pos, radius, enemies, Filter{true, allowTargetTag, nullptr});
}
BattleActor* FindNearestEnemy(engine::Vector3 pos, float radius, const UnitList& enemies, int32_t allowTargetTag,
                              const ExcludeSet* exclude) {
    return Nearest(pos, radius, enemies, Filter{true, allowTargetTag, exclude});
}

BattleActor* FindEndEnemy(engine::Vector3 pos, float radius, const UnitList& enemies, int32_t allowTargetTag) {
    const Filter f{true, allowTargetTag, nullptr};
    float best = std::numeric_limits<float>::max();
    BattleActor* result = nullptr;
    for (size_t i = 0; i < enemies.size(); ++i) {
        BattleActor* u = enemies[i];
        // The cheap tests first (see Nearest); all must hold, so the choice is the same.
        if (!u || u->IsDestroyed() || !(best > u->EndDistance())) continue;
        if (GameUtils::GetDistance2DSquare(pos, u->Position()) > Reach(*u, radius) || !f.Passes(u)) continue;
        result = u;
        // Lowered only after every test has passed, so a unit out of range or filtered out cannot
        // hide a farther valid one.
        best = u->EndDistance();
    }
    return result;
}

BattleActor* FindRandomEnemy(engine::Vector3 pos, float radius, const UnitList& enemies, const ExcludeSet* exclude) {
    return Random(pos, radius, enemies, Filter{false, 0, exclude});
}
BattleActor* FindRandomEnemy(engine::Vector3 pos, float radius, const UnitList& enemies, int32_t allowTargetTag) {
    return Random(pos, radius, enemies, Filter{true, allowTargetTag, nullptr});
}
BattleActor* FindRandomEnemy(engine::Vector3 pos, float radius, const UnitList& enemies, int32_t allowTargetTag,
                             const ExcludeSet* exclude) {
    return Random(pos, radius, enemies, Filter{true, allowTargetTag, exclude});
}

BattleActor* FindAttackTarget(const BattleActor& unit) {
    float radius = std::max(unit.attackRange(), unit.searchRange());
    // The typed null selects the overload without a tag filter.
    return FindNearestEnemy(unit.Position(), radius, GetEnemyUnits(unit), static_cast<const ExcludeSet*>(nullptr));
}

void FindNearestEnemyListInRange(const BattleActor& unit, engine::Vector3 pos, float radius, const ExcludeSet* exclude,
                                 UnitList& out) {
    out.clear();
    const Filter f{false, 0, exclude};
    const UnitList& enemies = GetEnemyUnits(unit);
    for (size_t i = 0; i < enemies.size(); ++i) {
        BattleActor* u = enemies[i];
        // Strict with no addend, so radius 0 yields an empty list, unlike Nearest.
        if (f.Passes(u) && GameUtils::GetDistance2DSquare(pos, u->Position()) < radius * radius) out.push_back(u);
    }
}

// Depth counts here: with range 1 and reach 0, a target offset by (1, 0, -1) gives 2 > 1 and
// fails, while ActorInRangeXY accepts it with 1 <= 1.
bool ActorInRange(engine::Vector3 pos, const Actor& target, float range) {
    engine::Vector3 d = target.transform()->position() - pos;
    float r = target.Radius() + range;
    return d.x * d.x + d.y * d.y + d.z * d.z <= r * r;
}

bool ActorInRangeXY(engine::Vector2 pos, const Actor& target, float range) {
    engine::Vector3 t = target.transform()->position();
    float dx = t.x - pos.x, dy = t.y - pos.y, r = target.Radius() + range;
    return dx * dx + dy * dy <= r * r;
}

bool ActorInRangeXZ(engine::Vector3 pos, const Actor& target, float range) {
    return GameUtils::InRangeXZ({pos.x, pos.y, 0.0f}, target.transform()->position(), target.Radius() + range);
}

const UnitList& TempActors() { return Scratch(); }

}  // namespace BattleUtil
