/*
 * Turns the pointer events of a frame into handler calls on the objects under each pointer, and
 * keeps track of the selected object. Update refreshes the canvases and passes each event to
 * ProcessPointer, which raycasts and hands the pointer's record in m_pointers to Press, Move,
 * Release or Cancel. These share that record: Press fills in the press and drag targets, Move may
 * turn the press into a drag, and Release or Cancel ends both. Ids of 0 and above are touches,
 * whose records go when they lift; negative ids are the mouse, which can hover without a press.
 */
#include "engine/ui/EventSystem.h"

#include <algorithm>

#include "engine/assets/FieldReader.h"
#include "engine/core/Input.h"
#include "engine/core/Time.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UIInternal.h"

namespace engine {

namespace {
// Enabled systems in the order they were enabled. Being a local static, the list is built on first
// use and does not depend on the initialization order of other files.
std::vector<EventSystem*>& Systems() {
    static std::vector<EventSystem*> list;
    return list;
}

bool IsIn(const std::vector<GameObject*>& v, GameObject* go) { return std::find(v.begin(), v.end(), go) != v.end(); }

// The pointer no longer presses or drags anything (after an up or a cancel).
void EndPress(PointerEventData& d) {
    // Hover state is left as it is; callers follow with HandleEnterExit to settle it.
    d.pressed = false;
    d.eligibleForClick = false;
    d.pointerPress = nullptr;
    d.rawPointerPress = nullptr;
    d.dragging = false;
    d.pointerDrag = nullptr;
}

}  // namespace

// Null when the pointer hit nothing, when the graphic has been destroyed since the raycast, or
// when it has no canvas.
Camera* PointerEventData::enterEventCamera() const {
    Graphic* g = pointerCurrentRaycast.graphic;
    return g && !g->IsDestroyed() && g->canvas() ? g->canvas()->eventCamera() : nullptr;
}
Camera* PointerEventData::pressEventCamera() const {
    Graphic* g = pointerPressRaycast.graphic;
    return g && !g->IsDestroyed() && g->canvas() ? g->canvas()->eventCamera() : nullptr;
}

// The system enabled last wins; when it is disabled, the one enabled before it takes over again.
EventSystem* EventSystem::current() { return Systems().empty() ? nullptr : Systems().back(); }

void EventSystem::OnEnable() {
    // Removing the entry first keeps a system from being listed twice and moves it to the end,
    // which makes it current.
    std::erase(Systems(), this);
    Systems().push_back(this);
    UISystem::Install();
}

void EventSystem::OnDisable() {
    // Gestures in progress end as cancelled: nothing may hold a press on a disabled system.
    CancelAllTouches();
    SetSelectedGameObject(nullptr);  // nor keep a focus it no longer updates
    // Removed last, so the system is still listed while the cancel and deselect handlers above
    // run.
    std::erase(Systems(), this);
}

void EventSystem::ReadFields(FieldReader& r) { r.Read("pixelDragThreshold", pixelDragThreshold); }

// Hits come in reverse order of collection, and callers take the first as the topmost. Nothing is
// sorted here: depth and sortingOrder are only recorded in the result.
std::vector<RaycastResult> EventSystem::RaycastAll(Vector2 screen) const {
    std::vector<RaycastResult> hits;
    std::vector<ui::GraphicEntry> entries = ui::CollectGraphics();
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        Graphic* g = it->graphic;
        if (!g->raycastTarget || !it->blocksRaycasts) continue;
        // Points exactly on the edge of the clip rectangle count as inside.
        if (const auto& c = it->clipScreen;
            c && !(screen.x >= c->x && screen.x <= c->xMax() && screen.y >= c->y && screen.y <= c->yMax()))
            continue;
        Camera* cam = it->canvas ? it->canvas->eventCamera() : nullptr;
        if (!g->Raycast(screen, cam)) continue;
        RaycastResult r;
        r.gameObject = g->gameObject();
        r.graphic = g;
        r.depth = it->depth;
        r.sortingOrder = it->canvas ? it->canvas->sortingOrder : 0;
        r.screenPosition = screen;
        hits.push_back(r);
    }
    return hits;
}

GameObject* EventSystem::RaycastTop(Vector2 screen) const {
    auto hits = RaycastAll(screen);
    return hits.empty() ? nullptr : hits.front().gameObject;
}

