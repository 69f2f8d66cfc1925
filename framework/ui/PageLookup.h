// Finding a page's controls by name below its root, and binding a button's
// click after removing its earlier listeners: shared by every page built
// from a template.
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/Graphic.h"
#include "framework/ui/UIButtons.h"

namespace pagelookup {

// The first component of type T (inactive objects included) on an object
// named `name` below `root`; null when there is none or no root.
template <class T>
T* Find(engine::GameObject* root, const std::string& name) {
    if (root == nullptr) return nullptr;
    for (T* c : root->GetComponentsInChildren<T>(true))
        if (c->gameObject()->name() == name) return c;
    return nullptr;
}

// The component of type T on the object at the path `path` below `root`
// (the root itself for ""); null when there is no such object or component.
template <class T>
T* AtPath(engine::Transform* root, const std::string& path) {
    engine::Transform* t = path.empty() ? root : root->Find(path);
    return t ? t->gameObject()->GetComponent<T>() : nullptr;
}

inline engine::GameObject* FindObject(engine::GameObject* root, const std::string& name) {
    engine::Transform* t = Find<engine::Transform>(root, name);
    return t ? t->gameObject() : nullptr;
}

inline void SetActive(engine::GameObject* go, bool on) {
    if (go != nullptr && go->activeSelf() != on) go->SetActive(on);
}

// Shows or hides the object a component sits on; nothing without one.
template <class C>
void ShowComponent(C* c, bool on) {
    if (c != nullptr) SetActive(c->gameObject(), on);
}

inline void SetText(engine::Text* t, const std::string& s) {
    if (t != nullptr) t->SetText(s);
}

// Makes `action` the button's only click listener; nothing without a button.
inline void Bind(UITweenButton* button, std::function<void()> action) {
    if (button == nullptr) return;
    button->onClick().RemoveAllListeners();
    button->onClick().AddListener(std::move(action));
}

}  // namespace pagelookup
