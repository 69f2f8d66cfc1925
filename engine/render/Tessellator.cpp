/*
 * Turns shapes into triangles appended to a caller's Geometry. Each draw function places rows of
 * vertices at set distances from the shape's edge, opaque inside and zero alpha outside, then
 * stitches neighbouring rows with quads so the rasteriser's colour interpolation produces the
 * fade. Polygons and closed strokes first pass through Oriented and then Normals, in that order,
 * because the normals point outwards for one winding only. Indices are offset by the vertex count
 * on entry, so many shapes can share one Geometry.
 */
#include "engine/render/Tessellator.h"

#include <algorithm>
#include <cmath>

namespace engine::tess {

namespace {
Color Transparent(Color c) { return {c.r, c.g, c.b, 0.0f}; }

// Returns the new vertex's index within the whole buffer, not within the current shape.
int Add(Geometry& g, Vector2 p, Color c) {
    g.vertices.push_back({p, c, {}});
    return static_cast<int>(g.vertices.size() - 1);
}
void Tri(Geometry& g, int a, int b, int c) {
    g.indices.push_back(a);
    g.indices.push_back(b);
    g.indices.push_back(c);
}
// The corners must run around the outline in order, since the split is along the a-c diagonal;
// swapping two of them would fold the quad over itself.
void Quad(Geometry& g, int a, int b, int c, int d) {
    Tri(g, a, b, c);
    Tri(g, c, d, a);
}

// Outward miter offsets of a convex polygon's vertices (counter-clockwise in
// math orientation after `points` are oriented).
std::vector<Vector2> Normals(const std::vector<Vector2>& p) {
    size_t n = p.size();
    std::vector<Vector2> out(n);
    for (size_t i = 0; i < n; ++i) {
        Vector2 prev = p[(i + n - 1) % n], cur = p[i], next = p[(i + 1) % n];
        Vector2 e0 = (cur - prev).normalized(), e1 = (next - cur).normalized();
        Vector2 n0{e0.y, -e0.x}, n1{e1.y, -e1.x};
        Vector2 m = (n0 + n1).normalized();
        // d is the cosine of half the turn between the two edges, so dividing by it pushes both
        // edges out by one full unit. At a square corner d is about 0.707 and the scale about
        // 1.414. At 0.25 or below the scale stays at 4, which also avoids dividing by zero.
        float d = Vector2::Dot(m, n0);
        float scale = d > 0.25f ? 1.0f / d : 4.0f;  // limit spikes at sharp corners
        out[i] = m * scale;
    }
    return out;
}

// Orients the polygon so that Normals() point outwards.
std::vector<Vector2> Oriented(std::span<const Vector2> pts) {
    std::vector<Vector2> p(pts.begin(), pts.end());
    // Shoelace sum, which is twice the signed area; only its sign is used. The unit square (0,0),
    // (1,0), (1,1), (0,1) gives 2 and keeps its order.
    float area = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        Vector2 a = p[i], b = p[(i + 1) % p.size()];
        area += a.x * b.y - b.x * a.y;
    }
    // With (y, -x) as the edge normal, outward needs positive signed area here.
    if (area < 0) std::reverse(p.begin(), p.end());
    return p;
}
}  // namespace

int SegmentsFor(float radius) {
    // One segment per 4 pixels of circumference, rounded up. Radius 50 gives 78.5, so 79 segments;
    // radius 5 gives 8, which is raised to 12.
    int s = static_cast<int>(std::ceil(2.0f * kPi * std::fabs(radius) / 4.0f));
    return std::clamp(s, 12, 256);
}

