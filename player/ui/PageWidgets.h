// Lookups of a page template's named children, shared by the player pages.
#pragma once

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

namespace pagewidgets {

template <class T>
T* Find(engine::GameObject* root, const std::string& name) {
    if (root == nullptr) return nullptr;
    for (T* c : root->GetComponentsInChildren<T>(true))
        if (c->gameObject()->name() == name) return c;
    return nullptr;
}

inline engine::GameObject* FindObject(engine::GameObject* root, const std::string& name) {
    engine::Transform* t = Find<engine::Transform>(root, name);
    return t ? t->gameObject() : nullptr;
}

inline void SetActive(engine::GameObject* go, bool on) {
    if (go != nullptr) go->SetActive(on);
}

}  // namespace pagewidgets
