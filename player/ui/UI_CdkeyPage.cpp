#include "player/ui/UI_CdkeyPage.h"

#include "engine/core/GameObject.h"

namespace {
template <class T>
T* FindChild(engine::GameObject* root, const std::string& name) {
    for (T* c : root->GetComponentsInChildren<T>(true))
        if (c->gameObject()->name() == name) return c;
    return nullptr;
}
}  // namespace

void UI_CdkeyPage::OnAwake() {
    ConfirmBtn = FindChild<UITweenButton>(gameObject(), "ConfirmBtn");
    CdkInputField = FindChild<engine::Text>(gameObject(), "CdkInputField");
}

void UI_CdkeyPage::OnOpen(std::string arge) {
    if (ConfirmBtn) {
        ConfirmBtn->onClick().RemoveAllListeners();
        ConfirmBtn->onClick().AddListener([this] { OnConfirmBtnClick(); });
    }
    model.closed = false;
    model.OnOpen(arge);
    if (CdkInputField) CdkInputField->SetText(model.input);
}

void UI_CdkeyPage::SetInputText(const std::string& text) {
    model.input = text;
    if (CdkInputField) CdkInputField->SetText(text);
}

void UI_CdkeyPage::OnConfirmBtnClick() {
    lastResult = model.OnConfirmBtnClick();
    if (model.closed) CloseSelf();
}