void Circle(Geometry& g, Vector2 c, float r, Color color) {
    // Written as a negated comparison so that a NaN radius is rejected along with zero and
    // negative ones.
    if (!(r > 0)) return;
    int n = SegmentsFor(r);
    float inner = std::max(r - kFeather * 0.5f, 0.0f), outer = r + kFeather * 0.5f;
    // A small circle fades overall instead of losing its core.
    Color core = color;
    // With radius 0.25 the inner radius is clamped to 0 and the core keeps a quarter of its alpha.
    if (r < kFeather) core.a *= r / kFeather;
    int center = Add(g, c, core);
    int first = static_cast<int>(g.vertices.size());
    for (int i = 0; i < n; ++i) {
        float a = 2 * kPi * i / n;
        Vector2 d{std::cos(a), std::sin(a)};
        Add(g, c + d * inner, core);
        Add(g, c + d * outer, Transparent(color));
    }
    for (int i = 0; i < n; ++i) {
        int j = (i + 1) % n;
        // Inner and outer vertices alternate after the centre, hence the stride of 2; j wraps to 0
        // so the last segment closes on the first.
        int ii = first + 2 * i, io = ii + 1, ji = first + 2 * j, jo = ji + 1;
        Tri(g, center, ii, ji);
        Quad(g, ii, io, jo, ji);
    }
}

void Ring(Geometry& g, Vector2 c, float r, float width, Color color) {
    if (!(r > 0) || !(width > 0)) return;
    // The outer edge sets the segment count because it has the longest arc.
    int n = SegmentsFor(r + width * 0.5f);
    float h = width * 0.5f;
    Color core = color;
    if (width < kFeather) core.a *= width / kFeather;
    // From the inside out: transparent, core, core, transparent. Radius 10 and width 4 give 7.5,
    // 8.5, 11.5 and 12.5.
    float radii[4] = {std::max(r - h - kFeather * 0.5f, 0.0f), std::max(r - h + kFeather * 0.5f, 0.0f),
                      r + h - kFeather * 0.5f, r + h + kFeather * 0.5f};
    // Below one feather of width the two core radii cross: radius 10 and width 0.5 give 10.25 and
    // 9.75. Both move to r, so the bands between rows don't overlap.
    if (radii[2] < radii[1]) radii[1] = radii[2] = r;
    int first = static_cast<int>(g.vertices.size());
    for (int i = 0; i < n; ++i) {
        float a = 2 * kPi * i / n;
        Vector2 d{std::cos(a), std::sin(a)};
        Add(g, c + d * radii[0], Transparent(color));
        Add(g, c + d * radii[1], core);
        Add(g, c + d * radii[2], core);
        Add(g, c + d * radii[3], Transparent(color));
    }
    for (int i = 0; i < n; ++i) {
        int a = first + 4 * i, b = first + 4 * ((i + 1) % n);
        for (int k = 0; k < 3; ++k) Quad(g, a + k, a + k + 1, b + k + 1, b + k);
    }
}

void ConvexPolygon(Geometry& g, std::span<const Vector2> pts, Color color) {
    if (pts.size() < 3) return;
    std::vector<Vector2> p = Oriented(pts);
    std::vector<Vector2> nrm = Normals(p);
    size_t n = p.size();
    int first = static_cast<int>(g.vertices.size());
    for (size_t i = 0; i < n; ++i) {
        // Even offsets from first hold the inset core and odd ones the transparent rim, so the
        // edge passes midway through the fade.
        Add(g, p[i] - nrm[i] * (kFeather * 0.5f), color);
        Add(g, p[i] + nrm[i] * (kFeather * 0.5f), Transparent(color));
    }
    // A fan over the core vertices from the first corner, which covers the shape correctly only if
    // it is convex. Four points give triangles 0-2-4 and 0-4-6, relative to first.
    for (size_t i = 1; i + 1 < n; ++i) Tri(g, first, first + 2 * static_cast<int>(i), first + 2 * static_cast<int>(i + 1));
    for (size_t i = 0; i < n; ++i) {
        int a = first + 2 * static_cast<int>(i), b = first + 2 * static_cast<int>((i + 1) % n);
        Quad(g, a, a + 1, b + 1, b);
    }
}

