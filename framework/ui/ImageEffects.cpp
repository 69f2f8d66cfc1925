/*
 * Rewrites UI vertices, computes texture offsets and steps sprite animations. The two image
 * classes let the base image build its mesh first and then change each vertex in place.
 * SimpleSpriteAnimation runs as a coroutine started on enable and shows one frame per wait.
 * SpriteAnimationPro instead gathers frame time in Step, turns it into whole ticks and looks up
 * the frame that starts on the current tick. In both, Awake has to run before playback, since it
 * derives the frame time and, for the tagged kind, the start tick of each frame.
 */
#include "framework/ui/ImageEffects.h"

#include <cmath>

#include "engine/assets/FieldReader.h"
#include "engine/core/Time.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/VertexHelper.h"

void ShaderImage::ReadFields(engine::FieldReader& r) {
    engine::Image::ReadFields(r);
    // A missing key leaves the field's default alone. The length is checked before the four
    // elements are indexed.
    auto read4 = [&r](const char* key, engine::Vector4& out) {
        std::vector<float> v;
        if (!r.Read(key, v)) return;
        if (v.size() != 4) r.Fail(key, "must be four numbers");
        out = {v[0], v[1], v[2], v[3]};
    };
    read4("uv1", uv1);
    read4("uv2", uv2);
    read4("uv3", uv3);
    read4("normal", normal);
    read4("tangent", tangent);
}

void ShaderImage::OnPopulateMesh(engine::VertexHelper& vh) {
    engine::Image::OnPopulateMesh(vh);
    // Tiled and sprite-less images keep the UI system's default vertex data.
    if (sprite.empty() || type == Type::Tiled) return;
    for (int i = 0; i < vh.currentVertCount(); ++i) {
        engine::UIVertex v;
        vh.PopulateUIVertex(v, i);
        // The mesh uses only x and y of uv0; z and w are zeroed so a shader reading all four gets
        // a known value.
        v.uv0.z = v.uv0.w = 0;
        v.uv1 = uv1;
        v.uv2 = uv2;
        v.uv3 = uv3;
        // A vertex normal has three components, so the w of the field is dropped.
        v.normal = {normal.x, normal.y, normal.z};
        v.tangent = tangent;
        vh.SetUIVertex(v, i);
    }
}

void FlipImage::ReadFields(engine::FieldReader& r) {
    engine::Image::ReadFields(r);
    r.Read("alphaHit", alphaHit);
    r.Read("flipHor", flipHor);
    r.Read("flipVer", flipVer);
}

void FlipImage::OnPopulateMesh(engine::VertexHelper& vh) {
    engine::Image::OnPopulateMesh(vh);
    if (!flipHor && !flipVer) return;
    engine::RectTransform* rt = rectTransform();
    if (!rt) return;
    // The centre is taken in the same local space as the vertices, so the image mirrors in place
    // wherever its pivot lies.
    engine::Vector2 c = rt->rect().center();
    for (int i = 0; i < vh.currentVertCount(); ++i) {
        engine::UIVertex v;
        vh.PopulateUIVertex(v, i);
        // Reflection about the centre: with the centre at 50, a vertex at 20 moves to 80 and one
        // at 80 moves to 20.
        if (flipHor) v.position.x = 2 * c.x - v.position.x;
        if (flipVer) v.position.y = 2 * c.y - v.position.y;
        vh.SetUIVertex(v, i);
    }
}

void UVscroll::ReadFields(engine::FieldReader& r) {
    r.Read("materialId", materialId);
    r.Read("scrollSpeedX", scrollSpeedX);
    r.Read("scrollSpeedY", scrollSpeedY);
}
void UVscroll::Update() {
    float t = engine::Time::time();
    // The offset comes from total time, not from a running sum. Changing the speed therefore makes
    // it jump: at 10 seconds, going from 0.5 to 0.6 moves it from 5 to 6.
    mainTexOffset = {scrollSpeedX * t, scrollSpeedY * t};
}

void UITillingTween::ReadFields(engine::FieldReader& r) {
    r.Read("x", x);
    r.Read("y", y);
}
void UITillingTween::Update() {
    if (!imgComp) return;
    float dt = engine::Time::deltaTime();
    // This offset is a running sum, so a changed speed alters only the movement from now on,
    // without a jump.
    m_OffsetUV.x += dt * x;
    m_OffsetUV.y += dt * y;
}

void SimpleSpriteAnimation::ReadFields(engine::FieldReader& r) {
    r.Read("m_frameInSecond", m_frameInSecond);
    r.Read("m_frames", m_frames);
    r.Read("m_loop", m_loop);
    r.Read("hideOnEnd", hideOnEnd);
    r.Read("isPlaying", isPlaying);
}

void SimpleSpriteAnimation::Awake() {
    if (!m_render) m_render = GetComponent<engine::SpriteRenderer>();
    // Ten frames per second give a wait of 0.1 s. A rate of zero or less gives 0, which
    // FrameRoutine takes as a reason not to run.
    m_waitSecond = m_frameInSecond > 0 ? 1.0f / static_cast<float>(m_frameInSecond) : 0.0f;
}

void SimpleSpriteAnimation::OnEnable() {
    m_currentFrame = 0;
    StartCoroutine(FrameRoutine());
}

// The argument is ignored. On an inactive object, activation leads to OnEnable and a start from
// the first frame; on an active one this only lifts the pause and does not rewind.
void SimpleSpriteAnimation::Play(int) {
    isPlaying = true;
    if (!gameObject()->activeSelf()) gameObject()->SetActive(true);
}

