/*
 * Finds the shared root object by name, or creates one and keeps it across scene loads.
 */
#include "foundation/SingletonComponent.h"

namespace QuarnCommon {

engine::GameObject* FindOrCreateSingletonRoot() {
    engine::GameObject* root = engine::GameObject::Find(kSingletonRootName);
    if (!root) {
        root = engine::GameObject::Create(kSingletonRootName);
        root->DontDestroyOnLoad();
    }
    return root;
}

}  // namespace QuarnCommon
