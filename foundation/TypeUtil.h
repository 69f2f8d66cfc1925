// The program's classes by what they derive from, through a registration
// table: each class registers itself with the bases and interfaces it can be
// searched by (and, when concrete, a maker per base); attributes are attached
// to registered classes the same way.
#pragma once

#include <any>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "foundation/TypeName.h"

namespace Quarn {

struct RegisteredType {
    std::type_index type{typeid(void)};
    std::string name;  // simple name, no template arguments
    bool isAbstract = false;
    bool isInterface = false;
    std::vector<std::type_index> bases;       // classes it derives from
    std::vector<std::type_index> interfaces;  // interfaces it implements
    std::unordered_map<std::type_index, std::function<void*()>> makers;  // new object as each base

    // A new object of this class as a B (nothing for abstract classes or a
    // base it was not registered with). The caller owns it.
    template <class B>
    std::unique_ptr<B> Create() const {
        auto it = makers.find(typeid(B));
        if (it == makers.end()) return nullptr;
        return std::unique_ptr<B>(static_cast<B*>(it->second()));
    }
};

template <class... T>
struct Bases {};
template <class... T>
struct Interfaces {};

class TypeUtil {
public:
    // Registers T with the classes and interfaces it can be searched by. An
    // interface registers itself with isInterface.
    template <class T, class... B, class... I>
    static void Register(Bases<B...> = {}, Interfaces<I...> = {}, bool isInterface = false) {
        RegisteredType r;
        r.type = typeid(T);
        r.name = TypeNameOf<T>::Simple();
        r.isAbstract = std::is_abstract_v<T>;
        r.isInterface = isInterface;
        (r.bases.push_back(typeid(B)), ...);
        (r.interfaces.push_back(typeid(I)), ...);
        if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>) {
            r.makers[typeid(T)] = [] { return static_cast<void*>(new T()); };
            (r.makers.emplace(typeid(B), [] { return static_cast<void*>(static_cast<B*>(new T())); }), ...);
            (r.makers.emplace(typeid(I), [] { return static_cast<void*>(static_cast<I*>(new T())); }), ...);
        }
        Table()[r.type] = std::move(r);
    }

    // Every concrete registered class that can stand where `type` is
    // expected: derived classes, implementers, and `type` itself when concrete.
    static std::vector<const RegisteredType*> SearchAllDerive(const std::type_info& type);
    // Every registered class (abstract ones and interfaces included) whose
    // interfaces include `type`.
    static std::vector<const RegisteredType*> SearchAllDeriveByInterface(const std::type_info& type);
    // The class name without namespace and template arguments.
    static std::string GetName(const std::type_info& type);
    static const RegisteredType* Find(const std::type_info& type) { return FindByIndex(std::type_index(type)); }
    static const RegisteredType* FindByIndex(std::type_index type);

    static void ResetForTests() { Table().clear(); }

private:
    static std::unordered_map<std::type_index, RegisteredType>& Table();
};

}  // namespace Quarn

// Attributes attached to classes; the first of a kind is read back.
class AttributeExtension {
public:
    template <class Class, class A>
    static void Attach(A attribute) {
        Attributes()[typeid(Class)].push_back(std::make_shared<std::any>(std::move(attribute)));
    }
    // The first attribute of kind A on the class; with `inherit` also on its
    // registered bases. Nothing when there is none.
    template <class A>
    static const A* GetCustomAttribute(const std::type_info& type, bool inherit = false) {
        if (const A* a = OwnAttribute<A>(type)) return a;
        if (!inherit) return nullptr;
        if (const Quarn::RegisteredType* r = Quarn::TypeUtil::Find(type)) {
            for (const std::type_index& b : r->bases) {
                if (const A* a = GetCustomAttributeByIndex<A>(b)) return a;
            }
        }
        return nullptr;
    }
    static void ResetForTests() { Attributes().clear(); }

private:
    template <class A>
    static const A* OwnAttribute(const std::type_info& type) {
        auto it = Attributes().find(std::type_index(type));
        if (it == Attributes().end()) return nullptr;
        for (auto& any : it->second)
            if (const A* a = std::any_cast<A>(any.get())) return a;
        return nullptr;
    }
    template <class A>
    static const A* GetCustomAttributeByIndex(std::type_index t) {
        auto it = Attributes().find(t);
        if (it != Attributes().end()) {
            for (auto& any : it->second)
                if (const A* a = std::any_cast<A>(any.get())) return a;
        }
        if (const Quarn::RegisteredType* r = Quarn::TypeUtil::FindByIndex(t)) {
            for (const std::type_index& b : r->bases)
                if (const A* a = GetCustomAttributeByIndex<A>(b)) return a;
        }
        return nullptr;
    }
    static std::unordered_map<std::type_index, std::vector<std::shared_ptr<std::any>>>& Attributes();
};
