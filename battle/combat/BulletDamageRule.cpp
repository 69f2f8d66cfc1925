#include "battle/combat/BulletDamageRule.h"

#include "battle/combat/BulletActor.h"
#include "battle/units/BACmpt_Property.h"
#include "battle/units/BattleConstants.h"
#include "config/tables/Tables.h"

// STAND-IN for the battle's damage rules (BattleUtil.BulletDamageUnitF),
// which land with the board's damage library: the hit takes the bullet's
// damage times its row's factor off the target's hit points, nothing more.
// When the rules land this body becomes their call and nothing else changes.
float BulletDamageRule::Apply(const BulletActor& bullet, BattleActor* target) {
    if (!target || !GameUtils::IsAvailable(target) || !target->propertyCmpt) return 0.0f;
    float factor = bullet.BulletConfig() ? bullet.BulletConfig()->DamageFactor : 1.0f;
    float value = bullet.Damage() * factor;
    if (value <= 0.0f) return 0.0f;
    target->propertyCmpt->ChangeBaseValue(cfg::E_PropertyType::HP, E_PropertyChangeType::Sub, value,
                                          E_PropertyChangeReason::Damage);
    return value;
}
