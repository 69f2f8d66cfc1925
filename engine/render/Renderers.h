// World renderers: components drawn by every camera at their object's world
// placement, sorted by sorting layer, then order in layer.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/render/Camera2D.h"
#include "engine/render/DrawList.h"

namespace engine {

class Renderer : public Component {
public:
    std::string sortingLayerName = "Default";
    int sortingOrder = 0;

    int sortingLayerID() const;
    // Draws into `list` (pixel space) as seen by `camera`; the sort key is already set.
    virtual void Draw(DrawList& list, const Camera2D& camera) = 0;

    void OnEnable() override;
    void OnDisable() override;
    void ReadFields(FieldReader& reader) override;

private:
    friend class RenderSystem;
    int32_t renderSlot_ = -1;  // place in the render system's list (checked there before use)
};

// A sprite by address, sized by the image's pixels / pixels-per-unit times the
// object's scale, rotated by its z rotation.
class SpriteRenderer : public Renderer {
public:
    std::string sprite;  // address; empty draws nothing
    Color color = Color::white();
    bool flipX = false, flipY = false;

    void Draw(DrawList& list, const Camera2D& camera) override;
    void ReadFields(FieldReader& reader) override;
};

// A filled or outlined shape in world units, centred on the object.
class ShapeRenderer : public Renderer {
public:
    enum class Shape { Circle, Ring, RoundedRect, RoundedRectOutline, Line, Polygon };
    Shape shape = Shape::Circle;
    Color color = Color::white();
    float radius = 0.5f;              // circle, ring; corner radius of rounded rects
    Vector2 size{1, 1};               // rounded rects
    float lineWidth = 0.05f;          // ring, outline, line (world units)
    Vector2 lineEnd{1, 0};            // line: from the object to this local point
    std::vector<Vector2> points;      // polygon, local points (convex)

    void Draw(DrawList& list, const Camera2D& camera) override;
    void ReadFields(FieldReader& reader) override;
};

// World text (labels over units, damage numbers), font size in world units.
class TextRenderer : public Renderer {
public:
    std::string text;
    float fontSize = 0.4f;
    Color color = Color::white();
    Vector2 size{4, 1};  // box, centred on the object
    TextAnchor anchor = TextAnchor::MiddleCenter;
    FontFace face = FontFace::Auto;

    void Draw(DrawList& list, const Camera2D& camera) override;
    void ReadFields(FieldReader& reader) override;
};

// Stand-in for the 2D skeletal animation runtime: named animations on
// tracks with loop flags and track times, skeleton data by address, a
// material (the grey material "res/mat/SkGray" tints grey). It draws the
// skeleton data's placeholder image with a gentle bob while a track plays and
// the current animation's name beneath. Shared by the world and UI views.
struct SkeletonTrack {
    std::string animation;  // empty: the empty animation
    bool loop = false;
    float time = 0.0f;
    float duration = 1.0f;  // the stand-in gives every animation one second
    bool complete = false;
};

class SkeletonState {
public:
    static constexpr const char* kGreyMaterial = "res/mat/SkGray";

    using CompleteHandler = std::function<void(int track, const SkeletonTrack& entry)>;

    SkeletonState() = default;
    // A copy (a cloned object) plays what the original plays but hears none
    // of its completion listeners: those belong to the original's owners.
    SkeletonState(const SkeletonState& o)
        : skeletonDataAddress(o.skeletonDataAddress), material(o.material), timeScale(o.timeScale), tracks_(o.tracks_) {}
    SkeletonState& operator=(const SkeletonState& o) {
        if (this != &o) {
            skeletonDataAddress = o.skeletonDataAddress;
            material = o.material;
            timeScale = o.timeScale;
            tracks_ = o.tracks_;
        }
        return *this;
    }

    std::string skeletonDataAddress;  // empty: no skeleton data, nothing drawn
    std::string material;             // empty: the default material
    float timeScale = 1.0f;

    // Called each time a track's animation reaches its end: once for a
    // single play, at the end of every loop for a looping one. Returns a
    // handle for RemoveCompleteListener. Listeners may add or remove
    // listeners and change tracks while being called.
    int AddCompleteListener(CompleteHandler handler);
    void RemoveCompleteListener(int handle);
    size_t completeListenerCount() const { return listeners_.size(); }

    // Sets `name` on `track`; returns the track entry.
    SkeletonTrack& SetAnimation(int track, const std::string& name, bool loop);
    // Sets the empty animation (clears what plays) with a mix time.
    void SetEmptyAnimation(int track, float mixDuration);
    void ClearTrack(int track);
    void ClearTracks();
    const SkeletonTrack* GetCurrent(int track) const;
    const std::map<int, SkeletonTrack>& tracks() const { return tracks_; }
    void Update(float delta);
    // Colour multiplier of the material.
    Color MaterialTint() const;
    // The lowest playing track's animation name, or empty.
    std::string CurrentAnimationName() const;

private:
    void RaiseComplete(int track, const SkeletonTrack& entry);

    std::map<int, SkeletonTrack> tracks_;
    std::vector<std::pair<int, CompleteHandler>> listeners_;
    int nextListener_ = 1;
};

class SkeletonAnimation : public Renderer {
public:
    SkeletonState state;
    Vector2 size{1.5f, 1.5f};  // world units
    Color color = Color::white();

    void Update() override;
    void Draw(DrawList& list, const Camera2D& camera) override;
    void ReadFields(FieldReader& reader) override;
};

// Registers the render components with the component registry (idempotent).
void RegisterRenderComponents();

}  // namespace engine
