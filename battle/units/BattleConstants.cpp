/*
 * Holds the helpers shared by battle code: cached layer values, rounding, range tests, prefab path
 * selection and the lookup of vector variables. Most are stateless functions of their arguments,
 * but the layer getters keep their first result, and the path helpers also read the global table
 * and the review mode flag. GetVector3Value answers from the actors or the bullet hook where the
 * variable type names one, and otherwise from the global blackboard.
 */
#include "battle/units/BattleConstants.h"

#include <cmath>
#include <limits>

#include "framework/blackboard/GlobalBlackBoard.h"
#include "battle/units/BACmpt_Property.h"
#include "battle/units/BattleActor.h"
#include "battle/units/BattleUnitsNeighbours.h"
#include "config/tables/Tables.h"
#include "engine/core/Transform.h"
#include "engine/physics2d/Layers.h"
#include "framework/core/DataTableModule.h"
#include "framework/loading/LoadingNeighbours.h"

namespace {
int32_t MaskOf(const char* name) { return static_cast<int32_t>(engine::LayerMask::MaskOf(engine::LayerMask::NameToLayer(name))); }
int32_t LayerOf(const char* name) { return engine::LayerMask::NameToLayer(name); }
}  // namespace

// Each getter resolves its layer name on the first call and keeps the result in a static, so
// layers must be set up before that call; a later change is not picked up.
#define LAYER_DEFINE(fn, expr) \
    int32_t ColliderLayerDefine::fn() { \
        static const int32_t v = expr; \
        return v; \
    }
// The first eight getters return masks and the last six return layer indices. UnitFlag and Unit
// read the same layer name in these two forms and are not interchangeable.
LAYER_DEFINE(Obstacle, MaskOf("Obstacle"))
LAYER_DEFINE(Water, MaskOf("Water"))
LAYER_DEFINE(Player, MaskOf("Leader"))
LAYER_DEFINE(Monster, MaskOf("Monster"))
LAYER_DEFINE(MonsterDead, MaskOf("MonsterDead"))
LAYER_DEFINE(RagDoll, MaskOf("RagDoll"))
LAYER_DEFINE(UnitFlag, MaskOf("Unit"))
LAYER_DEFINE(UnitMoveFlag, MaskOf("UnitMove"))
LAYER_DEFINE(AtkCollider_Player, LayerOf("AtkCollider_Player"))
LAYER_DEFINE(AtkCollider_Monster, LayerOf("AtkCollider_Monster"))
LAYER_DEFINE(AtkCollider_All, LayerOf("AtkCollider_All"))
LAYER_DEFINE(Unit, LayerOf("Unit"))
LAYER_DEFINE(Bullet, LayerOf("Bullet"))
LAYER_DEFINE(UnitMove, LayerOf("UnitMove"))
#undef LAYER_DEFINE

int32_t RoundHalfToEven(float value) {
    // NaN and out-of-range values are handled first because converting them to int32_t is
    // undefined behaviour.
    if (std::isnan(value)) return 0;
    // As a float this limit becomes 2147483648, so everything that passes is at most 2147483520
    // and fits. Ties below go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    if (value >= 2147483647.0f) return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
    // The default rounding mode rounds ties to even.
    return static_cast<int32_t>(std::nearbyint(value));
}

bool GameUtils::IsAvailable(const BattleActor* unit) {
    return unit && !unit->IsDestroyed() && unit->propertyCmpt &&
           unit->propertyCmpt->Get(cfg::E_PropertyType::HP) > 0.0f;
}

bool GameUtils::CheckDistance2D(engine::Vector3 v1, engine::Vector3 v2, float dist) {
    // Comparing squares avoids a square root, and a point exactly at dist counts as inside.
    return GetDistance2DSquare(v1, v2) <= dist * dist;
}

bool GameUtils::InRangeXZ(engine::Vector3 v1, engine::Vector3 v2, float dist) {
    // Height is ignored: offsets of 3 in x and 4 in z are within a dist of 5 whatever the y values
    // are.
    float dx = v1.x - v2.x, dz = v1.z - v2.z;
    return dx * dx + dz * dz <= dist * dist;
}