// Answers from the last processed event without a new raycast. A touch that has lifted has no
// record, so the result is then false.
bool EventSystem::IsPointerOverGameObject(int pointerId) const {
    auto it = m_pointers.find(pointerId);
    return it != m_pointers.end() && it->second.pointerEnter.Get() != nullptr;
}

// The pointer is good only while the record exists. A touch's record is erased when it lifts or is
// cancelled, so do not keep it across frames.
const PointerEventData* EventSystem::GetPointerData(int pointerId) const {
    auto it = m_pointers.find(pointerId);
    return it == m_pointers.end() ? nullptr : &it->second;
}

void EventSystem::SetSelectedGameObject(GameObject* go) {
    GameObject* old = m_selected.Get();
    if (old == go) return;
    // Stored before the deselect call, so the handler already sees the new selection and may
    // replace it by a nested call.
    m_selected = go;
    if (old) ExecuteEvents::Execute<IDeselectHandler>(old, [](IDeselectHandler& h) { h.OnDeselect(); });
    // A deselect handler may have chosen another selection meanwhile.
    if (go && m_selected.Get() == go)
        ExecuteEvents::Execute<ISelectHandler>(go, [](ISelectHandler& h) { h.OnSelect(); });
}

void EventSystem::Update() {
    auto events = Input::pointerEvents();
    if (!events.empty()) {
        // Fresh rectangles for this frame's hits.
        UISystem::UpdateCanvases();
        // Handlers run inside the loop, so it works on its own copy rather than on Input's
        // storage.
        std::vector<PointerEvent> copy(events.begin(), events.end());
        for (const PointerEvent& e : copy) {
            // A handler of the previous event may have disabled or destroyed this system; the
            // remaining events are then dropped.
            if (IsDestroyed() || !isActiveAndEnabled()) return;
            ProcessPointer(e.pointerId, static_cast<int>(e.phase), e.position);
        }
    }
    if (IsDestroyed() || !isActiveAndEnabled()) return;
    // Runs after the pointer events, so an object selected by a click in this frame gets its first
    // update in the same frame.
    if (GameObject* selected = m_selected.Get())
        ExecuteEvents::Execute<IUpdateSelectedHandler>(selected, [](IUpdateSelectedHandler& h) { h.OnUpdateSelected(); });
}

void EventSystem::ProcessPointer(int pointerId, int phaseValue, Vector2 position) {
    auto phase = static_cast<PointerPhase>(phaseValue);
    auto it = m_pointers.find(pointerId);
    // What lies under the pointer now.
    auto raycastUnder = [&](PointerEventData& d) {
        auto hits = RaycastAll(position);
        d.pointerCurrentRaycast = hits.empty() ? RaycastResult{} : hits.front();
    };
    // The pointer moved to `position`.
    auto moveTo = [&](PointerEventData& d) {
        d.delta = position - d.position;
        d.position = position;
        raycastUnder(d);
    };
    switch (phase) {
        case PointerPhase::Down: {
            if (it != m_pointers.end() && it->second.pressed) Cancel(it->second);  // a lost up
            PointerEventData& d = m_pointers[pointerId];
            // The record is reset for the new gesture, but the hover state is carried over.
            // Without it, a mouse already over a button would send enter again on the press, and
            // objects it had left would get no exit.
            std::vector<WeakRef<GameObject>> hovered = d.hovered;
            WeakRef<GameObject> enter = d.pointerEnter;
            d = PointerEventData{};
            d.hovered = hovered;
            d.pointerEnter = enter;
            d.pointerId = pointerId;
            d.position = position;
            raycastUnder(d);
            Press(d);
            break;
        }
        case PointerPhase::Move: {
            if (it == m_pointers.end()) {
                if (pointerId >= 0) return;  // a touch that never went down here
                it = m_pointers.emplace(pointerId, PointerEventData{}).first;
                it->second.pointerId = pointerId;
                // Starting at the event's own position makes the first delta zero instead of a
                // leap from the origin.
                it->second.position = position;
            }
            PointerEventData& d = it->second;
            moveTo(d);
            Move(d);
            break;
        }
        case PointerPhase::Up: {
            if (it == m_pointers.end() || !it->second.pressed) return;
            PointerEventData& d = it->second;
            // A release away from the last reported position moved first (a
            // quick flick whose motion came with the release): that move may
            // begin the drag the release then drops.
            const bool moved = position.x != d.position.x || position.y != d.position.y;
            moveTo(d);
            if (moved) Move(d);
            Release(d);
            if (pointerId >= 0) m_pointers.erase(pointerId);
            break;
        }
        case PointerPhase::Cancel: {
            if (it == m_pointers.end()) return;
            Cancel(it->second);
            m_pointers.erase(pointerId);
            break;
        }
    }
}

