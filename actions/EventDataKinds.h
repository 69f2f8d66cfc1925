// The event data kinds the factory creates, with the keys each reads from its
// "EventData" object (spellings as in the files, "m" prefixes included).
//
// These classes hold the authored fields: they read, clone and write them.
// What a kind does to its unit when it fires needs the battle's units, so the
// kinds' operations are left to the base's (nothing) here; the battle-side
// action library derives from these classes and registers its kinds with
// EventDataFactory, which the reader then creates instead.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "actions/IEventData.h"

namespace Tessary::ActionEngine {

class EventPlayAnim : public IEventData {
public:
    std::string AnimName;
    EAnimType AnimType = EAnimType::EAT_Force;
    std::string TriggerName;
    std::string TriggerValue;
    // Set by the player on the shared object each time the event fires.
    float AnimCrossFadeDuration = 0.0f;

    EEventDataType EventType() const override { return EEventDataType::EET_PlayAnim; }
    void Deserialize(const Json* json) override;
    void Serialize(JsonWriter& writer) const override;
    std::unique_ptr<IEventData> Clone() const override;
};

class EventPlayVFX : public IEventData {
public:
    std::string VFXRes;
    std::string BindTransName;
    bool IsBindToNode = false;
    float KillTime = 0.0f;  // seconds; -1 = no timed removal

    EEventDataType EventType() const override { return EEventDataType::EET_PlayEffect; }
    void Deserialize(const Json* json) override;
    void Serialize(JsonWriter& writer) const override;
    std::unique_ptr<IEventData> Clone() const override;
};

class SignalEvent_SpawnBullet : public IEventData {
public:
    std::string BulletId;
    int32_t WeaponIdx = 0;
    int32_t VarPos = 0;  // a value of E_VariableType_Vector3
    bool SpecialTargetPos = false;
    engine::Vector2 DistRange;
    engine::Vector2 AngleRange;
    engine::Vector2 PosOffset;
    float FireInterval = 0.0f;
    float AngleOffset = 0.0f;

    EEventDataType EventType() const override { return EEventDataType::EET_SpawnBullet; }
    void Deserialize(const Json* json) override;
    void Serialize(JsonWriter& writer) const override;
    std::unique_ptr<IEventData> Clone() const override;
};

class SignalEvent_AddBuff : public IEventData {
public:
    std::string BuffId;
    E_BuffTargetType Target = E_BuffTargetType::Self;
    bool RepeatAdd = false;
    float Range = 0.0f;

    EEventDataType EventType() const override { return EEventDataType::EET_AddBuff; }
    void Deserialize(const Json* json) override;
    void Serialize(JsonWriter& writer) const override;
    std::unique_ptr<IEventData> Clone() const override;
};

class DurationEvent_Pursue : public IEventData {
public:
    float DashSpeed = 0.0f;

    EEventDataType EventType() const override { return EEventDataType::EET_Pursue; }
    void Deserialize(const Json* json) override;
    void Serialize(JsonWriter& writer) const override;
    std::unique_ptr<IEventData> Clone() const override;
};

class DurationEvent_KillSelf : public IEventData {
public:
    float DashSpeed = 0.0f;  // used as a distance

    EEventDataType EventType() const override { return EEventDataType::EET_KillSelf; }
    void Deserialize(const Json* json) override;
    void Serialize(JsonWriter& writer) const override;
    std::unique_ptr<IEventData> Clone() const override;
};

// Creates an event's data object from its type. The built-in creators make
// the kinds above (and the view event of ActionViewEvent.h); a library may
// register its own creator for a type (a kind with behaviour). Types without
// a kind (EET_PlaySound, EET_AttackDef, EET_CustomActionInterrupt,
// Battle_ColliderHit and numbers naming no member) log "未处理的事件类型：+{0}"
// and create nothing; EET_None creates nothing silently.
class EventDataFactory {
public:
    using Creator = std::function<std::unique_ptr<IEventData>()>;
    static std::unique_ptr<IEventData> Create(EEventDataType type);
    static void Register(EEventDataType type, Creator creator);
    // Back to the built-in creators.
    static void ResetForTests();

private:
    static std::map<EEventDataType, Creator>& Creators();
};

}  // namespace Tessary::ActionEngine
