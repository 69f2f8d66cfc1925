// A tween player configured in templates: one or more property tweens on its
// object (or named descendants) that play forward, backward from where they
// stand, or restart; used for button presses, tips coming and going and
// moves between two positions. Eases are its own small set.
//
//   {"tweens": [{"property": "localScale", "from": [1,1,1], "to": [0.9,0.9,1],
//                "duration": 0.1, "ease": "OutQuad"}],
//    "autoPlay": false, "ignoreTimeScale": true, "posesWhenSeen": false}
//
// Properties: localPosition, localScale, localEulerAngles, anchoredPosition,
// sizeDelta, color, alpha (the canvas group, else the graphic's alpha), fillAmount.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/ui/UIEvent.h"

namespace engine {

enum class UIEase {
    Linear, InSine, OutSine, InOutSine, InQuad, OutQuad, InOutQuad, InCubic, OutCubic, InOutCubic,
    InQuart, OutQuart, InOutQuart, InExpo, OutExpo, InOutExpo, InBack, OutBack, InOutBack,
    InElastic, OutElastic, InBounce, OutBounce, InOutBounce,
};
// The eased value of t in [0, 1] (clamped); InBack/OutBack/elastic leave [0, 1] in between.
float EvaluateUIEase(UIEase ease, float t);
bool ParseUIEase(std::string_view name, UIEase& out);

// A property name as clips and tweens give it ("localScale", "color.a"),
// read once: the property and the one component a ".x" / ".r" suffix names.
struct UIProperty {
    enum class Base : uint8_t {
        Unknown, LocalPosition, LocalScale, LocalEulerAngles, AnchoredPosition, SizeDelta, Color, Alpha, FillAmount, Active
    };
    Base base = Base::Unknown;
    int8_t comp = -1;  // 0..3 for x|r, y|g, z|b, w|a; -1: the whole value
    static UIProperty Parse(std::string_view property);
    // How many components a tween of the whole property sets.
    int Components() const;
};

struct PropertyTween {
    std::string path;      // descendant of the player's object; empty for itself
    std::string property;
    Vector4 from, to;      // unused components are ignored
    float duration = 0.3f;
    float delay = 0.0f;
    UIEase ease = UIEase::OutQuad;
    int loops = 1;          // -1: forever
    bool yoyo = false;      // loops go back and forth
};

class TweenPlayer : public Component {
public:
    std::vector<PropertyTween> tweens;
    bool autoPlay = false;      // restart forward when enabled
    bool ignoreTimeScale = false;
    // For looks nothing else reads (a bobbing marker): while no frame is shown
    // (a headless run between screenshots) the values are written only just
    // before the next drawn frame; the clock, ends and signals run as always.
    bool posesWhenSeen = false;
    UIEvent<> onComplete;       // reached the end playing forward
    UIEvent<> onRewound;        // reached the start playing backward

    // From the start, forward.
    void Restart();
    void PlayForward();
    // Backward from where it stands.
    void PlayBackward();
    void Pause() { m_playing = false; }
    bool isPlaying() const { return m_playing; }
    bool isForward() const { return m_forward; }
    // Time position in seconds along the whole player (0 .. totalDuration).
    float position() const { return m_time; }
    float totalDuration() const;
    // Jumps to a time and applies it.
    void Goto(float time);
    void Step(float delta);

    void OnEnable() override;
    void Update() final;  // not playing: asleep until played
    void ReadFields(FieldReader& reader) override;

private:
    void Apply();
    // totalDuration(), and whether a tween loops forever (endless set), in one walk.
    float Span(bool& endless) const;
    // Apply, or with posesWhenSeen while no frame is shown, owed.
    void Pose();
    struct Owed {
        bool owed = false;
        Owed() = default;
        Owed(const Owed&) {}  // a copy owes nothing
        Owed& operator=(const Owed&) {
            owed = false;
            return *this;
        }
    } m_owed;
    // Each tween's property as read and its object, found by path while the
    // hierarchy stamp stands (a copy finds them again).
    struct Resolved {
        std::string property;
        UIProperty prop;
        int components = 1;
        std::string path;
        GameObject* target = nullptr;
    };
    struct ResolvedList {
        uint64_t stamp = 0;
        std::vector<Resolved> items;
        ResolvedList() = default;
        ResolvedList(const ResolvedList&) {}
        ResolvedList& operator=(const ResolvedList&) {
            stamp = 0;
            items.clear();
            return *this;
        }
    };
    ResolvedList m_resolved;
    float m_time = 0;
    bool m_playing = false;
    bool m_forward = true;
};

// Applies a vector value to a property of `go` (shared by clips and tweens).
// Returns false for an unknown property. A value already in place is not set
// again when setting it would change nothing (no rectangle or mesh is marked).
bool ApplyUIProperty(GameObject* go, std::string_view property, Vector4 value, int components = 4);
bool ApplyUIProperty(GameObject* go, UIProperty property, Vector4 value, int components = 4);

}  // namespace engine
