// What the unit library calls of battle parts that stand above it or are not
// built yet: the buff container, the unit view, the bullets, the monster
// chains and the configuration bullets. Each hook is bound by the library
// that owns the behaviour when it installs itself; an unbound hook keeps the
// documented default, so the units work on their own in tests and until the
// rest of the battle lands.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "battle/units/BattleEnums.h"
#include "engine/core/Math.h"

class Actor;
class BattleActor;

struct BattleUnitsNeighbours {
    // ActorCmpt_Buff.AddBuff(buffId, layers, 0) on the unit. Default: nothing.
    std::function<void(BattleActor& unit, const std::string& buffId, int layers)> addBuff;
    // ActorCmpt_Buff.RemoveBuff(buffId, layers) on the unit. Default: nothing.
    std::function<void(BattleActor& unit, const std::string& buffId, int layers)> removeBuff;
    // ActorCmpt_Buff.HasBuff(buffId): a running buff of that key. Default: false.
    std::function<bool(const BattleActor& unit, const std::string& buffId)> hasBuff;
    // Fires OnSkillRelease into the unit's buff container. Default: nothing.
    std::function<void(BattleActor& unit)> onSkillRelease;
    // ActorCmpt_Buff.AddBuff(buffId, layers, dotDamage): a hit buff with the
    // total its damage over time deals. Default: nothing.
    std::function<void(BattleActor& unit, const std::string& buffId, int layers, int dotDamage)> addBuffWithDot;
    // Fires a trigger into the unit's buff container with the other unit of
    // the moment (may be none). Default: nothing.
    std::function<void(BattleActor& unit, E_ActionTriggerType trigger, BattleActor* target)> fireBuffTrigger;
    // The damage bonuses by target tag that the unit's running buffs carry
    // (ActorCmpt_Buff.GetTagEffect), appended to `out`. Default: none.
    struct TagDamageBonus {
        int32_t tag = 0;                   // E_TagType mask
        float fixedAdditionDamage = 0.0f;
        float rateAdditionDamage = 0.0f;   // percent
    };
    std::function<void(const BattleActor& unit, std::vector<TagDamageBonus>& out)> getTagEffects;

    // The unit view (ActorCmpt_View): the view exists when hasView answers
    // true. Defaults: no view, scale 1, nothing played.
    std::function<bool(const BattleActor& unit)> hasView;
    std::function<float(const BattleActor& unit, int level)> getScaleByLevel;
    std::function<void(BattleActor& unit, float scale)> setScale;
    std::function<void(BattleActor& unit)> playMergeAnim;
    // ActorCmpt_View.PlayBeHitAnimation. Default: nothing.
    std::function<void(BattleActor& unit)> playBeHitAnimation;
    // BattleActor.OnDead: the death feedback tween and the death animation.
    std::function<void(BattleActor& unit)> playDeath;
    // View flags read by the registry. Default: false.
    std::function<bool(const BattleActor& unit)> isObstacle;
    std::function<bool(const BattleActor& unit)> isSourceWheel;
    std::function<bool(const BattleActor& unit)> isSourceAxis;

    // BulletUtil.RemoveAllBullect(includeMines). Default: nothing (no bullets).
    std::function<void(bool includeMines)> removeAllBullets;
    // ZumaUtils.ResetZuma(head, rate): pulls a chain back. Default: nothing.
    std::function<void(BattleActor& head, float rate)> resetZuma;

    // A configuration bullet's own placement and its owner's, for the
    // blackboard vectors; nothing when `actor` is no such bullet.
    struct BulletPlacement {
        engine::Vector3 position;
        engine::Vector3 euler;
        const Actor* owner = nullptr;
    };
    std::function<std::optional<BulletPlacement>(const Actor& actor)> bulletPlacement;

    // A spawn request dropped because its unit's template never loaded (the
    // retry failed too): the unit's key, camp and template. The battle mode
    // lowers its count of living monsters by what it had counted for it, and
    // stops the battle, which cannot be played without it. Default: nothing
    // (the drop is logged).
    std::function<void(const std::string& unitKey, int32_t campId, const std::string& resPath)> spawnDropped;
    // A unit template that never loaded (its retry failed too), whether or
    // not a spawn waited for it: a monster chain warming up its bodies'
    // template waits for it in vain. Default: nothing.
    std::function<void(const std::string& resPath)> templateFailed;

    static BattleUnitsNeighbours& Get();
    static void Reset();
};
