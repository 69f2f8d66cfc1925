// Component types by name.
#include "engine/core/ComponentRegistry.h"

#include <map>

#include "engine/core/GameObject.h"

namespace engine {

namespace {
// Built on first use, so types can register during static initialization. std::less<> lets Find
// search by string_view without making a string.
std::map<std::string, ComponentRegistry::Entry, std::less<>>& Table() {
    static std::map<std::string, ComponentRegistry::Entry, std::less<>> t;
    return t;
}
// A count rather than a flag, so that leaving a nested scope does not end the outer one.
thread_local int t_fieldChecks = 0;
}  // namespace

bool ComponentRegistry::CheckingFields() { return t_fieldChecks > 0; }
ComponentRegistry::FieldCheckScope::FieldCheckScope() { ++t_fieldChecks; }
ComponentRegistry::FieldCheckScope::~FieldCheckScope() { --t_fieldChecks; }

void ComponentRegistry::Register(std::string name, const ComponentType& type, Factory create) {
    // The name is copied here because the next line moves it into the key. The entry keeps only a
    // pointer to the type, which must outlive the table.
    Entry e{name, &type, std::move(create)};
    Table()[std::move(name)] = std::move(e);
}

const ComponentRegistry::Entry* ComponentRegistry::Find(std::string_view name) {
    auto it = Table().find(name);
    return it == Table().end() ? nullptr : &it->second;
}

std::vector<std::string> ComponentRegistry::Names() {
    std::vector<std::string> out;
    for (auto& [k, v] : Table()) out.push_back(k);
    return out;
}

Component* ComponentRegistry::AddTo(GameObject& go, std::string_view name) {
    const Entry* e = Find(name);
    if (!e) return nullptr;
    return go.AddComponent(e->create(), *e->type);
}

}  // namespace engine
