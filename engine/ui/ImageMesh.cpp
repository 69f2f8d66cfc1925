/*
 * Turns a rectangle, an optional sprite and the image settings into coloured, textured quads.
 * GenerateImageMesh picks a generator by image type, and each one hands its quads to the vertex
 * helper through AddQuad without clearing it first, so the caller does that. Positions are in the
 * rectangle's own space, and texture coordinates run from 0 to 1 with v upwards. Corners are
 * ordered bottom-left, top-left, top-right, bottom-right throughout; the radial cuts address them
 * by that number. No state is kept between calls.
 */
#include "engine/ui/ImageMesh.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

float Lerp(float a, float b, float t) { return a + (b - a) * t; }
float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// Pairs position and texture corner by index, so a quad cut by RadialCut passes through as long as
// both arrays were cut alike.
void AddQuad(VertexHelper& vh, const Vector2 (&xy)[4], const Vector2 (&uv)[4], Color color) {
    UIVertex q[4];
    for (int i = 0; i < 4; ++i) {
        q[i].position = {xy[i].x, xy[i].y, 0};
        q[i].color = color;
        q[i].uv0 = {uv[i].x, uv[i].y, 0, 0};
    }
    vh.AddUIVertexQuad(q);
}

void AddQuad(VertexHelper& vh, Vector2 posMin, Vector2 posMax, Vector2 uvMin, Vector2 uvMax, Color color) {
    const Vector2 xy[4] = {{posMin.x, posMin.y}, {posMin.x, posMax.y}, {posMax.x, posMax.y}, {posMax.x, posMin.y}};
    const Vector2 uv[4] = {{uvMin.x, uvMin.y}, {uvMin.x, uvMax.y}, {uvMax.x, uvMax.y}, {uvMax.x, uvMin.y}};
    AddQuad(vh, xy, uv, color);
}

// Cuts the quad `xy` (corners bl, tl, tr, br) by a ray from corner `corner`.
void RadialCut(Vector2 (&xy)[4], float cos, float sin, bool invert, int corner) {
    // i0 is the pivot and stays put, i2 is the corner opposite. With an even pivot i1 lies across
    // the vertical side and i3 across the horizontal one; with an odd pivot they swap, hence the
    // two mirrored branches. `invert` keeps the part between the ray and the vertical side,
    // otherwise the part between the ray and the horizontal side is kept.
    int i0 = corner, i1 = (corner + 1) % 4, i2 = (corner + 2) % 4, i3 = (corner + 3) % 4;
    if ((corner & 1) == 1) {
        if (sin > cos) {
            // Dividing by the larger of the two stretches the ray until it meets the quad's edge;
            // the smaller one becomes the fraction along that edge. The ray leaves through the top
            // or bottom edge here, and through a side when cos is larger.
            cos /= sin;
            sin = 1;
            if (invert) {
                xy[i1].x = Lerp(xy[i0].x, xy[i2].x, cos);
                xy[i2].x = xy[i1].x;
            }
        } else if (cos > sin) {
            sin /= cos;
            cos = 1;
            if (!invert) {
                xy[i2].y = Lerp(xy[i0].y, xy[i2].y, sin);
                xy[i3].y = xy[i2].y;
            }
        } else {
            // At exactly 45 degrees the ray ends in the opposite corner, and the kept part is half
            // the quad.
            cos = 1;
            sin = 1;
        }
        // Reads the coordinate of i2 that the branch above left alone, so the earlier writes do
        // not disturb it.
        if (!invert) xy[i3].x = Lerp(xy[i0].x, xy[i2].x, cos);
        else xy[i1].y = Lerp(xy[i0].y, xy[i2].y, sin);
    } else {
        if (cos > sin) {
            sin /= cos;
            cos = 1;
            if (!invert) {
                xy[i1].y = Lerp(xy[i0].y, xy[i2].y, sin);
                xy[i2].y = xy[i1].y;
            }
        } else if (sin > cos) {
            cos /= sin;
            sin = 1;
            if (invert) {
                xy[i2].x = Lerp(xy[i0].x, xy[i2].x, cos);
                xy[i3].x = xy[i2].x;
            }
        } else {
            cos = 1;
            sin = 1;
        }
        if (invert) xy[i3].y = Lerp(xy[i0].y, xy[i2].y, sin);
        else xy[i1].x = Lerp(xy[i0].x, xy[i2].x, cos);
    }
}

