/*
 * Hands the field's text to CdkeyPageModel and lets the model's closed flag decide whether the
 * page goes away.
 */
#include "player/ui/UI_CdkeyPage.h"

#include "engine/core/GameObject.h"
#include "player/ui/PageWidgets.h"

using pagewidgets::Bind;
using pagewidgets::Find;

void UI_CdkeyPage::OnAwake() {
    ConfirmBtn = Find<UITweenButton>(gameObject(), "ConfirmBtn");
    BackBtn = Find<UITweenButton>(gameObject(), "BackBtn");
    CdkInputField = Find<engine::InputField>(gameObject(), "CdkInputField");
    // The way out without redeeming anything.
    if (BackBtn) BackBtn->onClick().AddListener([this] { CloseSelf(); });
}

void UI_CdkeyPage::OnOpen(std::string arge) {
    Bind(ConfirmBtn, [this] { OnConfirmBtnClick(); });
    // Cleared on each open, since a flag left set by an earlier confirm could close the page after
    // a failed code.
    model.closed = false;
    model.OnOpen(arge);
    if (CdkInputField) {
        if (!arge.empty()) CdkInputField->SetText(arge);
        model.input = CdkInputField->text();
    }
}

void UI_CdkeyPage::OnConfirmBtnClick() {
    // Read again at the click, because the player may have typed since the page opened.
    if (CdkInputField) model.input = CdkInputField->text();
    lastResult = model.OnConfirmBtnClick();
    if (model.closed) CloseSelf();
}
