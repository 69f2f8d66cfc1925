// The mini-game platforms' return rewards: the ByteDance side-bar page (3900)
// and rank-list button, the Kuaishou shortcut and common-use buttons and the
// common-use page (3910). Each grants a fixed reward once (the two side bars
// once per game day, the shortcut and the rank list once ever) and records
// that it did. The record and the grant are saved in one transaction, and a
// grant checks its record first, so a second press never grants twice.
//
// The platform calls (open the rank list, go to the side bar, add the
// common-use entry, the launch scene) are channel hooks, empty in this
// system; a channel build binds them and calls the handlers with the
// platform's answers. The buttons show only in builds of their platform
// (ByteDance 40, Kuaishou 60). Main thread only.
#pragma once

#include <functional>
#include <string>

#include "engine/core/Component.h"
#include "framework/ui/UIButtons.h"
#include "framework/ui/UIPageBase.h"

class UIItem_Small;

namespace Quarn::Telvane {

struct SideBarHooks {
    std::function<void()> openRankList;       // the platform's rank list
    std::function<void()> navigateToSideBar;  // the platform's side bar
    std::function<void()> addCommonUse;       // the platform's common-use entry
    // The platform's launch scene value ("" without a platform).
    std::function<std::string()> launchScene;
    // Language tips (UITipsModule.ShowDictTips by default).
    std::function<void(const std::string& key, float seconds)> showDictTips;
    static SideBarHooks& Get();
    static void Reset();
};

// The grants, each checked against and saved with its record.
namespace SideBarRewards {
constexpr int kDiamond = 200, kCoin = 10000, kShortcutDiamond = 300;
// ByteDance side bar: Diamond 200 and Coin 10000 ("dy_ffw") while
// ByteRwardRecord is 0; sets it to 1. False (nothing granted) otherwise.
bool GrantByteSideBar();
// Kuaishou common use: Diamond 200 and Coin 10000 ("ks_ffw") unless
// alreadyGetCommonUseReward; sets it.
bool GrantKuaiShouCommonUse();
// Kuaishou shortcut created: Diamond 300 ("ks_shortcut") unless
// alreadyGetShortCutReward; sets it and alreadyAddShortCut either way.
bool GrantShortcut();
}  // namespace SideBarRewards

class BtnByteRankList : public engine::Component {
public:
    BtnByteRankList() = default;
    BtnByteRankList(const BtnByteRankList& o) : engine::Component(o) {}
    // Kept in memory only: the red dot shows again after a restart.
    static bool HideRedDot() { return s_hideRedDot; }
    static void SetHideRedDot(bool value);
    static void OpenRankList();
    // The platform's answer to OpenRankList.
    static void OnOpenRankListCallback(bool succeed, const std::string& msg);
    static void ResetForTests() { s_hideRedDot = false; }

    void Start() override;
    void OnDestroy() override;
    void OnClick();
    void ApplyRedDot();

private:
    static inline bool s_hideRedDot = false;
};

class BtnByteSideBar : public engine::Component {
public:
    BtnByteSideBar() = default;
    BtnByteSideBar(const BtnByteSideBar& o) : engine::Component(o) {}
    void Start() override;
    void OnClick();
};

class UIByteSideBar : public UIPageBase<> {
public:
    static constexpr int kPageType = 3900;
    UIByteSideBar() = default;
    UIByteSideBar(const UIByteSideBar& o) : UIPageBase<>(o) {}

    UITweenButton* RewardBtn = nullptr;
    UITweenButton* NavigateBtn = nullptr;
    UITweenButton* CloseBtn = nullptr;
    UIItem_Small* Item1 = nullptr;
    UIItem_Small* Item2 = nullptr;

    E_UIPageType PageType() const override { return E_UIPageType::UI_ByteSideBar; }
    void OnAwake() override;
    using UIPageBase<>::OnOpen;
    void OnOpen() override;
    void OnShow() override {}
    void OnHide() override {}
    void OnClose() override {}

    static bool FromSideBar(const std::string& scene);
    void Refresh(bool fromSideBar);
    void ShowReward();
    void OnRewardBtn();
    void OnNavigateBtn();
};

class KuaiShouAbilityUI : public engine::Component {
public:
    KuaiShouAbilityUI() = default;
    KuaiShouAbilityUI(const KuaiShouAbilityUI& o) : engine::Component(o) {}
    UITweenButton* ShortcutBtn = nullptr;
    UITweenButton* CommonUseBtn = nullptr;

    void Start() override;
    void OnShortcutBtn();
    void OnCommonUseBtn();
    // Debug operations; each saves the channel record.
    static void Test_CommonUseSuccess();
    static void Test_ResetAddCommon();
    static void Test_CommonUseReward();
    static void Test_ResetReward();
};

class UIKuaiShouSideBarPage : public UIPageBase<> {
public:
    static constexpr int kPageType = 3910;
    UIKuaiShouSideBarPage() = default;
    UIKuaiShouSideBarPage(const UIKuaiShouSideBarPage& o) : UIPageBase<>(o) {}

    UITweenButton* RewardBtn = nullptr;
    UITweenButton* AddCommonUseBtn = nullptr;
    UITweenButton* CloseBtn = nullptr;
    UIItem_Small* Item1 = nullptr;
    UIItem_Small* Item2 = nullptr;

    E_UIPageType PageType() const override { return E_UIPageType::UI_KuaiShouSideBar; }
    void OnAwake() override;
    using UIPageBase<>::OnOpen;
    void OnOpen() override;
    void OnShow() override {}
    void OnHide() override {}
    void OnClose() override {}

    void Refresh(bool success);
    void ShowReward();
    void OnRewardBtn();
    void OnAddCommonUseBtn();
    // The request behind AddCommonUse: the platform's common-use service.
    void InternalAddCommonUse();
};

namespace SideBarStartup {
void RegisterComponents();
// In ByteDance and Kuaishou builds: whenever the main menu's top bar opens,
// adds the platform's entry buttons at its left end (the side-bar button, or
// the shortcut and common-use buttons). Nothing in other builds.
void InstallEntries();
void UninstallEntries();
// Adds the entry buttons under `topBar` (once); what InstallEntries does.
void AddEntries(engine::GameObject* topBar);
}

}  // namespace Quarn::Telvane
