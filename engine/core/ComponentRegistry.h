// Component types by name, for templates and scene files. Each library
// registers its types once (RegisterComponentType<T>("Name")); registration is
// idempotent and survives ResetForTests.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"

namespace engine {

class ComponentRegistry {
public:
    using Factory = std::function<std::unique_ptr<Component>()>;
    struct Entry {
        std::string name;
        const ComponentType* type = nullptr;
        Factory create;
    };

    static void Register(std::string name, const ComponentType& type, Factory create);
    static const Entry* Find(std::string_view name);
    static std::vector<std::string> Names();
    // Adds a component of the named type to `go`; null when the name is unknown.
    static Component* AddTo(GameObject& go, std::string_view name);

    // True on this thread while components are made only to check their
    // designer fields (a template's load-time check): such a component joins
    // no object and should claim nothing (a singleton slot, a registration).
    static bool CheckingFields();
    class FieldCheckScope {
    public:
        FieldCheckScope();
        ~FieldCheckScope();
        FieldCheckScope(const FieldCheckScope&) = delete;
        FieldCheckScope& operator=(const FieldCheckScope&) = delete;
    };
};

template <class T>
void RegisterComponentType(std::string name = {}) {
    const ComponentType& type = ComponentTypeOf<T>();
    if (name.empty()) name = type.name;
    ComponentRegistry::Register(std::move(name), type, [] { return std::unique_ptr<Component>(new T()); });
}

}  // namespace engine
