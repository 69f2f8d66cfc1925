// The enumerations of the action framework, with the member names the action
// files spell (JsonHelper reads them by name or by number).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace Tessary::ActionEngine {

// Ties one enumerator to its spelling in text. The name is only a view, so the characters must
// outlive the table; string literals, as passed to the macro below, do.
template <class E>
struct EnumMember {
    std::string_view name;
    E value;
};

// Specialised per enumeration: static std::span<const EnumMember<E>> Members().
template <class E>
struct EnumTraits;

// The member name of a value, or its number when it names no member.
template <class E>
std::string EnumName(E value) {
    // Scans in table order, so of two entries with one value the first listed would win.
    // EActionState::Roll gives "Roll", while a value of 42 cast to EActionState matches nothing
    // and falls through to "42".
    for (const auto& m : EnumTraits<E>::Members())
        if (m.value == value) return std::string(m.name);
    // A scoped enumeration does not convert to a number by itself, so the cast is needed for
    // std::to_string; a signed 64-bit type holds any of these int32_t values, negative ones
    // included.
    return std::to_string(static_cast<int64_t>(value));
}

// Specialises EnumTraits for one enumeration. The list is variadic because the preprocessor splits
// braced entries at their commas; __VA_ARGS__ puts them together again. The array is static, so
// the returned span stays valid after the call. Use it once per enumeration, inside this namespace
// and before anything needs that enumeration's Members().
#define TESSARY_ENUM_MEMBERS(E, ...)                                   \
    template <>                                                        \
    struct EnumTraits<E> {                                             \
        static std::span<const EnumMember<E>> Members() {              \
            static constexpr EnumMember<E> members[] = {__VA_ARGS__}; \
            return members;                                            \
        }                                                              \
    }

// The numbers are written out because files may hold them: renumbering would change what existing
// data means. A new enumerator also needs a table entry, or EnumName prints its number.
enum class EActionState : int32_t { Idle = 0, Move = 1, Attack = 2, Skill = 3, Dead = 4, Relive = 5, BeHit = 6, Roll = 7, Jump = 8 };
TESSARY_ENUM_MEMBERS(EActionState, {"Idle", EActionState::Idle}, {"Move", EActionState::Move},
                     {"Attack", EActionState::Attack}, {"Skill", EActionState::Skill}, {"Dead", EActionState::Dead},
                     {"Relive", EActionState::Relive}, {"BeHit", EActionState::BeHit}, {"Roll", EActionState::Roll},
                     {"Jump", EActionState::Jump});

enum class ETriggerType : int32_t { Signal = 0, Duration = 1 };
TESSARY_ENUM_MEMBERS(ETriggerType, {"Signal", ETriggerType::Signal}, {"Duration", ETriggerType::Duration});

// These values are the keys of EventDataFactory's creators. The numbering jumps from 10 to 1000,
// so a value such as 11 has no name and is printed as "11".
enum class EEventDataType : int32_t {
    EET_None = 0,
    EET_PlayAnim = 1,
    EET_PlayEffect = 2,
    EET_PlaySound = 3,
    EET_AttackDef = 4,
    EET_Interrupt = 5,
    EET_CustomActionInterrupt = 6,
    EET_SpawnBullet = 7,
    EET_AddBuff = 8,
    EET_Pursue = 9,
    EET_KillSelf = 10,
    Battle_ColliderHit = 1000,
    EET_ActionView = 1001,
};
// The strings are separate from the C++ identifiers: renaming an enumerator leaves the text alone,
// and changing the text changes the name that files must use.
TESSARY_ENUM_MEMBERS(EEventDataType, {"EET_None", EEventDataType::EET_None},
                     {"EET_PlayAnim", EEventDataType::EET_PlayAnim}, {"EET_PlayEffect", EEventDataType::EET_PlayEffect},
                     {"EET_PlaySound", EEventDataType::EET_PlaySound}, {"EET_AttackDef", EEventDataType::EET_AttackDef},
                     {"EET_Interrupt", EEventDataType::EET_Interrupt},
                     {"EET_CustomActionInterrupt", EEventDataType::EET_CustomActionInterrupt},
                     {"EET_SpawnBullet", EEventDataType::EET_SpawnBullet}, {"EET_AddBuff", EEventDataType::EET_AddBuff},
                     {"EET_Pursue", EEventDataType::EET_Pursue}, {"EET_KillSelf", EEventDataType::EET_KillSelf},
                     {"Battle_ColliderHit", EEventDataType::Battle_ColliderHit},
                     {"EET_ActionView", EEventDataType::EET_ActionView});

// EIT_MAX is listed like the others, so the value 2 prints as "EIT_MAX". A kind inserted before it
// would move that number.
enum class EInterruptType : int32_t { EIT_None = 0, EIT_AlwayTRUE = 1, EIT_MAX = 2 };
TESSARY_ENUM_MEMBERS(EInterruptType, {"EIT_None", EInterruptType::EIT_None},
                     {"EIT_AlwayTRUE", EInterruptType::EIT_AlwayTRUE}, {"EIT_MAX", EInterruptType::EIT_MAX});

enum class EAnimType : int32_t { EAT_SetBool = 0, EAT_SetFloat = 1, EAT_SetInt = 2, EAT_SetTrigger = 3, EAT_Force = 4 };
TESSARY_ENUM_MEMBERS(EAnimType, {"EAT_SetBool", EAnimType::EAT_SetBool}, {"EAT_SetFloat", EAnimType::EAT_SetFloat},
                     {"EAT_SetInt", EAnimType::EAT_SetInt}, {"EAT_SetTrigger", EAnimType::EAT_SetTrigger},
                     {"EAT_Force", EAnimType::EAT_Force});

enum class EColliderType : int32_t { Terrain = 0, Move = 1, HitReceiver = 2, Attack = 3, Trigger = 4 };
TESSARY_ENUM_MEMBERS(EColliderType, {"Terrain", EColliderType::Terrain}, {"Move", EColliderType::Move},
                     {"HitReceiver", EColliderType::HitReceiver}, {"Attack", EColliderType::Attack},
                     {"Trigger", EColliderType::Trigger});

enum class EColliderShapeType : int32_t { Capsule = 0, Box = 1, Circle = 2 };
TESSARY_ENUM_MEMBERS(EColliderShapeType, {"Capsule", EColliderShapeType::Capsule}, {"Box", EColliderShapeType::Box},
                     {"Circle", EColliderShapeType::Circle});

enum class EUnitType : int32_t { EUT_None = 0, EUT_Player = 1, EUT_Monster = 2, EUT_Summon = 3, EUT_Max = 4 };
TESSARY_ENUM_MEMBERS(EUnitType, {"EUT_None", EUnitType::EUT_None}, {"EUT_Player", EUnitType::EUT_Player},
                     {"EUT_Monster", EUnitType::EUT_Monster}, {"EUT_Summon", EUnitType::EUT_Summon},
                     {"EUT_Max", EUnitType::EUT_Max});

// The add-buff event's receivers ("Target" in the files, as a number).
enum class E_BuffTargetType : int32_t { Self = 0, Friendly = 1 };
// The table serves name lookups only: SignalEvent_AddBuff casts its target from and to a plain
// integer and does not consult these names.
TESSARY_ENUM_MEMBERS(E_BuffTargetType, {"Self", E_BuffTargetType::Self}, {"Friendly", E_BuffTargetType::Friendly});

}  // namespace Tessary::ActionEngine
