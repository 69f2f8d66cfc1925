/*
 * Generates filled, sliced, simple and tiled image meshes and checks their geometry without a
 * scene or renderer. Filled shapes are judged by total area and centroid, which do not depend on
 * how the generator splits them into triangles. Other checks count vertices, four to a quad, or
 * read single vertices, and those depend on the order in which quads are emitted.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/ui/ImageMesh.h"

using namespace engine;

namespace {

// Area and centroid of the triangles of a mesh.
struct Coverage { float area = 0; Vector2 centroid; };
// Weights each triangle's centroid, (a + b + d) / 3, by its area. The absolute cross product makes
// winding irrelevant, while overlapping triangles count twice and so show up as excess area.
Coverage Measure(const VertexHelper& vh) {
    Coverage c;
    Vector2 sum;
    const auto& v = vh.vertices();
    const auto& idx = vh.indices();
    for (size_t i = 0; i + 2 < idx.size(); i += 3) {
        Vector2 a = v[idx[i]].position.xy(), b = v[idx[i + 1]].position.xy(), d = v[idx[i + 2]].position.xy();
        float area = std::fabs((b.x - a.x) * (d.y - a.y) - (d.x - a.x) * (b.y - a.y)) * 0.5f;
        c.area += area;
        sum += (a + b + d) * (area / 3.0f);
    }
    if (c.area > 0) c.centroid = sum / c.area;
    return c;
}

const Rect kRect{-100, -50, 200, 100};  // area 20000, centred at the origin

// The meaning of origin depends on the method: 0 is left for Horizontal, but bottom for Vertical,
// Radial180 and Radial360.
struct FillCase {
    const char* name;
    FillMethod method;
    int origin;
    bool clockwise;
    float fill;
    float areaFraction;
    int centroidSignX;  // -1, 0, 1: which side of the centre the filled part lies on
    int centroidSignY;
};

TEST(ImageMesh, FilledMethodsCoverTheirFraction) {
    // Radial cuts must follow the proportions of the rectangle, not true angles. For "radial360
    // eighth" the quadrant is 100 x 50: a true 45 degree cut from the centre would take 1250
    // units, but the expected 0.125 of 20000 is 2500, half the quadrant, so the cut runs along its
    // diagonal.
    const FillCase cases[] = {
        {"horizontal left half", FillMethod::Horizontal, 0, true, 0.5f, 0.5f, -1, 0},
        {"horizontal right quarter", FillMethod::Horizontal, 1, true, 0.25f, 0.25f, 1, 0},
        {"vertical bottom", FillMethod::Vertical, 0, true, 0.3f, 0.3f, 0, -1},
        {"vertical top", FillMethod::Vertical, 1, true, 0.6f, 0.6f, 0, 1},
        {"radial90 diagonal", FillMethod::Radial90, 0, true, 0.5f, 0.5f, 0, 0},
        {"radial180 half", FillMethod::Radial180, 0, true, 0.5f, 0.5f, -1, 0},
        {"radial180 quarter", FillMethod::Radial180, 0, true, 0.25f, 0.25f, -1, -1},
        {"radial180 quarter anticlockwise", FillMethod::Radial180, 0, false, 0.25f, 0.25f, 1, -1},
        {"radial180 from the left", FillMethod::Radial180, 1, true, 0.25f, 0.25f, -1, 1},
        {"radial180 from the top", FillMethod::Radial180, 2, true, 0.25f, 0.25f, 1, 1},
        {"radial180 from the right", FillMethod::Radial180, 3, true, 0.25f, 0.25f, 1, -1},
        {"radial360 quarter cw from bottom", FillMethod::Radial360, 0, true, 0.25f, 0.25f, -1, -1},
        {"radial360 quarter ccw from bottom", FillMethod::Radial360, 0, false, 0.25f, 0.25f, 1, -1},
        {"radial360 eighth", FillMethod::Radial360, 0, true, 0.125f, 0.125f, -1, -1},
        {"radial360 half from top", FillMethod::Radial360, 2, true, 0.5f, 0.5f, 1, 0},
        {"radial360 three quarters", FillMethod::Radial360, 0, true, 0.75f, 0.75f, 0, 0},
        {"radial360 full", FillMethod::Radial360, 0, true, 1.0f, 1.0f, 0, 0},
        {"nothing below 0.001", FillMethod::Radial360, 0, true, 0.0005f, 0.0f, 0, 0},
        {"over-full clamps", FillMethod::Horizontal, 0, true, 3.0f, 1.0f, 0, 0},
    };
    for (const auto& c : cases) {
        VertexHelper vh;
        ImageMeshParams p;
        p.type = ImageType::Filled;
        p.fillMethod = c.method;
        p.fillOrigin = c.origin;
        p.fillClockwise = c.clockwise;
        p.fillAmount = c.fill;
        GenerateFilledMesh(vh, kRect, nullptr, p);
        Coverage cov = Measure(vh);
        EXPECT_NEAR(cov.area / 20000.0f, c.areaFraction, 0.002f) << c.name;
        // The area tolerance of 0.002 would also accept a sliver of 0.0005, so only the vertex
        // count proves that nothing was drawn.
        if (c.areaFraction <= 0) {
            EXPECT_EQ(vh.currentVertCount(), 0) << c.name;
            continue;
        }
        auto sign = [](float v) { return std::fabs(v) < 0.5f ? 0 : (v < 0 ? -1 : 1); };
        // The zero signs in the skipped rows are not all real expectations: three quarters from
        // the bottom, clockwise, has its centroid near (-17, 8).
        if (c.method != FillMethod::Radial90 && !(c.method == FillMethod::Radial360 && c.fill >= 0.75f)) {
            EXPECT_EQ(sign(cov.centroid.x), c.centroidSignX) << c.name;
            EXPECT_EQ(sign(cov.centroid.y), c.centroidSignY) << c.name;
        }
    }
}

TEST(ImageMesh, HorizontalFillCutsTextureCoordinatesInProportion) {
    VertexHelper vh;
    ImageMeshParams p;
    p.type = ImageType::Filled;
    p.fillMethod = FillMethod::Horizontal;
    p.fillAmount = 0.25f;
    GenerateFilledMesh(vh, kRect, nullptr, p);
    ASSERT_EQ(vh.currentVertCount(), 4);
    float maxX = -1e9f, maxU = -1;
    for (const auto& v : vh.vertices()) {
        maxX = std::max(maxX, v.position.x);
        maxU = std::max(maxU, v.uv0.x);
    }
    // A quarter of 200 units from the left edge at -100 ends at -50. If only positions were cut,
    // maxU would stay 1 and the texture would be squeezed.
    EXPECT_NEAR(maxX, -50, 1e-4);
    EXPECT_NEAR(maxU, 0.25f, 1e-5);
}

TEST(ImageMesh, SlicedKeepsBordersAndDropsCentreWhenAsked) {
    SpriteInfo s;
    s.width = s.height = 100;
    s.border = {20, 20, 20, 20};
    VertexHelper vh;
    ImageMeshParams p;
    p.type = ImageType::Sliced;
    GenerateSlicedMesh(vh, {0, 0, 200, 100}, s, p);
    EXPECT_EQ(vh.currentVertCount(), 9 * 4);
    // The first column is the left border, 20 units wide, with its texture strip 0..0.2.
    float x1 = 0, u1 = 0;
    for (int i = 0; i < 4; ++i) {
        x1 = std::max(x1, vh.vertices()[i].position.x);
        u1 = std::max(u1, vh.vertices()[i].uv0.x);
    }
    EXPECT_NEAR(x1, 20, 1e-4);
    EXPECT_NEAR(u1, 0.2f, 1e-5);
    vh.Clear();
    p.fillCenter = false;
    GenerateSlicedMesh(vh, {0, 0, 200, 100}, s, p);
    EXPECT_EQ(vh.currentVertCount(), 8 * 4);
    // Borders wider than the rectangle shrink in proportion.
    Vector4 b = AdjustedBorders({30, 10, 30, 10}, {0, 0, 40, 100});
    // The left and right borders need 60 units but have 40, so both scale by 40/60 to 20. The
    // vertical pair fits and stays at 10: each axis shrinks separately.
    EXPECT_NEAR(b.x, 20, 1e-4);
    EXPECT_NEAR(b.z, 20, 1e-4);
    EXPECT_NEAR(b.y, 10, 1e-4);
    // A sprite without border slices to one quad.
    vh.Clear();
    s.border = {};
    // fillCenter is still false here, yet the single quad must be drawn.
    GenerateSlicedMesh(vh, {0, 0, 200, 100}, s, p);
    EXPECT_EQ(vh.currentVertCount(), 4);
}

TEST(ImageMesh, SimplePreserveAspectAndTiled) {
    SpriteInfo s;
    s.width = 100;
    s.height = 50;  // 2:1
    VertexHelper vh;
    ImageMeshParams p;
    p.preserveAspect = true;
    GenerateSimpleMesh(vh, {-50, -50, 100, 100}, &s, p);
    Coverage c = Measure(vh);
    EXPECT_NEAR(c.area, 100 * 50, 1e-2);
    vh.Clear();
    s.width = s.height = 50;
    GenerateTiledMesh(vh, {0, 0, 120, 50}, s, p);  // 2.4 tiles wide: 3 quads, the last cut
    EXPECT_EQ(vh.currentVertCount(), 12);
    EXPECT_NEAR(Measure(vh).area, 120 * 50, 1e-2);
    // Vertex 8 + 2 is a right-hand corner of the third quad, which shows 20 of the tile's 50
    // units, hence 0.4.
    EXPECT_NEAR(vh.vertices()[8 + 2].uv0.x, 0.4f, 1e-4);
    vh.Clear();
    s.width = s.height = 1;  // a huge tile count falls back to one stretched quad
    // Tiling would take 100 million quads here.
    GenerateTiledMesh(vh, {0, 0, 10000, 10000}, s, p);
    EXPECT_EQ(vh.currentVertCount(), 4);
}

}  // namespace