// Returns false when there is nothing to draw. Worked case: corner 0, clockwise, fill 0.25 gives
// 67.5 degrees, so cos becomes 0.414 and sin 1; on a unit quad i2 and i3 both land on (0.414, 1),
// leaving a triangle against the left side.
bool RadialCut(Vector2 (&xy)[4], Vector2 (&uv)[4], float fill, bool invert, int corner) {
    if (fill < 0.001f) return false;
    // A clockwise sweep starts at the vertical side for corners 0 and 2 but at the horizontal side
    // for 1 and 3, so the sense flips for odd corners.
    if ((corner & 1) == 1) invert = !invert;
    if (!invert && fill > 0.999f) return true;
    float angle = Clamp01(fill);
    // The angle is measured from the horizontal side, while an inverted fill grows from the
    // vertical one. A full inverted fill gives angle 0, which moves no corner.
    if (invert) angle = 1.0f - angle;
    angle *= 90.0f * kDeg2Rad;
    float c = std::cos(angle), s = std::sin(angle);
    // Both arrays are cut by the same fractions, so the texture is cropped and not distorted. The
    // angle applies to the quad as if it were square: 45 degrees meets the far corner at any
    // aspect.
    RadialCut(xy, c, s, invert, corner);
    RadialCut(uv, c, s, invert, corner);
    return true;
}

}  // namespace

// Shrinks opposite borders in proportion when they do not fit: left 20 and right 40 in a width of
// 30 become 10 and 20. Each axis is handled on its own, and the test for a positive sum avoids
// dividing by zero.
Vector4 AdjustedBorders(Vector4 b, Rect rect) {
    float sx = b.x + b.z, sy = b.y + b.w;
    if (rect.width < sx && sx > 0) {
        float f = rect.width / sx;
        b.x *= f;
        b.z *= f;
    }
    if (rect.height < sy && sy > 0) {
        float f = rect.height / sy;
        b.y *= f;
        b.w *= f;
    }
    return b;
}

// Shrinks one side so that the rectangle gets the given aspect, and shares the freed space by the
// pivot. A 200 by 100 rectangle with aspect 1 becomes 100 wide, moved right by 50 at pivot 0.5. An
// aspect or height that is not above zero, NaN included, leaves it unchanged.
Rect PreserveAspectRect(Rect r, Vector2 pivot, float aspect) {
    if (!(aspect > 0) || !(r.height > 0)) return r;
    float rectAspect = r.width / r.height;
    if (aspect > rectAspect) {
        float h = r.width / aspect;
        r.y += (r.height - h) * pivot.y;
        r.height = h;
    } else {
        float w = r.height * aspect;
        r.x += (r.width - w) * pivot.x;
        r.width = w;
    }
    return r;
}

void GenerateSimpleMesh(VertexHelper& vh, Rect r, const SpriteInfo* sprite, const ImageMeshParams& p) {
    if (sprite && p.preserveAspect && sprite->height > 0) {
        // The rectangle's origin is its pivot, so the pivot can be read back from it: x -50 at
        // width 200 means 0.25. A zero size falls back to the middle.
        Vector2 pivot{r.width != 0 ? -r.x / r.width : 0.5f, r.height != 0 ? -r.y / r.height : 0.5f};
        r = PreserveAspectRect(r, pivot, static_cast<float>(sprite->width) / sprite->height);
    }
    AddQuad(vh, {r.x, r.y}, {r.xMax(), r.yMax()}, {0, 0}, {1, 1}, p.color);
}

void GenerateSlicedMesh(VertexHelper& vh, Rect r, const SpriteInfo& s, const ImageMeshParams& p) {
    if (!s.hasBorder() || s.width <= 0 || s.height <= 0) {
        ImageMeshParams q = p;
        // Sliced images ignore preserveAspect, so the fallback to a single quad must as well.
        q.preserveAspect = false;
        GenerateSimpleMesh(vh, r, &s, q);
        return;
    }
    // Sprite pixels per rectangle unit: at 200 pixels per unit a 20 pixel border is 10 units wide.
    // The floor on the multiplier keeps a zero from reaching the division.
    float unit = (s.pixelsPerUnit / 100.0f) * std::max(p.pixelsPerUnitMultiplier, 1e-4f);
    Vector4 b = AdjustedBorders({s.border.x / unit, s.border.y / unit, s.border.z / unit, s.border.w / unit}, r);
    float xs[4] = {r.x, r.x + b.x, r.xMax() - b.z, r.xMax()};
    float ys[4] = {r.y, r.y + b.y, r.yMax() - b.w, r.yMax()};
    // Taken from the unadjusted border: when the rectangle is too small, the whole corner art is
    // squeezed and not cropped.
    float us[4] = {0, s.border.x / s.width, 1 - s.border.z / s.width, 1};
    float vs[4] = {0, s.border.y / s.height, 1 - s.border.w / s.height, 1};
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 3; ++y) {
            if (!p.fillCenter && x == 1 && y == 1) continue;
            AddQuad(vh, {xs[x], ys[y]}, {xs[x + 1], ys[y + 1]}, {us[x], vs[y]}, {us[x + 1], vs[y + 1]}, p.color);
        }
}

