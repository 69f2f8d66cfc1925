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
    CdkInputField = FindChild<engine::InputField>(gameObject(), "CdkInputField");
}

void UI_CdkeyPage::OnOpen(std::string arge) {
    if (ConfirmBtn) {
        ConfirmBtn->onClick().RemoveAllListeners();
        ConfirmBtn->onClick().AddListener([this] { OnConfirmBtnClick(); });
    }
    model.closed = false;
    model.OnOpen(arge);
    if (CdkInputField) {
        if (!arge.empty()) CdkInputField->SetText(arge);
        model.input = CdkInputField->text();
    }
}

void UI_CdkeyPage::OnConfirmBtnClick() {
    if (CdkInputField) model.input = CdkInputField->text();
    lastResult = model.OnConfirmBtnClick();
    if (model.closed) CloseSelf();
}
