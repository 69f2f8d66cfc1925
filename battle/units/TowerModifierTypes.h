// The value records of the tower modifiers that picked cards grant and that
// every tower and bullet reads: the battle-wide bullet upgrade and the
// damage-cooldown reductions, with the battle system that sums them from
// their events. Plain values, all zero by default.
#pragma once

#include <cstdint>

#include "battle/units/BattleSys_Unit.h"
#include "battle/units/IPassComponent.h"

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

// Which damage a cooldown reduction shortens. The numbers are those the
// designer data and the cards' tables use.
enum class ECDMode : int32_t { Circle = 0, Laser = 1, Buff = 2 };

// The arithmetic combines DamageCD alone; the result keeps the left side's
// target. Equality compares both fields.
struct BulletDamageCD {
    ECDMode target = ECDMode::Buff;
    float DamageCD = 0.0f;

    BulletDamageCD operator+(const BulletDamageCD& o) const { return {target, DamageCD + o.DamageCD}; }
    BulletDamageCD operator-(const BulletDamageCD& o) const { return {target, DamageCD - o.DamageCD}; }
    BulletDamageCD operator*(const BulletDamageCD& o) const { return {target, DamageCD * o.DamageCD}; }
    // 0 when either side is 0, else the quotient.
    BulletDamageCD operator/(const BulletDamageCD& o) const {
        return {target, (DamageCD == 0.0f || o.DamageCD == 0.0f) ? 0.0f : DamageCD / o.DamageCD};
    }
    bool operator==(const BulletDamageCD& o) const = default;
};

// Sums the bullet upgrades and cooldown reductions of the picked cards. A
// battle system on the battle mode; it subscribes when the mode initialises
// it, before any tower, so towers that hear the same event read the new sum.
// A level jump or restart sets every sum back to zero.
class BattleSys_AddIntensifyBulletEvent : public BattleSystemBase<BattleSys_AddIntensifyBulletEvent>,
                                          public IPassComponent {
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
    void OnJumpToLevel(int) override { ResetData(); }
    void RestartLevel() override { ResetData(); }

    // The current sums, zero while no battle system exists.
    static AddIntensifyBullet Current();
    static float LaserDamageCD();
    static float CircleDamageCD();
    static float BuffDamageCD();
};

// ---- The payloads of the tower-modifier events that card effects send ----

// A tower stat modifier: fractions added to the rate parts of a tower's
// Attack, AttackRange, AttackRate and AttackInterval (0.1 is +10 %).
struct TowerProperty {
    float Attack = 0.0f;
    float AttackRange = 0.0f;
    float AttackSpeed = 0.0f;
    float AttackInterval = 0.0f;

    TowerProperty operator+(const TowerProperty& o) const {
        return {Attack + o.Attack, AttackRange + o.AttackRange, AttackSpeed + o.AttackSpeed,
                AttackInterval + o.AttackInterval};
    }
    TowerProperty operator-(const TowerProperty& o) const {
        return {Attack - o.Attack, AttackRange - o.AttackRange, AttackSpeed - o.AttackSpeed,
                AttackInterval - o.AttackInterval};
    }
    TowerProperty operator*(const TowerProperty& o) const {
        return {Attack * o.Attack, AttackRange * o.AttackRange, AttackSpeed * o.AttackSpeed,
                AttackInterval * o.AttackInterval};
    }
    // Per field: 0 when either side is 0, else the quotient.
    TowerProperty operator/(const TowerProperty& o) const {
        auto div = [](float a, float b) { return (a == 0.0f || b == 0.0f) ? 0.0f : a / b; };
        return {div(Attack, o.Attack), div(AttackRange, o.AttackRange), div(AttackSpeed, o.AttackSpeed),
                div(AttackInterval, o.AttackInterval)};
    }
    bool operator==(const TowerProperty& o) const = default;
};

enum class ETowerNumberMode : int32_t { Greater = 0, Less = 1, Equal = 2 };
enum class ETowerDistanceMode : int32_t { Exist = 0, None = 1 };
enum class EApplyTarget : int32_t { All = 0, CurrentHierarch = 1 };
enum class EPlayerLiveChangedEventMode : int32_t { Greater = 0, Less = 1, Equal = 2, ChangedInterval = 3 };

// A modifier that holds while the count of towers of one merge level compares
// with `number` as `mode` says.
struct TowerHierarchyNumber {
    ETowerNumberMode mode = ETowerNumberMode::Greater;
    EApplyTarget target = EApplyTarget::All;
    int32_t hierarch = 0;
    int32_t number = 0;
    TowerProperty property;
    bool operator==(const TowerHierarchyNumber& o) const = default;
};

// A wave modifier: lives and stats at once, and again at each later wave
// start, for `waveNumber` wave ends.
struct WaveEventData {
    int32_t hp = 0;
    int32_t waveHp = 0;
    TowerProperty property;
    TowerProperty waveProperty;
    int32_t waveNumber = 0;
    bool operator==(const WaveEventData& o) const = default;
};
