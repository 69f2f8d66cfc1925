/*
 * Turns the designer's JSON buff list into shared, read-only assets and serves them by name.
 * LoadList reads each asset through ReadAsset, which builds trigger groups, then effects through
 * the Kinds factory table, and lets each effect read its own fields with an EffectFieldReader.
 * Reading is strict: a wrong type, unknown name or unknown field throws, and ReadList catches this
 * per asset, logs it and goes on with the next. Good assets land in the process-wide Registry,
 * where GetBuffConfigSO finds them when a buff starts. The name tables near the top define which
 * enum names and numbers an asset may use.
 */
#include "battle/buffs/BuffAsset.h"

#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <stdexcept>
#include <utility>

#include "battle/buffs/Effects.h"
#include "engine/assets/Assets.h"
#include "foundation/LogSystem.h"
#include "framework/loading/DesignerListLoad.h"

using nlohmann::json;

namespace {

using Names = std::vector<std::pair<const char*, int32_t>>;

// In these tables a field may give either the name or the number, and a number must be listed too:
// 2 is rejected here. The numbers are cast straight to the enums, so they must stay equal to the
// enum values.
const Names kObjectTypes{{"Self", 0}, {"Other", 1}, {"Owner", 3}};
// Also the source for IsTrigger, so a trigger added here is accepted by both the asset reader and
// that check.
const Names kTriggers{{"None", 0},           {"OnStart", 1},        {"OnInterval", 2},     {"OnFrameUpdate", 3},
                      {"OnEnd", 4},          {"OnRefresh", 101},    {"OnLaunchBullet", 102}, {"OnSkillRelease", 103},
                      {"CauseAttack", 104},  {"BeAttack", 105},     {"CauseKill", 106},    {"BeKill", 107},
                      {"OnBulletHit", 201},  {"OnUnitEnter", 202},  {"OnUnitExit", 203},   {"OnBulletEnter", 204},
                      {"OnBulletExit", 205}};
const Names kChangeTypes{{"Add", 0}, {"Sub", 1}};
const Names kLevelProps{{"None", 0},         {"DiscountPercent", 1}, {"DropPercent", 2}, {"AttackPercent", 3},
                        {"AttackRatePercent", 4}, {"RangePercent", 5}, {"ReviveCount", 6}};
// The values are single bits, but only the listed ones pass: a combined 3 is refused as an unknown
// value.
const Names kFlags{{"None", 0}, {"Invincible", 1}, {"SuperArmor", 2}, {"Dizziness", 4}};
const Names kDamageTypes{{"Normal", 0}, {"Cold", 1}, {"Fire", 2}, {"Poison", 3}};
const Names kNumberModes{{"Greater", 0}, {"Less", 1}, {"Equal", 2}};
const Names kDistanceModes{{"Exist", 0}, {"None", 1}};
const Names kApplyTargets{{"All", 0}, {"CurrentHierarch", 1}};
const Names kLiveModes{{"Greater", 0}, {"Less", 1}, {"Equal", 2}, {"ChangedInterval", 3}};
// Takes its numbers from the enum itself, so it follows a change of ECDMode without an edit here.
const Names kCdModes{{"Buff", static_cast<int32_t>(ECDMode::Buff)},
                     {"Laser", static_cast<int32_t>(ECDMode::Laser)},
                     {"Circle", static_cast<int32_t>(ECDMode::Circle)}};
const Names kBulletTargets{{"None", 0}, {"AttackTarget", 1}, {"RandomInRange", 2}, {"SpellTarget", 3}};
const Names kVariables{{"None", 0},     {"BulletPos", 1}, {"BulletRot", 2}, {"HitPos", 3},    {"SelfPos", 4},
                       {"SelfRot", 5},  {"OwnerPos", 6},  {"OwnerRot", 7},  {"TargetPos", 8}, {"TargetRot", 9}};
// Ends the reading of the whole asset; ReadList catches the exception and logs its text. Being
// noreturn, it lets functions with a result, such as ReadEnumValue, end on it without a return.
[[noreturn]] void Fail(const std::string& where, const std::string& what) {
    throw std::runtime_error(where + ": " + what);
}

// Names are compared exactly, including case. A number must be written as an integer: 1 can match,
// while 1.0 is refused as neither a name nor a whole number.
int32_t ReadEnumValue(const json& v, const Names& names, const std::string& where) {
    if (v.is_string()) {
        const std::string s = v.get<std::string>();
        for (auto& [n, value] : names)
            if (s == n) return value;
        Fail(where, "unknown name '" + s + "'");
    }
    if (v.is_number_integer()) {
        const auto x = v.get<int64_t>();
        for (auto& [n, value] : names)
            if (x == value) return value;
        Fail(where, "unknown value " + std::to_string(x));
    }
    Fail(where, "must be a name or a whole number");
}

}  // namespace

