// Values the battle code shares: named numbers and texts, the collision layers
// resolved by name on first use, the review-mode hiding of unit templates, the
// liveness and distance helpers of units, and the blackboard vectors effects read.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/Math.h"

namespace cfg {
class UnitConfig;
}
class Actor;
class BattleActor;

struct GameConstants {
    static constexpr int k_DefaultCharacterFace = 1;
    static constexpr float k_UnitPathFindingInterval = 0.2f;
    static constexpr int k_MatchBaseScore = 1200;
    static constexpr int k_MatchRandomRange = 50;
    static constexpr int k_TutorialSortingOrder = 11;
    static constexpr float RIGHT_ANGLE = 90.0f;
    static constexpr float ROUND_ANGLE = 360.0f;
    static constexpr float LERP_ROTATION_MULTIPLIER = 10.0f;
    static constexpr float k_PlayerLockZTileRotSpeed = 60.0f;
    static constexpr float k_PlayerPosPredictFactor = 0.95f;
    static constexpr const char* RerollItemId = "ItemReroll";
    static constexpr const char* DeleteItemId = "ItemRemove";
    static constexpr float k_BulletScaleCorrectFactor = 0.6f;
    static constexpr float k_BattleTipsSpeedThreshold = 8.0f;
    static constexpr float k_BuffTipsSpeedThreshold = 5.0f;
    static constexpr float k_SelectUnitRadius = 0.8f;
    static constexpr float k_TutorialMinStayTime = 0.3f;
    static constexpr float k_TipsSummonDelay = 3.5f;
    static constexpr const char* k_ReviewModeUnitPlaceHolder = "Units/Unit_00039.prefab";
    // Added to a configuration bullet's aim point.
    static inline engine::Vector3 k_UnitBeHitPosOffset{0.0f, 0.0f, 0.0f};
};

// Collision layers and masks of the battle, from the project's layer names
// (resolved once, on first use). A missing name gives layer -1, mask bit 31.
struct ColliderLayerDefine {
    // masks
    static int32_t Obstacle();
    static int32_t Water();
    static int32_t Player();  // layer "Leader"
    static int32_t Monster();
    static int32_t MonsterDead();
    static int32_t RagDoll();
    static int32_t UnitFlag();      // "Unit"
    static int32_t UnitMoveFlag();  // "UnitMove"
    // layer numbers
    static int32_t AtkCollider_Player();
    static int32_t AtkCollider_Monster();
    static int32_t AtkCollider_All();
    static int32_t Unit();
    static int32_t Bullet();
    static int32_t UnitMove();
};

// Rounds half to even (2.5 -> 2, 3.5 -> 4), the battle's rule for integer
// reads; values beyond the int range clamp to it, NaN gives 0.
int32_t RoundHalfToEven(float value);

struct GameUtils {
    // The unit exists, has a property component and its HP is above 0.
    static bool IsAvailable(const BattleActor* unit);

    // Inline: the target searches take it for every unit of a camp.
    static float GetDistance2DSquare(engine::Vector3 v1, engine::Vector3 v2) {
        float dx = v2.x - v1.x, dy = v2.y - v1.y;
        return dx * dx + dy * dy;
    }
    static bool CheckDistance2D(engine::Vector3 v1, engine::Vector3 v2, float dist);
    static bool InRangeXZ(engine::Vector3 v1, engine::Vector3 v2, float dist);
    static bool InRange(engine::Vector2 v1, engine::Vector2 v2, float dist);
    static bool InRange(engine::Vector3 v1, engine::Vector3 v2, float dist);
    // v turned counter-clockwise by `angle` degrees.
    static engine::Vector2 Rotate(engine::Vector2 v, float angle);

    // True when an entry of TblGlobal.ReviewModeHideUnits occurs in resPath.
    static bool NeedReviewModeHide(std::string_view resPath);
    // The address of a unit's UI variant: its ResPath (the review placeholder
    // while hidden) with ".prefab" replaced by "_ForUI.prefab".
    static std::string GetUnitUIPrefab(const cfg::UnitConfig& unitConfig);
};

// Vector variables of the effects' blackboard.
enum class E_VariableType_Vector3 : int32_t {
    None = 0,
    BulletPos = 1,
    BulletRot = 2,
    HitPos = 3,
    SelfPos = 4,
    SelfRot = 5,
    OwnerPos = 6,
    OwnerRot = 7,
    TargetPos = 8,
    TargetRot = 9,
};

struct GlobalBlackBoardUtil {
    // The position or rotation named by varType, or the vector stored under
    // it in the blackboard scope (zero when missing).
    static engine::Vector3 GetVector3Value(const Actor* selfActor, const Actor* targetActor, int scopeId,
                                           E_VariableType_Vector3 varType);
};
