// Dear ImGui as the topmost overlay of the game's frame. Windows register a
// draw call; each drawn frame the layer feeds ImGui the frame's input from
// engine::Input (the pointers it captured over its windows, the mouse, keys
// and typed text), runs every registered call between NewFrame and Render,
// and draws the result through the SDL renderer of the frame (window or
// offscreen surface, so --screenshot shows it). With another backend (the
// headless recorder of the tests) nothing is drawn and no call runs.
//
// Pointers that go down over a window the layer drew in the last frame are
// captured (Input::SetPointerCapture) and never reach the game's UI.
// Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

class ImGuiLayer {
public:
    using DrawFn = std::function<void()>;
    static ImGuiLayer& Instance();
    // Whether Instance() has made the layer (and Shutdown has not ended it).
    static bool Exists();
    // Ends the context and lifts the overlay pass and the capture.
    static void Shutdown();

    // Adds the overlay pass once (above the UI canvases). `glyphText` lists
    // the non-ASCII characters the windows print; the CJK face is loaded
    // for them when it can be found.
    void Install(const std::string& glyphText = {});
    bool installed() const { return m_passId != 0; }

    int AddWindow(DrawFn fn);
    void RemoveWindow(int id);

    // Whether a window drawn in the last frame covers this point (engine
    // Input coordinates: logical pixels, origin bottom-left).
    bool Covers(Vector2 inputPosition) const;
    // Whether an ImGui text field had the keyboard in the last drawn frame
    // (keys typed then are the field's, not shortcuts).
    bool WantsText() const { return m_wantsText; }
    // Frames the layer has drawn.
    int64_t framesDrawn() const { return m_framesDrawn; }

private:
    ImGuiLayer() = default;
    void Draw(void* sdlRenderer);
    void FeedInput();

    struct Window {
        int id;
        DrawFn fn;
    };
    std::vector<Window> m_windows;
    int m_nextId = 1;
    int m_passId = 0;
    int64_t m_framesDrawn = 0;
    bool m_releaseNextFrame = false;
    bool m_wantsText = false;
    double m_lastTime = -1.0;
    struct Box {
        float x0, y0, x1, y1;  // top-left origin
    };
    std::vector<Box> m_boxes;
    struct Impl;
    std::shared_ptr<Impl> m_impl;
};

}  // namespace engine