// Reads the fields of one effect entry; remembers which it read, so fields
// its kind does not have are reported.
class EffectFieldReader {
public:
    // Keeps a reference to the JSON object, not a copy, so the object must outlive the reader.
    // `where` is the path put in front of each field name in error messages.
    EffectFieldReader(const json& o, std::string where) : m_o(o), m_where(std::move(where)) {}

    // As in the other typed readers, a missing or null field gives the default, while a field of
    // the wrong type throws instead of falling back.
    float Float(const char* name, float def) { return Num(Find(name), Where(name), def); }
    int32_t Int(const char* name, int32_t def) { return WholeNum(Find(name), Where(name), def); }
    bool Bool(const char* name, bool def) {
        const json* v = Find(name);
        if (!v) return def;
        if (!v->is_boolean()) Fail(Where(name), "must be true or false");
        return v->get<bool>();
    }
    std::string String(const char* name, std::string def) {
        const json* v = Find(name);
        if (!v) return def;
        if (!v->is_string()) Fail(Where(name), "must be a text");
        return v->get<std::string>();
    }
    template <class E>
    E Enum(const char* name, E def, const Names& names) {
        const json* v = Find(name);
        return v ? static_cast<E>(ReadEnumValue(*v, names, Where(name))) : def;
    }
    // Accepts a property name or a number from 0 to 29, the range the container's
    // kPropertyTypeCount of 30 covers. A missing field gives None, but 30 or -1 throws.
    cfg::E_PropertyType Property(const char* name) {
        const json* v = Find(name);
        if (!v) return cfg::E_PropertyType::None;
        if (v->is_string()) {
            for (int32_t i = 0; i <= 29; ++i)
                if (cfg::EnumName(static_cast<cfg::E_PropertyType>(i)) == v->get<std::string>())
                    return static_cast<cfg::E_PropertyType>(i);
            Fail(Where(name), "unknown property '" + v->get<std::string>() + "'");
        }
        const int32_t x = WholeNum(v, Where(name), 0);
        if (x < 0 || x > 29) Fail(Where(name), "unknown property " + std::to_string(x));
        return static_cast<cfg::E_PropertyType>(x);
    }
    // An `exact` of 0 allows any length. A given list replaces the default as a whole, and a null
    // entry inside it throws, because only a null field counts as missing.
    std::vector<float> Floats(const char* name, std::vector<float> def, size_t exact = 0) {
        const json* v = Find(name);
        if (!v) return def;
        std::vector<float> out;
        for (size_t i : Indexes(*v, name, exact)) out.push_back(Num(&(*v)[i], Where(name, i), 0.0f));
        return out;
    }
    std::vector<int32_t> Ints(const char* name, std::vector<int32_t> def, size_t exact = 0) {
        const json* v = Find(name);
        if (!v) return def;
        std::vector<int32_t> out;
        for (size_t i : Indexes(*v, name, exact)) out.push_back(WholeNum(&(*v)[i], Where(name, i), 0));
        return out;
    }
    TowerProperty Tower(const char* name) {
        const json* v = Find(name);
        return v ? TowerAt(*v, Where(name)) : TowerProperty{};
    }
    // A missing field still gives `exact` default entries, so a caller that passes 5 gets five
    // elements either way.
    std::vector<TowerProperty> Towers(const char* name, size_t exact) {
        const json* v = Find(name);
        if (!v) return std::vector<TowerProperty>(exact);
        std::vector<TowerProperty> out;
        for (size_t i : Indexes(*v, name, exact)) out.push_back(TowerAt((*v)[i], Where(name, i)));
        return out;
    }
    // Both numbers are required once the field is there; without it the result is a default
    // vector.
    engine::Vector2 Vec2(const char* name) {
        const json* v = Find(name);
        if (!v) return {};
        if (!v->is_array() || v->size() != 2) Fail(Where(name), "must be a list of two numbers");
        return {Num(&(*v)[0], Where(name, 0), 0.0f), Num(&(*v)[1], Where(name, 1), 0.0f)};
    }
    // A nested object read by `fn` with its own reader.
    template <class Fn>
    void Object(const char* name, Fn&& fn) {
        // When the object is missing, `fn` isn't called and the target keeps its initial values.
        // The inner reader checks its own fields, so a misspelled nested name is reported with its
        // full path.
        const json* v = Find(name);
        if (!v) return;
        if (!v->is_object()) Fail(Where(name), "must be an object");
        EffectFieldReader inner(*v, Where(name));
        fn(inner);
        inner.CheckAllRead();
    }

