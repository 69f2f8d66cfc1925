/*
 * Helps with activating, clearing and finding scene objects, and supplies coroutines that wait for
 * an object to appear or an animation to end. The routines hold their strings by value because
 * they outlive the call that made them.
 */
#include "foundation/GameObjUitl.h"

#include "foundation/EngineBridge.h"

namespace Quarn::Engine {

void GameObjUitl::SetObjActive(engine::GameObject* self, bool active) {
    if (!engine::IsAlive(self)) return;
    if (self->activeSelf() != active) self->SetActive(active);
}

void GameObjUitl::DestroyAllChildren(engine::Transform* self) {
    if (!engine::IsAlive(self)) return;
    // A copy, so changes to the parent's child list cannot disturb the loop.
    std::vector<engine::Transform*> children = self->children();
    for (engine::Transform* child : children) engine::Destroy(child->gameObject());
}

engine::GameObject* GameObjUitl::FindObj(std::string_view path, engine::Transform* parent) {
    if (!parent) return engine::GameObject::Find(path);
    engine::Transform* t = parent->Find(path);
    return t ? t->gameObject() : nullptr;
}

engine::Routine GameObjUitl::FindGameObject(std::string path, std::function<void(engine::GameObject*)> onFind,
                                            std::function<void()> onFail, float retryInterval, int retryCount) {
    for (int tryCount = 0; tryCount < retryCount; ++tryCount) {
        if (engine::GameObject* go = FindObj(path, nullptr)) {
            if (onFind) onFind(go);
            co_return;
        }
        // Waits only between tries: a retryCount of 3 means three finds and two waits, and the
        // last miss reports at once.
        if (tryCount + 1 < retryCount) {
            co_yield engine::WaitForSeconds(retryInterval);
        } else {
            Bridge::ConsoleWrite(Bridge::ConsoleEntry::Error, "can not find gameObject :::\n" + path);
            if (onFail) onFail();
        }
    }
}

engine::Routine AnimatorUtil::WaitForPlaying(const IAnimatorState* anim, std::string name, int index) {
    co_yield nullptr;
    for (;;) {
        if (!anim || !anim->IsAnimatorAlive()) co_return;
        if (!anim->IsInState(index, name)) co_return;
        float t = anim->NormalizedTime(index);
        if (t >= 1.0f) co_return;
        // Sleeps the rest of the pass: a 2 s state at 0.25 waits 1.5 s. The loop then checks
        // again, since the state may have changed or restarted meanwhile.
        co_yield engine::WaitForSeconds(anim->StateLength(index) * (1.0f - t));
    }
}

// The player is read every frame, so it must be non-null and outlive the routine.
engine::Routine AnimatorUtil::WaitForPlaying(const ILegacyClipPlayer* anim) {
    co_yield nullptr;
    while (anim->isPlaying()) co_yield nullptr;
}

}  // namespace Quarn::Engine