// Hover covers the hit object and all its ancestors. Going from child A to its sibling B under P
// sends exit to A and enter to B, while P, being on both chains, hears nothing. A null newEnter
// empties the chain, so everything hovered exits.
void EventSystem::HandleEnterExit(PointerEventData& d, GameObject* newEnter) {
    std::vector<GameObject*> chain;
    for (Transform* t = newEnter ? newEnter->transform() : nullptr; t; t = t->parent()) chain.push_back(t->gameObject());
    // Exits: hovered objects that are not on the new chain, deepest first as they were entered.
    std::vector<WeakRef<GameObject>> keep;
    std::vector<WeakRef<GameObject>> old = d.hovered;
    for (auto& h : old) {
        GameObject* go = h.Get();
        // Destroyed objects drop out of the hover list without a call.
        if (!go) continue;
        if (IsIn(chain, go)) {
            keep.push_back(h);
            continue;
        }
        ExecuteEvents::Execute<IPointerExitHandler>(go, [&](IPointerExitHandler& x) { x.OnPointerExit(d); });
    }
    d.hovered = keep;
    // Enters: objects on the new chain not hovered yet, from the hit object upwards.
    for (GameObject* go : chain) {
        bool already = false;
        for (auto& h : d.hovered)
            if (h.Get() == go) already = true;
        if (already) continue;
        d.hovered.push_back(go);
        ExecuteEvents::Execute<IPointerEnterHandler>(go, [&](IPointerEnterHandler& x) { x.OnPointerEnter(d); });
    }
    // Set last, so enter and exit handlers still find the previous object in pointerEnter.
    d.pointerEnter = newEnter;
}

void EventSystem::Press(PointerEventData& d) {
    GameObject* hit = d.pointerCurrentRaycast.gameObject;
    d.pressed = true;
    d.eligibleForClick = true;
    d.delta = {};
    d.dragging = false;
    // Set before the handlers run: if one of them clears it, the drag begins on the next Move
    // whatever the distance.
    d.useDragThreshold = true;
    d.pressPosition = d.position;
    d.pointerPressRaycast = d.pointerCurrentRaycast;
    HandleEnterExit(d, hit);
    // A press elsewhere ends the focus (the pressed control may take it on click).
    if (m_selected.Get() && ExecuteEvents::GetEventHandler<ISelectHandler>(hit) != m_selected.Get())
        SetSelectedGameObject(nullptr);
    // ExecuteHierarchy looks for a down handler from the hit object upwards. Failing that, the
    // click handler becomes the press target, so a control that only handles clicks can still be
    // clicked. pointerPress is stored afterwards, so OnPointerDown finds it empty.
    GameObject* pressed =
        ExecuteEvents::ExecuteHierarchy<IPointerDownHandler>(hit, [&](IPointerDownHandler& h) { h.OnPointerDown(d); });
    if (!pressed) pressed = ExecuteEvents::GetEventHandler<IPointerClickHandler>(hit);
    d.clickCount = 1;
    d.clickTime = Time::unscaledTime();
    d.pointerPress = pressed;
    d.rawPointerPress = hit;
    GameObject* drag = ExecuteEvents::GetEventHandler<IDragHandler>(hit);
    d.pointerDrag = drag;
    if (drag)
        ExecuteEvents::Execute<IInitializePotentialDragHandler>(
            drag, [&](IInitializePotentialDragHandler& h) { h.OnInitializePotentialDrag(d); });
}

