/*
 * Turns the data of an action file's events into objects and back, and creates those objects by
 * type. The kinds here share one pattern: Deserialize reads a set of keys, Serialize writes the
 * same keys, and Clone copies field by field into a new object. A field added to a kind therefore
 * has to go into all three, or it is lost on saving or copying. EventDataFactory returns an object
 * with default values, which the caller then fills through Deserialize. Its creator table is
 * shared by the whole process and receives the built-in kinds on first use.
 */
#include "actions/EventDataKinds.h"

#include "actions/ActionViewEvent.h"
#include "foundation/LogSystem.h"

namespace Tessary::ActionEngine {

namespace {
using H = JsonHelper;

// Fetches the value through Require; where ReadString yields no string, the field becomes empty
// text.
std::string RequiredText(const Json* json, std::string_view key) {
    return H::ReadString(H::Require(json, key)).value_or("");
}
}  // namespace

// ---- EventPlayAnim ----------------------------------------------------------------

void EventPlayAnim::Deserialize(const Json* json) {
    AnimName = RequiredText(json, "AnimName");
    // Goes through the enumeration's member table, and Serialize uses the matching WriteEnum,
    // unlike the buff target below, which is handled as a bare number.
    AnimType = H::ReadEnum<EAnimType>(H::Require(json, "AnimType"));
    TriggerName = RequiredText(json, "TriggerName");
    // Stays text whatever AnimType says. No conversion or check happens here, so whoever applies
    // it has to parse it to suit the type.
    TriggerValue = RequiredText(json, "TriggerValue");
}
void EventPlayAnim::Serialize(JsonWriter& w) const {
    H::WriteProperty(w, "AnimName", AnimName);
    H::WriteEnum(w, "AnimType", AnimType);
    H::WriteProperty(w, "TriggerName", TriggerName);
    H::WriteProperty(w, "TriggerValue", TriggerValue);
}
std::unique_ptr<IEventData> EventPlayAnim::Clone() const {
    // The copy starts from a new default object and receives just the fields named here; nothing
    // held by the IEventData base is carried over.
    auto c = std::make_unique<EventPlayAnim>();
    c->AnimName = AnimName;
    c->AnimType = AnimType;
    c->TriggerName = TriggerName;
    c->TriggerValue = TriggerValue;
    return c;
}

// ---- EventPlayVFX -----------------------------------------------------------------

void EventPlayVFX::Deserialize(const Json* json) {
    // All four keys are optional. Their leading "m" belongs to the file format and is absent from
    // the member names, so the strings must stay as they are for existing files to load.
    VFXRes = H::ReadStringOrDefault(json, "mVFXRes");
    BindTransName = H::ReadStringOrDefault(json, "mBindTransName");
    IsBindToNode = H::ReadBoolOrDefault(json, "mIsBindToNode");
    KillTime = H::ReadFloatOrDefault(json, "mKillTime");
}
void EventPlayVFX::Serialize(JsonWriter& w) const {
    // Each field is written whatever its value, so an event read from a file with keys left out is
    // saved with all of them.
    H::WriteProperty(w, "mVFXRes", VFXRes);
    H::WriteProperty(w, "mBindTransName", BindTransName);
    H::WriteProperty(w, "mIsBindToNode", IsBindToNode);
    H::WriteProperty(w, "mKillTime", KillTime);
}
std::unique_ptr<IEventData> EventPlayVFX::Clone() const {
    auto c = std::make_unique<EventPlayVFX>();
    c->VFXRes = VFXRes;
    c->BindTransName = BindTransName;
    c->IsBindToNode = IsBindToNode;
    c->KillTime = KillTime;
    return c;
}

// ---- SignalEvent_SpawnBullet ------------------------------------------------------

void SignalEvent_SpawnBullet::Deserialize(const Json* json) {
    // The bullet id is the one key fetched through Require; the eight others fall back to the
    // helper's defaults.
    BulletId = RequiredText(json, "BulletId");
    WeaponIdx = H::ReadIntOrDefault(json, "WeaponIdx");
    VarPos = H::ReadIntOrDefault(json, "VarPos");
    SpecialTargetPos = H::ReadBoolOrDefault(json, "SpecialTargetPos");
    DistRange = H::ReadVector2OrDefault(json, "DistRange");
    AngleRange = H::ReadVector2OrDefault(json, "AngleRange");
    PosOffset = H::ReadVector2OrDefault(json, "PosOffset");
    FireInterval = H::ReadFloatOrDefault(json, "FireInterval");
    AngleOffset = H::ReadFloatOrDefault(json, "AngleOffset");
}
void SignalEvent_SpawnBullet::Serialize(JsonWriter& w) const {
    H::WriteProperty(w, "BulletId", BulletId);
    H::WriteProperty(w, "WeaponIdx", WeaponIdx);
    H::WriteProperty(w, "VarPos", VarPos);
    H::WriteProperty(w, "SpecialTargetPos", SpecialTargetPos);
    H::WriteProperty(w, "DistRange", DistRange);
    H::WriteProperty(w, "AngleRange", AngleRange);
    H::WriteProperty(w, "PosOffset", PosOffset);
    H::WriteProperty(w, "FireInterval", FireInterval);
    H::WriteProperty(w, "AngleOffset", AngleOffset);
}
std::unique_ptr<IEventData> SignalEvent_SpawnBullet::Clone() const {
    auto c = std::make_unique<SignalEvent_SpawnBullet>();
    c->BulletId = BulletId;
    c->WeaponIdx = WeaponIdx;
    c->VarPos = VarPos;
    c->SpecialTargetPos = SpecialTargetPos;
    c->DistRange = DistRange;
    c->AngleRange = AngleRange;
    c->PosOffset = PosOffset;
    c->FireInterval = FireInterval;
    c->AngleOffset = AngleOffset;
    return c;
}

// ---- SignalEvent_AddBuff ----------------------------------------------------------

void SignalEvent_AddBuff::Deserialize(const Json* json) {
    BuffId = RequiredText(json, "BuffId");
    // The number is cast without a range check: 1 becomes Friendly, while 5 becomes a value
    // without a name, which Serialize writes back as 5.
    Target = static_cast<E_BuffTargetType>(H::ReadIntOrDefault(json, "Target"));
    RepeatAdd = H::ReadBoolOrDefault(json, "RepeatAdd");
    Range = H::ReadFloatOrDefault(json, "Range");
}
void SignalEvent_AddBuff::Serialize(JsonWriter& w) const {
    H::WriteProperty(w, "BuffId", BuffId);
    // Cast back to an integer so that the file keeps the numeric form that Deserialize reads.
    H::WriteProperty(w, "Target", static_cast<int32_t>(Target));
    H::WriteProperty(w, "RepeatAdd", RepeatAdd);
    H::WriteProperty(w, "Range", Range);
}
std::unique_ptr<IEventData> SignalEvent_AddBuff::Clone() const {
    auto c = std::make_unique<SignalEvent_AddBuff>();
    c->BuffId = BuffId;
    c->Target = Target;
    c->RepeatAdd = RepeatAdd;
    c->Range = Range;
    return c;
}

// ---- pursue and kill-self ---------------------------------------------------------

void DurationEvent_Pursue::Deserialize(const Json* json) { DashSpeed = H::ReadFloat(H::Require(json, "DashSpeed")); }
void DurationEvent_Pursue::Serialize(JsonWriter& w) const { H::WriteProperty(w, "DashSpeed", DashSpeed); }
std::unique_ptr<IEventData> DurationEvent_Pursue::Clone() const {
    auto c = std::make_unique<DurationEvent_Pursue>();
    c->DashSpeed = DashSpeed;
    return c;
}

// Uses the same single key as the pursue kind. The event type chosen in the factory, not the data,
// tells the two apart, so each Clone must build its own class.
void DurationEvent_KillSelf::Deserialize(const Json* json) { DashSpeed = H::ReadFloat(H::Require(json, "DashSpeed")); }
void DurationEvent_KillSelf::Serialize(JsonWriter& w) const { H::WriteProperty(w, "DashSpeed", DashSpeed); }
std::unique_ptr<IEventData> DurationEvent_KillSelf::Clone() const {
    auto c = std::make_unique<DurationEvent_KillSelf>();
    c->DashSpeed = DashSpeed;
    return c;
}

// ---- the factory ------------------------------------------------------------------

std::map<EEventDataType, EventDataFactory::Creator>& EventDataFactory::Creators() {
    // Built on the first call, so registrations made during static initialisation of other files
    // find it ready. The language guards only this construction; the map has no lock, so calls
    // that may add entries must not overlap with others.
    static std::map<EEventDataType, Creator> creators;
    return creators;
}

namespace {
// Types without a line here, such as EET_PlaySound or EET_AttackDef, make Create log an error
// unless Register supplies them. Assigning by key overwrites whatever the table held for these
// types.
void AddBuiltIns(std::map<EEventDataType, EventDataFactory::Creator>& c) {
    c[EEventDataType::EET_PlayAnim] = [] { return std::make_unique<EventPlayAnim>(); };
    c[EEventDataType::EET_PlayEffect] = [] { return std::make_unique<EventPlayVFX>(); };
    c[EEventDataType::EET_Interrupt] = [] { return std::make_unique<ActionInterrupt>(); };
    c[EEventDataType::EET_SpawnBullet] = [] { return std::make_unique<SignalEvent_SpawnBullet>(); };
    c[EEventDataType::EET_AddBuff] = [] { return std::make_unique<SignalEvent_AddBuff>(); };
    c[EEventDataType::EET_Pursue] = [] { return std::make_unique<DurationEvent_Pursue>(); };
    c[EEventDataType::EET_KillSelf] = [] { return std::make_unique<DurationEvent_KillSelf>(); };
    c[EEventDataType::EET_ActionView] = [] { return std::make_unique<EventActionView>(); };
}
}  // namespace

std::unique_ptr<IEventData> EventDataFactory::Create(EEventDataType type) {
    auto& creators = Creators();
    // An empty table is the sign that the built-ins have not been added yet.
    if (creators.empty()) AddBuiltIns(creators);
    // None is a valid "no data" type, so it returns null without a log entry. The test comes
    // before the lookup, so a creator registered for None would not run.
    if (type == EEventDataType::EET_None) return nullptr;
    auto it = creators.find(type);
    // The second test covers a type registered with an empty function, which would throw
    // std::bad_function_call if called.
    if (it == creators.end() || !it->second) {
        LogUtil::Error("未处理的事件类型：+" + EnumName(type));
        return nullptr;
    }
    return it->second();
}

void EventDataFactory::Register(EEventDataType type, Creator creator) {
    auto& creators = Creators();
    // The built-ins must go in first. Otherwise this entry would make the table non-empty, Create
    // would skip adding them, and the other kinds would be unknown. It also lets a replacement for
    // a built-in kind survive, since they are not added again later.
    if (creators.empty()) AddBuiltIns(creators);
    creators[type] = std::move(creator);
}

void EventDataFactory::ResetForTests() {
    // Clearing first removes the extra types a test registered; adding the built-ins alone would
    // restore only their own keys.
    Creators().clear();
    AddBuiltIns(Creators());
}

}  // namespace Tessary::ActionEngine
