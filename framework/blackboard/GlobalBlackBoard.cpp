/*
 * Reads go through two lookups, scope then key, and neither inserts, so asking for an unknown
 * value leaves the store unchanged. Writes create their scope on demand, while the removals here
 * erase one key and keep the scope even when that leaves it empty.
 */
#include "framework/blackboard/GlobalBlackBoard.h"

namespace {
// Returns a copy, so later writes to the table do not reach the caller. A stored value equal to
// fallback cannot be told from a missing key: AccessInt gives -1 for both.
template <class Map, class V>
V Find(const Map& m, int key, V fallback) {
    auto it = m.find(key);
    return it == m.end() ? fallback : it->second;
}
}  // namespace

engine::Object* GlobalBlackBoard::Scope::AccessObject(int objectId) const {
    auto it = ScopeData.find(objectId);
    return it == ScopeData.end() ? nullptr : it->second.Get();
}
float GlobalBlackBoard::Scope::AccessFloat(int objectId) const { return Find(ScopeDataFloat, objectId, -1.0f); }
int GlobalBlackBoard::Scope::AccessInt(int objectId) const { return Find(ScopeDataInt, objectId, -1); }
std::string GlobalBlackBoard::Scope::AccessString(int objectId) const { return Find(ScopeDataString, objectId, std::string()); }
engine::Vector3 GlobalBlackBoard::Scope::AccessVector3(int objectId) const { return Find(ScopeDataVector3, objectId, engine::Vector3{}); }

// The pointer leads into m_scopes: adding other scopes leaves it valid, as unordered_map does not
// move its elements, but RemoveScope on this id makes it dangle.
const GlobalBlackBoard::Scope* GlobalBlackBoard::FindScope(int scopeId) const {
    auto it = m_scopes.find(scopeId);
    return it == m_scopes.end() ? nullptr : &it->second;
}

engine::Object* GlobalBlackBoard::AccessObject(int scopeId, int objectId) const {
    const Scope* s = FindScope(scopeId);
    return s ? s->AccessObject(objectId) : nullptr;
}
float GlobalBlackBoard::AccessFloat(int scopeId, int objectId) const {
    const Scope* s = FindScope(scopeId);
    return s ? s->AccessFloat(objectId) : -1.0f;
}
int GlobalBlackBoard::AccessInt(int scopeId, int objectId) const {
    const Scope* s = FindScope(scopeId);
    return s ? s->AccessInt(objectId) : -1;
}
std::string GlobalBlackBoard::AccessString(int scopeId, int objectId) const {
    const Scope* s = FindScope(scopeId);
    return s ? s->AccessString(objectId) : std::string();
}
engine::Vector3 GlobalBlackBoard::AccessVector3(int scopeId, int objectId) const {
    const Scope* s = FindScope(scopeId);
    return s ? s->AccessVector3(objectId) : engine::Vector3{};
}

void GlobalBlackBoard::UnRegisitObject(int scopeId, int objectId) {
    // Uses find rather than Get, whose operator[] would create an empty scope and make HasScope
    // answer true.
    if (auto it = m_scopes.find(scopeId); it != m_scopes.end()) it->second.UnRegisitObject(objectId);
}
void GlobalBlackBoard::UnRegisitFloat(int scopeId, int objectId) {
    if (auto it = m_scopes.find(scopeId); it != m_scopes.end()) it->second.UnRegisitFloat(objectId);
}
void GlobalBlackBoard::UnRegisitInt(int scopeId, int objectId) {
    if (auto it = m_scopes.find(scopeId); it != m_scopes.end()) it->second.UnRegisitInt(objectId);
}
void GlobalBlackBoard::UnRegisitString(int scopeId, int objectId) {
    if (auto it = m_scopes.find(scopeId); it != m_scopes.end()) it->second.UnRegisitString(objectId);
}