bool GameUtils::InRange(engine::Vector2 v1, engine::Vector2 v2, float dist) {
    return engine::Vector2::Distance(v1, v2) <= dist;
}

bool GameUtils::InRange(engine::Vector3 v1, engine::Vector3 v2, float dist) {
    return engine::Vector3::Distance(v1, v2) <= dist;
}

engine::Vector2 GameUtils::Rotate(engine::Vector2 v, float angle) {
    // The angle is given in degrees and turns counterclockwise for positive values: (1, 0) with 90
    // becomes about (0, 1).
    float a = angle * 0.017453292f;
    float c = std::cos(a), s = std::sin(a);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}

bool GameUtils::NeedReviewModeHide(std::string_view resPath) {
    const cfg::Tables* tables = DataTableModule::Tables();
    if (!tables) return false;
    // Each entry is matched as a case-sensitive substring anywhere in the path, so a short entry
    // can hide many units.
    for (const std::string& part : tables->TblGlobal.ReviewModeHideUnits())
        if (resPath.find(part) != std::string_view::npos) return true;
    return false;
}

std::string GameUtils::GetUnitUIPrefab(const cfg::UnitConfig& unitConfig) {
    std::string path = unitConfig.ResPath;
    // The placeholder is swapped in before the suffix step, so it goes through the same renaming
    // as a normal path. Working on a copy leaves the table row unchanged.
    if (RemoteConfig::ReviewMode && NeedReviewModeHide(path)) path = GameConstants::k_ReviewModeUnitPlaceHolder;
    const std::string from = ".prefab";
    // The search resumes 13 characters on, the length of "_ForUI.prefab", because the inserted
    // text contains ".prefab" again and would otherwise match forever. "Units/a.prefab" becomes
    // "Units/a_ForUI.prefab", and the next search starts at its end.
    for (size_t pos = path.find(from); pos != std::string::npos; pos = path.find(from, pos + 13)) {
        path.replace(pos, from.size(), "_ForUI.prefab");
    }
    return path;
}

engine::Vector3 GlobalBlackBoardUtil::GetVector3Value(const Actor* selfActor, const Actor* targetActor, int scopeId,
                                                      E_VariableType_Vector3 varType) {
    // Runs only in the four bullet and owner cases. It yields nothing without a self actor or a
    // bound hook, and the result is then a zero vector, which callers cannot tell from a real
    // zero.
    auto bullet = [&]() -> std::optional<BattleUnitsNeighbours::BulletPlacement> {
        const auto& hook = BattleUnitsNeighbours::Get().bulletPlacement;
        if (!selfActor || !hook) return std::nullopt;
        return hook(*selfActor);
    };
    auto place = [](const Actor* a) { return a ? a->transform()->position() : engine::Vector3{}; };
    auto euler = [](const Actor* a) { return a ? a->transform()->eulerAngles() : engine::Vector3{}; };
    switch (varType) {
        case E_VariableType_Vector3::BulletPos: {
            auto b = bullet();
            return b ? b->position : engine::Vector3{};
        }
        case E_VariableType_Vector3::BulletRot: {
            auto b = bullet();
            return b ? b->euler : engine::Vector3{};
        }
        case E_VariableType_Vector3::SelfPos: return place(selfActor);
        case E_VariableType_Vector3::SelfRot: return euler(selfActor);
        case E_VariableType_Vector3::OwnerPos: {
            auto b = bullet();
            // Two things can be absent here, the placement and its owner, and both end in a zero
            // vector.
            return b ? place(b->owner) : engine::Vector3{};
        }
        case E_VariableType_Vector3::OwnerRot: {
            auto b = bullet();
            return b ? euler(b->owner) : engine::Vector3{};
        }
        case E_VariableType_Vector3::TargetPos: return place(targetActor);
        case E_VariableType_Vector3::TargetRot: return euler(targetActor);
        default:
            // Any other type is a blackboard variable, with the enum value as its key; scopeId
            // matters only in this branch.
            return GlobalBlackBoard::Instance().AccessVector3(scopeId, static_cast<int>(varType));
    }
}
