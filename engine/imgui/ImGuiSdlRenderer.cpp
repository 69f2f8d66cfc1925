/*
 * Draws ImGui's geometry through SDL's render calls. Render makes sure the font atlas exists as a
 * texture, then turns each draw command into a clip rectangle and one indexed triangle draw. An
 * SDL texture belongs to the renderer that made it, so EnsureFontTexture remembers both and
 * rebuilds when it is given another renderer. Invalidate returns to the empty state, for that
 * rebuild as well as for the destructor.
 */
#include "engine/imgui/ImGuiSdlRenderer.h"

#include <SDL.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"

namespace engine::imgui {

SdlRendererBackend::~SdlRendererBackend() { Invalidate(); }

void SdlRendererBackend::Invalidate() {
    if (m_fontTexture) SDL_DestroyTexture(static_cast<SDL_Texture*>(m_fontTexture));
    m_fontTexture = nullptr;
    m_renderer = nullptr;
    // The atlas must not keep the id of a destroyed texture. The test allows a call after the
    // context has ended, as can happen from the destructor.
    if (ImGui::GetCurrentContext()) ImGui::GetIO().Fonts->SetTexID(nullptr);
}

bool SdlRendererBackend::EnsureFontTexture(SDL_Renderer* renderer) {
    if (m_fontTexture && m_renderer == renderer) return true;
    Invalidate();
    ImGuiIO& io = ImGui::GetIO();
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    if (pixels == nullptr || width <= 0 || height <= 0) return false;
    // RGBA bytes in memory: ABGR8888 on little-endian, RGBA8888 on big-endian.
    SDL_Texture* tex = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, width, height);
    if (tex == nullptr) {
        Log::Error(std::string("ImGui font texture not created: ") + SDL_GetError());
        return false;
    }
    // The last argument is the bytes per row, four for each pixel: an atlas 512 wide gives 2048.
    // SDL copies the pixels, which stay ImGui's.
    SDL_UpdateTexture(tex, nullptr, pixels, width * 4);
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(tex, SDL_ScaleModeLinear);
    m_fontTexture = tex;
    m_renderer = renderer;
    // ImGui copies this id into the commands it records afterwards, and Render gets it back
    // through GetTexID.
    io.Fonts->SetTexID(static_cast<ImTextureID>(tex));
    return true;
}

void SdlRendererBackend::Render(SDL_Renderer* renderer, ImDrawData* data) {
    if (renderer == nullptr || data == nullptr || data->CmdListsCount == 0) return;
    if (!EnsureFontTexture(renderer)) return;

    // The renderer's clip before us, restored at the end.
    const SDL_bool hadClip = SDL_RenderIsClipEnabled(renderer);
    SDL_Rect oldClip{};
    SDL_RenderGetClipRect(renderer, &oldClip);

    const ImVec2 origin = data->DisplayPos;
    for (int n = 0; n < data->CmdListsCount; ++n) {
        const ImDrawList* list = data->CmdLists[n];
        const ImDrawVert* vertices = list->VtxBuffer.Data;
        const ImDrawIdx* indices = list->IdxBuffer.Data;
        for (const ImDrawCmd& cmd : list->CmdBuffer) {
            if (cmd.UserCallback) {
                // The reset value is a marker and not a callable function. It needs no work here,
                // as each draw below passes its own texture and sets its own clip.
                if (cmd.UserCallback != ImDrawCallback_ResetRenderState) cmd.UserCallback(list, &cmd);
                continue;
            }
            // ClipRect holds two corners, not a size. On a display 800 wide with origin 0, a clip
            // from -20 to 900 becomes 0 to 800; one wholly outside is skipped.
            const float x0 = std::max(cmd.ClipRect.x - origin.x, 0.0f);
            const float y0 = std::max(cmd.ClipRect.y - origin.y, 0.0f);
            const float x1 = std::min(cmd.ClipRect.z - origin.x, data->DisplaySize.x);
            const float y1 = std::min(cmd.ClipRect.w - origin.y, data->DisplaySize.y);
            if (x1 <= x0 || y1 <= y0) continue;
            SDL_Rect clip{static_cast<int>(std::floor(x0)), static_cast<int>(std::floor(y0)),
                          static_cast<int>(std::ceil(x1 - x0)), static_cast<int>(std::ceil(y1 - y0))};
            SDL_RenderSetClipRect(renderer, &clip);

            const ImDrawVert* first = vertices + cmd.VtxOffset;
            const int stride = static_cast<int>(sizeof(ImDrawVert));
            const float* xy = reinterpret_cast<const float*>(reinterpret_cast<const char*>(first) + offsetof(ImDrawVert, pos));
            const float* uv = reinterpret_cast<const float*>(reinterpret_cast<const char*>(first) + offsetof(ImDrawVert, uv));
            // ImU32 colours are R, G, B, A bytes in memory, as SDL_Color.
            const SDL_Color* col =
                reinterpret_cast<const SDL_Color*>(reinterpret_cast<const char*>(first) + offsetof(ImDrawVert, col));
            // Indices count from `first`, so only the vertices after the offset are passed: 70,000
            // with an offset of 65,000 leaves 5,000.
            SDL_RenderGeometryRaw(renderer, static_cast<SDL_Texture*>(cmd.GetTexID()), xy, stride, col, stride, uv,
                                  stride, list->VtxBuffer.Size - static_cast<int>(cmd.VtxOffset),
                                  indices + cmd.IdxOffset, static_cast<int>(cmd.ElemCount),
                                  static_cast<int>(sizeof(ImDrawIdx)));
        }
    }
    // Null turns clipping off, which restoring an empty rectangle would not do.
    SDL_RenderSetClipRect(renderer, hadClip ? &oldClip : nullptr);
}

}  // namespace engine::imgui
