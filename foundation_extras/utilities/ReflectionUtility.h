// Looking at types and members by name at run time. C++ has no run-time type
// description, so types that want to be found describe themselves once in
// TypeRegistry (name, traits, methods, fields and properties with their
// visibility, values as std::any); the operations below answer from it.
// Enumeration member annotations come from EnumInfo.
#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "foundation_extras/utilities/EnumInfo.h"

namespace QuarnCommon {

enum class MemberVisibility { Public, NonPublic };

struct MethodDescription {
    std::string name;
    bool isStatic = false;
    MemberVisibility visibility = MemberVisibility::Public;
    // obj is null for static methods; an empty result stands for null.
    std::function<std::any(void* obj, const std::vector<std::any>& args)> invoke;
};

struct FieldDescription {
    std::string name;
    bool isStatic = false;
    MemberVisibility visibility = MemberVisibility::Public;
    bool isLiteral = false;  // a compile-time constant
    std::function<std::any(const void* obj)> get;
};

struct PropertyDescription {
    std::string name;
    bool isStatic = false;
    MemberVisibility visibility = MemberVisibility::Public;
    std::function<std::any(const void* obj)> get;
};

struct TypeDescription {
    std::string name;
    bool isPublic = true;
    bool isAbstract = false;
    bool isSealed = false;
    bool isValueType = false;
    bool isClass = true;
    bool isInterface = false;
    bool isNested = false;
    std::function<std::any()> makeDefault;  // value types: a default instance
    std::vector<MethodDescription> methods;
    std::vector<FieldDescription> fields;
    std::vector<PropertyDescription> properties;
};

class TypeRegistry {
public:
    static void Register(const std::type_info& type, TypeDescription description);
    static const TypeDescription* Find(const std::type_info& type);
    static void ResetForTests();
};

enum class TypeFeatureEnum : int32_t {
    None = 0,
    Public = 1, Static = 2, Abstract = 4, Sealed = 8, Struct = 16, Class = 32, Interface = 64, Nested = 128,
    NonPublic = 65536, NonStatic = 131072, NonAbstract = 262144, NonSealed = 524288, NonStruct = 1048576,
    NonClass = 2097152, NonInterface = 4194304, NonNested = 8388608,
};
inline constexpr TypeFeatureEnum operator|(TypeFeatureEnum a, TypeFeatureEnum b) {
    return static_cast<TypeFeatureEnum>(static_cast<int32_t>(a) | static_cast<int32_t>(b));
}
inline constexpr TypeFeatureEnum operator&(TypeFeatureEnum a, TypeFeatureEnum b) {
    return static_cast<TypeFeatureEnum>(static_cast<int32_t>(a) & static_cast<int32_t>(b));
}

class ReflectionUtility {
public:
    static constexpr int32_t includeFeaturesMask = 65535;
    static constexpr int32_t excludeFeaturesMask = 2147418112;

    static const MethodDescription* FindStaticMethod(const std::type_info& type, const std::string& name);
    static const MethodDescription* FindPrivateMemberMethod(const std::type_info& type, const std::string& name);
    // Each reads a member of `t` on `obj`; a missing member or a null value
    // is logged and gives null (an empty any).
    static std::any FindPrivateProperties(const std::string& name, const void* obj, const std::type_info& t);
    static std::any FindPrivateFiled(const std::string& name, const void* obj, const std::type_info& t);
    static std::any FindPublicFiled(const std::string& name, const void* obj, const std::type_info& t);
    static std::any CallStaticMethod(const std::type_info& t, const std::string& name, const std::vector<std::any>& args);
    static std::any CallPrivateMemberMethod(void* obj, const std::type_info& t, const std::string& name,
                                            const std::vector<std::any>& args);
    // `t` is the run-time type of `obj`.
    template <class T>
    static std::any CallPrivateMemberMethod(T* obj, const std::string& name, const std::vector<std::any>& args) {
        if constexpr (std::is_polymorphic_v<T>) {
            return CallPrivateMemberMethod(dynamic_cast<void*>(obj), typeid(*obj), name, args);
        } else {
            return CallPrivateMemberMethod(static_cast<void*>(obj), typeid(T), name, args);
        }
    }
    static std::any GetDefaultValue(const std::type_info& t);
    static bool IsPublicConstMember(const FieldDescription& fi) {
        return fi.visibility == MemberVisibility::Public && fi.isStatic && fi.isLiteral;
    }
    static bool IsConstMember(const FieldDescription& fi) { return !fi.isStatic || !fi.isLiteral; }

    static TypeFeatureEnum GetTypeFeature(const std::type_info& type);
    static bool FilterTypeFeature(const std::type_info& type, TypeFeatureEnum features);
    static bool FilterIgnoreTypeFeature(const std::type_info& type, TypeFeatureEnum features);

    // The first annotation of kind A on the member named as `e`'s text form;
    // null when the value has no named member or no such annotation.
    template <class A, class E>
        requires std::is_enum_v<E>
    static std::shared_ptr<const A> GetCustomAttribute(E e, bool inherit = false) {
        const auto* m = EnumInfo<E>::FindByName(EnumInfo<E>::NameOf(e));
        if (!m) return nullptr;
        for (const auto& a : m->attributes) {
            if (auto typed = std::dynamic_pointer_cast<const A>(a)) return typed;
        }
        return nullptr;
    }
    template <class A, class E>
        requires std::is_enum_v<E>
    static std::shared_ptr<const A> GetCustomAttributeEx(E e, bool inherit = false) {
        return GetCustomAttribute<A>(e, inherit);
    }
};

}  // namespace QuarnCommon
