// Pointer and key input, filled by the frame driver before each frame and read
// by the UI event system and the game. Mouse buttons and touches both become
// pointers: the mouse is pointer id -1 (left button; -2 right, -3 middle),
// touches use their finger index from 0. Positions are in screen pixels of the
// logical screen (Screen::width x Screen::height), origin bottom-left, y up.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

enum class PointerPhase : uint8_t { Down, Move, Up, Cancel };

struct PointerEvent {
    int pointerId = 0;
    PointerPhase phase = PointerPhase::Down;
    Vector2 position;
    int64_t frame = 0;  // frame it was delivered in
};

struct PointerState {
    int pointerId = 0;
    Vector2 position;
    Vector2 pressPosition;  // where it went down
    bool pressed = false;
};

enum class KeyCode : uint16_t {
    None = 0, Escape, Return, Space, Backspace, Tab, Left, Right, Up, Down, F1, BackQuote, LeftControl, Delete, Home, End
};

// One key press of the frame: a key going down or a held key's auto-repeat.
struct KeyPress {
    KeyCode key = KeyCode::None;
    bool repeat = false;
    size_t textOffset = 0;  // bytes of inputString() typed before this press
};

class Input {
public:
    // Events of the current frame, in arrival order.
    static std::span<const PointerEvent> pointerEvents();
    // Pointers currently down.
    static std::span<const PointerState> pointers();
    static bool GetKey(KeyCode key);
    static bool GetKeyDown(KeyCode key);  // went down this frame
    static bool GetKeyUp(KeyCode key);
    static Vector2 mousePosition();
    static bool anyPointerDown();
    // Text typed this frame (UTF-8).
    static const std::string& inputString();
    // Presses of this frame in arrival order, auto-repeats included, each placed
    // within inputString() so a text field can replay typing and keys in order.
    // GetKeyDown ignores repeats.
    static std::span<const KeyPress> keyPresses();
    // Takes this frame's key-down of `key` for the caller: GetKeyDown(key) is
    // false for the rest of the frame (a focused text field takes Escape so
    // the driver does not quit).
    static void UseKeyDown(KeyCode key);
    // Whether something wants typed text (a focused text field); the window
    // driver turns the platform's text input (and on-screen keyboard) on and off by it.
    static bool textInputActive();
    static void SetTextInputActive(bool active);

    // An overlay drawn above the game (the developer console) takes the
    // pointers that go down where `covers` says: from that press to its
    // release their events leave pointerEvents() for capturedPointerEvents(),
    // so the game below does not see a press meant for the overlay. Null
    // lifts it. Positions as in pointerEvents().
    static void SetPointerCapture(std::function<bool(Vector2 position)> covers);
    static std::span<const PointerEvent> capturedPointerEvents();

    // Frame drivers and tests: queue input for the next frame.
    static void QueuePointer(int pointerId, PointerPhase phase, Vector2 position);
    // `repeat`: an auto-repeat of a held key (a press that is not a key-down).
    static void QueueKey(KeyCode key, bool down, bool repeat = false);
    static void QueueText(const std::string& utf8);
    // Cancels every pressed pointer (a Cancel event for each, next frame).
    static void CancelAllPointers();

    // Frame loop: moves queued input into the current frame.
    static void BeginFrame();
    static void ResetForTests();
};

// The logical screen: 540 x 960 (portrait 9:16) unless the driver says otherwise.
class Screen {
public:
    static int width() { return s_width; }
    static int height() { return s_height; }
    static void SetSize(int w, int h) { s_width = w; s_height = h; }
    static void ResetForTests() { s_width = 540; s_height = 960; }

private:
    static inline int s_width = 540;
    static inline int s_height = 960;
};

}  // namespace engine
