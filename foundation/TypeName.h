// Readable type names for messages: the qualified name ("std::vector<int>")
// and the simple name (the last component without template arguments,
// "vector"). A type may register its own names with QUARN_TYPE_NAME.
#pragma once

#include <string>
#include <typeinfo>

namespace Quarn {

std::string DemangleTypeName(const std::type_info& type);
std::string SimpleTypeName(const std::string& qualified);

template <class T>
struct TypeNameOf {
    static std::string Qualified() { return DemangleTypeName(typeid(T)); }
    static std::string Simple() { return SimpleTypeName(Qualified()); }
};

}  // namespace Quarn

// Gives T fixed names, for example QUARN_TYPE_NAME(GameObjectPoolManager, "QuarnCommon.GameObjectPoolManager").
#define QUARN_TYPE_NAME(T, qualifiedText)                                      \
    template <>                                                                \
    struct Quarn::TypeNameOf<T> {                                              \
        static std::string Qualified() { return qualifiedText; }               \
        static std::string Simple() { return Quarn::SimpleTypeName(qualifiedText); } \
    }
