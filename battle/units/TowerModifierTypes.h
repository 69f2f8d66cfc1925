// The value records of the tower modifiers that picked cards grant and that
// every tower and bullet reads: the battle-wide bullet upgrade and the
// damage-cooldown reductions, with the battle system that sums them from
// their events. Plain values, all zero by default.
#pragma once

#include <cstdint>

#include "battle/units/BattleSys_Unit.h"

// A battle-wide bullet upgrade.
struct AddIntensifyBullet {
    int32_t number = 0;         // extra bullets: the fourth key of a tower's merge-table row
    int32_t throughNumber = 0;  // extra hits of every emitter bullet
    int32_t bulletAmount = 0;   // extra bullets per step of a child burst
    float damageCD = 0.0f;      // seconds off every emitter bullet's re-hit cooldown

    AddIntensifyBullet operator+(const AddIntensifyBullet& o) const {
        return {number + o.number, throughNumber + o.throughNumber, bulletAmount + o.bulletAmount, damageCD + o.damageCD};
    }
    AddIntensifyBullet operator-(const AddIntensifyBullet& o) const {
        return {number - o.number, throughNumber - o.throughNumber, bulletAmount - o.bulletAmount, damageCD - o.damageCD};
    }
    AddIntensifyBullet operator*(const AddIntensifyBullet& o) const {
        return {number * o.number, throughNumber * o.throughNumber, bulletAmount * o.bulletAmount, damageCD * o.damageCD};
    }
    // Per field: 0 when either side is 0, else the quotient (ints truncate).
    AddIntensifyBullet operator/(const AddIntensifyBullet& o) const {
        auto div = [](int32_t a, int32_t b) { return (a == 0 || b == 0) ? 0 : a / b; };
        return {div(number, o.number), div(throughNumber, o.throughNumber), div(bulletAmount, o.bulletAmount),
                (damageCD == 0.0f || o.damageCD == 0.0f) ? 0.0f : damageCD / o.damageCD};
    }
    bool operator==(const AddIntensifyBullet& o) const = default;
};

// Which damage a cooldown reduction shortens.
enum class ECDMode : int32_t { Buff = 0, Laser = 1, Circle = 2 };

struct BulletDamageCD {
    ECDMode target = ECDMode::Buff;
    float DamageCD = 0.0f;
    bool operator==(const BulletDamageCD& o) const = default;
};

// Sums the bullet upgrades and cooldown reductions of the picked cards. A
// battle system on the battle mode; it subscribes when the mode initialises
// it, before any tower, so towers that hear the same event read the new sum.
class BattleSys_AddIntensifyBulletEvent : public BattleSystemBase<BattleSys_AddIntensifyBulletEvent> {
public:
    BattleSys_AddIntensifyBulletEvent() = default;
    BattleSys_AddIntensifyBulletEvent(const BattleSys_AddIntensifyBulletEvent& o)
        : BattleSystemBase<BattleSys_AddIntensifyBulletEvent>(o) {}

    AddIntensifyBullet addIntensifyBullet;
    BulletDamageCD laserDamageCD{ECDMode::Laser, 0.0f};
    BulletDamageCD circleDamageCD{ECDMode::Circle, 0.0f};
    BulletDamageCD buffDamageCD{ECDMode::Buff, 0.0f};

    void OnIniting() override;
    void OnRelease() override;
    void OnAddIntensifyBulletEvent(AddIntensifyBullet value) { addIntensifyBullet = addIntensifyBullet + value; }
    void OnBulletDamageCDEvent(BulletDamageCD value);
    // The per-level reset: every sum back to zero.
    void ResetData();

    // The current sums, zero while no battle system exists.
    static AddIntensifyBullet Current();
    static float LaserDamageCD();
    static float CircleDamageCD();
};
