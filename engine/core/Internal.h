// Engine-internal bookkeeping shared by the scene-object code and the frame loop.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"

namespace engine {

class GameObject;

// One per-frame list of components (Start, FixedUpdate, Update, LateUpdate).
// Removal leaves a hole so a pass in progress skips nothing; holes are
// closed between frames once they are a quarter of the list.
class HookList {
public:
    explicit HookList(int slot) : m_slot(slot) {}
    void Add(Component* c) {
        if (c->m_slots[m_slot] >= 0) return;
        c->m_slots[m_slot] = static_cast<int32_t>(m_items.size());
        m_items.push_back(c);
        m_awake.push_back(1);
    }
    // A member asleep is passed over by the pass (Component::SetUpdateAwake).
    void SetAwake(Component* c, bool awake) {
        int32_t i = c->m_slots[m_slot];
        if (i >= 0) m_awake[static_cast<size_t>(i)] = awake ? 1 : 0;
    }
    // False for a hole too.
    bool awake(size_t i) const { return m_awake[i] != 0; }
    void Remove(Component* c) {
        int32_t i = c->m_slots[m_slot];
        if (i < 0) return;
        m_items[static_cast<size_t>(i)] = nullptr;
        m_awake[static_cast<size_t>(i)] = 0;
        c->m_slots[m_slot] = -1;
        ++m_holes;
    }
    void Compact();
    size_t size() const { return m_items.size(); }
    Component* at(size_t i) const { return m_items[i]; }
    void Clear();
    size_t liveCount() const { return m_items.size() - m_holes; }

private:
    int m_slot;
    std::vector<Component*> m_items;
    std::vector<uint8_t> m_awake;  // by position, beside m_items
    size_t m_holes = 0;
};

struct EngineLists {
    HookList start{0};
    HookList fixedUpdate{1};
    HookList update{2};
    HookList lateUpdate{3};
};
EngineLists& Lists();

// Owner of every scene object, the deferred-destroy queue and the graveyard of
// destroyed objects whose memory is released at a safe point.
class ObjectRegistry {
public:
    static GameObject* Adopt(std::unique_ptr<GameObject> go);
    static void Bury(GameObject* go);  // takes ownership away from the registry
    static void Bury(std::unique_ptr<Component> c);
    static void QueueDestroy(Object* o, double dueTime);
    static void ProcessDestroys();  // end of frame
    static void FreeGraveyard();
    static bool CanFreeNow();
    static void DestroyAll();
    static size_t liveCount();
    static const std::vector<std::unique_ptr<GameObject>>& all();
    static int& dispatchDepth();
};

// Removes one pointer from an ordered list, searching from the back (recently
// added objects are the ones most often removed).
template <class T>
bool EraseFromBack(std::vector<T*>& list, const T* item) {
    for (size_t i = list.size(); i-- > 0;)
        if (list[i] == item) {
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
            return true;
        }
    return false;
}

// Calls one hook, logging an exception it throws (naming the component and object).
void CallHook(Component* c, void (Component::*hook)(), const char* hookName);
std::string ObjectPath(const GameObject* go);

}  // namespace engine
