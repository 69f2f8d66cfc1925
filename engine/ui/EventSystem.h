// Pointer routing for the UI. Each frame the event system reads the frame's
// pointer events and sends them to handler components:
//
//  - down: a raycast finds the topmost graphic under the pointer (root
//    canvases by sorting order, then drawing order); the pointer-down handler
//    nearest to it in its hierarchy gets OnPointerDown and becomes the press
//    (or, when there is none, the nearest click handler); the nearest drag
//    handler becomes the drag candidate (OnInitializePotentialDrag);
//  - move: enter and exit follow the object under the pointer; once the
//    pointer has moved `pixelDragThreshold` from where it went down, the drag
//    candidate gets OnBeginDrag, then OnDrag on every move;
//  - up: the press gets OnPointerUp, then OnPointerClick when the pointer is
//    still over it; a drag gets OnDrop (under the pointer) and OnEndDrag;
//  - cancel (CancelAllTouches, a cancelled touch): the press and the drag get
//    OnPointerCancel and OnPointerExit only — no up, no click, no drop, no end
//    drag — so a cancelled gesture has no effect.
#pragma once

#include <map>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"

namespace engine {

class Camera;
class Graphic;

struct RaycastResult {
    GameObject* gameObject = nullptr;  // the graphic's object
    Graphic* graphic = nullptr;
    int depth = -1;
    int sortingOrder = 0;
    Vector2 screenPosition;
    bool isValid() const { return gameObject != nullptr; }
};

class PointerEventData {
public:
    int pointerId = 0;
    Vector2 position;
    Vector2 delta;
    Vector2 pressPosition;
    RaycastResult pointerCurrentRaycast;
    RaycastResult pointerPressRaycast;
    WeakRef<GameObject> pointerEnter;
    WeakRef<GameObject> pointerPress;
    WeakRef<GameObject> rawPointerPress;
    WeakRef<GameObject> pointerDrag;
    WeakRef<GameObject> pointerClick;
    std::vector<WeakRef<GameObject>> hovered;
    bool pressed = false;  // between down and up (or cancel)
    bool eligibleForClick = false;
    bool dragging = false;
    bool useDragThreshold = true;
    int clickCount = 0;
    float clickTime = 0.0f;
    bool used = false;

    void Use() { used = true; }
    Camera* enterEventCamera() const;
    Camera* pressEventCamera() const;
};

struct IEventSystemHandler { virtual ~IEventSystemHandler() = default; };
struct IPointerEnterHandler : virtual IEventSystemHandler { virtual void OnPointerEnter(PointerEventData&) = 0; };
struct IPointerExitHandler : virtual IEventSystemHandler { virtual void OnPointerExit(PointerEventData&) = 0; };
struct IPointerDownHandler : virtual IEventSystemHandler { virtual void OnPointerDown(PointerEventData&) = 0; };
struct IPointerUpHandler : virtual IEventSystemHandler { virtual void OnPointerUp(PointerEventData&) = 0; };
struct IPointerClickHandler : virtual IEventSystemHandler { virtual void OnPointerClick(PointerEventData&) = 0; };
struct IInitializePotentialDragHandler : virtual IEventSystemHandler {
    virtual void OnInitializePotentialDrag(PointerEventData&) = 0;
};
struct IBeginDragHandler : virtual IEventSystemHandler { virtual void OnBeginDrag(PointerEventData&) = 0; };
struct IDragHandler : virtual IEventSystemHandler { virtual void OnDrag(PointerEventData&) = 0; };
struct IEndDragHandler : virtual IEventSystemHandler { virtual void OnEndDrag(PointerEventData&) = 0; };
struct IDropHandler : virtual IEventSystemHandler { virtual void OnDrop(PointerEventData&) = 0; };
struct IPointerCancelHandler : virtual IEventSystemHandler { virtual void OnPointerCancel(PointerEventData&) = 0; };
// Keyboard focus: the selected object gets OnSelect / OnDeselect when the
// selection changes and OnUpdateSelected once per frame while selected (after
// the frame's pointer events), where it reads the frame's keys and text.
struct ISelectHandler : virtual IEventSystemHandler { virtual void OnSelect() = 0; };
struct IDeselectHandler : virtual IEventSystemHandler { virtual void OnDeselect() = 0; };
struct IUpdateSelectedHandler : virtual IEventSystemHandler { virtual void OnUpdateSelected() = 0; };

// Sending an event to the handlers of one object, or to the nearest object up the hierarchy that has one.
namespace ExecuteEvents {
// Calls `fn` on every enabled component of `go` implementing H; true when any did.
template <class H, class Fn>
bool Execute(GameObject* go, Fn&& fn) {
    if (!go || go->IsDestroyed()) return false;
    std::vector<H*> handlers;
    for (Component* c : go->components()) {
        if (c->IsDestroyed() || !c->isActiveAndEnabled()) continue;
        if (H* h = dynamic_cast<H*>(c)) handlers.push_back(h);
    }
    for (H* h : handlers) fn(*h);
    return !handlers.empty();
}
template <class H>
GameObject* GetEventHandler(GameObject* go) {
    for (Transform* t = go ? go->transform() : nullptr; t; t = t->parent()) {
        for (Component* c : t->gameObject()->components())
            if (!c->IsDestroyed() && c->isActiveAndEnabled() && dynamic_cast<H*>(c)) return t->gameObject();
    }
    return nullptr;
}
template <class H, class Fn>
GameObject* ExecuteHierarchy(GameObject* go, Fn&& fn) {
    GameObject* target = GetEventHandler<H>(go);
    if (target) Execute<H>(target, fn);
    return target;
}
}  // namespace ExecuteEvents

class EventSystem : public Component {
public:
    // The event system in use (the last one enabled).
    static EventSystem* current();

    int pixelDragThreshold = 10;
    bool sendNavigationEvents = false;

    // Every graphic hit at a screen point, topmost first.
    std::vector<RaycastResult> RaycastAll(Vector2 screenPosition) const;
    // The topmost hit object, or null.
    GameObject* RaycastTop(Vector2 screenPosition) const;
    bool IsPointerOverGameObject(int pointerId = -1) const;
    // Cancels every pressed pointer's gesture (see the header comment).
    void CancelAllTouches();
    // Processes pointer events now (Update calls this with the frame's events).
    void ProcessPointer(int pointerId, int phase, Vector2 position);

    const PointerEventData* GetPointerData(int pointerId) const;
    GameObject* currentSelectedGameObject() const { return m_selected.Get(); }
    // Deselects the old object, then selects `go` (null: nothing). A pointer
    // going down outside the selected object's select handler clears the
    // selection before the press is delivered.
    void SetSelectedGameObject(GameObject* go);

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void ReadFields(FieldReader& reader) override;

private:
    void Press(PointerEventData& d);
    void Move(PointerEventData& d);
    void Release(PointerEventData& d);
    void Cancel(PointerEventData& d);
    void HandleEnterExit(PointerEventData& d, GameObject* newEnter);

    std::map<int, PointerEventData> m_pointers;
    WeakRef<GameObject> m_selected;
};

}  // namespace engine