    // Marks a field as known without reading it, for fields that are parsed elsewhere.
    void Skip(const char* name) { m_read.insert(name); }
    // Must run after the last read, since it refuses each key that was not asked for by then. This
    // is how a misspelled field fails the asset instead of silently taking its default.
    void CheckAllRead() const {
        for (auto it = m_o.begin(); it != m_o.end(); ++it)
            if (!m_read.count(it.key())) Fail(m_where, "unknown field '" + it.key() + "'");
    }

private:
    // Records the name even when the field is absent, and treats an explicit null like an absent
    // field.
    const json* Find(const char* name) {
        m_read.insert(name);
        auto it = m_o.find(name);
        return it == m_o.end() || it->is_null() ? nullptr : &*it;
    }
    std::string Where(const char* name) const { return m_where + "." + name; }
    std::string Where(const char* name, size_t i) const { return Where(name) + "[" + std::to_string(i) + "]"; }
    // Checks the list and returns its positions, 0, 1, 2 for three entries, so that callers can
    // name the failing entry in the error path.
    std::vector<size_t> Indexes(const json& v, const char* name, size_t exact) const {
        if (!v.is_array()) Fail(Where(name), "must be a list");
        if (exact && v.size() != exact) Fail(Where(name), "must have " + std::to_string(exact) + " entries");
        std::vector<size_t> out(v.size());
        for (size_t i = 0; i < v.size(); ++i) out[i] = i;
        return out;
    }
    // Checks the range as a double before narrowing: 1e39 is a valid double but too large for a
    // float, so it fails here instead of turning into infinity.
    static float Num(const json* v, const std::string& where, float def) {
        if (!v) return def;
        if (!v->is_number()) Fail(where, "must be a number");
        const double d = v->get<double>();
        if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max()) Fail(where, "out of range");
        return static_cast<float>(d);
    }
    // Reads 64 bits first so that a value just outside the 32-bit range is caught: 2147483648
    // throws instead of wrapping to a negative number. 3.0 is refused because JSON holds it as a
    // floating-point number.
    static int32_t WholeNum(const json* v, const std::string& where, int32_t def) {
        if (!v) return def;
        if (!v->is_number_integer()) Fail(where, "must be a whole number");
        const auto x = v->get<int64_t>();
        if (x < std::numeric_limits<int32_t>::min() || x > std::numeric_limits<int32_t>::max())
            Fail(where, "out of range");
        return static_cast<int32_t>(x);
    }
    // Makes its own reader, so unknown fields inside a tower block are refused as well. Fields
    // left out count as 0.
    static TowerProperty TowerAt(const json& v, const std::string& where) {
        if (!v.is_object()) Fail(where, "must be an object");
        EffectFieldReader r(v, where);
        TowerProperty p;
        p.Attack = r.Float("Attack", 0.0f);
        p.AttackRange = r.Float("AttackRange", 0.0f);
        p.AttackSpeed = r.Float("AttackSpeed", 0.0f);
        p.AttackInterval = r.Float("AttackInterval", 0.0f);
        r.CheckAllRead();
        return p;
    }

    // Only borrowed; see the constructor.
    const json& m_o;
    std::string m_where;
    // The names asked for so far, whether or not the object has them. CheckAllRead compares the
    // object's keys with this set.
    std::set<std::string> m_read;
};

// ---- the fields of every kind ----
void EffectBase_ChangeProperty::ReadBase(EffectFieldReader& r) {
    // Shared by the kinds that change a unit property. The ReadFields of such a kind must call it,
    // or these four fields would be refused as unknown.
    propertyType = r.Property("propertyType");
    propertyChangeType = r.Enum("propertyChangeType", E_PropertyChangeType::Add, kChangeTypes);
    fixedDeltaValue = r.Float("fixedDeltaValue", 0.0f);
    rateDeltaValue = r.Float("rateDeltaValue", 0.0f);
}
void EffectBase_ChangeLevelProp::ReadBase(EffectFieldReader& r) {
    // Uses the same field names as the unit property version, but propertyType is looked up in the
    // level property names, so a unit property name fails here.
    propertyType = r.Enum("propertyType", E_LevelPropertyType::None, kLevelProps);
    propertyChangeType = r.Enum("propertyChangeType", E_PropertyChangeType::Add, kChangeTypes);
    fixedDeltaValue = r.Float("fixedDeltaValue", 0.0f);
    rateDeltaValue = r.Float("rateDeltaValue", 0.0f);
}
void DynamicPropertyEffectBase::ReadBase(EffectFieldReader& r) {
    propertyType = r.Property("propertyType");
    propertyChangeType = r.Enum("propertyChangeType", E_PropertyChangeType::Add, kChangeTypes);
    fixedDeltaValue = r.Float("fixedDeltaValue", 0.0f);
    rateDeltaValue = r.Float("rateDeltaValue", 0.0f);
}

