/*
 * Packs a bullet's owner, damage, critical values and config into one hit record that BattleUtil
 * resolves against the target.
 */
#include "battle/combat/BulletDamageRule.h"

#include "battle/board/BattleDamage.h"
#include "battle/combat/BulletActor.h"

float BulletDamageRule::Apply(const BulletActor& bullet, BattleActor* target) {
    BattleUtil::EmitterBulletHit hit;
    hit.Owner = bullet.Owner();
    hit.Damage = bullet.Damage();
    hit.CritRate = bullet.CritRate();
    hit.CritDamageFactor = bullet.CritDamageFactor();
    // Held by address, so the bullet must outlive the call.
    hit.CustomBuff = &bullet.CustomBuff;
    hit.BulletConfig = bullet.BulletConfig();
    return BattleUtil::BulletDamageUnitF(hit, target);
}
