// The damage, heal and kill rules of the battle: every change of a unit's hit
// points goes through these static calls of BattleUtil. A hit is turned into
// damage with miss, critical hit, tag bonus, buff triggers, invincibility,
// kill triggers and lifesteal; each apply step announces DamageOrHeal with a
// DamageInfo. The rules keep no state; they read and change the units'
// property stores and fire their buff triggers (through BattleUnitsNeighbours).
//
// They live with the board's searches, below the combat library, because the
// board's own parts (a monster reaching the end of its road) kill units; the
// bullets of the combat library describe a hit with ConfigBulletHit or
// EmitterBulletHit (or pass themselves to the templates at the end), so this
// library never sees a bullet class.
//
// Random draws come from the engine's shared source: a hit draws the miss
// first, the crit second, and a miss draws nothing more. "Rounded" is to the
// nearest integer, halves to even, in double precision.
//
// A unit that dies during a call is not touched afterwards in that call: a
// lethal hit runs the victim's kill triggers before the hit points are taken
// (the unit goes back to its pool inside that change), and the be-hit
// animation is played only on a unit that is still the same live unit.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "battle/units/BattleActor.h"
#include "battle/units/BattleEnums.h"
#include "config/records/Enums.h"

namespace cfg {
class BulletConfigX;
}

namespace BattleUtil {

// The payload of DamageOrHeal. value: for damage, the amount asked for as a
// whole number (not the amount applied); for an effect's property change, hit
// points before minus after (negative for a gain).
struct DamageInfo {
    BattleActor* target = nullptr;
    BattleActor* attacker = nullptr;
    float value = 0.0f;
    bool crit = false;
    cfg::E_DamageType damageType = cfg::E_DamageType::Normal;

    DamageInfo() = default;
    DamageInfo(BattleActor* target_, BattleActor* attacker_, float value_, bool crit_, cfg::E_DamageType type_)
        : target(target_), attacker(attacker_), value(value_), crit(crit_), damageType(type_) {}
};

// What a configuration bullet (Actor_Bullet) brings to a hit. Its damage
// type is always Normal.
struct ConfigBulletHit {
    BattleActor* owner = nullptr;
    float damage = 0.0f;
    float damageFactor = 1.0f;
    float critRate = 0.0f;
    float critDamgeRate = 1.0f;
};

// What an emitter bullet (BulletActor) brings to a hit. The attacker is the
// owner's unit while the handle is valid, else none. BulletConfig gives
// DamageFactor, DamageType and HitBuff; without it the factor is 1, the type
// Normal and there are no hit buffs.
struct EmitterBulletHit {
    BattleActorUnit Owner;
    float Damage = 0.0f;
    float CritRate = 0.0f;
    float CritDamageFactor = 1.0f;
    const std::vector<std::string>* CustomBuff = nullptr;
    const cfg::BulletConfigX* BulletConfig = nullptr;
};

// Rounds half to even in double precision; values beyond the int range clamp.
int32_t RoundHalfEven(double value);

// A configuration bullet's hit: the damage applied (0 on a miss or when the
// target is not available). Plays sound "20004" (at most every 0.1 s).
int32_t Damage(BattleActor* target, const ConfigBulletHit& bullet);
// An emitter bullet's hit, without rounding; a target that survives gets the
// configuration's hit buffs, then the bullet's custom buffs. No sound.
float BulletDamageUnitF(const EmitterBulletHit& bullet, BattleActor* target);
// The whole-number form of the emitter hit (hit buffs only); the battle does
// not call it.
int32_t BulletDamageUnit(const EmitterBulletHit& bullet, BattleActor* target);

// The apply step for a whole-number amount: the smaller of `damage` and the
// target's HP rounded up (0 when invincible) is taken; the event reports
// `damage`.
int32_t Damage(BattleActor* target, BattleActor* attacker, int32_t damage, E_PropertyChangeReason reason,
               cfg::E_DamageType damageType, bool crit);
// The apply step for a fraction: the smaller of `damage` and HP (0 when
// invincible); the event reports `damage` truncated toward zero.
float DamageF(BattleActor* target, BattleActor* attacker, float damage, E_PropertyChangeReason reason,
              cfg::E_DamageType damageType, bool crit);

// Heals up to `value` hit points, never above HPMax (a unit above HPMax is
// brought down to it); no event. Returns 0.
int32_t Recover(BattleActor* target, float value);

// Removes the unit at once: its BeKill trigger (with itself as the other
// unit) and its death-feedback flag first, then its hit points go to 0 with
// reason KillSelf, which starts its death. No DamageOrHeal.
void Kill(BattleActor* target, bool playDeadFx);

// Bullet classes that carry the fields under their own names can be passed
// as they are.
template <class B>
    requires requires(const B& b) {
        b.owner;
        b.damage;
        b.damageFactor;
        b.critRate;
        b.critDamgeRate;
    }
int32_t Damage(BattleActor* target, const B& bullet) {
    return Damage(target, ConfigBulletHit{bullet.owner, bullet.damage, bullet.damageFactor, bullet.critRate,
                                          bullet.critDamgeRate});
}

template <class B>
    requires requires(const B& b) {
        b.Owner;
        b.Damage;
        b.CritRate;
        b.CritDamageFactor;
        b.CustomBuff;
        b.BulletConfig;
    }
EmitterBulletHit ToEmitterBulletHit(const B& bullet) {
    EmitterBulletHit h;
    h.Owner = bullet.Owner;
    h.Damage = bullet.Damage;
    h.CritRate = bullet.CritRate;
    h.CritDamageFactor = bullet.CritDamageFactor;
    h.CustomBuff = &bullet.CustomBuff;
    h.BulletConfig = bullet.BulletConfig;
    return h;
}

template <class B>
    requires(!std::is_same_v<B, EmitterBulletHit>) && requires(const B& b) { ToEmitterBulletHit(b); }
float BulletDamageUnitF(const B& bullet, BattleActor* target) {
    return BulletDamageUnitF(ToEmitterBulletHit(bullet), target);
}

template <class B>
    requires(!std::is_same_v<B, EmitterBulletHit>) && requires(const B& b) { ToEmitterBulletHit(b); }
int32_t BulletDamageUnit(const B& bullet, BattleActor* target) {
    return BulletDamageUnit(ToEmitterBulletHit(bullet), target);
}

}  // namespace BattleUtil
