// The one place where an emitter bullet's hit becomes damage: the battle's
// damage rules for a bullet hit (miss, critical hit, tag bonus, triggers,
// invincibility, lifesteal, hit buffs) applied to the unit.
#pragma once

class BulletActor;
class BattleActor;

namespace BulletDamageRule {
// Applies one hit of `bullet` to `target`; the damage dealt.
float Apply(const BulletActor& bullet, BattleActor* target);
}  // namespace BulletDamageRule
