// Mesh generation of the UI image: simple, sliced, tiled and filled
// (horizontal, vertical, radial 90, 180 and 360) over a rectangle, as pure
// functions so that custom image components can reuse and extend them.
#pragma once

#include <cstdint>

#include "engine/render/RenderTypes.h"
#include "engine/ui/VertexHelper.h"

namespace engine {

enum class ImageType : uint8_t { Simple, Sliced, Tiled, Filled };
enum class FillMethod : uint8_t { Horizontal, Vertical, Radial90, Radial180, Radial360 };
// Fill origins, by method: horizontal Left 0 / Right 1; vertical Bottom 0 / Top 1;
// radial 90 BottomLeft 0, TopLeft 1, TopRight 2, BottomRight 3; radial 180
// Bottom 0, Left 1, Top 2, Right 3; radial 360 Bottom 0, Right 1, Top 2, Left 3.
struct ImageMeshParams {
    ImageType type = ImageType::Simple;
    FillMethod fillMethod = FillMethod::Radial360;
    int fillOrigin = 0;
    float fillAmount = 1.0f;
    bool fillClockwise = true;
    bool fillCenter = true;
    bool preserveAspect = false;
    Color color = Color::white();
    // Canvas reference pixels per unit / sprite pixels per unit multiplier.
    float pixelsPerUnitMultiplier = 1.0f;
};

// `rect` is the graphic's local rectangle; `sprite` null draws a plain quad in
// the colour. Appends to `vh` (callers clear it first).
void GenerateImageMesh(VertexHelper& vh, Rect rect, const SpriteInfo* sprite, const ImageMeshParams& p);

// Pieces, usable by derived images.
void GenerateSimpleMesh(VertexHelper& vh, Rect rect, const SpriteInfo* sprite, const ImageMeshParams& p);
void GenerateSlicedMesh(VertexHelper& vh, Rect rect, const SpriteInfo& sprite, const ImageMeshParams& p);
void GenerateTiledMesh(VertexHelper& vh, Rect rect, const SpriteInfo& sprite, const ImageMeshParams& p);
void GenerateFilledMesh(VertexHelper& vh, Rect rect, const SpriteInfo* sprite, const ImageMeshParams& p);
// The slice borders in local units, shrunk proportionally when they exceed the rectangle.
Vector4 AdjustedBorders(Vector4 border, Rect rect);
// The rectangle keeping the sprite's aspect inside `rect`, at `pivot`.
Rect PreserveAspectRect(Rect rect, Vector2 pivot, float spriteAspect);

}  // namespace engine
