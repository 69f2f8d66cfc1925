// Engine-internal: the SDL window and renderer of a windowed run, for the
// render and UI backends. Null when headless or before App::Run opens them.
// The renderer has the logical size set (SDL_RenderSetLogicalSize), so drawing
// uses logical pixels. Each frame the app clears the renderer at the start of
// the Render phase (a system at order -1000000) and presents after the frame;
// render systems draw in between.
#pragma once

struct SDL_Window;
struct SDL_Renderer;

namespace engine {

class Window {
public:
    static SDL_Window* sdlWindow();
    static SDL_Renderer* sdlRenderer();
    static bool isOpen() { return sdlWindow() != nullptr; }
    // Window size in real pixels (0 when headless).
    static int pixelWidth();
    static int pixelHeight();
};

}  // namespace engine
