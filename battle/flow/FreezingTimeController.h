// The freeze button of the battle screen's tool bar and its countdown panel.
// A freeze of totalFreezingTime seconds of running battle time broadcasts
// FreezingTime(true) at its start and FreezingTime(false) at its end (the
// monsters and the wave spawner stand still meanwhile; the towers go on).
// It costs one account item "IT00011", or a rewarded advertisement without
// one. The countdown is held while the world is paused.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/ui/UIEvent.h"

namespace engine {
class ClipAnimation;
class GameObject;
class Image;
class Text;
}  // namespace engine
class UITweenButton;

// The countdown panel: its fill and time, over the wave display it hides.
class FreezingTimeView : public engine::Component {
public:
    FreezingTimeView() = default;
    FreezingTimeView(const FreezingTimeView& o) : engine::Component(o) {}
    engine::WeakRef<engine::Image> progressImage;
    engine::WeakRef<engine::Text> timeText;
    engine::WeakRef<engine::GameObject> WaveObj;
    engine::WeakRef<engine::ClipAnimation> FreetimeAnim;

    void Show();
    void Hide();
    // Fill = progress; the time as "0.0S".
    void Refresh(float progress, float seconds);
    void CloseFreeTimeTip();
    bool Shown() const;
    static std::string FormatSeconds(float seconds);
};

class FreezingTimeController : public engine::Component {
public:
    FreezingTimeController() = default;
    FreezingTimeController(const FreezingTimeController& o)
        : engine::Component(o), totalFreezingTime(o.totalFreezingTime) {}

    static constexpr const char* kItemId = "IT00011";

    // Builds the button (with its mask, counter and advertisement badge)
    // under `parent` at `pos` (anchored bottom-left), and the countdown panel at
    // `panelPos` (anchored top-centre) over `waveObj`.
    static FreezingTimeController* Create(engine::GameObject* parent, engine::Vector2 pos, engine::Vector2 panelPos,
                                          engine::GameObject* waveObj, float seconds);

    engine::WeakRef<UITweenButton> freezingTimeBtn;
    engine::WeakRef<FreezingTimeView> view;
    engine::WeakRef<engine::Image> MaskImage;
    engine::WeakRef<engine::GameObject> AdsTip, CountObj;
    engine::WeakRef<engine::Text> CountText;

    float TotalFreezingTime() const { return totalFreezingTime; }
    void SetTotalFreezingTime(float v) { totalFreezingTime = v > 0.0f ? v : 0.0f; }
    float CurFreezingTime() const { return curFreezingTime; }
    void SetCurFreezingTime(float v) { curFreezingTime = v > 0.0f ? v : 0.0f; }
    bool FreezingTime() const { return freezingTime; }
    float FreezingTimePercent() const;

    void OnClickFreezingTimeBtn();
    void UseSkill();
    void OnADCompleted(bool success);

    void Start() override;
    void Update() override;
    void OnDestroy() override;
    // One frame of the countdown with the frame's scaled delta (Update calls it).
    void Tick(float scaledDelta);

private:
    void RefreshCount();
    float totalFreezingTime = 10.0f;
    float curFreezingTime = 0.0f;
    bool freezingTime = false;
    bool m_bound = false;
    engine::UIEvent<>::Handle m_click = 0;
};
