// Sprite animations and image effects.
#include "UIKitFixture.h"
#include "engine/ui/VertexHelper.h"
#include "framework/ui/ImageEffects.h"

namespace {

// Steps sprite animations through time and lets image components fill meshes, then compares the
// sprite shown or the vertices written. Animation objects are created unactivated so that their
// fields are in place when FinishCreation enables them, which is when playback or frame numbering
// is set up. The simple animation advances with Frame, the Pro one with direct calls to Step. The
// image tests call OnPopulateMesh on their own VertexHelper, without a rendering pass.
class ImageEffectsTest : public UIKitFixture {};

TEST_F(ImageEffectsTest, ASimpleAnimationShowsEachFrameOneIntervalAndHidesAfterTheLast) {
    for (bool loop : {false, true}) {
        engine::GameObject* go = engine::GameObject::CreateUnactivated("Anim");
        auto* render = go->AddComponent<engine::SpriteRenderer>();
        auto* anim = go->AddComponent<SimpleSpriteAnimation>();
        anim->m_frames = {"f0", "f1", "f2"};
        anim->m_frameInSecond = 10;
        anim->m_loop = loop;
        anim->m_render = render;
        go->FinishCreation();
        // The first sprite is already set by enabling, before any frame has run, so five entries
        // are collected from four frames.
        std::vector<std::string> shown = {render->sprite};
        for (int i = 0; i < 4; ++i) {
            // Ten sprites a second make 0.1 s one interval, so one call moves the animation by one
            // sprite.
            Frame(1, 0.1f);
            shown.push_back(render->sprite);
        }
        if (loop) {
            EXPECT_EQ(shown, (std::vector<std::string>{"f0", "f1", "f2", "f0", "f1"}));
            EXPECT_TRUE(go->activeSelf());
        } else {
            // Only three entries are compared, because the object hides itself once the third
            // sprite has had its interval.
            EXPECT_EQ(std::vector<std::string>(shown.begin(), shown.begin() + 3), (std::vector<std::string>{"f0", "f1", "f2"}));
            EXPECT_FALSE(go->activeSelf());  // 0.3 s after enabling
        }
    }
}

TEST_F(ImageEffectsTest, SpriteAnimationProCountsTicksAndDropsTheRemainder) {
    engine::GameObject* go = engine::GameObject::CreateUnactivated("Pro");
    auto* render = go->AddComponent<engine::SpriteRenderer>();
    auto* anim = go->AddComponent<SpriteAnimationPro>();
    SpriteAnimationProInfo info;
    info.animationTag = EAnimationTag::Idle;
    info.loop = true;
    info.frames = {{"a", 1, 0}, {"b", 2, 0}, {"c", 1, 0}};
    anim->m_animations = {info};
    anim->m_render = render;
    go->FinishCreation();
    const auto& frames = anim->m_animations[0].frames;
    // Each frameNumber is the tick at which the frame starts, the sum of the durations before it:
    // 0, then 1, then 1 + 2 = 3. The last duration brings the total to 4.
    EXPECT_EQ(frames[0].frameNumber, 0);
    EXPECT_EQ(frames[1].frameNumber, 1);
    EXPECT_EQ(frames[2].frameNumber, 3);
    EXPECT_EQ(anim->m_animations[0].TotalFrame, 4);
    anim->Play(EAnimationTag::Idle);
    EXPECT_EQ(render->sprite, "a");
    // Both ticks are taken in one step and only the tick landed on selects a sprite, so the start
    // of b at tick 1 is passed without being shown.
    anim->Step(0.25f);  // two ticks, 0.05 s dropped
    EXPECT_EQ(anim->m_currentFrame, 2);
    EXPECT_FLOAT_EQ(anim->m_nextFrameTimePoint, 0);
    EXPECT_EQ(render->sprite, "a");  // tick 2 starts no frame (b runs from tick 1)
    // The dropped 0.05 s does not count towards this step: it takes a full 0.1 s to reach tick 3,
    // where c starts.
    anim->Step(0.1f);
    EXPECT_EQ(render->sprite, "c");
    anim->Step(0.1f);  // tick 4 wraps to 0
    EXPECT_EQ(render->sprite, "a");
    anim->Play(EAnimationTag::Idle);  // already playing: no restart
    EXPECT_EQ(anim->m_currentFrame, 0);
    // Moves off tick 0 first, since a restart there would look the same as no restart.
    anim->Step(0.1f);
    anim->Play(EAnimationTag::Idle);
    EXPECT_EQ(anim->m_currentFrame, 1);
}

TEST_F(ImageEffectsTest, ANonLoopingProAnimationStopsAndHidesWhenAsked) {
    engine::GameObject* go = engine::GameObject::CreateUnactivated("Pro");
    auto* render = go->AddComponent<engine::SpriteRenderer>();
    auto* anim = go->AddComponent<SpriteAnimationPro>();
    SpriteAnimationProInfo info;
    info.animationTag = EAnimationTag::Hit;
    info.hideOnEnd = true;
    info.frames = {{"a", 1, 0}, {"b", 1, 0}};
    anim->m_animations = {info};
    // The default tag makes enabling start the animation, so the test never calls Play.
    anim->m_defaultTag = EAnimationTag::Hit;
    anim->m_render = render;
    go->FinishCreation();
    EXPECT_EQ(anim->currentTag, EAnimationTag::Hit);  // played when enabled
    // Two ticks use up both frames of one tick each. Ending clears the tag, and hideOnEnd switches
    // off the renderer.
    anim->Step(0.2f);
    EXPECT_EQ(anim->currentTag, EAnimationTag::None);
    EXPECT_FALSE(render->enabled());
}

TEST_F(ImageEffectsTest, AFlippedImageMirrorsItsVerticesAboutItsCentre) {
    engine::GameObject* go = engine::GameObject::Create("Flip");
    auto* rect = go->AddComponent<engine::RectTransform>();
    rect->SetSizeDelta({200, 100});
    rect->SetPivot({0.25f, 0.5f});  // the rectangle spans x -50 .. 150
    auto* img = go->AddComponent<FlipImage>();
    engine::VertexHelper plain;
    img->OnPopulateMesh(plain);
    img->FlipHorizontal(true);
    engine::VertexHelper flipped;
    img->OnPopulateMesh(flipped);
    ASSERT_EQ(plain.currentVertCount(), flipped.currentVertCount());
    for (int i = 0; i < plain.currentVertCount(); ++i) {
        engine::UIVertex a, b;
        plain.PopulateUIVertex(a, i);
        flipped.PopulateUIVertex(b, i);
        // The centre is (-50 + 150) / 2 = 50, so a mirrored x is 2 * 50 - x. The pivot lies off
        // centre on purpose: mirroring about it would give -x and fail here.
        EXPECT_NEAR(b.position.x, 100 - a.position.x, 1e-4);
        EXPECT_NEAR(b.position.y, a.position.y, 1e-4);
        // Texture coordinates stay with their vertices while the positions swap sides, and that is
        // what turns the picture round.
        EXPECT_EQ(b.uv0.x, a.uv0.x);
    }
}

TEST_F(ImageEffectsTest, AShaderImageWritesItsVectorsIntoEveryVertexOfASpriteQuad) {
    engine::GameObject* go = engine::GameObject::Create("Shader");
    go->AddComponent<engine::RectTransform>();
    auto* img = go->AddComponent<ShaderImage>();
    img->uv1 = {1, 2, 3, 4};
    engine::VertexHelper none;
    // uv1 is set but must not reach the mesh until the image has a sprite.
    img->OnPopulateMesh(none);  // no sprite: the plain mesh
    engine::UIVertex v;
    none.PopulateUIVertex(v, 0);
    EXPECT_EQ(v.uv1.x, 0);
    img->SetSprite("ui/panel");
    engine::VertexHelper vh;
    img->OnPopulateMesh(vh);
    ASSERT_GT(vh.currentVertCount(), 0);
    for (int i = 0; i < vh.currentVertCount(); ++i) {
        vh.PopulateUIVertex(v, i);
        EXPECT_EQ(v.uv1.x, 1);
        EXPECT_EQ(v.uv1.w, 4);
        // Only uv1 was assigned in this test, so the -1 in the normal and the tangent come from
        // default values that are written as well.
        EXPECT_EQ(v.normal.z, -1);
        EXPECT_EQ(v.tangent.w, -1);
    }
}

}  // namespace
