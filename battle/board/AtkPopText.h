// One pop-up text over the battle (a damage number, a crystal gain): placed
// at a canvas point with a little jitter, it plays one of its clips and after
// RecycleTime seconds goes back to the battle view, which hides it (alpha 0)
// and reuses it. A text played again before its time is up starts its time
// afresh.
//
// Template fields: "AtkText" (path of the text; "" for the widget's own
// object), "AnimationComp" (path of the clip player), "RecycleTime",
// "ClipNames", "XRandomRange", "YRandomRange". A text named "Shadow" beside
// the text (under the same parent), when present, repeats the text behind it
// so that it reads on any ground.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Random.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/ClipAnimation.h"
#include "engine/ui/Graphic.h"

enum class E_PopupTextType : int32_t {
    None = 0,
    PlayerNormalAtk = 1,
    PlayerCriAtk = 2,
    EnemyNormalAtk = 3,
    EnemyCriAtk = 4,
    Recover = 5,
    CommonTips = 6,
    Cold = 7,
    Fire = 8,
    Poison = 9,
};
std::string_view PopupTextTypeName(E_PopupTextType type);
// The type of a designer name ("Fire") or false.
bool PopupTextTypeFromName(std::string_view name, E_PopupTextType& out);

class AtkPopText : public engine::Component {
public:
    AtkPopText() = default;
    AtkPopText(const AtkPopText& o)
        : engine::Component(o),
          type(o.type),
          RecycleTime(o.RecycleTime),
          ClipNames(o.ClipNames),
          XRandomRange(o.XRandomRange),
          YRandomRange(o.YRandomRange),
          m_textPath(o.m_textPath),
          m_animPath(o.m_animPath) {}

    E_PopupTextType type = E_PopupTextType::None;
    float RecycleTime = 2.0f;
    std::vector<std::string> ClipNames;
    float XRandomRange = 0.01f;
    float YRandomRange = 0.01f;

    engine::Text* AtkText();
    engine::ClipAnimation* AnimationComp();
    engine::CanvasGroup* group();

    // Moves to (x + 100 rx, y + 100 height + 100 ry, z) of a canvas point, rx
    // and ry uniform in the jitter ranges.
    void SetPosition(engine::Vector3 position, float height);
    // Shows the text, plays one clip at random and starts the release timer.
    void DoPlay(const std::string& text);
    void Show();
    void Hide();
    bool Shown();
    bool Timing() const { return m_MontionHandle.IsActive(); }
    // Taken from or given back to its pool: no timer, no clip, hidden.
    void ResetForPool();

    void OnDestroy() override;
    void ReadFields(engine::FieldReader& reader) override;

    // The jitter and clip draws: a stream of their own, so pop-ups never
    // change the battle's random sequence. Re-seeded with each battle view.
    static engine::Random& PopRandom();

private:
    std::string m_textPath = "AtkText", m_animPath;
    engine::WeakRef<engine::Text> m_text, m_shadow;
    // The search for a "Shadow" text found none: a pop-up's children
    // never change, so it is not searched for again at every play.
    bool m_noShadow = false;
    engine::WeakRef<engine::ClipAnimation> m_anim;
    engine::WeakRef<engine::CanvasGroup> m_group;
    engine::TweenHandle m_MontionHandle;
};