// Repeats the whole sprite from the bottom-left corner. Borders, fillCenter and preserveAspect
// have no effect here.
void GenerateTiledMesh(VertexHelper& vh, Rect r, const SpriteInfo& s, const ImageMeshParams& p) {
    float unit = (s.pixelsPerUnit / 100.0f) * std::max(p.pixelsPerUnitMultiplier, 1e-4f);
    float tw = s.width / unit, th = s.height / unit;
    if (!(tw > 0) || !(th > 0) || r.width <= 0 || r.height <= 0) return;
    // Guard against absurd tile counts from tiny sprites on huge rectangles.
    const long kMaxTiles = 4096;
    long nx = static_cast<long>(std::ceil(r.width / tw)), ny = static_cast<long>(std::ceil(r.height / th));
    // Past the cap one stretched quad stands in for the tiles, which keeps a mesh to at most 16384
    // tile vertices.
    if (nx * ny > kMaxTiles) {
        AddQuad(vh, {r.x, r.y}, {r.xMax(), r.yMax()}, {0, 0}, {1, 1}, p.color);
        return;
    }
    for (long iy = 0; iy < ny; ++iy)
        for (long ix = 0; ix < nx; ++ix) {
            float x0 = r.x + ix * tw, y0 = r.y + iy * th;
            float x1 = std::min(x0 + tw, r.xMax()), y1 = std::min(y0 + th, r.yMax());
            // The last column and row are cropped along with their texture: tiles 100 wide in a
            // width of 250 give three columns, the last 50 wide with u ending at 0.5.
            AddQuad(vh, {x0, y0}, {x1, y1}, {0, 0}, {(x1 - x0) / tw, (y1 - y0) / th}, p.color);
        }
}

