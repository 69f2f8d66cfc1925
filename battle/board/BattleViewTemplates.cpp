/*
 * Hands out one inactive prototype per template address, creating it on first request and keeping
 * it under a hidden holder. Prototypes are held by weak references, so one that has been destroyed
 * is noticed on the next request and built anew, while a failed address is remembered and answered
 * with null.
 */
#include "battle/board/BattleViewTemplates.h"

#include <map>
#include <set>

#include "engine/assets/Assets.h"
#include "engine/assets/Template.h"
#include "foundation/LogSystem.h"

namespace {
struct Store {
    engine::WeakRef<engine::GameObject> holder;
    std::map<std::string, engine::WeakRef<engine::GameObject>> prototypes;
    std::set<std::string> failed;
};
Store& S() {
    static Store s;
    return s;
}
engine::Transform* Holder() {
    Store& s = S();
    if (engine::GameObject* h = s.holder.Get()) return h->transform();
    engine::GameObject* h = engine::GameObject::Create("BattleViewTemplates");
    h->DontDestroyOnLoad();
    // Switched off before any prototype is placed under it, so none of them becomes active in the
    // scene.
    h->SetActive(false);
    s.holder = h;
    return h->transform();
}
}  // namespace

engine::GameObject* BattleViewTemplates::PrototypeObject(const std::string& address) {
    if (address.empty()) return nullptr;
    Store& s = S();
    if (auto it = s.prototypes.find(address); it != s.prototypes.end()) {
        if (engine::GameObject* go = it->second.Get()) return go;
        // The object is gone; drop the stale entry and load again below.
        s.prototypes.erase(it);
    }
    // Keeps a broken address from being loaded and logged on every request.
    if (s.failed.count(address)) return nullptr;
    std::string error;
    auto tpl = engine::Assets::LoadNow<engine::Template>(address, &error);
    if (!tpl) {
        s.failed.insert(address);
        LogUtil::Error("battle view template not loaded: " + address + ": " + error);
        return nullptr;
    }
    engine::GameObject* go = tpl->Instantiate(Holder());
    if (!go) {
        s.failed.insert(address);
        LogUtil::Error("battle view template not instantiated: " + address);
        return nullptr;
    }
    go->SetActive(false);
    s.prototypes[address] = go;
    return go;
}

void BattleViewTemplates::ResetForTests() {
    S().failed.clear();
    S().prototypes.clear();
}
