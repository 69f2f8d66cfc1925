/*
 * Checks the 3D physics queries against a handful of colliders whose hits can be worked out by
 * hand. A fixture wipes the engine around each test and builds one object per collider; the tests
 * then cast rays, sweep spheres and test overlaps straight away, with no simulation step between a
 * change and the query that must see it. Expected distances rest on the default sizes: spheres of
 * radius 0.5 and boxes of side 1.
 */
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/physics2d/Layers.h"
#include "engine/physics2d/Physics3D.h"

using namespace engine;

namespace {

class Physics3DTest : public ::testing::Test {
protected:
    // Objects outlive the test body that made them, so without a reset they would turn up in the
    // next test's queries.
    void SetUp() override { engine::ResetForTests(); }
    void TearDown() override { engine::ResetForTests(); }
    // Only the collider is returned; its object is reached through gameObject() or transform().
    template <class C>
    C* Make(const char* name, Vector3 pos, int layer = 0) {
        GameObject* go = GameObject::Create(name);
        go->transform()->SetPosition(pos);
        go->SetLayer(layer);
        return go->AddComponent<C>();
    }
};

}  // namespace

TEST_F(Physics3DTest, RaycastAllHitsEverythingOnTheMaskNearestFirst) {
    auto* far = Make<SphereCollider>("far", {0, 0, 10});
    auto* box = Make<BoxCollider>("box", {0, 0, 5});
    auto* trigger = Make<SphereCollider>("trigger", {0, 0, 3});
    trigger->SetTrigger(true);
    auto* other = Make<SphereCollider>("other layer", {0, 0, 4}, 5);
    auto* off = Make<SphereCollider>("off", {3, 0, 4});
    (void)other;
    (void)off;
    std::vector<RaycastHit> hits;
    // Asserted, since the lines below index three hits. Layer 5 is masked out and "off" lies 3
    // beside the ray.
    ASSERT_EQ(Physics3D::RaycastAll({0, 0, 0}, {0, 0, 1}, 100, LayerMask::MaskOf(0), QueryTriggers::Collide, hits), 3);
    EXPECT_EQ(hits[0].collider, trigger);
    EXPECT_NEAR(hits[0].distance, 2.5f, 1e-5f);
    EXPECT_EQ(hits[1].collider, box);
    EXPECT_NEAR(hits[1].distance, 4.5f, 1e-5f);
    EXPECT_NEAR(hits[1].normal.z, -1.0f, 1e-5f);
    EXPECT_EQ(hits[2].collider, far);
    EXPECT_EQ(Physics3D::RaycastAll({0, 0, 0}, {0, 0, 1}, 100, LayerMask::MaskOf(0), QueryTriggers::Ignore, hits), 2);
    // The trigger's surface at 2.5 is within 4.0, the box's at 4.5 is not.
    EXPECT_EQ(Physics3D::RaycastAll({0, 0, 0}, {0, 0, 1}, 4.0f, LayerMask::MaskOf(0), QueryTriggers::Collide, hits), 1);
    EXPECT_EQ(Physics3D::RaycastAll({0, 0, 0}, {0, 0, -1}, 100, 0xFFFFFFFFu, QueryTriggers::Collide, hits), 0);
    // A box turned 45 degrees reaches up to its corner (0.71 above its centre).
    auto* turned = Make<BoxCollider>("turned", {10, 0.8f, 0});
    // Unturned, the top is at 0.8 + 0.5 = 1.3, under the ray; turned, it is at about 1.51, between
    // 1.45 and 1.6.
    EXPECT_EQ(Physics3D::RaycastAll({0, 1.45f, 0}, {1, 0, 0}, 100, 0xFFFFFFFFu, QueryTriggers::Collide, hits), 0);
    turned->transform()->SetRotation(Quaternion::Euler(0, 0, 45));
    EXPECT_EQ(Physics3D::RaycastAll({0, 1.45f, 0}, {1, 0, 0}, 100, 0xFFFFFFFFu, QueryTriggers::Collide, hits), 1);
    EXPECT_EQ(Physics3D::RaycastAll({0, 1.6f, 0}, {1, 0, 0}, 100, 0xFFFFFFFFu, QueryTriggers::Collide, hits), 0);
}

TEST_F(Physics3DTest, ShortSphereSweepFindsWhatTheSphereTouches) {
    // The nearest-object helper sweeps a sphere 0.01 upwards.
    auto* a = Make<SphereCollider>("a", {1.2f, 0, 0});
    auto* b = Make<BoxCollider>("b", {-1.4f, 0, 0});
    Make<SphereCollider>("c", {3, 0, 0});
    std::vector<RaycastHit> hits;
    // The sphere reaches 1.0: a starts at 1.2 - 0.5 = 0.7, b at 0.9, c only at 2.5.
    ASSERT_EQ(Physics3D::SphereCastAll({0, 0, 0}, 1.0f, {0, 1, 0}, 0.01f, 0xFFFFFFFFu, QueryTriggers::Collide, hits), 2);
    EXPECT_EQ(hits[0].collider, a);
    EXPECT_EQ(hits[0].distance, 0.0f);
    // Both touch at the start, so distance cannot rank them; a, created first, leads.
    EXPECT_EQ(hits[1].collider, b);
    // A longer sweep reaches further along its way.
    ASSERT_EQ(Physics3D::SphereCastAll({3, -5, 0}, 0.5f, {0, 1, 0}, 10.0f, 0xFFFFFFFFu, QueryTriggers::Collide, hits), 1);
    // Contact comes when the centres are 0.5 + 0.5 apart, at y = -1, 4 from the start. The earlier
    // hits are replaced, not added to.
    EXPECT_NEAR(hits[0].distance, 4.0f, 1e-3f);
    std::vector<Collider3D*> over;
    EXPECT_EQ(Physics3D::OverlapSphere({0, 0, 0}, 1.0f, 0xFFFFFFFFu, QueryTriggers::Collide, over), 2);
    a->gameObject()->SetActive(false);
    EXPECT_EQ(Physics3D::OverlapSphere({0, 0, 0}, 1.0f, 0xFFFFFFFFu, QueryTriggers::Collide, over), 1);
    DestroyImmediate(b->gameObject());
    EXPECT_EQ(Physics3D::OverlapSphere({0, 0, 0}, 1.0f, 0xFFFFFFFFu, QueryTriggers::Collide, over), 0);
}
