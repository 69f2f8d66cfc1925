// The battle screen's advertisement button: a button whose click goes out
// through the widget's own onClick, a countdown fill, the reward's number and
// four clips: "AnimADShow", "AnimADHide", "AnimADIdle" and "AnimADFlash".
// Its status says whether the reward can be taken (Show) or is counting down
// (Hide); the owner drives it.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Math.h"
#include "engine/ui/UIEvent.h"

namespace engine {
class Button;
class ClipAnimation;
class GameObject;
class Image;
class Text;
}  // namespace engine

class AdButton : public engine::Component {
public:
    enum class E_ADButtonStatus { None = 0, Hide = 1, Show = 2, Flash = 3 };

    static constexpr const char* kShowClip = "AnimADShow";
    static constexpr const char* kHideClip = "AnimADHide";
    static constexpr const char* kIdleClip = "AnimADIdle";
    static constexpr const char* kFlashClip = "AnimADFlash";
    // The hide clip's closing event.
    static constexpr const char* kHideCompletedEvent = "OnHideAnimationCompleted";
    static constexpr const char* kShowCompletedEvent = "OnShowAnimationCompleted";

    AdButton() = default;
    // A copy starts without listeners, as its onClick does.
    AdButton(const AdButton& o) : engine::Component(o), status(o.status) {}

    // Builds the button under `parent`, anchored top-right at `pos`, with its
    // texts, countdown and clips (the caption names the reward).
    static AdButton* Create(engine::GameObject* parent, engine::Vector2 pos, const char* caption);

    engine::WeakRef<engine::Button> adBtn;
    engine::WeakRef<engine::Text> timeTextUGUI, numberText;
    engine::WeakRef<engine::Image> countdownImage;
    engine::WeakRef<engine::ClipAnimation> adAnimation;
    // A click of adBtn; the event is the widget's own, unbound when it goes.
    engine::UIEvent<> onClick;
    E_ADButtonStatus status = E_ADButtonStatus::None;

    void PlayShopShowAnimation();
    void PlayShopHideAnimation();
    // Queues the flash behind the clip playing (at once when none plays).
    void PlayShopFlashAnimation();
    void PlayIdleAnimation();
    void StopAnimation();
    // Animation events: the hide clip disables the button.
    void OnHideAnimationCompleted();
    void OnShowAnimationCompleted() {}

    E_ADButtonStatus Status() const { return status; }
    // An unchanged value does nothing; Flash is kept as Hide; Show also plays the idle clip.
    void SetStatus(E_ADButtonStatus value);
    // The number shown (truncated to an int) and the countdown's fill
    // currentValue / maxValue (0 when either is 0).
    void UpdateAmount(float maxValue, float currentValue, float number);

    void Awake() override;
    void OnDestroy() override;

private:
    void Bind(bool on);
    void OnClipEnd(const std::string& clip);
    bool m_flashQueued = false;
    bool m_bound = false;
    engine::UIEvent<>::Handle m_click = 0;
    engine::UIEvent<const std::string&>::Handle m_clipEnd = 0;
    engine::UIEvent<const std::string&, const std::string&>::Handle m_clipEvent = 0;
};
