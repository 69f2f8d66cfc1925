// The report form (UI_FakeReportPage, 21410) and its button. The button stays
// hidden until the publisher's test-mode request has ended, and for good in
// test mode; otherwise it shows in the main menu, and in a battle only while
// the player has unlocked no level beyond the first. A release of the primary
// pointer inside its empty area opens the form (pausing a battle until the
// form closes). Submitting with a reason or a text closes the form and tells
// the player, in a dialog, that this offline build cannot send the report
// and that it went to the game's log on this device instead.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Task.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Selectable.h"
#include "framework/ui/UIButtons.h"
#include "framework/ui/UIPageBase.h"

class BtnFakeReport : public TweenButtonBase {
public:
    BtnFakeReport() = default;
    BtnFakeReport(const BtnFakeReport& o) : TweenButtonBase(o) {}
    engine::RectTransform* empty = nullptr;

    void Start() override;
    void Update() override;
    // Its own click does nothing: the form opens from the pointer test.
    void Click() override {}

private:
    engine::Task<void> WaitForTestMode();
    bool m_started = false;
};

class UI_FakeReportPage : public UIPageBase<> {
public:
    UI_FakeReportPage() = default;
    UI_FakeReportPage(const UI_FakeReportPage& o) : UIPageBase<>(o) {}

    engine::GameObject* goToggleGroup = nullptr;
    engine::InputField* ifOther = nullptr;
    UITweenButton* btnReport = nullptr;
    std::vector<engine::Toggle*> toggles;

    E_UIPageType PageType() const override { return E_UIPageType::UI_FakeReportPage; }
    void OnAwake() override;
    void OnOpen() override;
    void OnShow() override {}
    void OnHide() override {}
    void OnClose() override;
    // True when the form was accepted (and the page closes).
    bool Submit();
    // Where the form's tips go (language key, seconds): the floating tips; tests replace it.
    static std::function<void(const std::string&, float)>& ShowDictTips();
    // The answer to an accepted form (title key, text key): the common dialog; tests replace it.
    static std::function<void(const std::string&, const std::string&)>& ShowNotice();
    static constexpr const char* kNotSentKey = "Report_NotSent";

private:
    bool m_pausedBattle = false;
};

namespace MetaReport {
void RegisterComponents();
}
