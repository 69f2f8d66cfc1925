/*
 * Runs tweens on real transforms through Engine::Tick, where the frame loop steps the tween
 * manager with scaled and unscaled time. It checks that destroying an object takes its tweens and
 * any sequence holding them along, and that rotation and shake settle on their end values. Engine
 * state is reset around each test, since the manager and the time scale are shared.
 */
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/tween/TweenLink.h"

using namespace engine;

namespace {

class TweenSceneTest : public ::testing::Test {
protected:
    void SetUp() override { engine::ResetForTests(); }
    void TearDown() override { engine::ResetForTests(); }
    // The default step of 0.25 is exact in binary, so four frames add up to exactly one second.
    void Frames(int n, float dt = 0.25f) {
        for (int i = 0; i < n; ++i) Engine::Tick(dt);
    }
};

}  // namespace

TEST_F(TweenSceneTest, FrameLoopStepsTweensOnScaledAndUnscaledTime) {
    GameObject* go = GameObject::Create("mover");
    TweenHandle move = Tweens::Move(go->transform(), {4, 0, 0}, 1.0f);
    float real = 0.0f;
    TweenManager::Instance().To(0.0f, 1.0f, 1.0f, [&](float v) { real = v; }).SetUpdate(TweenTime::Unscaled);
    Frames(2);
    EXPECT_FLOAT_EQ(go->transform()->position().x, 2.0f);
    Time::SetTimeScale(0.0f);
    Frames(2);
    EXPECT_FLOAT_EQ(go->transform()->position().x, 2.0f) << "time scale 0 holds a scaled tween";
    EXPECT_FLOAT_EQ(real, 1.0f) << "the unscaled one went on";
    // A frame of 0.25 at scale 2 counts as 0.5 s, just the half that the held move still needs.
    Time::SetTimeScale(2.0f);
    Frames(1);
    EXPECT_FLOAT_EQ(go->transform()->position().x, 4.0f);
    EXPECT_FALSE(move.IsActive());
}

TEST_F(TweenSceneTest, DestroyingTheLinkedObjectKillsItsTweensWithoutCompleting) {
    GameObject* go = GameObject::Create("target");
    GameObject* child = GameObject::Create("child", go->transform());
    int completes = 0, kills = 0;
    TweenHandle a = Tweens::Scale(go->transform(), {2, 2, 2}, 1.0f).OnComplete([&] { ++completes; }).OnKill([&] {
        ++kills;
    });
    TweenHandle b = Tweens::LocalMove(child->transform(), {1, 1, 0}, 1.0f);
    Sequence s = TweenManager::Instance().CreateSequence();
    s.AppendInterval(0.5f).Append(Tweens::LocalRotateZ(go->transform(), 90.0f, 1.0f));
    Frames(1);
    EXPECT_TRUE(TweenManager::Instance().IsTweening(go));
    // Destroy takes effect at the end of the frame, so the tweens have run 0.5 s of their 1 s by
    // then and OnComplete must not have fired.
    Destroy(go);
    Frames(1);  // destroyed at the end of this frame (the tweens stepped once more)
    EXPECT_FALSE(a.IsActive());
    EXPECT_FALSE(b.IsActive()) << "the child's own link killed its tween";
    EXPECT_FALSE(s.IsActive()) << "a sequence holding a tween of the object goes too";
    EXPECT_EQ(completes, 0);
    EXPECT_EQ(kills, 1);
    // Four more frames would carry the sequence to its end at 1.5 s if it were still alive.
    Frames(4);  // nothing writes to the freed objects
    EXPECT_EQ(TweenManager::Instance().ActiveCount(), 0);
}

TEST_F(TweenSceneTest, RotateAndShakeOnTransforms) {
    GameObject* go = GameObject::Create("cell");
    // Starting away from the origin tells a return to the start position from a reset to zero.
    go->transform()->SetLocalPosition({1, 1, 0});
    Tweens::LocalRotateZ(go->transform(), 90.0f, 0.5f);
    Tweens::ShakeLocalPosition(go->transform(), 0.5f, {20, 20, 0});
    Frames(1);
    EXPECT_NE(go->transform()->localPosition(), (Vector3{1, 1, 0}));
    Frames(2);
    EXPECT_NEAR(go->transform()->localEulerAngles().z, 90.0f, 1e-3f);
    EXPECT_EQ(go->transform()->localPosition(), (Vector3{1, 1, 0})) << "a shake ends where it began";
}