void EventSystem::Move(PointerEventData& d) {
    // The mouse hovers without a press; a touch updates its hover only while it is down.
    if (d.pressed || d.pointerId < 0) HandleEnterExit(d, d.pointerCurrentRaycast.gameObject);
    if (!d.pressed) return;
    GameObject* drag = d.pointerDrag.Get();
    if (drag && !d.dragging) {
        float t = static_cast<float>(pixelDragThreshold);
        // Compares squares to avoid a root. With a threshold of 10, a move of (6, 8) gives 36 + 64
        // = 100, which just begins the drag.
        if (!d.useDragThreshold || (d.position - d.pressPosition).sqrMagnitude() >= t * t) {
            ExecuteEvents::Execute<IBeginDragHandler>(drag, [&](IBeginDragHandler& h) { h.OnBeginDrag(d); });
            d.dragging = true;
        }
    }
    // Read again because the begin handler may have destroyed the object. The move that begins a
    // drag also delivers its first OnDrag.
    drag = d.pointerDrag.Get();
    if (d.dragging && drag) {
        // Dragging takes the gesture from the press: it can no longer click.
        if (GameObject* press = d.pointerPress.Get(); press && press != drag) {
            ExecuteEvents::Execute<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(d); });
            d.eligibleForClick = false;
            d.pointerPress = nullptr;
            d.rawPointerPress = nullptr;
        }
        ExecuteEvents::Execute<IDragHandler>(drag, [&](IDragHandler& h) { h.OnDrag(d); });
    }
}

void EventSystem::Release(PointerEventData& d) {
    GameObject* hit = d.pointerCurrentRaycast.gameObject;
    GameObject* press = d.pointerPress.Get();
    ExecuteEvents::Execute<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(d); });
    GameObject* clickHandler = ExecuteEvents::GetEventHandler<IPointerClickHandler>(hit);
    press = d.pointerPress.Get();  // the up handler may have destroyed it
    // A click needs the release to land on the click handler that holds the press. Sliding off a
    // button before letting go gives it an up but no click. Click and drop exclude each other.
    if (press && press == clickHandler && d.eligibleForClick) {
        ExecuteEvents::Execute<IPointerClickHandler>(press, [&](IPointerClickHandler& h) { h.OnPointerClick(d); });
    } else if (d.pointerDrag.Get() && d.dragging) {
        ExecuteEvents::ExecuteHierarchy<IDropHandler>(hit, [&](IDropHandler& h) { h.OnDrop(d); });
    }
    // Follows the drop, so the drop target acts before the dragged object finishes. The record is
    // cleared only after this, so both handlers can still read the drag from it.
    if (GameObject* drag = d.pointerDrag.Get(); drag && d.dragging)
        ExecuteEvents::Execute<IEndDragHandler>(drag, [&](IEndDragHandler& h) { h.OnEndDrag(d); });
    EndPress(d);
    // A finger that lifts leaves whatever it was over; the mouse stays hovering.
    if (d.pointerId >= 0) HandleEnterExit(d, nullptr);
    else HandleEnterExit(d, hit);
}

// Sends neither up, click nor end drag, so handlers have to undo a press or drag in
// OnPointerCancel. An object that is both press and drag target is told once.
void EventSystem::Cancel(PointerEventData& d) {
    GameObject* press = d.pointerPress.Get();
    GameObject* drag = d.pointerDrag.Get();
    if (press)
        ExecuteEvents::Execute<IPointerCancelHandler>(press, [&](IPointerCancelHandler& h) { h.OnPointerCancel(d); });
    if (drag && drag != press)
        ExecuteEvents::Execute<IPointerCancelHandler>(drag, [&](IPointerCancelHandler& h) { h.OnPointerCancel(d); });
    EndPress(d);
    HandleEnterExit(d, nullptr);
}

// Covers each pressed pointer, the mouse included; pointers that merely hover are left alone. The
// ids are gathered first because cancelling runs handlers and erases records, which would upset a
// loop over m_pointers.
void EventSystem::CancelAllTouches() {
    std::vector<int> ids;
    for (auto& [id, d] : m_pointers)
        if (d.pressed) ids.push_back(id);
    for (int id : ids) {
        auto it = m_pointers.find(id);
        if (it == m_pointers.end()) continue;
        Cancel(it->second);
        // The mouse keeps its record, now without press or hover, and its next move enters objects
        // afresh.
        if (id >= 0) m_pointers.erase(id);
    }
}

}  // namespace engine
