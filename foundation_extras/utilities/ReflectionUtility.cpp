/*
 * Keeps one process-wide table of type descriptions behind a mutex and answers member lookups,
 * reads, calls and trait filters from it. Lookups go through TypeRegistry::Find, which holds the
 * lock only for the map search; member searches and callbacks then run unlocked on a const
 * description. An unregistered type yields null, an empty any or TypeFeatureEnum::None, so types
 * must be registered before they are queried.
 */
#include "foundation_extras/utilities/ReflectionUtility.h"

#include <mutex>
#include <typeindex>
#include <unordered_map>

#include "foundation/EngineBridge.h"
#include "foundation/ObjectPool.h"

namespace QuarnCommon {

namespace {
std::mutex& RegistryMutex() {
    static std::mutex m;
    return m;
}
std::unordered_map<std::type_index, std::shared_ptr<const TypeDescription>>& Registry() {
    static std::unordered_map<std::type_index, std::shared_ptr<const TypeDescription>> r;
    return r;
}
std::string TypeNameOf(const std::type_info& t) {
    if (const TypeDescription* d = TypeRegistry::Find(t)) return d->name;
    return Quarn::DemangleTypeName(t);
}
void InfoLog(std::string text) { PoolLog(nullptr, Quarn::QuarnLogLevel::Info, std::move(text)); }

// Returns the first entry, in description order, that has the name and satisfies pred; overloads
// are not told apart by arguments. The pointer refers into list, which must outlive it.
template <class List, class Pred>
const typename List::value_type* FindIn(const List& list, const std::string& name, Pred pred) {
    for (const auto& m : list)
        if (m.name == name && pred(m)) return &m;
    return nullptr;
}
}  // namespace

void TypeRegistry::Register(const std::type_info& type, TypeDescription description) {
    std::lock_guard lock(RegistryMutex());
    auto& slot = Registry()[std::type_index(type)];
    // A replaced description stays alive: callers may still hold pointers into it.
    static std::vector<std::shared_ptr<const TypeDescription>> replaced;
    // The slot is empty on a first registration. Later, the old description must be stored here
    // before the next line overwrites the map's owning pointer.
    if (slot) replaced.push_back(slot);
    slot = std::make_shared<const TypeDescription>(std::move(description));
}

// The raw pointer outlives the lock. After a re-registration it still shows the old description,
// so a caller that wants the new one must look the type up again.
const TypeDescription* TypeRegistry::Find(const std::type_info& type) {
    std::lock_guard lock(RegistryMutex());
    auto it = Registry().find(std::type_index(type));
    return it == Registry().end() ? nullptr : it->second.get();
}

// Releases the current descriptions, so pointers Find gave for them must not be used afterwards;
// replaced ones stay in Register's list.
void TypeRegistry::ResetForTests() {
    std::lock_guard lock(RegistryMutex());
    Registry().clear();
}

const MethodDescription* ReflectionUtility::FindStaticMethod(const std::type_info& type, const std::string& name) {
    const TypeDescription* d = TypeRegistry::Find(type);
    return d ? FindIn(d->methods, name, [](const MethodDescription& m) { return m.isStatic; }) : nullptr;
}

const MethodDescription* ReflectionUtility::FindPrivateMemberMethod(const std::type_info& type, const std::string& name) {
    const TypeDescription* d = TypeRegistry::Find(type);
    return d ? FindIn(d->methods, name,
                      [](const MethodDescription& m) { return !m.isStatic && m.visibility == MemberVisibility::NonPublic; })
             : nullptr;
}

std::any ReflectionUtility::FindPrivateProperties(const std::string& name, const void* obj, const std::type_info& t) {
    const TypeDescription* d = TypeRegistry::Find(t);
    const PropertyDescription* p =
        d ? FindIn(d->properties, name, [](const PropertyDescription& m) { return m.visibility == MemberVisibility::Public; })
          : nullptr;
    if (!p) {
        Quarn::Bridge::ConsoleWrite(Quarn::Bridge::ConsoleEntry::Plain, "Null PropertyInfo  " + TypeNameOf(t) + " : " + name);
        return {};
    }
    // A static property has no instance, so its getter receives null whatever obj is.
    std::any v = p->get(p->isStatic ? nullptr : obj);
    if (!v.has_value()) InfoLog("Null Property");
    return v;
}

namespace {
// Static fields are not matched and count as missing. A missing field and an empty getter result
// both return an empty any; only the log text tells them apart.
std::any ReadField(const std::string& name, const void* obj, const std::type_info& t, MemberVisibility vis) {
    const TypeDescription* d = TypeRegistry::Find(t);
    const FieldDescription* f =
        d ? FindIn(d->fields, name, [vis](const FieldDescription& m) { return !m.isStatic && m.visibility == vis; }) : nullptr;
    if (!f) {
        InfoLog("Null FiledInfo  " + TypeNameOf(t) + " :: " + name);
        return {};
    }
    std::any v = f->get(obj);
    if (!v.has_value()) InfoLog("Null Property");
    return v;
}
}  // namespace

std::any ReflectionUtility::FindPrivateFiled(const std::string& name, const void* obj, const std::type_info& t) {
    return ReadField(name, obj, t, MemberVisibility::NonPublic);
}

std::any ReflectionUtility::FindPublicFiled(const std::string& name, const void* obj, const std::type_info& t) {
    return ReadField(name, obj, t, MemberVisibility::Public);
}

std::any ReflectionUtility::CallStaticMethod(const std::type_info& t, const std::string& name,
                                             const std::vector<std::any>& args) {
    const MethodDescription* m = FindStaticMethod(t, name);
    if (!m) {
        InfoLog("Null Method");
        return {};
    }
    return m->invoke(nullptr, args);
}

std::any ReflectionUtility::CallPrivateMemberMethod(void* obj, const std::type_info& t, const std::string& name,
                                                    const std::vector<std::any>& args) {
    const MethodDescription* m = FindPrivateMemberMethod(t, name);
    if (!m) {
        InfoLog("Null Method");
        return {};
    }
    return m->invoke(obj, args);
}

std::any ReflectionUtility::GetDefaultValue(const std::type_info& t) {
    const TypeDescription* d = TypeRegistry::Find(t);
    // Reference types have no default instance, so they give an empty any. Calling an unset
    // makeDefault would throw std::bad_function_call, hence the last check.
    if (!d || !d->isValueType || !d->makeDefault) return {};
    return d->makeDefault();
}

// Each trait sets one bit of a positive/negative pair. Abstract and sealed together mean Static,
// and the type then counts as NonAbstract and NonSealed. A description left at its defaults gives
// Public, NonStatic, NonAbstract, NonSealed, NonStruct, Class, NonInterface and NonNested.
TypeFeatureEnum ReflectionUtility::GetTypeFeature(const std::type_info& type) {
    const TypeDescription* d = TypeRegistry::Find(type);
    if (!d) return TypeFeatureEnum::None;
    using F = TypeFeatureEnum;
    F f = F::None;
    f = f | (d->isPublic ? F::Public : F::NonPublic);
    f = f | (d->isAbstract && d->isSealed ? F::Static : F::NonStatic);
    f = f | (d->isAbstract && !d->isSealed ? F::Abstract : F::NonAbstract);
    f = f | (d->isSealed && !d->isAbstract ? F::Sealed : F::NonSealed);
    f = f | (d->isValueType ? F::Struct : F::NonStruct);
    f = f | (d->isClass ? F::Class : F::NonClass);
    f = f | (d->isInterface ? F::Interface : F::NonInterface);
    f = f | (d->isNested ? F::Nested : F::NonNested);
    return f;
}

// All requested bits must be present; None requests nothing and passes for every type, registered
// or not.
bool ReflectionUtility::FilterTypeFeature(const std::type_info& type, TypeFeatureEnum features) {
    return (GetTypeFeature(type) & features) == features;
}

// One shared bit is enough: for a public, non-nested type, Public | Nested passes here but fails
// FilterTypeFeature.
bool ReflectionUtility::FilterIgnoreTypeFeature(const std::type_info& type, TypeFeatureEnum features) {
    return static_cast<int32_t>(GetTypeFeature(type) & features) != 0;
}

}  // namespace QuarnCommon
