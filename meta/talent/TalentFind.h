// Finding a page's controls by name below its root, and binding a button
// after removing its earlier listeners.
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "engine/core/GameObject.h"
#include "framework/ui/UIButtons.h"

namespace talentfind {

template <class T>
T* Find(engine::GameObject* root, const std::string& name) {
    if (root == nullptr) return nullptr;
    for (T* c : root->GetComponentsInChildren<T>(true))
        if (c->gameObject()->name() == name) return c;
    return nullptr;
}

inline engine::GameObject* FindObject(engine::GameObject* root, const std::string& name) {
    if (root == nullptr) return nullptr;
    for (engine::Transform* t : root->GetComponentsInChildren<engine::Transform>(true))
        if (t->gameObject()->name() == name) return t->gameObject();
    return nullptr;
}

inline void Bind(UITweenButton* button, std::function<void()> action) {
    if (button == nullptr) return;
    button->onClick().RemoveAllListeners();
    button->onClick().AddListener(std::move(action));
}

}  // namespace talentfind