// Crops straight fills by moving an edge and radial fills by cutting quads. preserveAspect is
// applied first, so the fill is a share of the fitted rectangle, not of the full one.
void GenerateFilledMesh(VertexHelper& vh, Rect r, const SpriteInfo* sprite, const ImageMeshParams& p) {
    float fill = p.fillAmount;
    if (!(fill >= 0.001f)) return;  // also rejects NaN
    fill = Clamp01(fill);
    if (sprite && p.preserveAspect && sprite->height > 0) {
        Vector2 pivot{r.width != 0 ? -r.x / r.width : 0.5f, r.height != 0 ? -r.y / r.height : 0.5f};
        r = PreserveAspectRect(r, pivot, static_cast<float>(sprite->width) / sprite->height);
    }
    float vx0 = r.x, vy0 = r.y, vx1 = r.xMax(), vy1 = r.yMax();
    float tx0 = 0, ty0 = 0, tx1 = 1, ty1 = 1;
    if (p.fillMethod == FillMethod::Horizontal) {
        float f = (tx1 - tx0) * fill;
        // Origin 1 fills from the right, any other value from the left. Position and texture move
        // together, so the sprite is revealed and not squeezed: a quarter fill from the right
        // shows u from 0.75 to 1.
        if (p.fillOrigin == 1) {
            vx0 = vx1 - (vx1 - vx0) * fill;
            tx0 = tx1 - f;
        } else {
            vx1 = vx0 + (vx1 - vx0) * fill;
            tx1 = tx0 + f;
        }
    } else if (p.fillMethod == FillMethod::Vertical) {
        float f = (ty1 - ty0) * fill;
        if (p.fillOrigin == 1) {
            vy0 = vy1 - (vy1 - vy0) * fill;
            ty0 = ty1 - f;
        } else {
            vy1 = vy0 + (vy1 - vy0) * fill;
            ty1 = ty0 + f;
        }
    }
    Vector2 xy[4] = {{vx0, vy0}, {vx0, vy1}, {vx1, vy1}, {vx1, vy0}};
    Vector2 uv[4] = {{tx0, ty0}, {tx0, ty1}, {tx1, ty1}, {tx1, ty0}};
    bool radial = p.fillMethod != FillMethod::Horizontal && p.fillMethod != FillMethod::Vertical;
    // Straight fills are already cropped by now, and a full radial fill needs no cut.
    if (!radial || fill >= 1.0f) {
        AddQuad(vh, xy, uv, p.color);
        return;
    }
    // Brings any origin into 0 to 3, negatives too: -1 becomes 3. It indexes the table below.
    int origin = ((p.fillOrigin % 4) + 4) % 4;
    // Writes the part of the rectangle between the given fractions, with its matching texture
    // part, in the corner order RadialCut expects.
    auto sub = [&](float fx0, float fx1, float fy0, float fy1, Vector2(&oxy)[4], Vector2(&ouv)[4]) {
        oxy[0] = {Lerp(vx0, vx1, fx0), Lerp(vy0, vy1, fy0)};
        oxy[1] = {oxy[0].x, Lerp(vy0, vy1, fy1)};
        oxy[2] = {Lerp(vx0, vx1, fx1), oxy[1].y};
        oxy[3] = {oxy[2].x, oxy[0].y};
        ouv[0] = {Lerp(tx0, tx1, fx0), Lerp(ty0, ty1, fy0)};
        ouv[1] = {ouv[0].x, Lerp(ty0, ty1, fy1)};
        ouv[2] = {Lerp(tx0, tx1, fx1), ouv[1].y};
        ouv[3] = {ouv[2].x, ouv[0].y};
    };
    if (p.fillMethod == FillMethod::Radial90) {
        // Here the origin is itself the number of the pivot corner.
        if (RadialCut(xy, uv, fill, p.fillClockwise, origin)) AddQuad(vh, xy, uv, p.color);
        return;
    }
    if (p.fillMethod == FillMethod::Radial180) {
        // Per origin (Bottom, Left, Top, Right): the half swept first clockwise and
        // the second one, as (x0, x1, y0, y1) fractions, and the pivot corner of each
        // half (0 bottom-left, 1 top-left, 2 top-right, 3 bottom-right).
        struct Half { float fx0, fx1, fy0, fy1; int corner; };
        static const Half kHalves[4][2] = {
            {{0, 0.5f, 0, 1, 3}, {0.5f, 1, 0, 1, 0}},    // Bottom: left, then right
            {{0, 1, 0.5f, 1, 0}, {0, 1, 0, 0.5f, 1}},    // Left: top, then bottom
            {{0.5f, 1, 0, 1, 1}, {0, 0.5f, 0, 1, 2}},    // Top: right, then left
            {{0, 1, 0, 0.5f, 2}, {0, 1, 0.5f, 1, 3}},    // Right: bottom, then top
        };
        for (int side = 0; side < 2; ++side) {
            const Half& h = kHalves[origin][side];
            Vector2 qxy[4], quv[4];
            sub(h.fx0, h.fx1, h.fy0, h.fy1, qxy, quv);
            // Clockwise fills the first half first; anticlockwise the second.
            float val = p.fillClockwise ? fill * 2 - side : fill * 2 - (1 - side);
            if (RadialCut(qxy, quv, Clamp01(val), p.fillClockwise, h.corner)) AddQuad(vh, qxy, quv, p.color);
        }
        return;
    }
    for (int corner = 0; corner < 4; ++corner) {
        // Quadrants carry the number of the corner they lie at, so the image's centre is the
        // opposite corner of each, (corner + 2) % 4.
        float fx0 = corner < 2 ? 0.0f : 0.5f, fx1 = corner < 2 ? 0.5f : 1.0f;
        float fy0 = (corner == 0 || corner == 3) ? 0.0f : 0.5f, fy1 = (corner == 0 || corner == 3) ? 0.5f : 1.0f;
        Vector2 qxy[4], quv[4];
        sub(fx0, fx1, fy0, fy1, qxy, quv);
        // The remainder is the quadrant's turn in a clockwise sweep, reversed for the other
        // direction. At fill 0.6 clockwise with origin 0, quadrants 0 and 1 are full, 2 gets 0.4
        // and 3 nothing. Origins 0 to 3 start at the bottom, right, top and left, which is not the
        // order of the half fills above.
        float val = p.fillClockwise ? fill * 4 - ((corner + origin) % 4) : fill * 4 - (3 - ((corner + origin) % 4));
        if (RadialCut(qxy, quv, Clamp01(val), p.fillClockwise, (corner + 2) % 4)) AddQuad(vh, qxy, quv, p.color);
    }
}

void GenerateImageMesh(VertexHelper& vh, Rect rect, const SpriteInfo* sprite, const ImageMeshParams& p) {
    if (!sprite) {
        // Slicing and tiling need the sprite's size, so without a sprite they come out as one
        // plain quad; a fill works on the rectangle alone.
        if (p.type == ImageType::Filled) GenerateFilledMesh(vh, rect, nullptr, p);
        else AddQuad(vh, {rect.x, rect.y}, {rect.xMax(), rect.yMax()}, {0, 0}, {1, 1}, p.color);
        return;
    }
    switch (p.type) {
        case ImageType::Simple: GenerateSimpleMesh(vh, rect, sprite, p); break;
        case ImageType::Sliced: GenerateSlicedMesh(vh, rect, *sprite, p); break;
        case ImageType::Tiled: GenerateTiledMesh(vh, rect, *sprite, p); break;
        case ImageType::Filled: GenerateFilledMesh(vh, rect, sprite, p); break;
    }
}

}  // namespace engine