// Each ReadFields runs after ReadEffect has read the common fields and before its CheckAllRead. A
// field that is not read in it makes any asset using that field fail, so a new member needs its
// line here.
void SignalEffect_AddIntensifyBulletbEvent::ReadFields(EffectFieldReader& r) {
    r.Object("bulletNumber", [&](EffectFieldReader& o) {
        bulletNumber.number = o.Int("number", 0);
        bulletNumber.throughNumber = o.Int("throughNumber", 0);
        bulletNumber.bulletAmount = o.Int("bulletAmount", 0);
        bulletNumber.damageCD = o.Float("damageCD", 0.0f);
    });
}
void SignalEffect_BulletDamageCDEvent::ReadFields(EffectFieldReader& r) {
    r.Object("damageCD", [&](EffectFieldReader& o) {
        damageCD.target = o.Enum("target", ECDMode::Buff, kCdModes);
        damageCD.DamageCD = o.Float("DamageCD", 0.0f);
    });
}
void SignalEffect_AddCrystalEvent::ReadFields(EffectFieldReader& r) {
    Delay = r.Float("Delay", 0.0f);
    Crystal = r.Int("Crystal", 0);
}
void SignalEffect_ChangedHPEvent::ReadFields(EffectFieldReader& r) {
    mode = r.Enum("mode", EPlayerLiveChangedEventMode::Greater, kLiveModes);
    hp = r.Int("hp", 0);
    crystal = r.Int("crystal", 0);
}
// The key is spelled with three f's in the asset as well; "buffId" would be refused as an unknown
// field.
void SignalEffect_AddBuff::ReadFields(EffectFieldReader& r) { bufffId = r.String("bufffId", ""); }
void SignalEffect_RemoveBuff::ReadFields(EffectFieldReader& r) { bufffId = r.String("bufffId", ""); }
void SignalEffect_AddDiamond::ReadFields(EffectFieldReader& r) { Count = r.Int("Count", 0); }
void SignalEffect_AddHP::ReadFields(EffectFieldReader& r) { HPCount = r.Int("HPCount", 0); }
void SignalEffect_AddVFX::ReadFields(EffectFieldReader& r) {
    VFXRes = r.String("VFXRes", "");
    BindTransName = r.String("BindTransName", "");
    IsBindToNode = r.Bool("IsBindToNode", false);
    // Left out, it becomes -1 and not 0, so an asset that wants 0 must say so.
    KillTime = r.Float("KillTime", -1.0f);
}
void SignalEffect_RemoveVFX::ReadFields(EffectFieldReader& r) { VFXRes = r.String("VFXRes", ""); }
void SignalEffect_BattleFlag::ReadFields(EffectFieldReader& r) {
    BattleFlagType = r.Enum("BattleFlagType", E_BattleFlagType::None, kFlags);
    ChangeType = r.Enum("ChangeType", E_PropertyChangeType::Add, kChangeTypes);
}
// Names differ in case from the kind above: battleFlag and changeType here, BattleFlagType and
// ChangeType there. Keys are case-sensitive, so the two can't be swapped in an asset.
void SignalEffect_ChangeFlag::ReadFields(EffectFieldReader& r) {
    battleFlag = r.Enum("battleFlag", E_BattleFlagType::None, kFlags);
    changeType = r.Enum("changeType", E_PropertyChangeType::Add, kChangeTypes);
    autoRemove = r.Bool("autoRemove", false);
}
void SignalEffect_ChangeLevelProperty::ReadFields(EffectFieldReader& r) { ReadBase(r); }
void SignalEffect_ChangeProperty::ReadFields(EffectFieldReader& r) { ReadBase(r); }
// The factor defaults to 1, so an asset that names only the damage type keeps the damage unscaled
// by it.
void SignalEffect_Damaged::ReadFields(EffectFieldReader& r) {
    damageFactor = r.Float("damageFactor", 1.0f);
    damageType = r.Enum("damageType", cfg::E_DamageType::Normal, kDamageTypes);
}
// ReadAsset looks at this damageType afterwards: any type but Normal marks the whole asset as a
// cooldown dot.
void SignalEffect_DamagedTotalDot::ReadFields(EffectFieldReader& r) {
    damageFactor = r.Float("damageFactor", 1.0f);
    damageType = r.Enum("damageType", cfg::E_DamageType::Normal, kDamageTypes);
}
void SignalEffect_LogMsg::ReadFields(EffectFieldReader& r) { msg = r.String("msg", "log message"); }
void SignalEffect_PlaySound::ReadFields(EffectFieldReader& r) { resPath = r.String("resPath", "log message"); }
void SignalEffect_RefreshThreeForOneEvent::ReadFields(EffectFieldReader& r) {
    crystal = r.Int("crystal", 0);
    minQuality = r.Int("minQuality", 0);
    maxQuality = r.Int("maxQuality", 0);
}
void SignalEffect_OneHierarchyTowerPropertyEvent::ReadFields(EffectFieldReader& r) {
    mode = r.Enum("mode", ETowerNumberMode::Greater, kNumberModes);
    property = r.Tower("property");
}
void SignalEffect_SellAllTowerEvent::ReadFields(EffectFieldReader& r) {
    uuids = r.Ints("uuids", {});
    ScaleATK = r.Float("ScaleATK", 0.0f);
    AttackRange = r.Float("AttackRange", 0.0f);
    AttackSpeed = r.Float("AttackSpeed", 0.0f);
    AttackInterval = r.Float("AttackInterval", 0.0f);
}
void SignalEffect_TowerAddHierarchyEvent::ReadFields(EffectFieldReader& r) { hierarchy = r.Int("hierarchy", 0); }
// The members' own initial values serve as defaults, and each list can be left out on its own. A
// given list must have exactly five entries.
void SignalEffect_TowerCombineEvent::ReadFields(EffectFieldReader& r) {
    weights = r.Floats("weights", weights, 5);
    addHierarch = r.Ints("addHierarch", addHierarch, 5);
}
void SignalEffect_TowerDistanceEvent::ReadFields(EffectFieldReader& r) {
    mode = r.Enum("mode", ETowerDistanceMode::Exist, kDistanceModes);
    property = r.Tower("property");
}
void SignalEffect_TowerHierarchyNumberEvent::ReadFields(EffectFieldReader& r) {
    r.Object("hierarchyNumber", [&](EffectFieldReader& o) {
        hierarchyNumber.mode = o.Enum("mode", ETowerNumberMode::Greater, kNumberModes);
        hierarchyNumber.target = o.Enum("target", EApplyTarget::All, kApplyTargets);
        hierarchyNumber.hierarch = o.Int("hierarch", 0);
        // Only merge levels 0 to 4 pass; 5 or -1 fails the asset. The default 0 is in range, so
        // the field may be left out.
        if (hierarchyNumber.hierarch < 0 || hierarchyNumber.hierarch > 4)
            Fail("hierarchyNumber.hierarch", "must be a merge level from 0 to 4");
        hierarchyNumber.number = o.Int("number", 0);
        hierarchyNumber.property = o.Tower("property");
    });
}
void SignalEffect_TowerNumberEvent::ReadFields(EffectFieldReader& r) {
    mode = r.Enum("mode", ETowerNumberMode::Greater, kNumberModes);
    Count = r.Int("Count", 0);
    property = r.Tower("property");
}
// Yields five entries in every case: read from a list of exactly five, or default ones when the
// field is missing.
void SignalEffect_TowerPropertyEvent::ReadFields(EffectFieldReader& r) { property = r.Towers("property", 5); }
void SignalEffect_TowerRandomAcquireEvent::ReadFields(EffectFieldReader& r) {
    weights = r.Floats("weights", weights, 5);
    durationList = r.Ints("durationList", durationList, 5);
}
void SignalEffect_WaveEvent::ReadFields(EffectFieldReader& r) {
    // If waveEventData is missing, none of the inner reads run and the struct keeps its initial
    // values.
    r.Object("waveEventData", [&](EffectFieldReader& o) {
        waveEventData.hp = o.Int("hp", 0);
        waveEventData.waveHp = o.Int("waveHp", 0);
        waveEventData.property = o.Tower("property");
        waveEventData.waveProperty = o.Tower("waveProperty");
        waveEventData.waveNumber = o.Int("waveNumber", 0);
    });
}
// The base fields come first, then the one this kind adds. Left out, lackHpPercent is 1 rather
// than 0.
void DurationEffect_LackHpAddProperty::ReadFields(EffectFieldReader& r) {
    ReadBase(r);
    lackHpPercent = r.Float("lackHpPercent", 1.0f);
}
void DynamicProperty_ChangeProperty::ReadFields(EffectFieldReader& r) { ReadBase(r); }
void DynamicProperty_AddPropertyByTag::ReadFields(EffectFieldReader& r) {
    ReadBase(r);
    tag = r.Int("tag", 0);
}
void TagEffect_ChangeDmgByTag::ReadFields(EffectFieldReader& r) {
    tag = r.Int("tag", 0);
    fixedAdditionDamage = r.Float("fixedAdditionDamage", 0.0f);
    rateAdditionDamage = r.Float("rateAdditionDamage", 0.0f);
}
// Has no fields of its own: an asset entry may hold only type, targetType and condition, and
// anything more is refused.
void TagEffect_AddShieldWhenNewRoom::ReadFields(EffectFieldReader&) {}
void Action_DestroyBullet::ReadFields(EffectFieldReader&) {}
void Action_SpawnBullet::ReadFields(EffectFieldReader& r) {
    bulletId = r.String("bulletId", "");
    varPos = r.Enum("varPos", E_VariableType_Vector3::None, kVariables);
    varRot = r.Enum("varRot", E_VariableType_Vector3::None, kVariables);
    weaponIdx = r.Int("weaponIdx", 0);
    bulletTarget = r.Enum("bulletTarget", E_BulletTarget::None, kBulletTargets);
    // The radius defaults to 3 and the count to 1, so an asset can pick a random target without
    // giving either.
    randomTargetRadius = r.Float("randomTargetRadius", 3.0f);
    randomUnitNum = r.Int("randomUnitNum", 1);
}
void Action_SpawnMonster::ReadFields(EffectFieldReader& r) {
    monsterId = r.String("monsterId", "");
    varPos = r.Enum("varPos", E_VariableType_Vector3::None, kVariables);
    // The two ranges and the offset each need exactly two numbers when given.
    distRange = r.Vec2("distRange");
    angleRange = r.Vec2("angleRange");
    posOffset = r.Vec2("posOffset");
    enemyCamp = r.Bool("enemyCamp", false);
}

