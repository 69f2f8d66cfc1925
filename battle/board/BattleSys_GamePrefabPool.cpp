/*
 * Turns a template address into an inactive prototype that an instance pool can copy, and tears
 * pools and prototypes down together. LoadTemplate gets the template from GameModule_Asset or,
 * without one, straight from the engine's assets. Both routes end in the same two handlers, which
 * report through done; a null prototype means the load failed. Clear is the common end, reached
 * from ReleaseGameModule and OnDestroy.
 */
#include "battle/board/BattleSys_GamePrefabPool.h"

#include "engine/assets/Assets.h"
#include "engine/assets/Template.h"
#include "engine/core/Transform.h"
#include "foundation/LogSystem.h"
#include "framework/assets/GameModule_Asset.h"

BattleSys_GamePrefabPool& BattleSys_GamePrefabPool::Shared() {
    if (BattleSys_GamePrefabPool* m = Instance()) return *m;
    engine::GameObject* go = engine::GameObject::Create("BattleSys_GamePrefabPool");
    return *go->AddComponent<BattleSys_GamePrefabPool>();
}

void BattleSys_GamePrefabPool::OnDestroy() {
    Clear();
    BaseGameModule<BattleSys_GamePrefabPool>::OnDestroy();
}

void BattleSys_GamePrefabPool::Clear() {
    // Outdates all tickets before a pool goes: they hold raw pool pointers, and Release falls back
    // to the key once the generation differs.
    ++s_generation;
    for (auto& [key, entry] : _pools) {
        if (entry.pool) entry.pool->Clear();
        // Only pools filled by LoadPrefab have a prototype here; a prefab given directly to
        // CreatePool is not destroyed.
        if (engine::GameObject* p = entry.prototype.Get()) engine::Destroy(p);
    }
    _pools.clear();
}

void BattleSys_GamePrefabPool::LogTemplateWithout(const std::string& address) {
    LogUtil::Error("template pool: " + address + " lacks the component its pool holds");
}

void BattleSys_GamePrefabPool::LoadTemplate(const std::string& address, std::function<void(engine::GameObject*)> done) {
    // The load may finish after the module is destroyed, so the callback holds a weak reference
    // instead of this.
    engine::WeakRef<BattleSys_GamePrefabPool> self(this);
    auto made = [self, done](const std::shared_ptr<engine::Template>& tpl) {
        BattleSys_GamePrefabPool* me = self.Get();
        if (!me || !tpl) {
            done(nullptr);
            return;
        }
        // The prototype stays inactive: it is only copied.
        engine::Transform* holder = me->transform()->Find("Prototypes");
        // One inactive holder, found again by name, serves all the prototypes.
        if (!holder) {
            engine::GameObject* h = engine::GameObject::Create("Prototypes", me->transform());
            h->SetActive(false);
            holder = h->transform();
        }
        engine::GameObject* go = tpl->Instantiate(holder);
        if (go) go->SetActive(false);
        done(go);
    };
    auto failed = [address, done](const std::string& error) {
        LogUtil::Error("template pool: " + address + " not loaded: " + error);
        done(nullptr);
    };
    if (GameModule_Asset* assets = GameModule_Asset::Instance()) {
        assets->LoadGameObject(
            address, [made](const std::string&, std::shared_ptr<engine::Template> tpl) { made(tpl); }, false,
            [failed](const std::string&, const std::string& error) { failed(error); });
    } else {
        engine::Assets::LoadAsync<engine::Template>(address, [made, failed](const engine::AssetResult<engine::Template>& r) {
            if (r.ok) made(r.asset);
            else failed(r.error);
        });
    }
}
