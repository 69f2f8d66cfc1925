// A tween player configured in templates: one or more property tweens on its
// object (or named descendants) that play forward, backward from where they
// stand, or restart; used for button presses, tips coming and going and
// moves between two positions. Eases are its own small set.
//
//   {"tweens": [{"property": "localScale", "from": [1,1,1], "to": [0.9,0.9,1],
//                "duration": 0.1, "ease": "OutQuad"}],
//    "autoPlay": false, "ignoreTimeScale": true}
//
// Properties: localPosition, localScale, localEulerAngles, anchoredPosition,
// sizeDelta, color, alpha (the canvas group, else the graphic's alpha), fillAmount.
#pragma once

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
    void Update() override;
    void ReadFields(FieldReader& reader) override;

private:
    void Apply();
    float m_time = 0;
    bool m_playing = false;
    bool m_forward = true;
};

// Applies a vector value to a property of `go` (shared by clips and tweens).
// Returns false for an unknown property.
bool ApplyUIProperty(GameObject* go, std::string_view property, Vector4 value, int components = 4);

}  // namespace engine