namespace {

using Factory = std::unique_ptr<ReadableEffect> (*)();
// Gives each kind a plain function with the same signature, so that the table can hold simple
// function pointers.
template <class T>
std::unique_ptr<ReadableEffect> Make() {
    return std::make_unique<T>();
}

// The macro turns the class name into the text an asset gives as "type", so renaming a class
// changes which assets load. A new effect kind can't be used in assets until it is listed here.
// The table is built on first use and sorted by name.
const std::map<std::string, Factory>& Kinds() {
    static const std::map<std::string, Factory> k{
#define K(T) {#T, &Make<T>}
        K(SignalEffect_AddIntensifyBulletbEvent), K(SignalEffect_BulletDamageCDEvent), K(SignalEffect_AddCrystalEvent),
        K(SignalEffect_ChangedHPEvent),           K(SignalEffect_AddBuff),             K(SignalEffect_RemoveBuff),
        K(SignalEffect_AddDiamond),               K(SignalEffect_AddHP),               K(SignalEffect_AddVFX),
        K(SignalEffect_RemoveVFX),                K(SignalEffect_BattleFlag),          K(SignalEffect_ChangeFlag),
        K(SignalEffect_ChangeLevelProperty),      K(SignalEffect_ChangeProperty),      K(SignalEffect_Damaged),
        K(SignalEffect_DamagedTotalDot),          K(SignalEffect_LogMsg),              K(SignalEffect_PlaySound),
        K(SignalEffect_RefreshThreeForOneEvent),  K(SignalEffect_OneHierarchyTowerPropertyEvent),
        K(SignalEffect_SellAllTowerEvent),        K(SignalEffect_TowerAddHierarchyEvent),
        K(SignalEffect_TowerCombineEvent),        K(SignalEffect_TowerDistanceEvent),
        K(SignalEffect_TowerHierarchyNumberEvent), K(SignalEffect_TowerNumberEvent),
        K(SignalEffect_TowerPropertyEvent),       K(SignalEffect_TowerRandomAcquireEvent), K(SignalEffect_WaveEvent),
        K(DurationEffect_LackHpAddProperty),      K(DynamicProperty_LackHpAddProperty),
        K(DynamicProperty_ChangeProperty),        K(DynamicProperty_AddPropertyByTag),  K(TagEffect_ChangeDmgByTag),
        K(TagEffect_AddShieldWhenNewRoom),        K(Action_DestroyBullet),             K(Action_SpawnBullet),
        K(Action_SpawnMonster),
#undef K
    };
    return k;
}

// A condition entry is as strict as an effect: Condition_CheckHP is the one accepted type, and a
// missing type fails as an unknown condition with an empty name. min and max both default to 0, so
// an asset normally gives at least one of them.
std::unique_ptr<ActionConditionBase> ReadCondition(const json& c, const std::string& where) {
    if (!c.is_object()) Fail(where, "must be an object");
    EffectFieldReader r(c, where);
    const std::string type = r.String("type", "");
    if (type != "Condition_CheckHP") Fail(where + ".type", "unknown condition '" + type + "'");
    auto cond = std::make_unique<Condition_CheckHP>();
    cond->targetType = r.Enum("targetType", E_ActionObjectType::Self, kObjectTypes);
    cond->executeOnce = r.Bool("executeOnce", false);
    cond->min = r.Float("min", 0.0f);
    cond->max = r.Float("max", 0.0f);
    r.CheckAllRead();
    return cond;
}

// Looks up the type first, because it decides which object is made and so which fields are legal.
// The common fields come next, then the kind's own, and the check for unknown fields last. A
// missing type fails as an unknown kind.
std::unique_ptr<EffectBase> ReadEffect(const json& e, const std::string& where) {
    if (!e.is_object()) Fail(where, "must be an object");
    EffectFieldReader r(e, where);
    const std::string type = r.String("type", "");
    auto kind = Kinds().find(type);
    if (kind == Kinds().end()) Fail(where + ".type", "unknown effect kind '" + type + "'");
    std::unique_ptr<ReadableEffect> effect = kind->second();
    effect->targetType = r.Enum("targetType", E_ActionObjectType::Self, kObjectTypes);
    r.Skip("condition");  // read below with its own rules
    // A null or missing condition leaves the effect without one.
    if (auto it = e.find("condition"); it != e.end() && !it->is_null()) effect->condition = ReadCondition(*it, where + ".condition");
    effect->ReadFields(r);
    r.CheckAllRead();
    return effect;
}

}  // namespace

