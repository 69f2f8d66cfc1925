// Enumerations shared by every part of the battle: the reason and direction
// of property changes, battle flags, level-wide property kinds, state
// interrupt priorities and a unit's gear role. Their numbers are part of the
// designer data and of the event payloads.
#pragma once

#include <cstdint>

// The reason every property change carries.
enum class E_PropertyChangeReason : int32_t { None = 0, Init = 1, Damage = 2, CritDamage = 3, KillSelf = 4 };

// The direction of a delta.
enum class E_PropertyChangeType : int32_t { Add = 0, Sub = 1 };

// Battle flags of a unit (a bit set).
enum class E_BattleFlagType : int32_t { None = 0, Invincible = 1, SuperArmor = 2, Dizziness = 4 };

// Properties of the whole level.
enum class E_LevelPropertyType : int32_t {
    None = 0,
    DiscountPercent = 1,
    DropPercent = 2,
    AttackPercent = 3,
    AttackRatePercent = 4,
    RangePercent = 5,
    ReviveCount = 6,
};

// A state can be replaced only by a request of at least its priority.
enum class E_FsmInterruptPriority : int32_t { Always = 0, Self = 1, Force = 2, Death = 3, Never = 2147483647 };

// A unit's gear role, set in its template.
enum class E_GearWhellMode : int32_t { None = 0, Source = 1, Axis = 2, Join = 3, Tower = 4 };

// The moments at which a unit's buffs run their action groups. Numbers are
// designer data.
enum class E_ActionTriggerType : int32_t {
    None = 0,
    OnStart = 1,
    OnInterval = 2,
    OnFrameUpdate = 3,
    OnEnd = 4,
    OnRefresh = 101,
    OnLaunchBullet = 102,
    OnSkillRelease = 103,
    CauseAttack = 104,
    BeAttack = 105,
    CauseKill = 106,
    BeKill = 107,
    OnBulletHit = 201,
    OnUnitEnter = 202,
    OnUnitExit = 203,
    OnBulletEnter = 204,
    OnBulletExit = 205,
};
