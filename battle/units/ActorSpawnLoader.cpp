/*
 * Builds template originals on demand and looks them up by address. The map and the holder keep
 * weak references, so an object destroyed elsewhere reads as null and the next request creates it
 * again.
 */
#include "battle/units/ActorSpawnLoader.h"

#include "engine/core/Transform.h"

namespace {
std::unordered_map<std::string, engine::WeakRef<engine::GameObject>>& Originals() {
    static std::unordered_map<std::string, engine::WeakRef<engine::GameObject>> m;
    return m;
}

engine::GameObject* Holder() {
    static engine::WeakRef<engine::GameObject> holder;
    if (!holder) {
        engine::GameObject* go = engine::GameObject::Create("ActorSpawnLoaderTemplates");
        go->SetActive(false);
        go->DontDestroyOnLoad();
        holder = go;
    }
    return holder.Get();
}
}  // namespace

engine::GameObject* TemplateOriginals::Find(const std::string& address) {
    auto it = Originals().find(address);
    return it == Originals().end() ? nullptr : it->second.Get();
}

engine::GameObject* TemplateOriginals::GetOrCreate(const std::string& address, const engine::Template& tpl,
                                                   std::string* error) {
    if (engine::GameObject* found = Find(address)) return found;
    engine::GameObject* go = nullptr;
    try {
        // Below the inactive holder nothing of the original wakes or ticks.
        go = tpl.InstantiateOrThrow(Holder()->transform());
    } catch (const std::exception& e) {
        if (error) *error = e.what();
        return nullptr;
    }
    go->SetActive(false);
    // Assignment also replaces an entry whose object has died. A failed instantiation returns
    // before this point, so nothing is remembered for it and a later call tries again.
    Originals()[address] = go;
    return go;
}