// Returns a complete asset or throws; a single bad effect discards the whole asset. The name is
// required because it is the registry key. An asset without actionGroups is valid and has no
// groups, but an explicit null there throws, unlike a null effect field.
std::shared_ptr<const BuffConfigSO> BuffUtil::ReadAsset(const json& asset) {
    if (!asset.is_object()) Fail("asset", "must be an object");
    auto so = std::make_shared<BuffConfigSO>();
    auto name = asset.find("name");
    if (name == asset.end() || !name->is_string() || name->get<std::string>().empty())
        Fail("name", "must be the asset's key");
    so->name = name->get<std::string>();
    for (auto it = asset.begin(); it != asset.end(); ++it)
        if (it.key() != "name" && it.key() != "actionGroups") Fail(it.key(), "unknown field");
    auto groups = asset.find("actionGroups");
    if (groups == asset.end()) return so;
    if (!groups->is_array()) Fail("actionGroups", "must be a list");
    for (size_t gi = 0; gi < groups->size(); ++gi) {
        const json& g = (*groups)[gi];
        const std::string gw = "actionGroups[" + std::to_string(gi) + "]";
        if (!g.is_object()) Fail(gw, "must be an object");
        ActionGroup group;
        for (auto it = g.begin(); it != g.end(); ++it)
            if (it.key() != "triggerType" && it.key() != "actionList") Fail(gw + "." + it.key(), "unknown field");
        auto t = g.find("triggerType");
        // The trigger has no default, while a missing actionList below just gives a group with no
        // effects.
        if (t == g.end()) Fail(gw + ".triggerType", "missing");
        group.triggerType = static_cast<E_ActionTriggerType>(ReadEnumValue(*t, kTriggers, gw + ".triggerType"));
        auto list = g.find("actionList");
        if (list != g.end()) {
            if (!list->is_array()) Fail(gw + ".actionList", "must be a list");
            for (size_t ei = 0; ei < list->size(); ++ei) {
                group.actionList.push_back(ReadEffect((*list)[ei], gw + ".actionList[" + std::to_string(ei) + "]"));
                // Worked out once at load so that a running buff need not search its effects. One
                // matching effect is enough: a Fire total dot next to a Normal one sets the flag,
                // and nothing clears it again.
                if (auto* dot = dynamic_cast<const SignalEffect_DamagedTotalDot*>(group.actionList.back().get()))
                    if (dot->damageType != cfg::E_DamageType::Normal) so->hasCooldownDot = true;
            }
        }
        so->actionGroups.push_back(std::move(group));
    }
    return so;
}

