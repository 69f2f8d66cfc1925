// The gift-code page (UI_CdkeyPage, 21400) on the page base: the player types
// a code into CdkInputField and the confirm button redeems the field's text
// exactly as typed (CdkeyPageModel); the page closes unless the code was not found.
// BackBtn closes it without redeeming.
#pragma once

#include <string>

#include "engine/ui/InputField.h"
#include "framework/ui/UIButtons.h"
#include "framework/ui/UIPageBase.h"
#include "player/progression/CdkeyRedeem.h"

class UI_CdkeyPage : public UIPageBase<std::string> {
public:
    UI_CdkeyPage() = default;
    UI_CdkeyPage(const UI_CdkeyPage& o) : UIPageBase<std::string>(o) {}

    UITweenButton* ConfirmBtn = nullptr;
    UITweenButton* BackBtn = nullptr;
    engine::InputField* CdkInputField = nullptr;
    CdkeyPageModel model;
    CdkeyResult lastResult = CdkeyResult::NotFound;

    E_UIPageType PageType() const override { return E_UIPageType::UI_CdkeyPage; }
    void OnAwake() override;
    using UIPageBase<std::string>::OnOpen;
    // A non-empty argument goes into the field; otherwise the field keeps its text.
    void OnOpen(std::string arge) override;
    void OnShow() override {}
    void OnHide() override {}
    void OnClose() override {}

    void OnConfirmBtnClick();
};
