// The drawing interface every backend implements: the SDL2 renderer for
// windows, screenshots and benchmarks, and the headless recorder for tests.
// All coordinates are output pixels (origin top-left, y down); cameras and
// canvases convert from world and UI units before calling in.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/render/RenderTypes.h"

namespace engine {

struct SpriteDraw {
    std::string address;         // sprite address; the placeholder stands in when no file exists
    Rect dest;                   // pixel rectangle the whole image maps to (before rotation)
    float rotation = 0.0f;       // degrees, clockwise on screen, about `pivot`
    Vector2 pivot{0.5f, 0.5f};   // normalised inside `dest`
    Color tint = Color::white();
    bool flipX = false;
    bool flipY = false;
};

class RenderBackend {
public:
    virtual ~RenderBackend() = default;

    virtual Vector2Int OutputSize() const = 0;
    virtual void BeginFrame(Color clear) = 0;
    virtual void EndFrame() = 0;

    virtual void FillCircle(Vector2 center, float radius, Color color) = 0;
    virtual void StrokeCircle(Vector2 center, float radius, float width, Color color) = 0;
    virtual void FillRoundedRect(Rect rect, float radius, Color color) = 0;
    virtual void StrokeRoundedRect(Rect rect, float radius, float width, Color color) = 0;
    virtual void DrawLine(Vector2 a, Vector2 b, float width, Color color) = 0;
    // Convex polygon, points in either winding.
    virtual void FillPolygon(std::span<const Vector2> points, Color color) = 0;
    virtual void DrawSprite(const SpriteDraw& sprite) = 0;
    // A triangle list; `address` empty draws untextured (vertex colours only).
    virtual void DrawMesh(std::string_view address, std::span<const Vertex> vertices,
                          std::span<const int> indices) = 0;
    // Text laid out inside `box` by `style` (anchor, wrap, rich-text tags).
    virtual void DrawText(std::string_view text, Rect box, const TextStyle& style) = 0;
    // Limits later draws to `rect` (scroll-view masks); nullopt lifts it.
    virtual void SetClip(std::optional<Rect> rect) = 0;
};

}  // namespace engine