namespace {
// Holds the loaded assets by name for the whole process. Replacing or clearing an entry gives up
// the registry's share of the old asset, so a raw pointer from GetBuffConfigSO must not be relied
// on past that.
std::map<std::string, std::shared_ptr<const BuffConfigSO>>& Registry() {
    static std::map<std::string, std::shared_ptr<const BuffConfigSO>> r;
    return r;
}
}  // namespace

// Reads without registering anything. `errors` is reset first, then counts failed assets and
// repeated names; a document without a "buffs" list counts as one error and gives an empty result.
BuffSoList BuffUtil::ReadList(const json& document, const std::string& source, int& errors) {
    BuffSoList out;
    errors = 0;
    auto list = document.is_object() ? document.find("buffs") : document.end();
    if (!document.is_object() || list == document.end() || !list->is_array()) {
        LogUtil::Error("buff list " + source + ": field \"buffs\" must be a list");
        errors = 1;
        return out;
    }
    std::set<std::string> seen;
    for (size_t i = 0; i < list->size(); ++i) {
        const json& a = (*list)[i];
        // The name used in log messages only; an entry without a usable name is shown by its
        // position, such as #4 for the fifth.
        std::string name = a.is_object() && a.contains("name") && a["name"].is_string() ? a["name"].get<std::string>()
                                                                                        : "#" + std::to_string(i);
        try {
            auto so = ReadAsset(a);
            // Both stay in the list; registering it lets the later one win.
            if (!seen.insert(so->name).second) {
                // A repeat counts as an error although the asset is kept: the names a, b, a give
                // three list entries, one error and, once registered, two assets.
                ++errors;
                LogUtil::Error("buff list " + source + ", asset " + name + ": listed twice, the later one replaces the earlier");
            }
            out.list.push_back(std::move(so));
        } catch (const std::exception& e) {
            ++errors;
            LogUtil::Error("buff list " + source + ", asset " + name + ", " + e.what());
        }
    }
    return out;
}

