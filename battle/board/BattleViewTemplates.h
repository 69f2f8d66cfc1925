// The templates of the battle's floating widgets (health displays, pop-up
// texts, cooling bars), each loaded once by address into an inactive
// prototype that the object pools copy. The prototypes live for the process
// under one holder kept across scene loads; a template that fails to load,
// or lacks the widget, is logged once and not asked for again.
#pragma once

#include <string>

#include "engine/core/GameObject.h"

class BattleViewTemplates {
public:
    // The prototype's component T, or none.
    template <class T>
    static T* Prototype(const std::string& address) {
        engine::GameObject* go = PrototypeObject(address);
        return go ? go->GetComponent<T>() : nullptr;
    }
    static engine::GameObject* PrototypeObject(const std::string& address);
    // Forgets the failed addresses (tests; the prototypes go with the engine's reset).
    static void ResetForTests();
};
