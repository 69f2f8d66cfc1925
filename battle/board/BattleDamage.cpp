#include "battle/board/BattleDamage.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "battle/units/BACmpt_Property.h"
#include "battle/units/BattleConstants.h"
#include "battle/units/BattleUnitsNeighbours.h"
#include "config/records/BulletConfigX.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "foundation/AudioUtil.h"
#include "framework/events/EventModule.h"
#include "framework/ui/GameHelpers.h"

using cfg::E_PropertyType;

namespace BattleUtil {

namespace {

using TagBonus = BattleUnitsNeighbours::TagDamageBonus;

float Prop(const BattleActor* unit, E_PropertyType t) {
    return unit && unit->propertyCmpt ? unit->propertyCmpt->Get(t) : 0.0f;
}

bool Invincible(const BattleActor* unit) {
    return unit && unit->propertyCmpt && unit->propertyCmpt->HasBattleFlag(E_BattleFlagType::Invincible);
}

// The unit behind the handle, when it is still that unit and alive (Alive()
// then Actor(), with the handle's check made once).
BattleActor* Live(const BattleActorUnit& handle) {
    if (!handle.IsValid()) return nullptr;
    BattleActor* unit = handle.actor.Get();
    return GameUtils::IsAvailable(unit) ? unit : nullptr;
}

void FireTrigger(BattleActor* unit, E_ActionTriggerType trigger, BattleActor* other) {
    auto& hook = BattleUnitsNeighbours::Get().fireBuffTrigger;
    if (unit && hook) hook(*unit, trigger, other);
}

// d = F + d * (R / 100 + 1) over the attacker's tag effects whose mask lies
// within the target's tags; d unchanged without a matching effect.
float ApplyTagBonus(float d, const BattleActor& attacker, const BattleActor& target) {
    auto& hook = BattleUnitsNeighbours::Get().getTagEffects;
    if (!hook) return d;
    // One scratch list (main thread only; the hook does not hit again).
    static std::vector<TagBonus> s_effects;
    std::vector<TagBonus>* effects = &s_effects;
    effects->clear();
    hook(attacker, *effects);
    const int32_t tags = target.Tags();
    float fixed = 0.0f, rate = 0.0f;
    bool any = false;
    for (const TagBonus& e : *effects) {
        if (!TagHelper::All(tags, e.tag)) continue;
        fixed += e.fixedAdditionDamage;
        rate += e.rateAdditionDamage;
        any = true;
    }
    effects->clear();
    return any ? fixed + d * (rate / 100.0f + 1.0f) : d;
}

// The first part of every bullet hit: availability, the miss and crit draws,
// the tag bonus and the attack triggers. False when the hit ends there (a
// miss, or the target gone during the triggers).
struct HitStart {
    BattleActorUnit targetUnit;
    BattleActorUnit attackerUnit;
    BattleActor* attacker = nullptr;
    float d = 0.0f;
    bool crit = false;
};

bool StartHit(BattleActor* target, BattleActor* attacker, float damage, float critRate, float critFactor,
              HitStart& out) {
    if (!GameUtils::IsAvailable(target)) return false;
    out.targetUnit = BattleActorUnit(target);
    out.attacker = attacker;
    if (attacker) out.attackerUnit = BattleActorUnit(attacker);
    engine::Random& random = engine::Random::Instance();
    const float r1 = random.value();
    if (Prop(target, E_PropertyType::MissingRate) > r1) return false;
    float d = damage;
    const float r2 = random.value();
    out.crit = critRate > r2;
    if (out.crit) d *= critFactor;
    const bool attackerAvailable = GameUtils::IsAvailable(attacker);
    if (attackerAvailable) d = ApplyTagBonus(d, *attacker, *target);
    if (attackerAvailable) FireTrigger(attacker, E_ActionTriggerType::CauseAttack, target);
    if (Live(out.targetUnit)) FireTrigger(target, E_ActionTriggerType::BeAttack, attacker);
    out.d = d;
    // A trigger may have ended the target; the hit does not reach a unit
    // that went back to its pool.
    return Live(out.targetUnit) != nullptr;
}

// Kill triggers of a lethal hit, fired while the victim still stands.
void FireKillTriggers(const HitStart& h, BattleActor* target) {
    if (BattleActor* a = Live(h.attackerUnit)) FireTrigger(a, E_ActionTriggerType::CauseKill, target);
    if (Live(h.targetUnit)) FireTrigger(target, E_ActionTriggerType::BeKill, Live(h.attackerUnit));
}

void LifeSteal(const HitStart& h, double applied) {
    BattleActor* a = Live(h.attackerUnit);
    if (!a) return;
    const int32_t s = RoundHalfEven(static_cast<double>(Prop(a, E_PropertyType::HealthSteal)) * applied);
    if (s > 0) Recover(a, static_cast<float>(s));
}

// `unit` is the hit's handle of `target`, which the caller found alive: the
// handle a new one of the target would be.
void AddHitBuffs(BattleActor* target, const BattleActorUnit& unit, const std::vector<std::string>* ids, int dot) {
    if (!ids || ids->empty()) return;
    auto& hook = BattleUnitsNeighbours::Get().addBuffWithDot;
    if (!hook) return;
    for (const std::string& id : *ids) {
        if (!Live(unit)) return;
        hook(*target, id, 1, dot);
    }
}

// Shared tail of both apply steps; the handles are those of `target` and of
// `attacker` (an empty one without an attacker).
template <class T>
T Apply(BattleActor* target, BattleActor* attacker, const BattleActorUnit& targetUnit,
        const BattleActorUnit& attackerUnit, T damage, T applied, E_PropertyChangeReason reason,
        cfg::E_DamageType damageType, bool crit, float eventValue) {
    (void)damage;
    target->propertyCmpt->ChangeBaseValue(E_PropertyType::HP, E_PropertyChangeType::Sub, static_cast<float>(applied),
                                          reason);
    // A lethal change has sent the unit back to its pool: no be-hit on it.
    auto& beHit = BattleUnitsNeighbours::Get().playBeHitAnimation;
    if (beHit && targetUnit.IsValid()) beHit(*target);
    if (attacker && attackerUnit.IsValid() && attacker->battleCmpt) {
        ActorCmpt_Battle& b = *attacker->battleCmpt;
        if (b.firstCauseDmgTime == 0.0f) b.firstCauseDmgTime = engine::Time::time();
        b.causeTotalDmg += static_cast<float>(applied);
    }
    EventModule::BroadCast<E_GameEvent::DamageOrHeal>(DamageInfo(target, attacker, eventValue, crit, damageType));
    return applied;
}

// The apply steps given the two handles already taken: a hit holds them from
// its start, and while its units live they are the handles Apply would take.
int32_t DamageWith(BattleActor* target, BattleActor* attacker, const BattleActorUnit& targetUnit,
                   const BattleActorUnit& attackerUnit, int32_t damage, E_PropertyChangeReason reason,
                   cfg::E_DamageType damageType, bool crit) {
    if (!GameUtils::IsAvailable(target)) return 0;
    int32_t applied = 0;
    if (!Invincible(target)) {
        const double hpUp = std::ceil(static_cast<double>(Prop(target, E_PropertyType::HP)));
        applied = static_cast<int32_t>(std::min(static_cast<double>(damage), hpUp));
    }
    return Apply<int32_t>(target, attacker, targetUnit, attackerUnit, damage, applied, reason, damageType, crit,
                          static_cast<float>(damage));
}

// DamageFWith on a target the caller has just found available.
float DamageFAvailable(BattleActor* target, BattleActor* attacker, const BattleActorUnit& targetUnit,
                       const BattleActorUnit& attackerUnit, float damage, E_PropertyChangeReason reason,
                       cfg::E_DamageType damageType, bool crit) {
    const float applied = Invincible(target) ? 0.0f : std::min(damage, Prop(target, E_PropertyType::HP));
    const float shown = std::isfinite(damage) ? static_cast<float>(std::trunc(damage)) : 0.0f;
    return Apply<float>(target, attacker, targetUnit, attackerUnit, damage, applied, reason, damageType, crit, shown);
}

float DamageFWith(BattleActor* target, BattleActor* attacker, const BattleActorUnit& targetUnit,
                  const BattleActorUnit& attackerUnit, float damage, E_PropertyChangeReason reason,
                  cfg::E_DamageType damageType, bool crit) {
    if (!GameUtils::IsAvailable(target)) return 0.0f;
    return DamageFAvailable(target, attacker, targetUnit, attackerUnit, damage, reason, damageType, crit);
}

// The attacker a hit's apply step gets, with its handle: the hit's own while
// the attacker lives, else none.
struct LiveAttacker {
    BattleActor* actor;
    const BattleActorUnit& unit;
};
LiveAttacker AttackerOf(const HitStart& h) {
    static const BattleActorUnit kNone;
    BattleActor* a = Live(h.attackerUnit);
    return {a, a ? h.attackerUnit : kNone};
}

}  // namespace

int32_t RoundHalfEven(double value) {
    if (std::isnan(value)) return 0;
    const double r = std::nearbyint(value);  // the default mode rounds halves to even
    if (r >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    if (r <= static_cast<double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(r);
}

int32_t Damage(BattleActor* target, const ConfigBulletHit& bullet) {
    HitStart h;
    if (!StartHit(target, bullet.owner, bullet.damage * bullet.damageFactor, bullet.critRate, bullet.critDamgeRate,
                  h))
        return 0;
    int32_t n = RoundHalfEven(static_cast<double>(h.d));
    if (Invincible(target)) n = 0;
    const float hpBefore = Prop(target, E_PropertyType::HP);
    if (hpBefore <= static_cast<float>(n)) FireKillTriggers(h, target);
    int32_t applied = 0;
    if (Live(h.targetUnit)) {
        const LiveAttacker a = AttackerOf(h);
        applied = DamageWith(target, a.actor, h.targetUnit, a.unit, n,
                             h.crit ? E_PropertyChangeReason::CritDamage : E_PropertyChangeReason::Damage,
                             cfg::E_DamageType::Normal, h.crit);
    }
    LifeSteal(h, applied);
    AudioUtil::PlaySoundWithId("20004", 0.1f);
    return applied;
}

namespace {

template <bool Whole>
float EmitterHit(const EmitterBulletHit& bullet, BattleActor* target) {
    const cfg::BulletConfigX* config = bullet.BulletConfig;
    const float factor = config ? config->DamageFactor : 1.0f;
    const cfg::E_DamageType type = config ? config->DamageType : cfg::E_DamageType::Normal;
    HitStart h;
    if (!StartHit(target, bullet.Owner.Actor(), bullet.Damage * factor, bullet.CritRate, bullet.CritDamageFactor, h))
        return 0.0f;
    const E_PropertyChangeReason reason = h.crit ? E_PropertyChangeReason::CritDamage : E_PropertyChangeReason::Damage;
    float d = h.d;
    if constexpr (Whole) d = static_cast<float>(RoundHalfEven(static_cast<double>(d)));
    if (Invincible(target)) d = 0.0f;
    const float hpBefore = Prop(target, E_PropertyType::HP);
    const bool lethal = hpBefore <= d;
    // StartHit has just found the target alive, and only reads came since;
    // the kill triggers may end it.
    bool targetLive = true;
    if (lethal) {
        FireKillTriggers(h, target);
        targetLive = Live(h.targetUnit) != nullptr;
    }
    float applied = 0.0f;
    if (targetLive) {
        const LiveAttacker a = AttackerOf(h);
        if constexpr (Whole)
            applied = static_cast<float>(
                DamageWith(target, a.actor, h.targetUnit, a.unit, static_cast<int32_t>(d), reason, type, h.crit));
        else
            applied = DamageFAvailable(target, a.actor, h.targetUnit, a.unit, d, reason, type, h.crit);
    }
    if (!lethal && Live(h.targetUnit)) {
        const int dot = static_cast<int>(std::ceil(bullet.Damage));
        if (config) AddHitBuffs(target, h.targetUnit, &config->HitBuff, dot);
        if constexpr (!Whole) AddHitBuffs(target, h.targetUnit, bullet.CustomBuff, dot);
    }
    LifeSteal(h, applied);
    return applied;
}

}  // namespace

float BulletDamageUnitF(const EmitterBulletHit& bullet, BattleActor* target) { return EmitterHit<false>(bullet, target); }

int32_t BulletDamageUnit(const EmitterBulletHit& bullet, BattleActor* target) {
    return static_cast<int32_t>(EmitterHit<true>(bullet, target));
}

int32_t Damage(BattleActor* target, BattleActor* attacker, int32_t damage, E_PropertyChangeReason reason,
               cfg::E_DamageType damageType, bool crit) {
    return DamageWith(target, attacker, BattleActorUnit(target), attacker ? BattleActorUnit(attacker) : BattleActorUnit(),
                      damage, reason, damageType, crit);
}

float DamageF(BattleActor* target, BattleActor* attacker, float damage, E_PropertyChangeReason reason,
              cfg::E_DamageType damageType, bool crit) {
    return DamageFWith(target, attacker, BattleActorUnit(target),
                       attacker ? BattleActorUnit(attacker) : BattleActorUnit(), damage, reason, damageType, crit);
}

int32_t Recover(BattleActor* target, float value) {
    if (!GameUtils::IsAvailable(target)) return 0;
    // A negative heal changes nothing (not even a fractional HP).
    if (!(value >= 0.0f)) return 0;
    const float hp = Prop(target, E_PropertyType::HP);
    const float amount = std::min(value, Prop(target, E_PropertyType::HPMax) - hp);
    target->propertyCmpt->SetBaseValue(E_PropertyType::HP,
                                       static_cast<float>(RoundHalfEven(static_cast<double>(hp + amount))),
                                       E_PropertyChangeReason::None);
    return 0;
}

void Kill(BattleActor* target, bool playDeadFx) {
    if (!GameUtils::IsAvailable(target)) return;
    const BattleActorUnit unit(target);
    // The victim's own kill triggers and its death-feedback flag come before
    // the change that sends it back to its pool.
    if (target->battleCmpt) target->battleCmpt->playDeadFx = playDeadFx;
    FireTrigger(target, E_ActionTriggerType::BeKill, target);
    if (!Live(unit)) return;
    target->propertyCmpt->ChangeBaseValue(E_PropertyType::HP, E_PropertyChangeType::Sub, 1e9f,
                                          E_PropertyChangeReason::KillSelf);
}

}  // namespace BattleUtil