engine::Routine SimpleSpriteAnimation::FrameRoutine() {
    // Needs at least one frame and a positive rate; otherwise it shows nothing.
    if (m_frames.empty() || m_waitSecond <= 0) co_return;
    while (true) {
        // While paused, the routine keeps waking at the frame rate, so a resumed animation goes on
        // from the same frame within one wait.
        if (!isPlaying) {
            co_yield engine::WaitForSeconds(m_waitSecond);
            continue;
        }
        if (m_currentFrame < 0) m_currentFrame = 0;
        // The end is noticed one wait after the last frame was shown, so that frame gets its full
        // time. Three frames at 0.1 s each end at about 0.3 s.
        if (m_currentFrame >= static_cast<int>(m_frames.size())) {
            if (m_loop) {
                m_currentFrame = 0;
            } else {
                if (hideOnEnd) gameObject()->SetActive(false);
                co_return;
            }
        }
        if (m_render) m_render->sprite = m_frames[m_currentFrame];
        ++m_currentFrame;
        co_yield engine::WaitForSeconds(m_waitSecond);
    }
}

void SpriteAnimationPro::ReadFields(engine::FieldReader& r) {
    r.Read("m_frameInSecond", m_frameInSecond);
    r.Read("m_speed", m_speed);
    // Seeding with the current tag and assigning only on a successful read keeps the default when
    // the key is absent.
    int tag = static_cast<int>(m_defaultTag);
    if (r.Read("m_defaultTag", tag)) m_defaultTag = static_cast<EAnimationTag>(tag);
    if (r.Has("m_animations")) {
        const auto& list = r.json()["m_animations"];
        if (!list.is_array()) r.Fail("m_animations", "must be a list");
        m_animations.clear();
        for (const auto& a : list) {
            SpriteAnimationProInfo info;
            info.animationTag = static_cast<EAnimationTag>(a.value("animationTag", 0));
            info.loop = a.value("loop", false);
            info.hideOnEnd = a.value("hideOnEnd", false);
            // The start tick is written as 0 here and filled in by Awake from the durations.
            for (const auto& f : a.value("frames", nlohmann::json::array()))
                info.frames.push_back({f.value("sprite", std::string()), f.value("frameDuration", 1), 0});
            m_animations.push_back(std::move(info));
        }
    }
}

void SpriteAnimationPro::Awake() {
    // The fallback of 0.1 keeps the divisor in Step above zero.
    m_frameDuration = m_frameInSecond > 0 ? 1.0f / static_cast<float>(m_frameInSecond) : 0.1f;
    if (!m_render) m_render = GetComponent<engine::SpriteRenderer>();
    for (SpriteAnimationProInfo& a : m_animations) {
        // Each frame starts where the durations before it end: durations 2, 1 and 3 give start
        // ticks 0, 2 and 3 and a total of 6.
        int sum = 0;
        for (SpriteAnimationProFrame& f : a.frames) {
            f.frameNumber = sum;
            sum += f.frameDuration;
        }
        a.TotalFrame = sum;
    }
    currentTag = EAnimationTag::None;
}

void SpriteAnimationPro::OnEnable() {
    if (m_defaultTag != EAnimationTag::None) Play(m_defaultTag);
}

// Asking for the tag already playing changes nothing, so repeated calls do not restart it. To
// replay from the start, call Stop first, which resets the tag.
void SpriteAnimationPro::Play(EAnimationTag tag) {
    if (tag == currentTag) return;
    m_isPlaying = true;
    // Undoes the hiding that Stop may have done for the previous animation.
    if (m_render && !m_render->enabled()) m_render->SetEnabled(true);
    currentTag = tag;
    // A tag no animation carries keeps the previous animation's frames.
    for (const SpriteAnimationProInfo& a : m_animations)
        if (a.animationTag == tag) {
            currentAnimInfo = &a;
            break;
        }
    m_nextFrameTimePoint = 0;
    m_currentFrame = 0;
    ShowFrameAt(0);
}

void SpriteAnimationPro::Stop() {
    m_isPlaying = false;
    currentTag = EAnimationTag::None;
    // This needs the current animation, so it must come before the pointer is cleared.
    if (currentAnimInfo && currentAnimInfo->hideOnEnd && m_render) m_render->SetEnabled(false);
    currentAnimInfo = nullptr;
}

void SpriteAnimationPro::ShowFrameAt(int tick) {
    if (!currentAnimInfo || !m_render) return;
    // Only a frame's first tick matches. With durations 2, 1 and 3, tick 1 finds nothing and the
    // sprite set at tick 0 stays on.
    for (const SpriteAnimationProFrame& f : currentAnimInfo->frames)
        if (f.frameNumber == tick) {
            m_render->sprite = f.sprite;
            return;
        }
}

void SpriteAnimationPro::Step(float delta) {
    if (!m_isPlaying || currentTag == EAnimationTag::None || !currentAnimInfo) return;
    m_nextFrameTimePoint += delta * m_speed;
    // At 0.1 s per tick and speed 2, a delta of 0.06 adds 0.12 and yields one step. Until a whole
    // tick has gathered, the sum is kept for the next call.
    int steps = static_cast<int>(std::floor(m_nextFrameTimePoint / m_frameDuration));
    if (steps <= 0) return;
    m_nextFrameTimePoint = 0;
    m_currentFrame += steps;
    if (m_currentFrame >= currentAnimInfo->TotalFrame) {
        if (!currentAnimInfo->loop) {
            // Stop sets currentAnimInfo to null, so the code below must not run after it.
            Stop();
            return;
        }
        // Wraps into the loop: with 6 ticks in total, tick 5 plus 2 steps gives 7 and so tick 1.
        // The check for a positive total avoids a modulo by zero when there are no frames.
        m_currentFrame = currentAnimInfo->TotalFrame > 0 ? m_currentFrame % currentAnimInfo->TotalFrame : 0;
    }
    ShowFrameAt(m_currentFrame);
}
