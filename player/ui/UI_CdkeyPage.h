// The gift-code page (UI_CdkeyPage, 21400) on the page base: the confirm
// button redeems the input's text (CdkeyPageModel) and the page closes unless
// the code was not found. The engine's UI has no text-entry widget yet, so
// the typed text reaches the page through SetInputText; CdkInputField shows it.
#pragma once

#include <string>

#include "engine/ui/Graphic.h"
#include "framework/ui/UIButtons.h"
#include "framework/ui/UIPageBase.h"
#include "player/progression/CdkeyRedeem.h"

class UI_CdkeyPage : public UIPageBase<std::string> {
public:
    UI_CdkeyPage() = default;
    UI_CdkeyPage(const UI_CdkeyPage& o) : UIPageBase<std::string>(o) {}

    UITweenButton* ConfirmBtn = nullptr;
    engine::Text* CdkInputField = nullptr;
    CdkeyPageModel model;
    CdkeyResult lastResult = CdkeyResult::NotFound;

    E_UIPageType PageType() const override { return E_UIPageType::UI_CdkeyPage; }
    void OnAwake() override;
    using UIPageBase<std::string>::OnOpen;
    void OnOpen(std::string arge) override;
    void OnShow() override {}
    void OnHide() override {}
    void OnClose() override {}

    void SetInputText(const std::string& text);
    void OnConfirmBtnClick();
};