// Goes through the list in order, so the last asset of a name wins. Assets registered earlier
// under other names stay, so several lists can be loaded one after another.
void BuffUtil::Register(const BuffSoList& list) {
    for (const auto& so : list.list)
        if (so) Registry()[so->name] = so;
}

// A result above 0 doesn't mean the load was refused: the assets that could be read are registered
// all the same.
int BuffUtil::LoadList(const json& document, const std::string& source) {
    int errors = 0;
    Register(ReadList(document, source, errors));
    return errors;
}

void BuffUtil::PrewarmBuff(std::function<void()> onComplete, std::function<void(const std::string&)> onFailed) {
    // Bad assets are logged one by one and left out; the others load.
    PrewarmDesignerList(
        kListAddress, "buff list", "buffs", [](const json& doc, const std::string& address) { LoadList(doc, address); },
        std::move(onComplete), std::move(onFailed));
}

// Sums the DynamicProperty_ChangeProperty effects of the given buffs per property: x holds the
// fixed part as written, y the rate divided by 100. Rates of 25 and 10 on one property give about
// 0.35. Groups count whatever their trigger, and an id listed twice is added twice.
std::map<cfg::E_PropertyType, engine::Vector2> BuffUtil::GetBuffPropertyAddition(const std::vector<std::string>& buffIds) {
    std::map<cfg::E_PropertyType, engine::Vector2> out;
    for (const std::string& id : buffIds) {
        const BuffConfigSO* so = GetBuffConfigSO(GetBuffResPath(id));
        if (!so) {
            LogUtil::Error("buff id not exist:" + id);
            // An id without a loaded asset is logged and left out, and the sum goes on with the
            // others.
            continue;
        }
        for (const ActionGroup& g : so->actionGroups)
            for (const auto& e : g.actionList)
                if (auto* p = dynamic_cast<const DynamicProperty_ChangeProperty*>(e.get())) {
                    engine::Vector2& sum = out[p->propertyType];
                    sum.x += p->fixedDeltaValue;
                    sum.y += p->rateDeltaValue / 100.0f;
                }
    }
    return out;
}

// Looks up by asset name, which for a buff row is its ActionId and not the buff key. An unknown
// name gives null without a log message, so the caller has to report it if that matters. The
// registry keeps ownership.
const BuffConfigSO* BuffUtil::GetBuffConfigSO(const std::string& actionId) {
    auto it = Registry().find(actionId);
    return it == Registry().end() ? nullptr : it->second.get();
}

void BuffUtil::ClearForTests() { Registry().clear(); }

// The names come out in alphabetical order, since Kinds is a sorted map.
std::vector<std::string> BuffUtil::EffectKinds() {
    std::vector<std::string> out;
    for (auto& [n, f] : Kinds()) out.push_back(n);
    return out;
}
bool BuffUtil::IsEffectKind(const std::string& name) { return Kinds().count(name) != 0; }
// Tests names only, with exact case, and not the numbers an asset may use instead. "None" is in
// the table and therefore counts as a trigger.
bool BuffUtil::IsTrigger(const std::string& name) {
    for (auto& [n, v] : kTriggers)
        if (name == n) return true;
    return false;
}
