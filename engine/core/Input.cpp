// Pointer and key input of the current frame.
#include "engine/core/Input.h"

#include <algorithm>
#include <array>

#include "engine/core/Time.h"

namespace engine {

namespace {
// Collects pointer, key and text input as it arrives and turns it into per-frame state that the
// getters read. Everything lives in one shared InputState: the Queue functions only append to its
// queues, and BeginFrame clears the previous frame's results, replays the queues in arrival order
// against the held keys and pressed pointers, then empties them. Queued input therefore stays
// invisible to the getters until the next BeginFrame, which also changes the vectors behind the
// returned spans.
struct QueuedKey {
    KeyCode key;
    bool down;
    bool repeat;
    size_t textOffset;
};
struct InputState {
    std::vector<PointerEvent> queued;
    std::vector<QueuedKey> queuedKeys;
    std::string queuedText;
    std::vector<PointerEvent> events;
    std::vector<PointerState> pointers;
    // Carries over from frame to frame, unlike down and up, which BeginFrame rebuilds.
    std::array<bool, 64> held{};
    std::array<bool, 64> down{};
    std::array<bool, 64> up{};
    std::string text;
    std::vector<KeyPress> presses;
    Vector2 mouse;
    bool textInput = false;
    std::function<bool(Vector2)> capture;
    // An id stays here from its captured press to its Up or Cancel, wherever the pointer moves
    // meanwhile.
    std::vector<int> capturedIds;
    std::vector<PointerEvent> capturedEvents;
};
InputState& In() {
    static InputState s;
    return s;
}
// The declared codes run from 0 to 15, so each has its own slot; a code of 64 or more would share
// one, as 65 would with 1.
size_t KeyIndex(KeyCode k) { return static_cast<size_t>(k) % 64; }
}  // namespace

std::span<const PointerEvent> Input::pointerEvents() { return In().events; }
std::span<const PointerState> Input::pointers() { return In().pointers; }
bool Input::GetKey(KeyCode key) { return In().held[KeyIndex(key)]; }
bool Input::GetKeyDown(KeyCode key) { return In().down[KeyIndex(key)]; }
bool Input::GetKeyUp(KeyCode key) { return In().up[KeyIndex(key)]; }
Vector2 Input::mousePosition() { return In().mouse; }
bool Input::anyPointerDown() { return !In().pointers.empty(); }
const std::string& Input::inputString() { return In().text; }
std::span<const KeyPress> Input::keyPresses() { return In().presses; }
void Input::UseKeyDown(KeyCode key) { In().down[KeyIndex(key)] = false; }
bool Input::textInputActive() { return In().textInput; }
void Input::SetTextInputActive(bool active) { In().textInput = active; }
void Input::SetPointerCapture(std::function<bool(Vector2)> covers) { In().capture = std::move(covers); }
std::span<const PointerEvent> Input::capturedPointerEvents() { return In().capturedEvents; }

void Input::QueuePointer(int pointerId, PointerPhase phase, Vector2 position) {
    In().queued.push_back({pointerId, phase, position, 0});
}
void Input::QueueKey(KeyCode key, bool down, bool repeat) {
    auto& s = In();
    // The text length so far places the key within the typing: "ab", Backspace, "c" gives offset
    // 2.
    s.queuedKeys.push_back({key, down, down && repeat, s.queuedText.size()});
}
void Input::QueueText(const std::string& utf8) { In().queuedText += utf8; }

void Input::CancelAllPointers() {
    auto& s = In();
    // Pointers already going up in the queue need no cancel.
    for (const PointerState& p : s.pointers) {
        bool endsQueued = std::any_of(s.queued.begin(), s.queued.end(), [&](const PointerEvent& e) {
            return e.pointerId == p.pointerId && (e.phase == PointerPhase::Up || e.phase == PointerPhase::Cancel);
        });
        if (!endsQueued) s.queued.push_back({p.pointerId, PointerPhase::Cancel, p.position, 0});
    }
}

void Input::BeginFrame() {
    auto& s = In();
    s.events.clear();
    s.capturedEvents.clear();
    s.down.fill(false);
    s.up.fill(false);
    s.text.swap(s.queuedText);
    s.queuedText.clear();
    s.presses.clear();
    for (const QueuedKey& k : s.queuedKeys) {
        size_t i = KeyIndex(k.key);
        // Must read held before it is updated below. A repeat of a key not held counts as a fresh
        // press; down, up, down from rest gives two presses, neither marked repeat, with both edge
        // flags set.
        if (k.down && (!s.held[i] || k.repeat)) s.presses.push_back({k.key, s.held[i], k.textOffset});
        if (k.down && !s.held[i]) s.down[i] = true;
        if (!k.down && s.held[i]) s.up[i] = true;
        s.held[i] = k.down;
    }
    s.queuedKeys.clear();
    int64_t frame = Time::frameCount();
    for (PointerEvent e : s.queued) {
        e.frame = frame;
        auto it = std::find_if(s.pointers.begin(), s.pointers.end(), [&](const PointerState& p) { return p.pointerId == e.pointerId; });
        switch (e.phase) {
            case PointerPhase::Down:
                // A second Down of a pressed pointer moves it but keeps its pressPosition.
                if (it == s.pointers.end()) s.pointers.push_back({e.pointerId, e.position, e.position, true});
                else it->position = e.position;
                break;
            case PointerPhase::Move:
                if (it == s.pointers.end()) {
                    if (e.pointerId == -1) s.mouse = e.position;  // hover
                    continue;                                      // moves of a pointer not down are not events
                }
                it->position = e.position;
                break;
            case PointerPhase::Up:
            case PointerPhase::Cancel:
                if (it == s.pointers.end()) continue;  // an end without a start
                // Invalidates `it`, which is not used again for this event.
                s.pointers.erase(it);
                break;
        }
        // Touch ids start at 0, so touches leave the mouse position alone.
        if (e.pointerId < 0) s.mouse = e.position;
        auto captured = std::find(s.capturedIds.begin(), s.capturedIds.end(), e.pointerId);
        // Coverage is asked only at a press, so replacing or lifting the callback does not release
        // pointers already captured.
        if (captured == s.capturedIds.end() && e.phase == PointerPhase::Down && s.capture && s.capture(e.position)) {
            s.capturedIds.push_back(e.pointerId);
            captured = s.capturedIds.end() - 1;
        }
        if (captured != s.capturedIds.end()) {
            // Forgetting the id first still lets this final event reach capturedEvents, since
            // `captured` was tested already; the next press is judged afresh.
            if (e.phase == PointerPhase::Up || e.phase == PointerPhase::Cancel) s.capturedIds.erase(captured);
            s.capturedEvents.push_back(e);
            continue;
        }
        s.events.push_back(e);
    }
    s.queued.clear();
}

// Also drops held keys, the capture callback and the text input flag.
void Input::ResetForTests() { In() = InputState{}; }

}  // namespace engine
