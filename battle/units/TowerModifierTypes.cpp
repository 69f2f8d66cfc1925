/*
 * Adds up broadcast bullet upgrades and per-target cooldown reductions on the battle system's
 * instance, and serves the totals through static getters. OnIniting zeroes the sums before it
 * subscribes, and OnRelease unsubscribes before it zeroes them again, so no total carries over
 * between battles. Level jumps and restarts reach the same ResetData through the pass-component
 * subscription.
 */
#include "battle/units/TowerModifierTypes.h"

#include "framework/events/EventModule.h"

void BattleSys_AddIntensifyBulletEvent::OnIniting() {
    ResetData();
    EventModule::AddListener<E_GameEvent::AddIntensifyBulletEvent,
                             &BattleSys_AddIntensifyBulletEvent::OnAddIntensifyBulletEvent>(this);
    EventModule::AddListener<E_GameEvent::BulletDamageCDEvent, &BattleSys_AddIntensifyBulletEvent::OnBulletDamageCDEvent>(
        this);
    IPassComponentExtensions::RegisterEvent(this);
}

void BattleSys_AddIntensifyBulletEvent::OnRelease() {
    IPassComponentExtensions::UnRegisterEvent(this);
    EventModule::RemoveListener<E_GameEvent::AddIntensifyBulletEvent,
                                &BattleSys_AddIntensifyBulletEvent::OnAddIntensifyBulletEvent>(this);
    EventModule::RemoveListener<E_GameEvent::BulletDamageCDEvent,
                                &BattleSys_AddIntensifyBulletEvent::OnBulletDamageCDEvent>(this);
    ResetData();
}

// Reductions stack by plain addition without a cap: Laser events of 0.25 and 0.5 leave
// laserDamageCD at 0.75 and the other two slots untouched.
void BattleSys_AddIntensifyBulletEvent::OnBulletDamageCDEvent(BulletDamageCD value) {
    switch (value.target) {
        // The sum keeps the slot's own target.
        case ECDMode::Buff: buffDamageCD = buffDamageCD + value; break;
        case ECDMode::Laser: laserDamageCD = laserDamageCD + value; break;
        case ECDMode::Circle: circleDamageCD = circleDamageCD + value; break;
        default: break;  // another target is ignored
    }
}

// Restores each slot's target along with its amount, since later sums take their target from the
// slot.
void BattleSys_AddIntensifyBulletEvent::ResetData() {
    addIntensifyBullet = {};
    laserDamageCD = {ECDMode::Laser, 0.0f};
    circleDamageCD = {ECDMode::Circle, 0.0f};
    buffDamageCD = {ECDMode::Buff, 0.0f};
}

// Returns a copy, so a caller holding it does not see upgrades added later.
AddIntensifyBullet BattleSys_AddIntensifyBulletEvent::Current() {
    auto* s = Instance();
    return s ? s->addIntensifyBullet : AddIntensifyBullet{};
}
float BattleSys_AddIntensifyBulletEvent::LaserDamageCD() {
    auto* s = Instance();
    return s ? s->laserDamageCD.DamageCD : 0.0f;
}
float BattleSys_AddIntensifyBulletEvent::CircleDamageCD() {
    auto* s = Instance();
    return s ? s->circleDamageCD.DamageCD : 0.0f;
}
float BattleSys_AddIntensifyBulletEvent::BuffDamageCD() {
    auto* s = Instance();
    return s ? s->buffDamageCD.DamageCD : 0.0f;
}