void ClosedStroke(Geometry& g, std::span<const Vector2> pts, float width, Color color) {
    if (pts.size() < 2 || !(width > 0)) return;
    std::vector<Vector2> p = Oriented(pts);
    std::vector<Vector2> nrm = Normals(p);
    size_t n = p.size();
    float h = std::max(width * 0.5f - kFeather * 0.5f, 0.0f);
    Color core = color;
    if (width < kFeather) core.a *= width / kFeather;
    // Distances along the miter normal, negative being inwards. Width 4 gives h = 1.5 and offsets
    // -2.5, -1.5, 1.5, 2.5; widths up to one feather give h = 0, leaving two fades that meet on
    // the edge.
    float offs[4] = {-(h + kFeather), -h, h, h + kFeather};
    int first = static_cast<int>(g.vertices.size());
    for (size_t i = 0; i < n; ++i) {
        for (int k = 0; k < 4; ++k) Add(g, p[i] + nrm[i] * offs[k], (k == 0 || k == 3) ? Transparent(color) : core);
    }
    for (size_t i = 0; i < n; ++i) {
        int a = first + 4 * static_cast<int>(i), b = first + 4 * static_cast<int>((i + 1) % n);
        for (int k = 0; k < 3; ++k) Quad(g, a + k, a + k + 1, b + k + 1, b + k);
    }
}

void Line(Geometry& g, Vector2 a, Vector2 b, float width, Color color) {
    Vector2 d = b - a;
    // Compares squared length, so segments shorter than about 0.0001 are dropped before
    // normalizing, where they have no usable direction.
    if (d.sqrMagnitude() < 1e-8f || !(width > 0)) return;
    d = d.normalized();
    Vector2 n{-d.y, d.x};
    Color core = color;
    if (width < kFeather) core.a *= width / kFeather;
    float h = std::max(width * 0.5f - kFeather * 0.5f, 0.0f);
    float offs[4] = {-(h + kFeather), -h, h, h + kFeather};
    // Ends extend by half a feather so that caps fade too.
    Vector2 ea = a - d * (kFeather * 0.5f), eb = b + d * (kFeather * 0.5f);
    int first = static_cast<int>(g.vertices.size());
    // Four vertices across the start, then four across the end in the same order, so vertex k
    // pairs with k + 4 when the quads are built.
    for (int k = 0; k < 4; ++k) Add(g, ea + n * offs[k], (k == 0 || k == 3) ? Transparent(color) : core);
    for (int k = 0; k < 4; ++k) Add(g, eb + n * offs[k], (k == 0 || k == 3) ? Transparent(color) : core);
    for (int k = 0; k < 3; ++k) Quad(g, first + k, first + k + 1, first + 4 + k + 1, first + 4 + k);
}

std::vector<Vector2> RoundedRectPoints(Rect r, float radius) {
    radius = std::clamp(radius, 0.0f, 0.5f * std::min(r.width, r.height));
    std::vector<Vector2> pts;
    if (radius < 0.5f) {
        return {{r.x, r.y}, {r.xMax(), r.y}, {r.xMax(), r.yMax()}, {r.x, r.yMax()}};
    }
    // A quarter of a full circle's segments for each corner. Radius 20 gives 32 / 4 = 8 segments,
    // thus 9 points per corner and 36 in all.
    int seg = std::max(3, SegmentsFor(radius) / 4);
    const Vector2 centers[4] = {{r.xMax() - radius, r.y + radius}, {r.xMax() - radius, r.yMax() - radius},
                                {r.x + radius, r.yMax() - radius}, {r.x + radius, r.y + radius}};
    const float start[4] = {-kPi / 2, 0, kPi / 2, kPi};
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i <= seg; ++i) {
            // i runs up to seg inclusive, so each arc contains both of its ends; the straight
            // sides are simply the gaps between one arc's last point and the next arc's first.
            float a = start[c] + (kPi / 2) * i / seg;
            pts.push_back(centers[c] + Vector2{std::cos(a), std::sin(a)} * radius);
        }
    return pts;
}

}  // namespace engine::tess
