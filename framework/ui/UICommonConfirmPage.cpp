/*
 * Fills the confirm dialogs and runs their answers. Awake finds the widgets by object name, OnOpen
 * sets the texts and stores the two callbacks, and a click closes the page before it runs the
 * stored callback. The network-loss dialog uses the same path, but keeps its pause in file-level
 * state, because static methods take and release it without a page instance.
 */
#include "framework/ui/UICommonConfirmPage.h"

#include "engine/assets/FieldReader.h"
#include "framework/core/World.h"
#include "framework/localisation/LanguageUtil.h"
#include "framework/ui/UIKitHooks.h"
#include "framework/ui/UIModule.h"

namespace {
// Returns the first component whose object has exactly this name, or null; the page tests each
// widget before use, so a template may leave some out.
template <class T>
T* FindChild(engine::GameObject* root, const std::string& name) {
    for (T* c : root->GetComponentsInChildren<T>(true))
        if (c->gameObject()->name() == name) return c;
    return nullptr;
}
bool g_netPauseHeld = false;
// The world that the dialog paused (a mode switch may replace it meanwhile).
engine::WeakRef<World> g_pausedWorld;
}  // namespace

void UICommonConfirmPage::ReadFields(engine::FieldReader& reader) {
    UIPageBase<InitParam>::ReadFields(reader);
    ReadPageTypeField(reader, "m_PageType", m_PageType);
}

void UICommonConfirmPage::Awake() {
    engine::GameObject* go = gameObject();
    titleTxt = FindChild<engine::Text>(go, "Title");
    contentTxt = FindChild<engine::Text>(go, "Content");
    confirmText = FindChild<engine::Text>(go, "ConfirmText");
    cancelText = FindChild<engine::Text>(go, "CancelText");
    btnConfirm = FindChild<UITweenButton>(go, "BtnConfirm");
    btnCancel = FindChild<UITweenButton>(go, "BtnCancel");
    imgConfirmAD = FindChild<engine::Image>(go, "ConfirmAD");
    imgCancelAD = FindChild<engine::Image>(go, "CancelAD");
    if (btnConfirm) btnConfirm->onClick().AddListener([this] { OnClickConfirm(); });
    if (btnCancel) btnCancel->onClick().AddListener([this] { OnClickCancel(); });
}

void UICommonConfirmPage::OnOpen(InitParam args) {
    // An empty title or button text falls back to the localised default; empty content stays
    // empty.
    if (args.title.empty()) args.title = LanguageUtil::GetText("Title_Tips");
    if (args.textConfirm.empty()) args.textConfirm = LanguageUtil::GetText("UI_Btn_Confirm");
    if (args.textCancel.empty()) args.textCancel = LanguageUtil::GetText("UI_Btn_Cancel");
    _onConfirm = args.onConfirm;
    _onCancel = args.onCancel;
    if (titleTxt) titleTxt->SetText(args.title);
    if (contentTxt) contentTxt->SetText(args.text);
    if (confirmText) confirmText->SetText(args.textConfirm);
    if (cancelText) cancelText->SetText(args.textCancel);
    if (imgConfirmAD) imgConfirmAD->gameObject()->SetActive(args.showConfirmAD);
    if (imgCancelAD) imgCancelAD->gameObject()->SetActive(args.showCancelAD);
    // A button appears only if its callback is set. The network-loss dialog sets onConfirm alone,
    // so its cancel button is hidden although it has a text.
    if (btnConfirm) btnConfirm->gameObject()->SetActive(static_cast<bool>(_onConfirm));
    if (btnCancel) btnCancel->gameObject()->SetActive(static_cast<bool>(_onCancel));
}

void UICommonConfirmPage::OnClickConfirm() {
    if (UIModule* ui = UIModule::Instance()) ui->ClosePage(this);
    // The callback is taken out before it runs, so it may open this page again without its new
    // callbacks being cleared afterwards, and a second click finds nothing to call.
    auto cb = std::move(_onConfirm);
    _onConfirm = nullptr;
    if (cb) cb();
}

void UICommonConfirmPage::OnClickCancel() {
    if (UIModule* ui = UIModule::Instance()) ui->ClosePage(this);
    auto cb = std::move(_onCancel);
    // Cancelling drops the confirm callback too, so the refused action cannot run later.
    _onConfirm = nullptr;
    _onCancel = nullptr;
    if (cb) cb();
}

void UICommonConfirmPage::OpenNetDisconnectTipsPage() {
    // One pause however often the loss is reported; the confirm releases it.
    if (!g_netPauseHeld) {
        // Without a current world no pause is recorded and the dialog still opens; the next report
        // tries again to take the pause.
        if (World* w = World::Current()) {
            w->SetIsPause(true);
            g_netPauseHeld = true;
            g_pausedWorld = w;
        }
    }
    InitParam p;
    p.title = LanguageUtil::GetText("ZYJZTS_1001");
    p.text = LanguageUtil::GetText("ZYJZTS_1002");
    p.onConfirm = &UICommonConfirmPage::OnClickCommonConfirmPageConfirmCallback;
    p.textConfirm = LanguageUtil::GetText("ZYJZTS_1003");
    p.textCancel = LanguageUtil::GetText("ZYJZTS_1004");
    if (UIModule* ui = UIModule::Instance())
        ui->OpenPage<InitParam>(E_UIPageType::UI_CommonSystemConfirmPage, true, p).Forget();
}

void UICommonConfirmPage::OnClickCommonConfirmPageConfirmCallback() {
    if (auto& mark = UIKitHooks::Get().markExitGame) mark();
    // The pause is lifted only on the world that was paused. If that one is gone, the weak
    // reference gives null and the current world is left alone.
    if (g_netPauseHeld) {
        g_netPauseHeld = false;
        if (World* w = g_pausedWorld.Get()) w->SetIsPause(false);
        g_pausedWorld = nullptr;
    }
    // The system dialog itself was already closed by OnClickConfirm; this closes the ordinary
    // confirm pages.
    if (UIModule* ui = UIModule::Instance()) ui->ClosePage(E_UIPageType::UI_CommonConfirmPage, false);
    if (auto& restart = UIKitHooks::Get().restartGame) restart();
}

bool UICommonConfirmPage::NetDialogHoldsPause() { return g_netPauseHeld; }
// Only forgets the held pause; a world that is still paused stays so.
void UICommonConfirmPage::ResetNetDialog() {
    g_netPauseHeld = false;
    g_pausedWorld = nullptr;
}
