// The common confirm dialog (page 102, id from its template) and the system
// confirm dialog (page 101), with the network-loss dialog.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/ui/Graphic.h"
#include "framework/ui/UIButtons.h"
#include "framework/ui/UIPageBase.h"

class UICommonConfirmPage;

struct UICommonConfirmPageInitParam {
    std::string title;
    std::string text;
    std::function<void()> onConfirm;
    std::function<void()> onCancel;
    std::string textConfirm;
    std::string textCancel;
    bool showConfirmAD = false;
    bool showCancelAD = false;
};

class UICommonConfirmPage : public UIPageBase<UICommonConfirmPageInitParam> {
public:
    using InitParam = UICommonConfirmPageInitParam;

    UICommonConfirmPage() = default;
    UICommonConfirmPage(const UICommonConfirmPage& o) : UIPageBase<InitParam>(o), m_PageType(o.m_PageType) {}

    engine::Text* titleTxt = nullptr;
    engine::Text* contentTxt = nullptr;
    engine::Text* confirmText = nullptr;
    engine::Text* cancelText = nullptr;
    UITweenButton* btnConfirm = nullptr;
    UITweenButton* btnCancel = nullptr;
    engine::Image* imgConfirmAD = nullptr;
    engine::Image* imgCancelAD = nullptr;
    std::function<void()> _onConfirm;
    std::function<void()> _onCancel;
    E_UIPageType m_PageType = E_UIPageType::UI_CommonConfirmPage;

    E_UIPageType PageType() const override { return m_PageType; }
    // Replaces the page base's creation step: binds the buttons; OnAwake is not called.
    void Awake() override;
    using UIPageBase<InitParam>::OnOpen;
    void OnOpen(InitParam args) override;
    void OnShow() override {}
    void OnHide() override {}
    void OnClose() override {}
    void OnClickConfirm();
    void OnClickCancel();
    void ReadFields(engine::FieldReader& reader) override;

    // The network-loss dialog: pauses the world (at most one pause held by the
    // dialog however often it is asked for) and opens page 101 with the
    // localised texts and only the confirm button.
    static void OpenNetDisconnectTipsPage();
    // Its confirm: marks the battle as exited, releases exactly the pause the
    // dialog took, closes every open page 102 and asks the platform to restart.
    static void OnClickCommonConfirmPageConfirmCallback();
    // Whether the loss dialog holds its pause (tests, diagnostics).
    static bool NetDialogHoldsPause();
    static void ResetNetDialog();
};

class UICommonSystemConfirmPage : public UICommonConfirmPage {
public:
    UICommonSystemConfirmPage() { m_PageType = E_UIPageType::UI_CommonSystemConfirmPage; }
    UICommonSystemConfirmPage(const UICommonSystemConfirmPage& o) : UICommonConfirmPage(o) {}
    E_UIPageType PageType() const override { return E_UIPageType::UI_CommonSystemConfirmPage; }
};
