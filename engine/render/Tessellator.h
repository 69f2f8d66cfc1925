// Anti-aliased shape geometry: each shape becomes a solid core plus a thin
// feather ring fading to transparent, so edges look smooth with a plain
// triangle rasteriser. Output appends to a triangle list.
#pragma once

#include <span>
#include <vector>

#include "engine/render/RenderTypes.h"

namespace engine {

struct Geometry {
    std::vector<Vertex> vertices;
    std::vector<int> indices;
    void Clear() { vertices.clear(); indices.clear(); }
};

namespace tess {

constexpr float kFeather = 1.0f;  // pixels of fade at every edge

// Segment count for a round shape of radius r (pixels).
int SegmentsFor(float radius);
void Circle(Geometry& g, Vector2 center, float radius, Color color);
void Ring(Geometry& g, Vector2 center, float radius, float width, Color color);
// Convex polygon, either winding.
void ConvexPolygon(Geometry& g, std::span<const Vector2> points, Color color);
// Closed outline of a convex polygon, centred on its edges.
void ClosedStroke(Geometry& g, std::span<const Vector2> points, float width, Color color);
void Line(Geometry& g, Vector2 a, Vector2 b, float width, Color color);
// Corner points of a rounded rectangle (clockwise on screen), radius clamped to half the shorter side.
std::vector<Vector2> RoundedRectPoints(Rect rect, float radius);

}  // namespace tess
}  // namespace engine
