#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "engine/physics2d/Layers.h"
#include "engine/physics2d/PhysicsWorld2D.h"

using namespace engine;

namespace {

ColliderDesc2D Desc(ShapeDef2D shape, Vector2 pos, float angle = 0.0f, int layer = 0, bool trigger = false,
                    Vector2 scale = {1, 1}) {
    ColliderDesc2D d;
    d.shape = shape;
    d.pose.position = pos;
    d.pose.angle = angle;
    d.pose.scale = scale;
    d.layer = layer;
    d.isTrigger = trigger;
    return d;
}

const ShapeDef2D kUnitCircle = ShapeDef2D::Circle(0.5f);
const ShapeDef2D kVerticalCapsule = ShapeDef2D::Capsule({1.0f, 3.0f});  // radius 0.5, segment +-1

struct PairCase {
    const char* name;
    ColliderDesc2D a, b;
    bool overlap;
    float distance;  // expected gap (0 when overlapping)
};

}  // namespace

TEST(PhysicsWorld2DShapes, PairsOfShapesOverlapAndDistance) {
    const PairCase cases[] = {
        {"circles apart", Desc(kUnitCircle, {0, 0}), Desc(kUnitCircle, {2, 0}), false, 1.0f},
        {"circles touching", Desc(kUnitCircle, {0, 0}), Desc(kUnitCircle, {1, 0}), true, 0.0f},
        {"circles nested", Desc(ShapeDef2D::Circle(2), {0, 0}), Desc(kUnitCircle, {0.2f, 0}), true, 0.0f},
        {"circle scaled by larger axis", Desc(kUnitCircle, {0, 0}, 0, 0, false, {3, 1}), Desc(kUnitCircle, {1.9f, 0}),
         true, 0.0f},
        {"circle offset", Desc(ShapeDef2D::Circle(0.5f, {2, 0}), {0, 0}), Desc(kUnitCircle, {3.5f, 0}), false, 0.5f},
        {"circle beside capsule side", Desc(kVerticalCapsule, {0, 0}), Desc(kUnitCircle, {1.5f, 0.9f}), false,
         0.5f},
        {"circle over capsule cap", Desc(kVerticalCapsule, {0, 0}), Desc(kUnitCircle, {0, 1.9f}), true, 0.0f},
        {"circle off capsule cap", Desc(kVerticalCapsule, {0, 0}), Desc(kUnitCircle, {0, 3.0f}), false, 1.0f},
        {"horizontal capsule", Desc(ShapeDef2D::Capsule({3, 1}, CapsuleDirection2D::Horizontal), {0, 0}),
         Desc(kUnitCircle, {1.9f, 0}), true, 0.0f},
        {"rotated capsule", Desc(kVerticalCapsule, {0, 0}, 90.0f), Desc(kUnitCircle, {2.4f, 0}), false, 0.4f},
        {"short capsule is a circle", Desc(ShapeDef2D::Capsule({2, 1}), {0, 0}), Desc(kUnitCircle, {0, 1.6f}),
         false, 0.1f},
        {"capsules crossing", Desc(kVerticalCapsule, {0, 0}), Desc(kVerticalCapsule, {0, 0}, 90.0f), true, 0.0f},
        {"box and circle apart", Desc(ShapeDef2D::Box({2, 2}), {0, 0}), Desc(kUnitCircle, {2, 0}), false, 0.5f},
        {"box corner and circle", Desc(ShapeDef2D::Box({2, 2}), {0, 0}), Desc(kUnitCircle, {1.3f, 1.3f}), true,
         0.0f},
        {"rotated box reaches further", Desc(ShapeDef2D::Box({2, 2}), {0, 0}, 45.0f), Desc(kUnitCircle, {1.8f, 0}),
         true, 0.0f},
        {"boxes apart", Desc(ShapeDef2D::Box({1, 1}), {0, 0}), Desc(ShapeDef2D::Box({1, 1}), {1.25f, 0}), false,
         0.25f},
        {"box scaled", Desc(ShapeDef2D::Box({1, 1}), {0, 0}, 0, 0, false, {4, 1}), Desc(kUnitCircle, {2.4f, 0}),
         true, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PhysicsWorld2D w;
        ColliderId a = w.Create(c.a), b = w.Create(c.b);
        EXPECT_EQ(w.Overlaps(a, b), c.overlap);
        EXPECT_EQ(w.Overlaps(b, a), c.overlap);
        EXPECT_NEAR(w.Distance(a, b), c.distance, 1e-4f);
    }
}

// SetPlacement defers the angle of a shape that does not turn with its
// owner. Every shape kind, placed by SetPlacement in one world and by SetPose
// with the rotation's angle in a twin, must report the same pose and bounds
// bit for bit, also when a shape starts to turn (an offset) while its angle
// is deferred.
TEST(PhysicsWorld2DPoses, SetPlacementMatchesSetPoseWithTheRotationsAngle) {
    const ShapeDef2D shapes[] = {ShapeDef2D::Circle(0.5f), ShapeDef2D::Circle(0.5f, {1.0f, 0.0f}),
                                 ShapeDef2D::Box({1.0f, 2.0f}), ShapeDef2D::Capsule({0.5f, 2.0f})};
    const ShapeDef2D offsetCircle = ShapeDef2D::Circle(0.5f, {0.0f, 1.5f});
    const Quaternion turns[] = {Quaternion::Euler(0, 0, 30),  Quaternion::Euler(0, 0, 200),
                                Quaternion::Euler(0, 0, 200), Quaternion::Euler(0, 0, 120),
                                Quaternion{-0.0f, 0.0f, 0.0f, -1.0f}, Quaternion::Euler(0, 0, -90)};
    auto same = [](const auto& a, const auto& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    for (const ShapeDef2D& shape : shapes) {
        PhysicsWorld2D placed, posed;
        ColliderDesc2D d;
        d.shape = shape;
        const ColliderId a = placed.Create(d), b = posed.Create(d);
        int step = 0;
        for (const Quaternion& q : turns) {
            SCOPED_TRACE(::testing::Message() << "shape kind " << static_cast<int>(shape.kind) << ", step " << step);
            const Vector2 position{0.25f * static_cast<float>(step), -1.0f}, scale{1.0f, 2.0f};
            placed.SetPlacement(a, position, q, scale);
            posed.SetPose(b, {position, PhysicsWorld2D::AngleAboutZ(q), scale});
            if (step == 3) {  // starts to turn while its angle may be deferred
                placed.SetShape(a, offsetCircle);
                posed.SetShape(b, offsetCircle);
            }
            const Pose2D pa = placed.Pose(a), pb = posed.Pose(b);
            EXPECT_TRUE(same(pa.position, pb.position) && same(pa.angle, pb.angle) && same(pa.scale, pb.scale));
            const Aabb2D ba = placed.Bounds(a), bb = posed.Bounds(b);
            EXPECT_TRUE(same(ba.min, bb.min) && same(ba.max, bb.max));
            ++step;
        }
    }
    EXPECT_NEAR(PhysicsWorld2D::AngleAboutZ(Quaternion::Euler(0, 0, -90)), 270.0f, 1e-3f);
}

// SetPosition keeps the angle and scale and the frame made for them: after
// a placement, a shape change and a disable / enable, moves by SetPosition
// must give the pose and bounds of SetPlacement with the same rotation and
// scale, bit for bit, in a tree and as a swept trigger.
TEST(PhysicsWorld2DPoses, SetPositionMatchesSetPlacementWithTheSameRotationAndScale) {
    const ShapeDef2D shapes[] = {ShapeDef2D::Circle(0.5f), ShapeDef2D::Circle(0.5f, {1.0f, 0.0f}),
                                 ShapeDef2D::Box({1.0f, 2.0f}, {0.5f, 0.0f}), ShapeDef2D::Capsule({0.5f, 2.0f})};
    const Quaternion q = Quaternion::Euler(0, 0, 35);
    const Vector2 scale{1.5f, 0.5f};
    auto same = [](const auto& a, const auto& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    for (bool swept : {false, true}) {
        for (const ShapeDef2D& shape : shapes) {
            PhysicsWorld2D placed, moved;
            if (swept) {
                placed.SetSweptTriggers(3, true);
                moved.SetSweptTriggers(3, true);
            }
            ColliderDesc2D d;
            d.shape = shape;
            d.layer = 3;
            d.isTrigger = swept;
            const ColliderId a = placed.Create(d), b = moved.Create(d);
            placed.SetPlacement(a, {0, 0}, q, scale);
            moved.SetPlacement(b, {0, 0}, q, scale);
            for (int step = 1; step <= 4; ++step) {
                SCOPED_TRACE(::testing::Message() << "swept " << swept << ", shape kind "
                                                  << static_cast<int>(shape.kind) << ", step " << step);
                if (step == 2) {  // a new frame, made for the kept angle and scale
                    placed.SetShape(a, ShapeDef2D::Box({2.0f, 1.0f}, {0.0f, 1.0f}));
                    moved.SetShape(b, ShapeDef2D::Box({2.0f, 1.0f}, {0.0f, 1.0f}));
                }
                if (step == 3) {
                    moved.SetEnabled(b, false);
                    moved.SetEnabled(b, true);
                }
                const Vector2 position{0.75f * static_cast<float>(step), -0.5f * static_cast<float>(step)};
                placed.SetPlacement(a, position, q, scale);
                moved.SetPosition(b, position);
                const Pose2D pa = placed.Pose(a), pb = moved.Pose(b);
                EXPECT_TRUE(same(pa.position, pb.position) && same(pa.angle, pb.angle) && same(pa.scale, pb.scale));
                const Aabb2D ba = placed.Bounds(a), bb = moved.Bounds(b);
                EXPECT_TRUE(same(ba.min, bb.min) && same(ba.max, bb.max));
                EXPECT_EQ(moved.OverlapPoint(b, {pa.position.x, pa.position.y}),
                          placed.OverlapPoint(a, {pa.position.x, pa.position.y}));
            }
        }
    }
}

TEST(PhysicsWorld2DQueries, OverlapCircleFiltersByMaskAndTriggersAndReportsClosestPoints) {
    PhysicsWorld2D w;
    int unit = LayerMask::NameToLayer("Unit");
    int bullet = LayerMask::NameToLayer("Bullet");
    ColliderId far = w.Create(Desc(kUnitCircle, {1.2f, 0}, 0, unit));
    ColliderId near = w.Create(Desc(kVerticalCapsule, {-0.8f, 0}, 0, unit));
    ColliderId trig = w.Create(Desc(kUnitCircle, {0, 0.5f}, 0, unit, true));
    ColliderId other = w.Create(Desc(kUnitCircle, {0, 0}, 0, bullet));
    ColliderId off = w.Create(Desc(kUnitCircle, {5, 5}, 0, unit));
    ColliderId disabled = w.Create(Desc(kUnitCircle, {0, 0}, 0, unit));
    w.SetEnabled(disabled, false);

    std::vector<OverlapHit2D> hits;
    uint32_t unitMask = LayerMask::GetMask({"Unit"});
    ASSERT_EQ(w.OverlapCircle({0, 0}, 0.8f, QueryFilter2D::Mask(unitMask), hits), 3);
    EXPECT_EQ(hits[0].collider, far) << "results come in creation order";
    EXPECT_EQ(hits[1].collider, near);
    EXPECT_EQ(hits[2].collider, trig);
    EXPECT_NEAR(hits[0].distance, 0.7f, 1e-5f);
    EXPECT_NEAR(hits[0].closestPoint.x, 0.7f, 1e-5f);
    EXPECT_NEAR(hits[1].distance, 0.3f, 1e-5f);
    EXPECT_NEAR(hits[1].closestPoint.x, -0.3f, 1e-5f);
    EXPECT_EQ(hits[2].distance, 0.0f) << "the centre lies inside";

    ASSERT_EQ(w.OverlapCircle({0, 0}, 0.8f, QueryFilter2D::Mask(unitMask, false), hits), 2);
    EXPECT_EQ(w.OverlapCircle({0, 0}, 0.8f, QueryFilter2D::Mask(unitMask), hits, 1), 1);
    EXPECT_EQ(hits[0].collider, far);
    ASSERT_EQ(w.OverlapCircle({0, 0}, 0.8f, QueryFilter2D::Mask(LayerMask::GetMask({"Bullet"})), hits), 1);
    EXPECT_EQ(hits[0].collider, other);
    EXPECT_EQ(w.OverlapCircle({0, 0}, 0.8f, QueryFilter2D::Mask(0), hits), 0);
    EXPECT_EQ(w.OverlapCircle({0, 0}, 0.8f, QueryFilter2D::Mask(LayerMask::GetMask({"NoSuchLayer"})), hits), 0);
    (void)off;
}

TEST(PhysicsWorld2DQueries, OverlapPointOnCellBoxes) {
    PhysicsWorld2D w;
    std::vector<ColliderId> cells;
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 3; ++y) cells.push_back(w.Create(Desc(ShapeDef2D::Box({1, 1}), {float(x), float(y)})));
    struct Case {
        Vector2 p;
        int cell;  // -1: none
    };
    const Case cases[] = {{{0, 0}, 0}, {{1.2f, 2.3f}, 5}, {{2.45f, -0.45f}, 6}, {{3.6f, 0}, -1}, {{-0.6f, 1}, -1}};
    std::vector<ColliderId> hits;
    for (const auto& c : cases) {
        w.OverlapPoint(c.p, {}, hits);
        if (c.cell < 0) {
            EXPECT_TRUE(hits.empty());
        } else {
            ASSERT_EQ(hits.size(), 1u);
            EXPECT_EQ(hits[0], cells[c.cell]);
            EXPECT_TRUE(w.OverlapPoint(cells[c.cell], c.p));
        }
    }
    // A rotated box: the corner region of its bounds is outside it.
    ColliderId diamond = w.Create(Desc(ShapeDef2D::Box({2, 2}), {10, 10}, 45.0f));
    EXPECT_TRUE(w.OverlapPoint(diamond, {11.3f, 10}));
    EXPECT_FALSE(w.OverlapPoint(diamond, {10.9f, 10.9f}));
    EXPECT_TRUE(w.OverlapPoint(diamond, {10.6f, 10.6f}));
}

TEST(PhysicsWorld2DQueries, ClosestPointOnEachShape) {
    PhysicsWorld2D w;
    ColliderId box = w.Create(Desc(ShapeDef2D::Box({2, 2}), {0, 0}));
    ColliderId cap = w.Create(Desc(kVerticalCapsule, {10, 0}));
    EXPECT_EQ(w.ClosestPoint(box, {0.5f, 0.5f}), (Vector2{0.5f, 0.5f}));
    Vector2 p = w.ClosestPoint(box, {3, 0.5f});
    EXPECT_NEAR(p.x, 1.0f, 1e-5f);
    EXPECT_NEAR(p.y, 0.5f, 1e-5f);
    p = w.ClosestPoint(cap, {10, 5});
    EXPECT_NEAR(p.x, 10.0f, 1e-5f);
    EXPECT_NEAR(p.y, 1.5f, 1e-5f);
    EXPECT_EQ(w.ClosestPoint(ColliderId{}, {4, 4}), (Vector2{4, 4}));
}

TEST(PhysicsWorld2DQueries, ShapeCastSortsLimitsAndMeasuresHits) {
    PhysicsWorld2D w;
    int move = LayerMask::NameToLayer("UnitMove");
    // Walkers queued along +x; the caster starts at the origin.
    ColliderId self = w.Create(Desc(kUnitCircle, {0, 0}, 0, move));
    ColliderId c3 = w.Create(Desc(kUnitCircle, {6, 0}, 0, move));
    ColliderId c1 = w.Create(Desc(kUnitCircle, {2, 0}, 0, move));
    ColliderId overlapping = w.Create(Desc(kUnitCircle, {0.5f, 0.5f}, 0, move));
    ColliderId c2 = w.Create(Desc(ShapeDef2D::Box({1, 1}), {4, 0.8f}, 0, move));
    ColliderId otherLayer = w.Create(Desc(kUnitCircle, {3, 0}, 0, 0));
    ColliderId beside = w.Create(Desc(kUnitCircle, {3, 1.2f}, 0, move));  // out of the swept path
    (void)otherLayer;
    (void)beside;
    std::vector<CastHit2D> hits;
    QueryFilter2D mask = QueryFilter2D::Mask(LayerMask::MaskOf(move));
    ASSERT_EQ(w.Cast(self, {1, 0}, 10.0f, mask, hits), 4);
    EXPECT_EQ(hits[0].collider, overlapping);
    EXPECT_EQ(hits[0].distance, 0.0f);
    EXPECT_EQ(hits[1].collider, c1);
    EXPECT_NEAR(hits[1].distance, 1.0f, 1e-3f);
    EXPECT_NEAR(hits[1].point.x, 1.5f, 1e-3f);
    EXPECT_NEAR(hits[1].normal.x, -1.0f, 1e-3f);
    EXPECT_NEAR(hits[1].centroid.x, 1.0f, 1e-3f);
    EXPECT_NEAR(hits[1].fraction, 0.1f, 1e-4f);
    EXPECT_EQ(hits[2].collider, c2);
    // The circle meets the box's corner region: from x = 3.5 the box spans y 0.3..1.3.
    EXPECT_NEAR(hits[2].distance, 3.5f - 0.4f, 1e-3f);
    EXPECT_EQ(hits[3].collider, c3);
    EXPECT_NEAR(hits[3].distance, 5.0f, 1e-3f);
    for (size_t i = 1; i < hits.size(); ++i) EXPECT_LE(hits[i - 1].distance, hits[i].distance);

    EXPECT_EQ(w.Cast(self, {1, 0}, 10.0f, mask, hits, 2), 2);
    EXPECT_EQ(hits[1].collider, c1) << "the limit keeps the nearest hits";
    EXPECT_EQ(w.Cast(self, {1, 0}, 0.9f, mask, hits), 1) << "short cast reaches only the overlapping one";
    EXPECT_EQ(w.Cast(self, {-1, 0}, 10.0f, mask, hits), 1);
    // Direction need not be normalised; a zero direction tests overlap only.
    EXPECT_EQ(w.Cast(self, {5, 0}, 10.0f, mask, hits), 4);
    EXPECT_EQ(w.Cast(self, {0, 0}, 10.0f, mask, hits), 1);
}

TEST(PhysicsWorld2DQueries, CastCollidersFindsTheHitsOfCastInItsOrder) {
    PhysicsWorld2D w;
    int move = LayerMask::NameToLayer("UnitMove");
    ColliderId self = w.Create(Desc(kUnitCircle, {0, 0}, 0, move));
    w.Create(Desc(kUnitCircle, {6, 0}, 0, move));
    w.Create(Desc(kUnitCircle, {2, 0}, 0, move));
    w.Create(Desc(kUnitCircle, {0.5f, 0.5f}, 0, move));
    w.Create(Desc(kUnitCircle, {-0.5f, -0.5f}, 0, move));  // overlapping too: order by creation at 0
    w.Create(Desc(ShapeDef2D::Box({1, 1}), {4, 0.8f}, 0, move));
    w.Create(Desc(ShapeDef2D::Capsule({1, 3}), {3, -1.5f}, 0, move));
    w.Create(Desc(kUnitCircle, {3, 0}, 0, 0));
    QueryFilter2D mask = QueryFilter2D::Mask(LayerMask::MaskOf(move));
    struct Case {
        Vector2 direction;
        float distance;
        int maxHits;
    };
    const Case cases[] = {{{1, 0}, 10.0f, PhysicsWorld2D::kNoLimit}, {{1, 0}, 10.0f, 3}, {{1, 0}, 0.9f, 10},
                          {{-1, 0}, 10.0f, 10}, {{0, 0}, 10.0f, 10}, {{1, 1}, 0.0f, 10}};
    std::vector<CastHit2D> full, lean;
    for (const Case& c : cases) {
        const int n = w.Cast(self, c.direction, c.distance, mask, full, c.maxHits);
        ASSERT_EQ(w.CastColliders(self, c.direction, c.distance, mask, lean, c.maxHits), n)
            << c.direction.x << "," << c.direction.y << " over " << c.distance;
        ASSERT_GT(n, 0);
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(lean[i].collider, full[i].collider) << "hit " << i;
            EXPECT_EQ(lean[i].userData, full[i].userData);
            EXPECT_EQ(lean[i].fraction, full[i].fraction);
            EXPECT_EQ(lean[i].distance, full[i].distance);
        }
    }
    EXPECT_EQ(w.CastColliders(ColliderId{}, {1, 0}, 10.0f, mask, lean), 0);
    EXPECT_TRUE(lean.empty());
}

// A crowd of circles with a few boxes and capsules among them, circles cast
// every way over short and long distances (overlapping, touching on the way,
// moving away, passing by): the lean cast finds the same hits at the same
// fractions as the detailed one.
TEST(PhysicsWorld2DQueries, CastCollidersOfCirclesAgreeWithCastInACrowd) {
    PhysicsWorld2D w;
    const int move = LayerMask::NameToLayer("UnitMove");
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> along(0.0f, 12.0f), across(-1.0f, 1.0f), size(0.2f, 0.9f),
        unit(-1.0f, 1.0f), reach(0.0f, 3.0f);
    std::vector<ColliderId> circles;
    for (int i = 0; i < 80; ++i) {
        const Vector2 at{along(rng), across(rng)};
        if (i % 8 == 7) {
            w.Create(Desc(i % 16 == 7 ? ShapeDef2D::Box({size(rng), size(rng)}) : ShapeDef2D::Capsule({0.5f, 1.4f}), at,
                          45.0f * unit(rng), move));
        } else {
            circles.push_back(w.Create(Desc(ShapeDef2D::Circle(0.5f * size(rng)), at, 0, move)));
        }
    }
    const QueryFilter2D mask = QueryFilter2D::Mask(LayerMask::MaskOf(move));
    size_t hits = 0, onTheWay = 0;
    for (int round = 0; round < 3; ++round) {
        for (ColliderId self : circles) {
            const Vector2 dir{unit(rng), unit(rng)};
            const float distance = round == 0 ? 0.05f * reach(rng) : reach(rng);
            std::vector<CastHit2D> full, lean;
            const int n = w.Cast(self, dir, distance, mask, full);
            ASSERT_EQ(w.CastColliders(self, dir, distance, mask, lean), n);
            for (int k = 0; k < n; ++k) {
                ASSERT_EQ(lean[k].collider, full[k].collider) << "hit " << k;
                ASSERT_EQ(lean[k].fraction, full[k].fraction) << "hit " << k;
                ASSERT_EQ(lean[k].distance, full[k].distance) << "hit " << k;
                onTheWay += full[k].fraction > 0.0f ? 1 : 0;
            }
            hits += static_cast<size_t>(n);
        }
    }
    EXPECT_GT(onTheWay, 50u) << "casts meet colliders on the way, not only at the start";
    EXPECT_GT(hits, 3u * onTheWay / 2) << "and overlap others at the start";
}

// Casts leave out what the filter does, whether the layer is looked up by
// its tree or, crowded and asked often, by its query grid: disabled,
// destroyed and re-layered colliders, triggers unless included, the one the
// filter ignores.
TEST(PhysicsWorld2DQueries, CastsLeaveOutWhatTheFilterDoes) {
    PhysicsWorld2D w;
    const int move = LayerMask::NameToLayer("UnitMove");
    const uint32_t mask = LayerMask::MaskOf(move);
    ColliderId self = w.Create(Desc(kUnitCircle, {0, 0}, 0, move));
    auto at = [&](float x, bool trigger = false) { return w.Create(Desc(kUnitCircle, {x, 0}, 0, move, trigger)); };
    ColliderId solid = at(1.5f), trigger = at(3.0f, true), disabled = at(4.5f), relayered = at(6.0f),
               destroyed = at(7.5f), madeTrigger = at(9.0f), ignored = at(10.5f), last = at(12.0f);
    w.SetEnabled(disabled, false);
    w.SetLayer(relayered, 0);
    w.Destroy(destroyed);
    w.SetTrigger(madeTrigger, true);
    struct Case {
        const char* name;
        int crowd;  // colliders of the layer away from the cast
    };
    for (const Case& c : {Case{"by the tree", 0}, Case{"by the query grid", 40}}) {
        SCOPED_TRACE(c.name);
        for (int i = 0; i < c.crowd; ++i) w.Create(Desc(kUnitCircle, {static_cast<float>(i), 50.0f}, 0, move));
        for (int round = 0; round < 6; ++round) {  // the grid is built once the layer is asked a few times
            for (bool triggers : {false, true}) {
                QueryFilter2D filter = QueryFilter2D::Mask(mask, triggers);
                filter.ignore = ignored;
                std::vector<ColliderId> expected = {solid};
                if (triggers) expected.push_back(trigger);
                if (triggers) expected.push_back(madeTrigger);
                expected.push_back(last);
                std::vector<CastHit2D> full, lean;
                w.Cast(self, {1, 0}, 20.0f, filter, full);
                w.CastColliders(self, {1, 0}, 20.0f, filter, lean);
                std::vector<ColliderId> got, gotLean;
                for (const CastHit2D& h : full) got.push_back(h.collider);
                for (const CastHit2D& h : lean) gotLean.push_back(h.collider);
                EXPECT_EQ(got, expected) << "triggers " << triggers << ", round " << round;
                EXPECT_EQ(gotLean, expected) << "triggers " << triggers << ", round " << round;
            }
        }
    }
}

TEST(PhysicsWorld2DQueries, BoxCastAgainstBoxIsExact) {
    PhysicsWorld2D w;
    ColliderId wall = w.Create(Desc(ShapeDef2D::Box({1, 4}), {5, 0}));
    std::vector<CastHit2D> hits;
    Pose2D start;
    ASSERT_EQ(w.CastShape(ShapeDef2D::Box({1, 1}), start, {1, 0}, 10.0f, {}, hits), 1);
    EXPECT_EQ(hits[0].collider, wall);
    EXPECT_NEAR(hits[0].distance, 4.0f, 2e-3f);
    EXPECT_NEAR(hits[0].normal.x, -1.0f, 1e-3f);
}

namespace {

struct Recorder {
    PhysicsWorld2D& world;
    std::vector<std::string> log;
    std::vector<ColliderId> ids;
    std::vector<std::string> names;
    std::function<void(const TriggerEvent2D&)> hook;

    std::string Name(ColliderId id) const {
        for (size_t i = 0; i < ids.size(); ++i)
            if (ids[i] == id) return names[i];
        return "?";
    }
    ColliderId Add(const std::string& name, ColliderDesc2D d) {
        ColliderId id = world.Create(d);
        ids.push_back(id);
        names.push_back(name);
        return id;
    }
    void Attach() {
        world.SetEventSink([this](const TriggerEvent2D& e) {
            const char* k = e.kind == TriggerEventKind::Enter ? "enter" : e.kind == TriggerEventKind::Exit ? "exit" : "stay";
            log.push_back(Name(e.self) + " " + k + " " + Name(e.other));
            if (hook) hook(e);
        });
    }
};

}  // namespace

TEST(PhysicsWorld2DTriggers, EnterStayExitInStableOrder) {
    PhysicsWorld2D w;
    Recorder r{w};
    r.Attach();
    ColliderId bullet = r.Add("bullet", Desc(kUnitCircle, {10, 0}, 0, 0, true));
    ColliderId unitA = r.Add("A", Desc(kVerticalCapsule, {0, 0}));
    ColliderId unitB = r.Add("B", Desc(kVerticalCapsule, {0.8f, 0}));
    r.Add("solid", Desc(kUnitCircle, {0.3f, 0}));  // two solids never make a contact
    w.SetReportStay(bullet, true);
    w.Step();
    EXPECT_TRUE(r.log.empty());
    w.SetPose(bullet, {{0.4f, 0}});
    w.Step();
    EXPECT_EQ(r.log, (std::vector<std::string>{"bullet enter A", "A enter bullet", "bullet enter B", "B enter bullet",
                                               "bullet enter solid", "solid enter bullet"}));
    r.log.clear();
    w.SetPose(bullet, {{1.6f, 0}});
    w.Step();
    EXPECT_EQ(r.log, (std::vector<std::string>{"bullet exit A", "A exit bullet", "bullet exit solid",
                                               "solid exit bullet", "bullet stay B"}));
    r.log.clear();
    w.Step();
    EXPECT_EQ(r.log, (std::vector<std::string>{"bullet stay B"}));
    ASSERT_EQ(w.Contacts().size(), 1u);
    EXPECT_EQ(w.Contacts()[0], (std::pair<ColliderId, ColliderId>{bullet, unitB}));
    (void)unitA;

    // Stays follow the flags as they change: none asked, then a new
    // collider asking, then gone.
    r.log.clear();
    w.SetReportStay(bullet, false);
    w.Step();
    EXPECT_TRUE(r.log.empty());
    ColliderDesc2D watcherDesc = Desc(kUnitCircle, {1.0f, -1.7f}, 0, 0, true);
    watcherDesc.reportStay = true;
    ColliderId watcher = r.Add("watcher", watcherDesc);  // touches B only
    w.Step();
    EXPECT_EQ(r.log, (std::vector<std::string>{"B enter watcher", "watcher enter B"}));
    r.log.clear();
    w.Step();
    EXPECT_EQ(r.log, (std::vector<std::string>{"watcher stay B"}));
    r.log.clear();
    w.Destroy(watcher);
    w.Step();
    EXPECT_EQ(r.log, (std::vector<std::string>{"B exit watcher"}));
    r.log.clear();
    w.SetReportStay(unitB, true);
    w.Step();
    EXPECT_EQ(r.log, (std::vector<std::string>{"B stay bullet"}));
}

TEST(PhysicsWorld2DTriggers, LayerMatrixAndTwoTriggers) {
    PhysicsWorld2D w;
    Recorder r{w};
    r.Attach();
    r.Add("t1", Desc(kUnitCircle, {0, 0}, 0, 1, true));
    r.Add("t2", Desc(kUnitCircle, {0.5f, 0}, 0, 2, true));
    r.Add("s", Desc(kUnitCircle, {-0.8f, 0}, 0, 3));
    w.SetLayerCollision(1, 3, false);
    EXPECT_FALSE(w.LayersCollide(3, 1));
    w.Step();
    EXPECT_EQ(r.log, (std::vector<std::string>{"t1 enter t2", "t2 enter t1"}));
    r.log.clear();
    w.SetLayerCollision(1, 3, true);
    w.SetLayerCollision(1, 2, false);
    w.Step();
    EXPECT_EQ(r.log, (std::vector<std::string>{"t1 exit t2", "t2 exit t1", "t1 enter s", "s enter t1"}));
}

TEST(PhysicsWorld2DTriggers, DestroyedInsideCallbackSkipsItsEventsAndTellsTheOthers) {
    PhysicsWorld2D w;
    Recorder r{w};
    r.Attach();
    ColliderId bullet = r.Add("bullet", Desc(kUnitCircle, {0, 0}, 0, 0, true));
    ColliderId a = r.Add("A", Desc(kUnitCircle, {0.5f, 0}));
    ColliderId b = r.Add("B", Desc(kUnitCircle, {-0.5f, 0}));
    ColliderId c = r.Add("C", Desc(kUnitCircle, {0, 0.5f}));
    // The first hit kills the bullet (its last hit point).
    r.hook = [&](const TriggerEvent2D& e) {
        if (e.self == a && e.kind == TriggerEventKind::Enter) w.Destroy(bullet);
    };
    w.Step();
    EXPECT_EQ(r.log, (std::vector<std::string>{"bullet enter A", "A enter bullet", "A exit bullet"}))
        << "A, told of the enter, hears the exit at once; B and C were never told of it and hear nothing";
    EXPECT_FALSE(w.IsValid(bullet));
    r.log.clear();
    w.Step();
    EXPECT_TRUE(r.log.empty());
    (void)b;
    (void)c;
}

TEST(PhysicsWorld2DTriggers, DisabledInsideCallbackThenReenabled) {
    PhysicsWorld2D w;
    Recorder r{w};
    r.Attach();
    ColliderId t = r.Add("T", Desc(kUnitCircle, {0, 0}, 0, 0, true));
    ColliderId a = r.Add("A", Desc(kUnitCircle, {0.5f, 0}));
    ColliderId b = r.Add("B", Desc(kUnitCircle, {-0.5f, 0}));
    r.hook = [&](const TriggerEvent2D& e) {
        if (e.self == t && e.other == a && e.kind == TriggerEventKind::Enter) w.SetEnabled(b, false);
    };
    w.Step();
    EXPECT_EQ(r.log, (std::vector<std::string>{"T enter A", "A enter T"}))
        << "B was disabled before its pair was told: no event for it";
    r.hook = nullptr;
    r.log.clear();
    w.SetEnabled(b, true);
    w.Step();
    EXPECT_EQ(r.log, (std::vector<std::string>{"T enter B", "B enter T"}));
    r.log.clear();
    // Disabling outside a step: the other side hears the exit synchronously.
    w.SetEnabled(a, false);
    EXPECT_EQ(r.log, (std::vector<std::string>{"T exit A"}));
    r.log.clear();
    w.Step();
    EXPECT_TRUE(r.log.empty());
}

TEST(PhysicsWorld2DTriggers, ExitsOfAColliderDestroyedDuringExitDeliveryAreSentOnce) {
    PhysicsWorld2D w;
    Recorder r{w};
    r.Attach();
    ColliderId t = r.Add("T", Desc(kUnitCircle, {0, 0}, 0, 0, true));
    ColliderId a = r.Add("A", Desc(kUnitCircle, {0.5f, 0}));
    ColliderId b = r.Add("B", Desc(kUnitCircle, {-0.5f, 0}));
    w.Step();
    r.log.clear();
    w.SetPose(t, {{20, 0}});
    r.hook = [&](const TriggerEvent2D& e) {
        if (e.self == t && e.other == a && e.kind == TriggerEventKind::Exit) w.Destroy(t);
    };
    w.Step();
    EXPECT_EQ(r.log, (std::vector<std::string>{"T exit A", "A exit T", "B exit T"}));
    (void)b;
}

TEST(PhysicsWorld2DTriggers, BroadPhaseFindsTheSamePairsAsBruteForce) {
    PhysicsWorld2D w;
    std::mt19937 rng(42);
    std::uniform_real_distribution<float> pos(-20.0f, 20.0f), ang(0.0f, 360.0f);
    std::vector<ColliderId> movers;
    for (int i = 0; i < 200; ++i) movers.push_back(w.Create(Desc(ShapeDef2D::Circle(0.3f), {pos(rng), pos(rng)}, 0, 0, true)));
    std::vector<ColliderId> solids;
    for (int i = 0; i < 60; ++i)
        solids.push_back(w.Create(Desc(ShapeDef2D::Capsule({0.8f, 2.0f}), {pos(rng), pos(rng)}, ang(rng))));
    for (int i = 0; i < 20; ++i)
        solids.push_back(w.Create(Desc(ShapeDef2D::Box({1.5f, 0.7f}), {pos(rng), pos(rng)}, ang(rng))));
    std::uniform_int_distribution<int> pick(0, 199), pickSolid(0, 79);
    for (int frame = 0; frame < 40; ++frame) {
        for (auto id : movers) {
            Pose2D p = w.Pose(id);
            p.position += Vector2{pos(rng), pos(rng)} * (frame % 7 == 0 ? 0.5f : 0.02f);  // now and then a jump
            w.SetPose(id, p);
        }
        // Switch things around: disable and enable, trigger flags, solids moving.
        ColliderId m = movers[static_cast<size_t>(pick(rng))];
        w.SetEnabled(m, !w.IsEnabled(m));
        ColliderId s = solids[static_cast<size_t>(pickSolid(rng))];
        w.SetTrigger(s, !w.IsTrigger(s));
        Pose2D sp = w.Pose(solids[static_cast<size_t>(pickSolid(rng))]);
        sp.position.x += 0.3f;
        w.SetPose(solids[static_cast<size_t>(pickSolid(rng))], sp);
        w.Step();
        ASSERT_EQ(static_cast<int>(w.Contacts().size()), w.CountTriggerPairsBruteForce()) << "frame " << frame;
    }
    EXPECT_GT(w.Contacts().size(), 0u);
}

TEST(PhysicsWorld2DTriggers, InvalidIdsAreIgnored) {
    PhysicsWorld2D w;
    ColliderId a = w.Create(Desc(kUnitCircle, {0, 0}));
    w.Destroy(a);
    w.Destroy(a);
    w.SetPose(a, {{1, 1}});
    w.SetEnabled(a, true);
    EXPECT_FALSE(w.IsValid(a));
    ColliderId b = w.Create(Desc(kUnitCircle, {0, 0}));
    EXPECT_EQ(b.index, a.index);
    EXPECT_NE(b, a) << "a reused slot gets a new generation";
    EXPECT_EQ(w.Count(), 1);
    std::vector<CastHit2D> hits;
    EXPECT_EQ(w.Cast(a, {1, 0}, 5, {}, hits), 0);
    // Non-finite input does not poison the tree.
    w.SetPose(b, {{std::nanf(""), INFINITY}});
    std::vector<OverlapHit2D> over;
    EXPECT_EQ(w.OverlapCircle({0, 0}, 0.1f, {}, over), 1);
}

TEST(LayerMaskTest, NamesMasksAndUnknownLayers) {
    LayerMask::ResetForTests();
    EXPECT_EQ(LayerMask::NameToLayer("Default"), 0);
    int unit = LayerMask::NameToLayer("Unit");
    ASSERT_GE(unit, 0);
    EXPECT_EQ(LayerMask::LayerToName(unit), "Unit");
    EXPECT_EQ(LayerMask::NameToLayer("Missing"), -1);
    EXPECT_EQ(LayerMask::MaskOf(-1), 1u << 31);
    EXPECT_EQ(LayerMask::GetMask({"Unit", "Missing"}), (1u << unit) | (1u << 31));
    LayerMask::SetLayerName(30, "Custom");
    EXPECT_EQ(LayerMask::NameToLayer("Custom"), 30);
    LayerMask::ResetForTests();
    EXPECT_EQ(LayerMask::NameToLayer("Custom"), -1);
    EXPECT_TRUE(LayerMask::Contains(1u << 5, 5));
    EXPECT_FALSE(LayerMask::Contains(0xFFFFFFFFu, -1));
}

TEST(PhysicsWorld2DQueries, CastDistancesForEveryShapePair) {
    struct Case {
        const char* name;
        ShapeDef2D moving;
        Pose2D start;
        ColliderDesc2D target;
        float distance;  // expected travel along +x before touching
    };
    const ShapeDef2D capsuleH = ShapeDef2D::Capsule({2.0f, 1.0f}, CapsuleDirection2D::Horizontal);
    const Case cases[] = {
        {"circle to circle", kUnitCircle, {}, Desc(kUnitCircle, {5, 0}), 4.0f},
        {"circle to capsule side", kUnitCircle, {}, Desc(kVerticalCapsule, {5, 0.8f}), 4.0f},
        {"circle to box face", kUnitCircle, {}, Desc(ShapeDef2D::Box({2, 2}), {5, 0}), 3.5f},
        {"capsule to circle", capsuleH, {}, Desc(kUnitCircle, {5, 0}), 3.5f},
        {"capsule to capsule ends", capsuleH, {}, Desc(capsuleH, {5, 0}), 3.0f},
        {"box to circle", ShapeDef2D::Box({1, 1}), {}, Desc(kUnitCircle, {5, 0}), 4.0f},
        {"box to rotated box corner", ShapeDef2D::Box({1, 1}), {}, Desc(ShapeDef2D::Box({1, 1}), {5, 0}, 45.0f),
         5.0f - 0.5f - 0.70710678f},
        {"tiny circle to box", ShapeDef2D::Circle(0.001f), {}, Desc(ShapeDef2D::Box({1, 1}), {5, 0}), 4.499f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PhysicsWorld2D w;
        ColliderId target = w.Create(c.target);
        std::vector<CastHit2D> hits;
        ASSERT_EQ(w.CastShape(c.moving, c.start, {1, 0}, 10.0f, {}, hits), 1);
        EXPECT_EQ(hits[0].collider, target);
        EXPECT_NEAR(hits[0].distance, c.distance, 2e-3f);
        EXPECT_NEAR(hits[0].centroid.x, c.distance, 2e-3f);
        // Just short of the contact there is no hit.
        EXPECT_EQ(w.CastShape(c.moving, c.start, {1, 0}, c.distance - 0.01f, {}, hits), 0);
    }
}

namespace {

// The battle's layers: bullets never meet bullets.
struct BattleLayers {
    int bullet = LayerMask::NameToLayer("Bullet");
    int monster = LayerMask::NameToLayer("Monster");
    int dead = LayerMask::NameToLayer("MonsterDead");
    void Apply(PhysicsWorld2D& w) const {
        w.SetLayerCollision(bullet, bullet, false);
        w.SetLayerCollision(bullet, dead, false);
    }
};

}  // namespace

TEST(PhysicsWorld2DLayers, PairsTheMatrixForbidsAreNeitherKeptNorReported) {
    PhysicsWorld2D w;
    BattleLayers L;
    L.Apply(w);
    Recorder r{w};
    r.Attach();
    // A heap of overlapping bullets, one of them on a monster.
    std::vector<ColliderId> bullets;
    for (int i = 0; i < 6; ++i) {
        bullets.push_back(r.Add("b" + std::to_string(i), Desc(kUnitCircle, {0.1f * static_cast<float>(i), 0}, 0,
                                                                 L.bullet, true)));
    }
    r.Add("m", Desc(ShapeDef2D::Circle(0.1f), {1.05f, 0.15f}, 0, L.monster));
    r.Add("corpse", Desc(kUnitCircle, {0.1f, 0}, 0, L.dead));
    for (int frame = 0; frame < 3; ++frame) {
        for (ColliderId b : bullets) {
            Pose2D p = w.Pose(b);
            p.position.y += 0.05f;
            w.SetPose(b, p);
        }
        w.Step();
    }
    EXPECT_EQ(r.log, (std::vector<std::string>{"b5 enter m", "m enter b5"}))
        << "bullets touching bullets or the dead monster hear nothing";
    EXPECT_EQ(w.CountTriggerPairsBruteForce(), 1);
    EXPECT_LE(w.CandidatePairCount(), 6) << "the broad phase keeps only pairs of a bullet and the monster";
    std::vector<OverlapHit2D> hits;
    EXPECT_EQ(w.OverlapCircle({0.25f, 0.15f}, 0.1f, QueryFilter2D::Mask(LayerMask::MaskOf(L.bullet)), hits), 6)
        << "queries still see what the matrix keeps apart";
}

TEST(PhysicsWorld2DLayers, MatrixChangedAtRunTimeStartsAndEndsContactsAtTheNextStep) {
    PhysicsWorld2D w;
    BattleLayers L;
    L.Apply(w);
    Recorder r{w};
    r.Attach();
    r.Add("b1", Desc(kUnitCircle, {0, 0}, 0, L.bullet, true));
    r.Add("b2", Desc(kUnitCircle, {0.5f, 0}, 0, L.bullet, true));
    r.Add("corpse", Desc(kUnitCircle, {-0.6f, 0}, 0, L.dead));
    w.Step();
    EXPECT_TRUE(r.log.empty());
    // Nothing moves: the pairs must be found although no box was reinserted.
    w.SetLayerCollision(L.bullet, L.bullet, true);
    w.SetLayerCollision(L.dead, L.bullet, true);
    EXPECT_TRUE(r.log.empty()) << "a change takes effect at the step";
    w.Step();
    EXPECT_EQ(r.log, (std::vector<std::string>{"b1 enter b2", "b2 enter b1", "b1 enter corpse", "corpse enter b1"}));
    r.log.clear();
    w.SetLayerCollision(L.bullet, L.bullet, false);
    w.SetLayerCollision(L.bullet, L.bullet, false);  // twice changes nothing more
    w.Step();
    EXPECT_EQ(r.log, (std::vector<std::string>{"b1 exit b2", "b2 exit b1"}));
    r.log.clear();
    // Off and on again between two steps: the contact goes on unbroken.
    w.SetLayerCollision(L.bullet, L.dead, false);
    w.SetLayerCollision(L.bullet, L.dead, true);
    w.Step();
    EXPECT_TRUE(r.log.empty());
    EXPECT_EQ(static_cast<int>(w.Contacts().size()), w.CountTriggerPairsBruteForce());
    EXPECT_EQ(w.Contacts().size(), 1u);
}

TEST(PhysicsWorld2DLayers, ColliderChangingLayerExitsTheOldPairsAndEntersTheNew) {
    PhysicsWorld2D w;
    BattleLayers L;
    L.Apply(w);
    Recorder r{w};
    r.Attach();
    ColliderId a = r.Add("a", Desc(kUnitCircle, {0, 0}, 0, L.monster, true));
    r.Add("b", Desc(kUnitCircle, {0.6f, 0}, 0, L.bullet, true));
    r.Add("c", Desc(kUnitCircle, {-0.6f, 0}, 0, L.bullet, true));
    r.Add("m", Desc(kUnitCircle, {0, 0.9f}, 0, L.monster));
    w.Step();
    EXPECT_EQ(r.log, (std::vector<std::string>{"a enter b", "b enter a", "a enter c", "c enter a", "a enter m",
                                               "m enter a"}));
    r.log.clear();

    // To the bullets' layer: it leaves the other bullets, keeps the monster.
    w.SetLayer(a, L.bullet);
    EXPECT_TRUE(r.log.empty()) << "the change takes effect at the step";
    EXPECT_EQ(w.Layer(a), L.bullet);
    w.Step();
    EXPECT_EQ(r.log, (std::vector<std::string>{"a exit b", "b exit a", "a exit c", "c exit a"}));
    r.log.clear();
    std::vector<OverlapHit2D> hits;
    EXPECT_EQ(w.OverlapCircle({0, 0}, 0.05f, QueryFilter2D::Mask(LayerMask::MaskOf(L.monster)), hits), 0)
        << "a query by its old layer no longer finds it";
    ASSERT_EQ(w.OverlapCircle({0, 0}, 0.05f, QueryFilter2D::Mask(LayerMask::MaskOf(L.bullet)), hits), 1);
    EXPECT_EQ(hits[0].collider, a);

    // There and back between two steps: nothing happened.
    w.SetLayer(a, L.monster);
    w.SetLayer(a, L.bullet);
    w.Step();
    EXPECT_TRUE(r.log.empty());

    // While disabled, then enabled on the new layer: enters as on that layer.
    w.SetEnabled(a, false);
    EXPECT_EQ(r.log, (std::vector<std::string>{"m exit a"}));
    r.log.clear();
    w.SetLayer(a, L.monster);
    w.SetEnabled(a, true);
    w.Step();
    EXPECT_EQ(r.log, (std::vector<std::string>{"a enter b", "b enter a", "a enter c", "c enter a", "a enter m",
                                               "m enter a"}));
    r.log.clear();

    // To a layer out of range: it meets nothing and nothing finds it.
    w.SetLayer(a, -1);
    w.Step();
    EXPECT_EQ(r.log, (std::vector<std::string>{"a exit b", "b exit a", "a exit c", "c exit a", "a exit m",
                                               "m exit a"}));
    EXPECT_EQ(w.OverlapCircle({0, 0}, 0.05f, {}, hits), 0);
    r.log.clear();
    w.SetLayer(a, L.monster);
    w.Step();
    EXPECT_EQ(r.log.size(), 6u);
}

TEST(PhysicsWorld2DLayers, TriggerFlagChangedAtRunTimeMovesBetweenSolidAndTriggerPairs) {
    PhysicsWorld2D w;
    Recorder r{w};
    r.Attach();
    ColliderId s1 = r.Add("s1", Desc(kUnitCircle, {0, 0}));
    r.Add("s2", Desc(kUnitCircle, {0.5f, 0}));
    w.Step();
    EXPECT_TRUE(r.log.empty()) << "two solids never make a contact";
    w.SetTrigger(s1, true);
    w.Step();
    EXPECT_EQ(r.log, (std::vector<std::string>{"s1 enter s2", "s2 enter s1"}));
    r.log.clear();
    std::vector<OverlapHit2D> hits;
    EXPECT_EQ(w.OverlapCircle({-0.3f, 0}, 0.1f, QueryFilter2D::Mask(0xFFFFFFFFu, false), hits), 0)
        << "a query without triggers leaves it out now";
    w.SetTrigger(s1, false);
    w.Step();
    EXPECT_EQ(r.log, (std::vector<std::string>{"s1 exit s2", "s2 exit s1"}));
    EXPECT_EQ(w.OverlapCircle({-0.3f, 0}, 0.1f, QueryFilter2D::Mask(0xFFFFFFFFu, false), hits), 1);
}

// Layers, matrix and trigger flags churned while everything moves: the
// broad phase finds exactly the pairs a test of every pair finds, never one
// the matrix forbids, and the events tell each change once.
TEST(PhysicsWorld2DLayers, BroadPhaseMatchesBruteForceUnderLayerAndMatrixChanges) {
    PhysicsWorld2D w;
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> pos(-12.0f, 12.0f), ang(0.0f, 360.0f), step(-0.4f, 0.4f);
    std::uniform_int_distribution<int> layerOf(0, 3), any(0, 119), coin(0, 1);
    std::vector<ColliderId> all;
    for (int i = 0; i < 80; ++i)
        all.push_back(w.Create(Desc(ShapeDef2D::Circle(0.4f), {pos(rng), pos(rng)}, 0, layerOf(rng), true)));
    for (int i = 0; i < 40; ++i)
        all.push_back(w.Create(Desc(ShapeDef2D::Capsule({0.8f, 2.0f}), {pos(rng), pos(rng)}, ang(rng), layerOf(rng))));
    w.SetLayerCollision(0, 0, false);
    w.SetLayerCollision(1, 2, false);
    // Every contact in the log: +1 on enter, -1 on exit, per side.
    std::map<std::pair<uint32_t, uint32_t>, int> told;
    w.SetEventSink([&](const TriggerEvent2D& e) {
        if (e.kind == TriggerEventKind::Stay) return;
        int& n = told[{e.self.index, e.other.index}];
        n += e.kind == TriggerEventKind::Enter ? 1 : -1;
        ASSERT_TRUE(n == 0 || n == 1) << "an enter or exit told twice";
    });
    for (int frame = 0; frame < 60; ++frame) {
        for (ColliderId id : all) {
            Pose2D p = w.Pose(id);
            p.position += Vector2{step(rng), step(rng)};
            w.SetPose(id, p);
        }
        for (int k = 0; k < 4; ++k) w.SetLayer(all[static_cast<size_t>(any(rng))], layerOf(rng));
        if (frame % 3 == 0) w.SetLayerCollision(layerOf(rng), layerOf(rng), coin(rng) == 1);
        if (frame % 5 == 0) {
            ColliderId t = all[static_cast<size_t>(any(rng))];
            w.SetTrigger(t, !w.IsTrigger(t));
        }
        w.Step();
        ASSERT_EQ(static_cast<int>(w.Contacts().size()), w.CountTriggerPairsBruteForce()) << "frame " << frame;
        size_t touching = 0;
        for (const auto& [x, y] : w.Contacts()) {
            ASSERT_TRUE(w.LayersCollide(w.Layer(x), w.Layer(y))) << "frame " << frame;
            ASSERT_TRUE(w.Overlaps(x, y));
            EXPECT_EQ((told[{x.index, y.index}]), 1) << "frame " << frame;
            EXPECT_EQ((told[{y.index, x.index}]), 1) << "frame " << frame;
            ++touching;
        }
        int open = 0;
        for (const auto& [key, n] : told) open += n;
        ASSERT_EQ(static_cast<size_t>(open), 2 * touching) << "every ended contact was told its exit, frame " << frame;
    }
    EXPECT_GT(w.Contacts().size(), 0u);
}

// A collider moved far in one go (a pooled bullet fired from its tower) has
// its tree box stretched along the jump; once it moves in small steps again
// the box is shrunk, so it does not stay a candidate of everything it jumped
// over.
TEST(PhysicsWorld2DTriggers, ABoxStretchedByAJumpShrinksOnceTheColliderSlowsDown) {
    PhysicsWorld2D w;
    for (int i = 5; i < 45; ++i) w.Create(Desc(kUnitCircle, {2.0f * static_cast<float>(i), 1.5f}));
    ColliderId bullet = w.Create(Desc(ShapeDef2D::Circle(0.2f), {0, 2.0f}, 0, 0, true));
    w.Step();
    EXPECT_EQ(w.CandidatePairCount(), 0);
    w.SetPose(bullet, {{8.0f, 2.0f}});  // a jump along the row: its box runs far ahead
    w.Step();
    EXPECT_GT(w.CandidatePairCount(), 10);
    EXPECT_TRUE(w.Contacts().empty());
    w.SetPose(bullet, {{8.01f, 2.0f}});
    w.Step();
    EXPECT_EQ(w.CandidatePairCount(), 0) << "back to small steps, the box no longer reaches the row";
    // Along the row in steps: only its neighbours are candidates.
    for (int k = 0; k < 200; ++k) {
        w.SetPose(bullet, {{8.0f + 0.2f * static_cast<float>(k), 2.0f}});
        w.Step();
        ASSERT_LE(w.CandidatePairCount(), 3) << "step " << k;
    }
    EXPECT_FALSE(w.Contacts().empty());
}

// A pair whose colliders stand still keeps the last step's answer; a change
// of shape or of the other side's place is tested afresh, and a pair the
// step already reported stays reported, step after step, while nothing moves.
TEST(PhysicsWorld2DTriggers, StillPairsKeepTheirAnswerUntilASideChanges) {
    PhysicsWorld2D w;
    Recorder r{w};
    r.Attach();
    ColliderId field = r.Add("field", Desc(kUnitCircle, {0, 0}, 0, 0, true));
    ColliderId unit = r.Add("unit", Desc(kUnitCircle, {1.5f, 0}));
    w.Step();
    w.Step();
    EXPECT_TRUE(r.log.empty());
    // Grown in place to reach the unit, then still for a while.
    w.SetShape(field, ShapeDef2D::Circle(1.2f));
    w.Step();
    EXPECT_EQ(r.log, (std::vector<std::string>{"field enter unit", "unit enter field"}));
    r.log.clear();
    for (int i = 0; i < 3; ++i) w.Step();
    EXPECT_TRUE(r.log.empty());
    EXPECT_EQ(w.Contacts().size(), 1u);
    // The unit steps away while the field stands still.
    w.SetPose(unit, {{3.0f, 0}});
    w.Step();
    EXPECT_EQ(r.log, (std::vector<std::string>{"field exit unit", "unit exit field"}));
    r.log.clear();
    w.Step();
    EXPECT_TRUE(r.log.empty());
    EXPECT_TRUE(w.Contacts().empty());
    // Disabled and enabled again in place: a new contact.
    w.SetPose(unit, {{1.5f, 0}});
    w.Step();
    r.log.clear();
    w.SetEnabled(field, false);
    w.SetEnabled(field, true);
    w.Step();
    EXPECT_EQ(r.log, (std::vector<std::string>{"unit exit field", "field enter unit", "unit enter field"}));
}

// Circle against circle is solved in closed form: the hit is where the two
// first touch, on any heading, and a path that passes by is no hit.
TEST(PhysicsWorld2DQueries, CircleCastsAgainstCirclesTouchWhereTheyMeet) {
    struct Case {
        const char* name;
        Vector2 direction;
        float distance;
        Vector2 target;  // a circle of radius 0.5, the cast one of 0.25 from the origin
        bool hit;
        float travelled;
    };
    const float d45 = 0.70710678f;
    const Case cases[] = {
        {"head on", {1, 0}, 10.0f, {3, 0}, true, 2.25f},
        {"off centre", {1, 0}, 10.0f, {3, 0.6f}, true, 3.0f - std::sqrt(0.75f * 0.75f - 0.36f)},
        {"diagonal", {1, 1}, 10.0f, {2, 2}, true, 2.0f * std::sqrt(2.0f) - 0.75f},
        {"passes by", {1, 0}, 10.0f, {3, 0.76f}, false, 0.0f},
        {"moving away", {-1, 0}, 10.0f, {3, 0}, false, 0.0f},
        {"stops short", {1, 0}, 2.2f, {3, 0}, false, 0.0f},
        {"reaches it near the end", {d45, -d45}, 2.0f * std::sqrt(2.0f) - 0.749f, {2, -2}, true,
         2.0f * std::sqrt(2.0f) - 0.75f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PhysicsWorld2D w;
        ColliderId target = w.Create(Desc(kUnitCircle, c.target));
        std::vector<CastHit2D> hits;
        const int n = w.CastShape(ShapeDef2D::Circle(0.25f), {}, c.direction, c.distance, {}, hits);
        ASSERT_EQ(n, c.hit ? 1 : 0);
        if (!c.hit) continue;
        EXPECT_EQ(hits[0].collider, target);
        EXPECT_NEAR(hits[0].distance, c.travelled, 1e-4f);
        EXPECT_NEAR(hits[0].fraction, c.travelled / c.distance, 1e-4f);
        // The centroid is where the cast circle touches: 0.75 from the target's
        // centre, the point on the target's rim, the normal out of it.
        const Vector2 at = hits[0].centroid;
        EXPECT_NEAR(std::hypot(at.x - c.target.x, at.y - c.target.y), 0.75f, 1e-4f);
        EXPECT_NEAR(hits[0].point.x, c.target.x + (at.x - c.target.x) / 1.5f, 1e-4f);
        EXPECT_NEAR(hits[0].point.y, c.target.y + (at.y - c.target.y) / 1.5f, 1e-4f);
        EXPECT_NEAR(hits[0].normal.x, (at.x - c.target.x) / 0.75f, 1e-4f);
        EXPECT_NEAR(hits[0].normal.y, (at.y - c.target.y) / 0.75f, 1e-4f);
    }
    // Several circles on one path come back nearest first.
    PhysicsWorld2D w;
    ColliderId far = w.Create(Desc(kUnitCircle, {6, 0}));
    ColliderId nearer = w.Create(Desc(kUnitCircle, {3, 0.3f}));
    ColliderId overlapping = w.Create(Desc(kUnitCircle, {0.5f, 0}));
    std::vector<CastHit2D> hits;
    ASSERT_EQ(w.CastShape(ShapeDef2D::Circle(0.25f), {}, {1, 0}, 10.0f, {}, hits), 3);
    EXPECT_EQ(hits[0].collider, overlapping);
    EXPECT_EQ(hits[0].distance, 0.0f);
    EXPECT_EQ(hits[1].collider, nearer);
    EXPECT_EQ(hits[2].collider, far);
    EXPECT_NEAR(hits[2].distance, 5.25f, 1e-4f);
}

// A collider that touches nothing leaves the others' contacts alone when it
// goes, and one that does still sends its exits, however many times the
// contacts came and went before.
TEST(PhysicsWorld2DTriggers, GoingWithoutContactsEndsNothingAndWithContactsEndsThem) {
    PhysicsWorld2D w;
    Recorder r{w};
    r.Attach();
    ColliderId field = r.Add("field", Desc(kUnitCircle, {0, 0}, 0, 0, true));
    ColliderId unit = r.Add("unit", Desc(kUnitCircle, {0.5f, 0}));
    ColliderId lone = r.Add("lone", Desc(kUnitCircle, {9, 0}, 0, 0, true));
    ColliderId other = r.Add("other", Desc(kUnitCircle, {0, 0.5f}, 0, 0, true));
    w.Step();
    r.log.clear();
    w.Destroy(lone);
    w.SetEnabled(other, false);
    EXPECT_EQ(r.log, (std::vector<std::string>{"field exit other", "unit exit other"}));
    r.log.clear();
    ASSERT_EQ(w.Contacts().size(), 1u);
    EXPECT_EQ(w.Contacts()[0], (std::pair<ColliderId, ColliderId>{field, unit}));
    for (int i = 0; i < 3; ++i) {
        w.SetPose(unit, {{3.0f, 0}});
        w.Step();
        w.SetPose(unit, {{0.5f, 0}});
        w.Step();
    }
    r.log.clear();
    // A fresh collider on a free slot that never touched anything.
    ColliderId fresh = r.Add("fresh", Desc(kUnitCircle, {-9, 0}, 0, 0, true));
    w.Step();
    w.Destroy(fresh);
    EXPECT_TRUE(r.log.empty());
    EXPECT_EQ(w.Contacts().size(), 1u);
    w.Destroy(field);
    EXPECT_EQ(r.log, (std::vector<std::string>{"unit exit field"}));
    EXPECT_TRUE(w.Contacts().empty());
    // The re-enabled collider meets the unit afresh.
    r.log.clear();
    w.SetPose(other, {{0.5f, 0.5f}});
    w.SetEnabled(other, true);
    w.Step();
    EXPECT_EQ(r.log, (std::vector<std::string>{"unit enter other", "other enter unit"}));
}

// Contacts ended between steps: a pair ends once however many of its sides
// go, the contacts list stops showing it at once, and a collider switched
// back on before the step meets its partners afresh. Run with the bullets in
// the tree and as swept triggers (they end their contacts from what they
// touched at the last step).
TEST(PhysicsWorld2DTriggers, ContactsEndedBetweenStepsEndOnceAndComeBackAtTheStep) {
    for (bool sweptBullets : {false, true}) {
        SCOPED_TRACE(sweptBullets ? "swept bullets" : "bullets in the tree");
        PhysicsWorld2D w;
        if (sweptBullets) w.SetSweptTriggers(1, true);
        w.SetLayerCollision(1, 1, false);
        Recorder r{w};
        r.Attach();
        ColliderId unitA = r.Add("a", Desc(kUnitCircle, {0, 0}));
        ColliderId unitB = r.Add("b", Desc(kUnitCircle, {0.6f, 0}));
        ColliderId bullet = r.Add("bullet", Desc(kUnitCircle, {0.3f, 0}, 0, 1, true));
        ColliderId bystander = r.Add("c", Desc(kUnitCircle, {9, 0}, 0, 1, true));
        ColliderId nearC = r.Add("d", Desc(kUnitCircle, {9.5f, 0}));
        w.Step();
        ASSERT_EQ(w.Contacts().size(), 3u);
        r.log.clear();

        w.SetEnabled(unitA, false);
        EXPECT_EQ(r.log, (std::vector<std::string>{"bullet exit a"}));
        EXPECT_EQ(w.Contacts().size(), 2u);
        r.log.clear();
        w.Destroy(bullet);  // its pair with a is gone already
        EXPECT_EQ(r.log, (std::vector<std::string>{"b exit bullet"}));
        ASSERT_EQ(w.Contacts().size(), 1u);
        EXPECT_EQ(w.Contacts()[0], (std::pair<ColliderId, ColliderId>{bystander, nearC}));
        r.log.clear();
        w.Step();
        EXPECT_TRUE(r.log.empty()) << "ended pairs are not ended again by the step";

        // Off and on again before the step: the step makes the pair anew.
        w.SetEnabled(bystander, false);
        w.SetEnabled(bystander, true);
        EXPECT_TRUE(w.Contacts().empty());
        r.log.clear();
        w.Step();
        EXPECT_EQ(r.log, (std::vector<std::string>{"c enter d", "d enter c"}));
        EXPECT_EQ(w.Contacts().size(), 1u);
        r.log.clear();
        w.SetEnabled(nearC, false);
        EXPECT_EQ(r.log, (std::vector<std::string>{"c exit d"}));
        r.log.clear();
        w.Destroy(bystander);  // its only contact ended with d: nothing to tell
        EXPECT_TRUE(r.log.empty());
        EXPECT_TRUE(w.Contacts().empty());
        // Back on beside b: a bullet fired now meets both units at the step.
        w.SetEnabled(unitA, true);
        w.SetEnabled(nearC, true);
        ColliderId second = r.Add("bullet2", Desc(kUnitCircle, {0.3f, 0}, 0, 1, true));
        w.Step();
        EXPECT_EQ(r.log, (std::vector<std::string>{"a enter bullet2", "bullet2 enter a", "b enter bullet2",
                                                   "bullet2 enter b"}));
        EXPECT_EQ(w.Contacts(), (std::vector<std::pair<ColliderId, ColliderId>>{{unitA, second}, {unitB, second}}));
    }
}

// A plain world and one to switch swept triggers on in, each logging its
// events as "self enter|stay|exit other".
struct TwinWorlds {
    PhysicsWorld2D plain, swept;
    PhysicsWorld2D* worlds[2] = {&plain, &swept};
    std::vector<std::string> logs[2];
    TwinWorlds() {
        for (int w = 0; w < 2; ++w) {
            worlds[w]->SetEventSink([this, w](const TriggerEvent2D& e) {
                const char* k = e.kind == TriggerEventKind::Enter ? "enter" : e.kind == TriggerEventKind::Exit ? "exit" : "stay";
                logs[w].push_back(std::to_string(e.self.index) + " " + k + " " + std::to_string(e.other.index));
            });
        }
    }
    TwinWorlds(const TwinWorlds&) = delete;
    TwinWorlds& operator=(const TwinWorlds&) = delete;
};

// Swept triggers (kept out of the tree, looking up their own pairs each step)
// must change nothing anyone can see: two worlds run the same script, one
// with swept layers switched on and off along the way, and must tell the same
// events in the same order, keep the same contacts and answer every query
// alike. The script has triggers meeting swept triggers, solids, layer and
// trigger-flag changes, colliders disabled, destroyed and created, one wide
// collider over the whole field, one far away, and long jumps. Run twice:
// with swept triggers meeting other swept triggers, and with the swept
// layer meeting none (its triggers then end their contacts from the list of
// what they touched at the last step). With few colliders at the start, the
// swept layer meeting none begins with fewer triggers than are ever binned and
// grows past that (one more trigger each frame).
static void RunSweptScript(bool sweptMeetSwept, int colliders = 150, size_t minEvents = 200) {
    TwinWorlds twins;
    PhysicsWorld2D &plain = twins.plain, &swept = twins.swept;
    auto& worlds = twins.worlds;
    auto& logs = twins.logs;
    swept.SetSweptTriggers(1, true);
    if (sweptMeetSwept) swept.SetSweptTriggers(2, true);
    for (PhysicsWorld2D* w : worlds) {
        w->SetLayerCollision(1, 1, false);  // bullets of layer 1 never meet each other; those of 2 do
        w->SetLayerCollision(0, 3, false);
        if (!sweptMeetSwept) w->SetLayerCollision(1, 3, false);
    }
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> pos(-10.0f, 10.0f), ang(0.0f, 360.0f), step(-0.3f, 0.3f), size(0.2f, 1.2f);
    std::uniform_int_distribution<int> layerOf(0, 3), coin(0, 1), pick(0, 1 << 20);
    std::vector<ColliderId> ids[2];
    auto create = [&](const ColliderDesc2D& d) {
        for (int w = 0; w < 2; ++w) ids[w].push_back(worlds[w]->Create(d));
    };
    auto randomShape = [&]() {
        switch (pick(rng) % 3) {
            case 0: return ShapeDef2D::Circle(size(rng) * 0.5f);
            case 1: return ShapeDef2D::Capsule({size(rng), size(rng) * 2.0f});
            default: return ShapeDef2D::Box({size(rng), size(rng)});
        }
    };
    for (int i = 0; i < colliders; ++i) {
        ColliderDesc2D d = Desc(randomShape(), {pos(rng), pos(rng)}, ang(rng), layerOf(rng), pick(rng) % 4 != 0);
        d.reportStay = pick(rng) % 5 == 0;
        create(d);
    }
    create(Desc(ShapeDef2D::Box({30.0f, 30.0f}), {0.0f, 0.0f}, 0.0f, 0, false));         // wider than any cell
    create(Desc(ShapeDef2D::Circle(0.5f), {5000.0f, -3000.0f}, 0.0f, 1, true));          // far from the rest
    create(Desc(ShapeDef2D::Circle(0.5f), {5000.0f, -3000.4f}, 0.0f, 0, false));
    const Vector2 queryAt[] = {{0.0f, 0.0f}, {3.0f, -4.0f}, {-7.5f, 6.0f}, {5000.0f, -3000.0f}};
    size_t eventsSeen = 0;
    for (int frame = 0; frame < 80; ++frame) {
        const uint32_t r = static_cast<uint32_t>(pick(rng));
        const size_t n = ids[0].size();
        std::vector<Vector2> moves(n);
        for (auto& m : moves) m = {step(rng), step(rng)};
        const size_t jumper = r % n, changed = (r >> 4) % n, toggled = (r >> 8) % n, killed = (r >> 12) % n;
        const int newLayer = layerOf(rng);
        for (int w = 0; w < 2; ++w) {
            PhysicsWorld2D& W = *worlds[w];
            std::vector<ColliderId>& v = ids[w];
            for (size_t i = 0; i < n; ++i) {
                if (!W.IsValid(v[i])) continue;
                Pose2D p = W.Pose(v[i]);
                p.position += i == jumper ? Vector2{6.0f, -5.0f} : moves[i];
                W.SetPose(v[i], p);
            }
            W.SetLayer(v[changed], newLayer);
            if (frame % 4 == 0) W.SetTrigger(v[changed], !W.IsTrigger(v[changed]));
            W.SetEnabled(v[toggled], !W.IsEnabled(v[toggled]));
            W.Destroy(v[killed]);
        }
        create(Desc(randomShape(), {pos(rng), pos(rng)}, ang(rng), 1, true));
        if (frame == 30) swept.SetSweptTriggers(1, false);
        if (frame == 50) swept.SetSweptTriggers(3, true);
        if (frame == 60) swept.SetSweptTriggers(1, true);
        for (PhysicsWorld2D* w : worlds) w->Step();
        ASSERT_EQ(logs[0], logs[1]) << "frame " << frame;
        eventsSeen += logs[0].size();
        logs[0].clear();
        logs[1].clear();
        ASSERT_EQ(plain.Contacts(), swept.Contacts()) << "frame " << frame;
        ASSERT_EQ(static_cast<int>(swept.Contacts().size()), swept.CountTriggerPairsBruteForce()) << "frame " << frame;
        for (Vector2 at : queryAt) {
            std::vector<OverlapHit2D> o[2];
            std::vector<ColliderId> pts[2];
            std::vector<CastHit2D> casts[2];
            for (int w = 0; w < 2; ++w) {
                worlds[w]->OverlapCircle(at, 2.5f, QueryFilter2D::Mask(0b0110), o[w]);
                worlds[w]->OverlapPoint(at, QueryFilter2D{}, pts[w]);
                worlds[w]->CastShape(ShapeDef2D::Circle(0.3f), Pose2D{at}, {1.0f, 0.5f}, 8.0f, QueryFilter2D{}, casts[w]);
            }
            ASSERT_EQ(o[0].size(), o[1].size()) << "frame " << frame;
            for (size_t k = 0; k < o[0].size(); ++k) EXPECT_EQ(o[0][k].collider, o[1][k].collider);
            EXPECT_EQ(pts[0], pts[1]) << "frame " << frame;
            ASSERT_EQ(casts[0].size(), casts[1].size()) << "frame " << frame;
            for (size_t k = 0; k < casts[0].size(); ++k) {
                EXPECT_EQ(casts[0][k].collider, casts[1][k].collider);
                EXPECT_EQ(casts[0][k].fraction, casts[1][k].fraction);
            }
        }
    }
    EXPECT_GT(eventsSeen, minEvents) << "the script makes and ends contacts";
    EXPECT_TRUE(swept.SweptTriggers(1));
    EXPECT_FALSE(plain.SweptTriggers(1));
}

TEST(PhysicsWorld2DTriggers, SweptTriggersTellTheSameEventsAndAnswerTheSameQueries) {
    {
        SCOPED_TRACE("swept triggers meeting swept triggers");
        RunSweptScript(true);
    }
    {
        SCOPED_TRACE("the swept layer meeting no swept layer");
        RunSweptScript(false);
    }
    {
        SCOPED_TRACE("the swept layer meeting no swept layer, few triggers, then many");
        RunSweptScript(false, 30);
    }
    {
        // The few are tested four at a time: every count from one trigger up.
        SCOPED_TRACE("the swept layer meeting no swept layer, from a single trigger");
        RunSweptScript(false, 12, 40);
    }
}

// Queries by mask on a crowded tree come from its query grid once it is
// queried often, and on a small tree from a scan of its colliders; they must
// answer exactly as the tree does. Three worlds run the same script over the
// same colliders, created in the same order: one with all of them on one
// layer (trees far above the grid's threshold), one with them spread over
// four layers (every tree below it), queried through the mask of all four,
// and one like the first whose queries walk its tree. The colliders crowd a
// road, creep along it, now and then jump (some far enough to escape their
// binned boxes, once many at a time), are disabled and enabled, destroyed
// and created.
TEST(PhysicsWorld2DQueries, CrowdedLayerAnswersAsTheTreeDoes) {
    PhysicsWorld2D crowded, spread, walked;
    walked.SetQueriesWalkTreesForTests(true);
    constexpr int kWorlds = 3;
    PhysicsWorld2D* worlds[kWorlds] = {&crowded, &spread, &walked};
    const uint32_t masks[kWorlds] = {0b0001, 0b1111, 0b0001};
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> along(0.0f, 20.0f), across(-0.6f, 0.6f), creep(-0.06f, 0.06f),
        size(0.3f, 0.8f), ang(0.0f, 360.0f), unit(-1.0f, 1.0f);
    std::uniform_int_distribution<int> pick(0, 1 << 20);
    std::vector<ColliderId> ids[kWorlds];
    int made = 0;
    auto create = [&]() {
        ShapeDef2D shape;
        switch (pick(rng) % 3) {
            case 0: shape = ShapeDef2D::Circle(size(rng) * 0.5f); break;
            case 1: shape = ShapeDef2D::Capsule({size(rng), size(rng) * 1.6f}); break;
            default: shape = ShapeDef2D::Box({size(rng), size(rng)}); break;
        }
        ColliderDesc2D d = Desc(shape, {along(rng), across(rng)}, pick(rng) % 2 ? ang(rng) : 0.0f, 0, pick(rng) % 2 == 0);
        d.userData = reinterpret_cast<void*>(static_cast<intptr_t>(++made));
        for (int w = 0; w < kWorlds; ++w) {
            d.layer = w == 1 ? made % 4 : 0;
            ids[w].push_back(worlds[w]->Create(d));
        }
    };
    for (int i = 0; i < 110; ++i) create();  // 27 or 28 a layer when spread, under the grid's 32
    auto tags = [](const auto& hits) {
        std::vector<intptr_t> out;
        for (const auto& h : hits) out.push_back(reinterpret_cast<intptr_t>(h.userData));
        return out;
    };
    size_t castHits = 0;
    for (int frame = 0; frame < 60; ++frame) {
        const size_t n = ids[0].size();
        std::vector<Vector2> moves(n);
        for (size_t i = 0; i < n; ++i) {
            const int r = pick(rng);
            const float far = frame % 10 == 9 ? 2.0f : (r % 23 == 0 ? 0.5f : 0.0f);  // every tenth frame a crowd jumps
            moves[i] = {creep(rng) + far * unit(rng), creep(rng) + 0.2f * far * unit(rng)};
        }
        const size_t killed = static_cast<size_t>(pick(rng)) % n, toggled = static_cast<size_t>(pick(rng)) % n;
        for (int w = 0; w < kWorlds; ++w) {
            PhysicsWorld2D& W = *worlds[w];
            for (size_t i = 0; i < n; ++i) {
                if (!W.IsValid(ids[w][i])) continue;
                Pose2D p = W.Pose(ids[w][i]);
                p.position += moves[i];
                W.SetPose(ids[w][i], p);
            }
            W.SetEnabled(ids[w][toggled], !W.IsEnabled(ids[w][toggled]));
            W.Destroy(ids[w][killed]);
        }
        create();
        for (size_t i = 0; i < ids[0].size(); ++i) {
            if (!crowded.IsValid(ids[0][i])) continue;
            SCOPED_TRACE(testing::Message() << "frame " << frame << " collider " << i);
            const Vector2 dir{unit(rng), unit(rng)};
            const float distance = 0.4f * (unit(rng) + 1.0f);
            std::vector<CastHit2D> lean[kWorlds], full[kWorlds];
            std::vector<OverlapHit2D> near[kWorlds];
            std::vector<ColliderId> points[kWorlds];
            const Vector2 at = crowded.Center(ids[0][i]);
            for (int w = 0; w < kWorlds; ++w) {
                const QueryFilter2D filter = QueryFilter2D::Mask(masks[w]);
                worlds[w]->CastColliders(ids[w][i], dir, distance, filter, lean[w]);
                worlds[w]->Cast(ids[w][i], dir, distance, QueryFilter2D::Mask(masks[w], false), full[w]);
                worlds[w]->OverlapCircle(at, 0.5f, filter, near[w]);
                worlds[w]->OverlapPoint(at, filter, points[w]);
            }
            for (int w = 0; w < 2; ++w) {  // the grid's and the scan's answers against the walk's
                SCOPED_TRACE(w == 0 ? "query grid" : "scan");
                ASSERT_EQ(tags(lean[w]), tags(lean[2]));
                for (size_t k = 0; k < lean[w].size(); ++k) ASSERT_EQ(lean[w][k].fraction, lean[2][k].fraction);
                ASSERT_EQ(tags(full[w]), tags(full[2]));
                for (size_t k = 0; k < full[w].size(); ++k) {
                    ASSERT_EQ(full[w][k].fraction, full[2][k].fraction);
                    ASSERT_EQ(full[w][k].point, full[2][k].point);
                    ASSERT_EQ(full[w][k].normal, full[2][k].normal);
                }
                ASSERT_EQ(tags(near[w]), tags(near[2]));
                ASSERT_EQ(points[w].size(), points[2].size());
                for (size_t k = 0; k < points[w].size(); ++k)
                    ASSERT_EQ(worlds[w]->UserData(points[w][k]), walked.UserData(points[2][k]));
            }
            castHits += lean[0].size();
        }
    }
    EXPECT_GT(castHits, 3000u) << "the road is crowded: casts meet several colliders each";
}

// Many swept triggers touching a few units at once (hundreds of pairs a
// step, tens on some units): the pairs must come out in the same order as
// the tree's, whichever of the two is older. Units are created before, among
// and after the bullets, bullets die and are born every frame, a few bullets
// are far wider than the units (each unit tests those one by one), and the
// units stand still for a few frames at a time (the pair grid is kept then),
// then move.
TEST(PhysicsWorld2DTriggers, CrowdsOfSweptPairsComeOutInTheTreesOrder) {
    TwinWorlds twins;
    PhysicsWorld2D &plain = twins.plain, &swept = twins.swept;
    auto& worlds = twins.worlds;
    auto& logs = twins.logs;
    for (PhysicsWorld2D* w : worlds) w->SetLayerCollision(1, 1, false);
    swept.SetSweptTriggers(1, true);
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> pos(-4.0f, 4.0f), step(-0.2f, 0.2f), size(0.1f, 0.3f);
    std::uniform_int_distribution<int> pick(0, 1 << 20);
    std::vector<ColliderId> ids[2];
    auto create = [&](bool bullet) {
        const float radius = pick(rng) % 60 == 0 ? 2.5f : size(rng);
        const ColliderDesc2D d = bullet ? Desc(ShapeDef2D::Circle(radius), {pos(rng), pos(rng)}, 0.0f, 1, true)
                                        : Desc(ShapeDef2D::Capsule({1.0f, 1.8f}), {pos(rng), pos(rng)}, 0.0f, 0,
                                               pick(rng) % 2 == 0);
        for (int w = 0; w < 2; ++w) ids[w].push_back(worlds[w]->Create(d));
    };
    for (int i = 0; i < 600; ++i) create(i % 30 != 0);  // 20 units among 580 bullets
    size_t mostContacts = 0;
    for (int frame = 0; frame < 20; ++frame) {
        const size_t n = ids[0].size();
        std::vector<Vector2> moves(n);
        for (auto& m : moves) m = {step(rng), step(rng)};
        const size_t killed = static_cast<size_t>(pick(rng)) % n;
        for (int w = 0; w < 2; ++w) {
            for (size_t i = 0; i < n; ++i) {
                if (!worlds[w]->IsValid(ids[w][i])) continue;
                if (worlds[w]->Layer(ids[w][i]) != 1 && frame % 4 != 3) continue;
                Pose2D p = worlds[w]->Pose(ids[w][i]);
                p.position += moves[i];
                worlds[w]->SetPose(ids[w][i], p);
            }
            worlds[w]->Destroy(ids[w][killed]);
        }
        for (int k = 0; k < 10; ++k) create(true);
        if (frame % 5 == 0) create(false);  // a unit younger than the bullets about it
        for (PhysicsWorld2D* w : worlds) w->Step();
        ASSERT_EQ(logs[0], logs[1]) << "frame " << frame;
        logs[0].clear();
        logs[1].clear();
        ASSERT_EQ(plain.Contacts(), swept.Contacts()) << "frame " << frame;
        mostContacts = std::max(mostContacts, swept.Contacts().size());
    }
    EXPECT_GT(mostContacts, 200u) << "the units are crowded with bullets";
}
