// Image effects and sprite animations: ShaderImage (five per-vertex vectors
// for a custom shader), FlipImage (mirrored about its centre), texture
// scrolling (UVscroll, UITillingTween), SimpleSpriteAnimation (one frame
// list) and SpriteAnimationPro (tagged animations of frames lasting ticks).
#pragma once

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Time.h"
#include "engine/core/Routine.h"
#include "engine/render/Renderers.h"
#include "engine/ui/Graphic.h"

// One set of vectors is written to every vertex of the image, so they act as per-image shader
// parameters. They take effect when the mesh is next built; assigning a field does not request a
// rebuild, unlike the setters of FlipImage.
class ShaderImage : public engine::Image {
public:
    ShaderImage() = default;
    ShaderImage(const ShaderImage& o) = default;
    engine::Vector4 uv1{0, 0, 0, 0}, uv2{0, 0, 0, 0}, uv3{0, 0, 0, 0};
    // The defaults describe a flat quad: the normal points along negative z and the tangent along
    // positive x, with the tangent's w as the sign of the bitangent.
    engine::Vector4 normal{0, 0, -1, 0};
    engine::Vector4 tangent{1, 0, 0, -1};
    void OnPopulateMesh(engine::VertexHelper& vh) override;
    void ReadFields(engine::FieldReader& reader) override;
};

class FlipImage : public engine::Image {
public:
    FlipImage() = default;
    FlipImage(const FlipImage& o) = default;
    float alphaHit = 0.0f;
    bool FlipHorizontal() const { return flipHor; }
    // The flip is applied only while the mesh is built, so the setter marks the vertices dirty.
    // Without that the old orientation would stay on screen.
    void FlipHorizontal(bool v) {
        flipHor = v;
        SetVerticesDirty();
    }
    bool FlipVertical() const { return flipVer; }
    void FlipVertical(bool v) {
        flipVer = v;
        SetVerticesDirty();
    }
    // The threshold is copied once, so a later change to alphaHit does not reach it.
    void Awake() override { alphaHitTestMinimumThreshold = alphaHit; }
    void OnPopulateMesh(engine::VertexHelper& vh) override;
    void ReadFields(engine::FieldReader& reader) override;

private:
    bool flipHor = false, flipVer = false;
};

// Texture scrolling. The engine's renderers have no material texture
// offsets (a missing renderer feature); the components compute the offset ("_MainTex" of a
// renderer, "_OffsetUV" of a UI image) and keep it for the renderer to use.
class UVscroll : public engine::Component {
public:
    UVscroll() = default;
    UVscroll(const UVscroll& o) = default;
    int materialId = 0;
    float scrollSpeedX = 0.5f, scrollSpeedY = 0.5f;
    // Recomputed on each Update, so a value written from outside lasts only until the next one.
    engine::Vector2 mainTexOffset;
    void Update() override;
    void ReadFields(engine::FieldReader& reader) override;
};

// Here x and y are scroll speeds in offset units per second, not positions. Update does nothing
// until Start has found an Image on the same object.
class UITillingTween : public engine::Component {
public:
    UITillingTween() = default;
    UITillingTween(const UITillingTween& o) = default;
    float x = 1.0f, y = 0.0f;
    engine::Image* imgComp = nullptr;
    engine::Vector4 m_OffsetUV{0, 0, 0, 0};
    void Start() override { imgComp = GetComponent<engine::Image>(); }
    void Update() override;
    void ReadFields(engine::FieldReader& reader) override;
};

class SimpleSpriteAnimation : public engine::Component {
public:
    SimpleSpriteAnimation() = default;
    SimpleSpriteAnimation(const SimpleSpriteAnimation& o) = default;
    engine::SpriteRenderer* m_render = nullptr;
    int m_frameInSecond = 10;
    std::vector<std::string> m_frames;
    bool m_loop = false;
    bool hideOnEnd = true;
    // Awake overwrites this from m_frameInSecond; changing the rate afterwards has no effect on
    // its own.
    float m_waitSecond = 0.1f;
    // Index of the next frame to show, one ahead of the frame on screen. It may equal the frame
    // count until the routine wraps or ends.
    int m_currentFrame = 0;
    bool isPlaying = true;

    void Awake() override;
    void OnEnable() override;
    void Play(int tag);
    // Only pauses: the routine keeps running, and the sprite and frame index stay as they are.
    void Stop() { isPlaying = false; }
    void ReadFields(engine::FieldReader& reader) override;

private:
    engine::Routine FrameRoutine();
};

// The numbers are read from serialized data by cast, so renumbering changes what existing data
// means. None marks that nothing is playing.
enum class EAnimationTag { None = -1, Default = 0, Idle = 1, Hit = 2 };

struct SpriteAnimationProFrame {
    std::string sprite;
    // Counted in ticks, not seconds: 2 ticks at 10 per second last 0.2 s at speed 1.
    int frameDuration = 1;
    // The tick on which this frame starts within its animation, derived in Awake, so any value set
    // earlier is overwritten.
    int frameNumber = 0;
};

struct SpriteAnimationProInfo {
    EAnimationTag animationTag = EAnimationTag::Default;
    bool loop = false;
    bool hideOnEnd = false;
    int TotalFrame = 0;
    std::vector<SpriteAnimationProFrame> frames;
};

class SpriteAnimationPro : public engine::Component {
public:
    SpriteAnimationPro() = default;
    SpriteAnimationPro(const SpriteAnimationPro& o) = default;
    engine::SpriteRenderer* m_render = nullptr;
    int m_frameInSecond = 10;
    float m_speed = 1.0f;
    EAnimationTag m_defaultTag = EAnimationTag::None;
    std::vector<SpriteAnimationProInfo> m_animations;
    EAnimationTag currentTag = EAnimationTag::None;
    bool m_isPlaying = false;
    // Points into m_animations and does not own the entry. Clearing or growing that list while an
    // animation is current would leave it dangling. It is null after Stop.
    const SpriteAnimationProInfo* currentAnimInfo = nullptr;
    float m_frameDuration = 0.1f;
    // Holds scaled time gathered since the last step, not a point in time.
    float m_nextFrameTimePoint = 0.0f;
    // A tick within the animation, not an index into its frames.
    int m_currentFrame = 0;

    float Speed() const { return m_speed; }
    void Speed(float s) { m_speed = s; }
    void Awake() override;
    void OnEnable() override;
    void Update() override { Step(engine::Time::deltaTime()); }
    void Play(EAnimationTag tag);
    void Stop();
    // One frame's advance by `delta` scaled seconds.
    void Step(float delta);
    void ReadFields(engine::FieldReader& reader) override;

private:
    void ShowFrameAt(int tick);
};
