/*
 * Turns world components into pixel-space draw commands and advances a simple track-based
 * animation state. Components join the render system's list when enabled and leave it when
 * disabled; their Draw takes the object's world position and scale through the camera and hands
 * the result to the draw list. The derived ReadFields read the shared sorting fields first, then
 * their own. SkeletonAnimation wraps a SkeletonState: its Update moves the track times, its Draw
 * reads them, and completion listeners run only after all tracks have been advanced.
 */
#include "engine/render/Renderers.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/FieldReader.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/render/Placeholder.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/SpriteCatalog.h"

namespace engine {

namespace {
// Maps angles above 180 to their negative equivalent: 350 becomes -10, while 180 stays as it is.
float ZDegrees(const Transform* t) {
    float z = t->eulerAngles().z;
    return z > 180.0f ? z - 360.0f : z;
}
}  // namespace

// Looked up by name on each call, so a change to sortingLayerName counts from the next call on.
int Renderer::sortingLayerID() const { return SortingLayers::Instance().IndexOf(sortingLayerName); }
void Renderer::OnEnable() { RenderSystem::Instance().Register(this); }
void Renderer::OnDisable() { RenderSystem::Instance().Unregister(this); }
void Renderer::ReadFields(FieldReader& r) {
    r.Read("sortingLayerName", sortingLayerName);
    r.Read("sortingOrder", sortingOrder);
}

void SpriteRenderer::Draw(DrawList& list, const Camera2D& cam) {
    if (sprite.empty() || color.a <= 0) return;
    const SpriteInfo& info = SpriteCatalog::Instance().Info(sprite);
    Vector3 scale = transform()->lossyScale();
    float ppu = cam.PixelsPerUnit();
    // Image pixels become world units, then output pixels: 200 pixels at 100 per unit, scale 1.5
    // and a camera ppu of 50 give 2 * 1.5 * 50 = 150. The absolute scale keeps the size positive;
    // its sign is turned into a flip below.
    float w = info.width / info.pixelsPerUnit * std::fabs(scale.x) * ppu;
    float h = info.height / info.pixelsPerUnit * std::fabs(scale.y) * ppu;
    Vector2 c = cam.WorldToPixel(transform()->position().xy());
    SpriteDraw d;
    d.address = sprite;
    d.dest = {c.x - w * 0.5f, c.y - h * 0.5f, w, h};
    d.rotation = -ZDegrees(transform());
    d.tint = color;
    // A negative scale mirrors the sprite, so it cancels a flip that is set: flipX with a scale.x
    // of -1 draws unflipped.
    d.flipX = flipX != (scale.x < 0);
    d.flipY = flipY != (scale.y < 0);
    list.DrawSprite(d);
}

void SpriteRenderer::ReadFields(FieldReader& r) {
    Renderer::ReadFields(r);
    r.Read("sprite", sprite);
    r.Read("color", color);
    r.Read("flipX", flipX);
    r.Read("flipY", flipY);
}

void ShapeRenderer::Draw(DrawList& list, const Camera2D& cam) {
    if (color.a <= 0) return;
    const Transform* t = transform();
    Vector3 s = t->lossyScale();
    float ppu = cam.PixelsPerUnit();
    // Radii and line widths have one value for both axes, so they take the larger scale. At scale
    // (2, 1) a circle of radius 0.5 gets a radius of 1 world unit and stays round.
    float uniform = std::max(std::fabs(s.x), std::fabs(s.y));
    Vector2 c = cam.WorldToPixel(t->position().xy());
    // Line ends and polygon points go through the object's transform, whereas rounded rects are
    // built from the centre and the scaled size and so stay axis-aligned.
    auto toPixel = [&](Vector2 local) { return cam.WorldToPixel(t->TransformPoint({local.x, local.y, 0}).xy()); };
    switch (shape) {
        case Shape::Circle: list.FillCircle(c, radius * uniform * ppu, color); break;
        case Shape::Ring: list.StrokeCircle(c, radius * uniform * ppu, lineWidth * uniform * ppu, color); break;
        case Shape::RoundedRect:
        case Shape::RoundedRectOutline: {
            float w = size.x * std::fabs(s.x) * ppu, h = size.y * std::fabs(s.y) * ppu;
            Rect rr{c.x - w * 0.5f, c.y - h * 0.5f, w, h};
            if (shape == Shape::RoundedRect) list.FillRoundedRect(rr, radius * uniform * ppu, color);
            else list.StrokeRoundedRect(rr, radius * uniform * ppu, lineWidth * uniform * ppu, color);
            break;
        }
        case Shape::Line: list.DrawLine(c, toPixel(lineEnd), lineWidth * uniform * ppu, color); break;
        case Shape::Polygon: {
            std::vector<Vector2> px;
            px.reserve(points.size());
            for (Vector2 p : points) px.push_back(toPixel(p));
            list.FillPolygon(px, color);
            break;
        }
    }
}

void ShapeRenderer::ReadFields(FieldReader& r) {
    Renderer::ReadFields(r);
    r.ReadEnum("shape", shape,
               {{"Circle", Shape::Circle}, {"Ring", Shape::Ring}, {"RoundedRect", Shape::RoundedRect},
                {"RoundedRectOutline", Shape::RoundedRectOutline}, {"Line", Shape::Line}, {"Polygon", Shape::Polygon}});
    r.Read("color", color);
    r.Read("radius", radius);
    r.Read("size", size);
    r.Read("lineWidth", lineWidth);
    r.Read("lineEnd", lineEnd);
    r.Read("points", points);
}

void TextRenderer::Draw(DrawList& list, const Camera2D& cam) {
    if (text.empty() || color.a <= 0) return;
    Vector3 s = transform()->lossyScale();
    float ppu = cam.PixelsPerUnit();
    Vector2 c = cam.WorldToPixel(transform()->position().xy());
    float w = size.x * std::fabs(s.x) * ppu, h = size.y * std::fabs(s.y) * ppu;
    TextStyle st;
    // Only the vertical scale changes the glyph size; the horizontal scale widens the box, and
    // with it the wrap width.
    st.fontSize = fontSize * std::fabs(s.y) * ppu;
    st.color = color;
    st.anchor = anchor;
    st.face = face;
    list.DrawText(text, {c.x - w * 0.5f, c.y - h * 0.5f, w, h}, st);
}

void TextRenderer::ReadFields(FieldReader& r) {
    Renderer::ReadFields(r);
    r.Read("text", text);
    r.Read("fontSize", fontSize);
    r.Read("color", color);
    r.Read("size", size);
}

// ---- skeletal stand-in ----

SkeletonTrack& SkeletonState::SetAnimation(int track, const std::string& name, bool loop) {
    // Creates the track if it is absent; an existing one keeps its duration and is rewound, even
    // for the same name. Map nodes do not move, so the returned reference holds until the track is
    // erased.
    SkeletonTrack& t = tracks_[track];
    t.animation = name;
    t.loop = loop;
    t.time = 0;
    t.complete = false;
    return t;
}

// The track stays in the map, unlike with ClearTrack, but its empty name makes GetCurrent return
// null and Update pass over it. The mix time has no effect.
void SkeletonState::SetEmptyAnimation(int track, float) {
    SkeletonTrack& t = tracks_[track];
    t.animation.clear();
    t.loop = false;
    t.time = 0;
    t.complete = true;
}

void SkeletonState::ClearTrack(int track) { tracks_.erase(track); }
void SkeletonState::ClearTracks() { tracks_.clear(); }

const SkeletonTrack* SkeletonState::GetCurrent(int track) const {
    auto it = tracks_.find(track);
    return it == tracks_.end() || it->second.animation.empty() ? nullptr : &it->second;
}

void SkeletonState::Update(float delta) {
    // Completions are gathered first: a listener may change the tracks.
    std::vector<std::pair<int, SkeletonTrack>> completed;
    for (auto& [i, t] : tracks_) {
        // Skipping durations of zero or less also protects the divisions in the loop branch.
        if (t.animation.empty() || t.complete || t.duration <= 0.0f) continue;
        const float before = t.time;
        t.time += delta * timeScale;
        if (!t.loop) {
            if (t.time >= t.duration) {
                t.time = t.duration;
                t.complete = true;
                // The entry is queued as a copy, so listeners see it as it was on completion, even
                // if an earlier listener has restarted the track.
                completed.emplace_back(i, t);
            }
        } else if (t.time > before) {
            // One completion per loop end crossed this step.
            const long crossed = static_cast<long>(std::floor(t.time / t.duration)) -
                                 static_cast<long>(std::floor(before / t.duration));
            // With a duration of 1, a step from 0.9 to 2.2 moves the floor from 0 to 2, so two
            // completions are queued. The cap of 16 limits the calls after a very long step. Time
            // keeps growing across loops and is not wrapped.
            for (long n = 0; n < crossed && n < 16; ++n) completed.emplace_back(i, t);
        }
    }
    for (const auto& [i, t] : completed) RaiseComplete(i, t);
}

int SkeletonState::AddCompleteListener(CompleteHandler handler) {
    const int handle = nextListener_++;
    listeners_.emplace_back(handle, std::move(handler));
    return handle;
}

void SkeletonState::RemoveCompleteListener(int handle) {
    std::erase_if(listeners_, [handle](const auto& l) { return l.first == handle; });
}

void SkeletonState::RaiseComplete(int track, const SkeletonTrack& entry) {
    // A snapshot of the handles: listeners removed meanwhile are skipped.
    std::vector<int> handles;
    // Handles are kept instead of iterators, which a listener would invalidate by adding or
    // removing entries. A listener added during this pass is first called for the next completion.
    for (const auto& l : listeners_) handles.push_back(l.first);
    for (int h : handles) {
        auto it = std::find_if(listeners_.begin(), listeners_.end(), [h](const auto& l) { return l.first == h; });
        if (it == listeners_.end()) continue;
        CompleteHandler fn = it->second;  // the listener may remove itself
        fn(track, entry);
    }
}

Color SkeletonState::MaterialTint() const {
    return material == kGreyMaterial ? Color{0.55f, 0.55f, 0.55f, 1.0f} : Color::white();
}

std::string SkeletonState::CurrentAnimationName() const {
    // The map runs in ascending track order, so the lowest track with a name wins. A finished
    // single play still counts, since its name stays set.
    for (const auto& [i, t] : tracks_)
        if (!t.animation.empty()) return t.animation;
    return {};
}

void SkeletonAnimation::Update() { state.Update(Time::deltaTime()); }

void SkeletonAnimation::Draw(DrawList& list, const Camera2D& cam) {
    if (state.skeletonDataAddress.empty()) return;
    Vector3 s = transform()->lossyScale();
    float ppu = cam.PixelsPerUnit();
    float w = size.x * std::fabs(s.x) * ppu, h = size.y * std::fabs(s.y) * ppu;
    Vector2 c = cam.WorldToPixel(transform()->position().xy());
    // A playing track bobs the figure so that motion is visible.
    float bob = 0;
    // The sine runs through one cycle per second of track time and moves the figure by 3% of its
    // height: 3 pixels each way at a height of 100.
    if (const SkeletonTrack* t = state.GetCurrent(0); t && !t->complete)
        bob = std::sin(t->time * 2.0f * kPi) * h * 0.03f;
    SpriteDraw d;
    d.address = state.skeletonDataAddress;
    d.dest = {c.x - w * 0.5f, c.y - h * 0.5f + bob, w, h};
    d.tint = color * state.MaterialTint();
    d.flipX = s.x < 0;
    list.DrawSprite(d);
    std::string anim = state.CurrentAnimationName();
    if (!anim.empty()) {
        TextStyle st;
        st.fontSize = std::max(10.0f, h * 0.12f);
        st.anchor = TextAnchor::UpperCenter;
        st.color = Color{1, 1, 1, 0.9f} * state.MaterialTint();
        // The caption box is twice the figure's width, centred on it, and starts at its lower
        // edge. The bob is left out so that the name stays still.
        list.DrawText(anim, {c.x - w, c.y + h * 0.5f, w * 2, st.fontSize * 1.5f}, st);
    }
}

void SkeletonAnimation::ReadFields(FieldReader& r) {
    Renderer::ReadFields(r);
    r.Read("skeletonData", state.skeletonDataAddress);
    r.Read("material", state.material);
    r.Read("size", size);
    r.Read("color", color);
    std::string anim;
    bool loop = true;
    r.Read("loop", loop);
    // The loop flag must be read before this point because SetAnimation stores it. With an empty
    // name the tracks stay as they were.
    if (r.Read("animationName", anim) && !anim.empty()) state.SetAnimation(0, anim, loop);
}

void RegisterRenderComponents() {
    RegisterComponentType<Camera>("Camera");
    RegisterComponentType<SpriteRenderer>("SpriteRenderer");
    RegisterComponentType<ShapeRenderer>("ShapeRenderer");
    RegisterComponentType<TextRenderer>("TextRenderer");
    RegisterComponentType<SkeletonAnimation>("SkeletonAnimation");
}

}  // namespace engine
