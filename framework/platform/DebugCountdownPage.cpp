/*
 * Counts an opened page down and turns either the end of the count or a button press into one
 * reported outcome. StartCountdown arms the shared state, Update spends frame time on it, and the
 * buttons and the countdown's end meet in Finish. Hiding goes through StopCountdown alone and so
 * reports nothing.
 */
#include "framework/platform/DebugCountdownPage.h"

#include "engine/core/Time.h"
#include "engine/ui/Graphic.h"
#include "framework/localisation/LanguageUtil.h"
#include "framework/ui/PageLookup.h"
#include "framework/ui/UIButtons.h"

namespace Quarn::Channel {

void UIDebugCountdownPage::OnAwake() {
    if (!btnSuccess) btnSuccess = pagelookup::Find<UITweenButton>(gameObject(), "btnSuccess");
    if (!btnFail) btnFail = pagelookup::Find<UITweenButton>(gameObject(), "btnFail");
    if (!textTips) textTips = pagelookup::Find<engine::Text>(gameObject(), "textTips");
    if (!counterText) counterText = pagelookup::Find<engine::Text>(gameObject(), "Counter");
    pagelookup::Bind(btnSuccess, [this] { OnSuccessButton(); });
    pagelookup::Bind(btnFail, [this] { OnFailButton(); });
}

void UIDebugCountdownPage::StartCountdown() {
    m_counting = true;
    m_answered = false;
    m_counter = 3;
    m_wait = 1.0f;
    Write();
}

bool UIDebugCountdownPage::StopCountdown() {
    const bool was = m_counting;
    m_counting = false;
    return was;
}

void UIDebugCountdownPage::Write() {
    m_tips = TipsFor(m_counter);
    pagelookup::SetText(textTips, LanguageUtil::IsChosen() ? LanguageUtil::GetFormatText(TipsKey(), m_counter) : m_tips);
    pagelookup::SetText(counterText, std::to_string(m_counter));
}

void UIDebugCountdownPage::Update() {
    if (!m_counting) return;
    m_wait -= engine::Time::deltaTime();
    if (m_wait > 0.0f) return;
    --m_counter;
    if (m_counter > 0) {
        // Adding keeps the overshoot: a wait of -0.1 becomes 0.9, so late frames do not stretch
        // the count. Each call takes one step at most; a 2.5 s frame leaves -0.5 here, and the
        // next frame steps again.
        m_wait += 1.0f;
        Write();
        return;
    }
    Finish(true);
}

void UIDebugCountdownPage::Finish(bool success) {
    // Once per open: a second press in the frame of the first finds it decided.
    if (m_answered) return;
    m_answered = true;
    StopCountdown();  // before the close, whose hide step must not see a running countdown
    // Fetched through a virtual call, so it must happen while the page still exists.
    const ReportFn report = Reporter();
    ClosePage();
    report(success);
}

void UIDebugCountdownPage::OnSuccessButton() { Finish(true); }
void UIDebugCountdownPage::OnFailButton() { Finish(false); }

}  // namespace Quarn::Channel
