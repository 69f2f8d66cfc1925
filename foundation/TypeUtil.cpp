/*
 * Answers which registered classes derive from or implement a type by walking a table keyed by
 * type_index. Registration fills the table, and a search sees only what was registered before it.
 * Results point into the table, so they hold until it is cleared, and their order is that of an
 * unordered map.
 */
#include "foundation/TypeUtil.h"

#include <algorithm>
#include <functional>
#include <unordered_set>

namespace Quarn {

std::unordered_map<std::type_index, RegisteredType>& TypeUtil::Table() {
    // Allocated once and not freed, so the table still works while other static objects are being
    // destroyed.
    static auto* table = new std::unordered_map<std::type_index, RegisteredType>();
    return *table;
}

const RegisteredType* TypeUtil::FindByIndex(std::type_index type) {
    auto it = Table().find(type);
    return it == Table().end() ? nullptr : &it->second;
}

namespace {
// Whether `r` reaches `target` through its registered bases and interfaces.
bool Reaches(const RegisteredType& r, std::type_index target, std::unordered_set<std::type_index>& seen) {
    // A type already visited is cut off here, which stops repeated work on diamonds and endless
    // recursion on cycles.
    if (!seen.insert(r.type).second) return false;
    for (const auto* list : {&r.bases, &r.interfaces}) {
        for (const std::type_index& b : *list) {
            if (b == target) return true;
            if (const RegisteredType* br = TypeUtil::FindByIndex(b)) {
                if (Reaches(*br, target, seen)) return true;
            }
        }
    }
    return false;
}
}  // namespace

std::vector<const RegisteredType*> TypeUtil::SearchAllDerive(const std::type_info& type) {
    std::vector<const RegisteredType*> out;
    std::type_index target(type);
    for (auto& [t, r] : Table()) {
        // Abstract classes are left out as results only; Reaches still walks through them to the
        // target.
        if (r.isAbstract || r.isInterface) continue;
        std::unordered_set<std::type_index> seen;
        if (t == target || Reaches(r, target, seen)) out.push_back(&r);
    }
    return out;
}

std::vector<const RegisteredType*> TypeUtil::SearchAllDeriveByInterface(const std::type_info& type) {
    std::vector<const RegisteredType*> out;
    std::type_index target(type);
    for (auto& [t, r] : Table()) {
        // The interface does not list itself.
        if (t == target) continue;
        std::unordered_set<std::type_index> seen;
        if (Reaches(r, target, seen)) out.push_back(&r);
    }
    return out;
}

std::string TypeUtil::GetName(const std::type_info& type) {
    if (const RegisteredType* r = Find(type)) return r->name;
    return SimpleTypeName(DemangleTypeName(type));
}

}  // namespace Quarn

std::unordered_map<std::type_index, std::vector<std::shared_ptr<std::any>>>& AttributeExtension::Attributes() {
    static auto* table = new std::unordered_map<std::type_index, std::vector<std::shared_ptr<std::any>>>();
    return *table;
}
