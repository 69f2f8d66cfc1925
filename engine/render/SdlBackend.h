// The SDL2 backend: anti-aliased shapes through SDL_RenderGeometry, sprites
// from image files (SDL2_image) or procedural placeholders, text through
// SDL2_ttf with a Latin and a CJK face found at run time, PNG screenshots.
// It draws into a renderer it does not own; SoftwareSurface gives a
// window-less renderer for tests, benchmarks and headless screenshots.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "engine/render/RenderBackend.h"
#include "engine/render/RichText.h"

struct SDL_Renderer;
struct SDL_Surface;

namespace engine {

// Where the faces come from. $GAME_FONT_LATIN and $GAME_FONT_CJK override;
// then the usual Debian paths (DejaVu Sans, WenQuanYi Micro Hei, Noto CJK);
// then any .ttf/.ttc/.otf under the system font folders.
std::optional<std::filesystem::path> FindFontFile(FontFace face);

class SdlBackend final : public RenderBackend {
public:
    explicit SdlBackend(SDL_Renderer* renderer);
    ~SdlBackend() override;
    SdlBackend(const SdlBackend&) = delete;
    SdlBackend& operator=(const SdlBackend&) = delete;

    SDL_Renderer* renderer() const;
    // Measures with the real fonts (falls back to the approximation without them).
    TextMeasurer& Measurer();
    // Whether a face could be opened.
    bool HasFont(FontFace face);

    // Writes the renderer's current output to a PNG file. False with a reason
    // in `error` when reading back or writing fails.
    bool SaveScreenshot(const std::filesystem::path& file, std::string* error = nullptr);

    // Cached strings and sprite textures (for diagnostics and tests).
    size_t CachedTextCount() const;
    size_t CachedSpriteCount() const;
    // Drops every cached texture (after a display reset, or to free memory).
    void ClearCaches();

    Vector2Int OutputSize() const override;
    void BeginFrame(Color clear) override;
    void EndFrame() override;
    void FillCircle(Vector2 center, float radius, Color color) override;
    void StrokeCircle(Vector2 center, float radius, float width, Color color) override;
    void FillRoundedRect(Rect rect, float radius, Color color) override;
    void StrokeRoundedRect(Rect rect, float radius, float width, Color color) override;
    void DrawLine(Vector2 a, Vector2 b, float width, Color color) override;
    void FillPolygon(std::span<const Vector2> points, Color color) override;
    void DrawSprite(const SpriteDraw& sprite) override;
    void DrawMesh(std::string_view address, std::span<const Vertex> vertices, std::span<const int> indices) override;
    void DrawText(std::string_view text, Rect box, const TextStyle& style) override;
    void SetClip(std::optional<Rect> rect) override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// A software renderer drawing into an RGBA surface: no window, no display.
class SoftwareSurface {
public:
    SoftwareSurface(int width, int height);
    ~SoftwareSurface();
    SoftwareSurface(const SoftwareSurface&) = delete;
    SoftwareSurface& operator=(const SoftwareSurface&) = delete;

    bool ok() const { return renderer_ != nullptr; }
    SDL_Renderer* renderer() const { return renderer_; }
    int width() const { return width_; }
    int height() const { return height_; }
    // Pixel at (x, y) (top-left origin) as straight RGBA.
    Color PixelAt(int x, int y) const;

private:
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    int width_, height_;
};

// Writes a renderer's output to PNG (used by SdlBackend::SaveScreenshot and by
// the app's --screenshot option).
bool SaveRendererPng(SDL_Renderer* renderer, const std::filesystem::path& file, std::string* error = nullptr);

}  // namespace engine
