// Named clip animations authored as data (JSON), played by the clip player
// component on an object (page show and hide clips, looping highlights).
//
//   {"name": "anim_show", "length": 0.3, "wrapMode": "Once",
//    "curves": [{"path": "Panel", "property": "localScale.x",
//                "keys": [[0, 0.8], [0.3, 1.0]], "interpolation": "smooth"}],
//    "events": [{"time": 0.1, "name": "shine"}]}
//
// Properties: localPosition.x|y|z, localScale.x|y|z (or localScale for all
// three), localEulerAngles.z, anchoredPosition.x|y, sizeDelta.x|y,
// color.r|g|b|a (the graphic), alpha (the canvas group), fillAmount (the
// image), active (on at >= 0.5). `path` names a descendant ("a/b"), empty for
// the player's own object. A clip that is not looping ends after `length`:
// it samples its last frame, stops playing and raises onClipEnd.
//
// Template fields: "clips" (a list of clips), "clipLibrary" (the address of a
// JSON file holding such a list, shared by templates), "playAutomatically",
// "defaultClip", "useUnscaledTime", "speed".
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/Component.h"
#include "engine/ui/TweenPlayer.h"
#include "engine/ui/UIEvent.h"

namespace engine {

struct AnimationKey {
    float time = 0;
    float value = 0;
};

// One animated property of a clip (named apart from the tween library's
// AnimationCurve: both live in namespace engine).
struct ClipCurve {
    enum class Interpolation { Linear, Step, Smooth };
    std::string path;
    std::string property;
    std::vector<AnimationKey> keys;  // sorted by time
    Interpolation interpolation = Interpolation::Linear;
    float Evaluate(float time) const;
};

struct AnimationEventKey {
    float time = 0;
    std::string name;
};

struct AnimationClip {
    enum class WrapMode { Once, Loop, PingPong, ClampForever };
    std::string name;
    float length = 0;  // seconds; 0 = the last key's time
    WrapMode wrapMode = WrapMode::Once;
    std::vector<ClipCurve> curves;
    std::vector<AnimationEventKey> events;

    // Parses one clip; throws std::runtime_error naming `source`, the clip and the field.
    static AnimationClip FromJson(const nlohmann::json& j, const std::string& source);
    // A list of clips, or an object {"clips": [...]}.
    static std::vector<AnimationClip> ListFromJson(const nlohmann::json& j, const std::string& source);
    static bool IsKnownProperty(std::string_view property);
};

class ClipAnimation : public Component {
public:
    bool playAutomatically = false;
    std::string defaultClip;
    bool useUnscaledTime = false;
    float speed = 1.0f;
    // For effects nothing else reads (damage pop-ups): while no frame is shown
    // (a headless run between screenshots) the pose is written only just
    // before the next drawn frame, and at once when the player is played,
    // stopped, sampled or given a clip; the clock, events and end run as always.
    bool posesWhenSeen = false;
    UIEvent<const std::string&> onClipEnd;                       // name of the clip that ended
    UIEvent<const std::string&, const std::string&> onClipEvent;  // clip, event name

    void AddClip(AnimationClip clip);  // replaces a clip of the same name
    const AnimationClip* GetClip(std::string_view name) const;
    size_t clipCount() const { return clips().size(); }

    // Starts a clip from its beginning (stopping the others). False, and
    // nothing plays, when the player holds no clip of that name.
    bool Play(std::string_view name);
    bool Play() { return Play(defaultClip); }
    bool IsPlaying(std::string_view name) const;
    bool isPlaying() const { return m_playing >= 0; }
    // Stops without an end signal (the pose stays as sampled).
    void Stop();
    void Stop(std::string_view name);
    float time() const { return m_time; }
    // Applies a clip's values at a time without playing it.
    void Sample(std::string_view name, float time);
    // Advances the playing clip (Update calls this with the frame's delta).
    void Step(float delta);

    void Start() override;
    void Update() final;  // nothing playing: asleep until Play
    void ReadFields(FieldReader& reader) override;

private:
    // Step past its quick case: events, the end, the pose.
    [[gnu::noinline]] void Advance(float delta);
    void Apply(const AnimationClip& clip, float time);
    // Apply, or with posesWhenSeen while no frame is shown, owed.
    void Pose(size_t clip, float time);
    void SettleOwed();
    // Whether posing `next` writes every property the pose of `owed` writes, on the same objects.
    static bool Overwrites(const AnimationClip& next, const AnimationClip& owed);
    struct Owed {
        bool owed = false;
        size_t clip = 0;
        float time = 0;
        Owed() = default;
        Owed(const Owed&) {}  // a copy owes nothing
        Owed& operator=(const Owed&) {
            owed = false;
            return *this;
        }
    } m_owed;
    GameObject* CurveTarget(const ClipCurve& curve);
    // Copies of a player (pooled pop-ups) share their clips until one adds a clip.
    std::shared_ptr<std::vector<AnimationClip>> m_clips;
    const std::vector<AnimationClip>& clips() const {
        static const std::vector<AnimationClip> kNone;
        return m_clips ? *m_clips : kNone;
    }
    // Each curve's object for the clip last applied, found by path while the
    // hierarchy stamp stands (a copy, or a change of the clips, finds them again).
    // The curves' properties are read once per clip applied.
    struct Targets {
        uint64_t stamp = 0;
        const AnimationClip* clip = nullptr;
        std::vector<GameObject*> objects;
        std::vector<UIProperty> properties;
        Targets() = default;
        Targets(const Targets&) {}
        Targets& operator=(const Targets&) {
            stamp = 0;
            clip = nullptr;
            return *this;
        }
    };
    Targets m_targets;
    int m_playing = -1;
    float m_time = 0;
};

}  // namespace engine
