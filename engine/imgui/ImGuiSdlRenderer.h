// Draws Dear ImGui's draw data through an SDL_Renderer with
// SDL_RenderGeometryRaw: one call per draw command, its clip rectangle set
// on the renderer and the renderer's earlier clip restored afterwards. The
// font atlas becomes one texture per renderer (a window and an offscreen
// surface each get their own), made on first use.
#pragma once

struct SDL_Renderer;
struct ImDrawData;

namespace engine::imgui {

class SdlRendererBackend {
public:
    SdlRendererBackend() = default;
    ~SdlRendererBackend();
    SdlRendererBackend(const SdlRendererBackend&) = delete;
    SdlRendererBackend& operator=(const SdlRendererBackend&) = delete;

    // Makes the font texture for this renderer (before NewFrame); false when it cannot.
    bool Prepare(SDL_Renderer* renderer) { return EnsureFontTexture(renderer); }
    // Draws `data` (coordinates in the renderer's logical pixels).
    void Render(SDL_Renderer* renderer, ImDrawData* data);
    // Forgets the font texture (the atlas changed or the renderer is gone).
    void Invalidate();

private:
    bool EnsureFontTexture(SDL_Renderer* renderer);
    SDL_Renderer* m_renderer = nullptr;
    void* m_fontTexture = nullptr;  // SDL_Texture*
};

}  // namespace engine::imgui
