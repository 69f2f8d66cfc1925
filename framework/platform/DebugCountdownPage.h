// What the debug advertisement and debug share pages share: a success and a
// fail button and a tip text that counts 3, 2, 1 seconds of scaled time, then
// succeeds by itself. A page built from its template finds its controls by
// name ("btnSuccess", "btnFail", "textTips", and "Counter" for the large
// number); one made as a plain object before the UI root exists has none and
// keeps the tip only as text.
#pragma once

#include <string>

#include "framework/ui/UIPageBase.h"

namespace engine {
class Text;
}
class UITweenButton;

namespace Quarn::Channel {

class UIDebugCountdownPage : public UIPageBase<> {
public:
    UITweenButton* btnSuccess = nullptr;
    UITweenButton* btnFail = nullptr;
    engine::Text* textTips = nullptr;
    engine::Text* counterText = nullptr;

    void OnAwake() override;  // finds the controls and binds the two buttons
    void OnOpen() override { StartCountdown(); }
    void OnShow() override {}
    void OnHide() override { StopCountdown(); }
    void OnClose() override {}
    void Update() override;

    // Starts the countdown from 3 (every open starts a new one).
    void StartCountdown();
    void OnSuccessButton();
    void OnFailButton();

    int Counter() const { return m_counter; }
    bool Counting() const { return m_counting; }
    // The tip as the countdown last wrote it.
    const std::string& TipsText() const { return m_tips; }

protected:
    UIDebugCountdownPage() = default;
    UIDebugCountdownPage(const UIDebugCountdownPage& o) : UIPageBase<>(o) {}

    // The tip for `seconds` left (the system's own text).
    virtual std::string TipsFor(int seconds) const = 0;
    // The language key of the tip a player reads (its one argument the
    // seconds left); before a language is chosen the tip shows as above.
    virtual const char* TipsKey() const = 0;
    // Closes the page (which may destroy it at once), then the outcome goes
    // out through the reporter, which therefore touches no page.
    using ReportFn = void (*)(bool success);
    virtual void ClosePage() = 0;
    virtual ReportFn Reporter() const = 0;
    // Stops the countdown; true when it was running.
    bool StopCountdown();

private:
    void Finish(bool success);
    void Write();
    bool m_counting = false;
    bool m_answered = false;  // a button or the countdown's end decided this open
    int m_counter = 0;
    float m_wait = 0.0f;
    std::string m_tips;
};

}  // namespace Quarn::Channel
