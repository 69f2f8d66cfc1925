// Page ids. Values and names are both fixed: instruction scripts open and close
// pages by number and wait for close tags built from the names.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#define E_UIPAGETYPE_LIST(X)            \
    X(Void, -1)                         \
    X(None, 0)                          \
    X(UI_CommonSystemConfirmPage, 101)  \
    X(UI_CommonConfirmPage, 102)        \
    X(UI_SettingPage, 103)              \
    X(UI_TalentTreePage, 2650)          \
    X(UI_ByteSideBar, 3900)             \
    X(UI_KuaiShouSideBar, 3910)         \
    X(UI_DebugRewardAdPage, 4000)       \
    X(UI_DebugInsertAdPage, 4010)       \
    X(UI_DebugSharePage, 4900)          \
    X(UI_TeachMask, 5000)               \
    X(UI_TeachTip, 5001)                \
    X(UI_TeachDragTower, 5500)          \
    X(UI_GameMode_Loading, 6000)        \
    X(UI_GameMode_MainMenu, 6010)       \
    X(UI_GameMode_GamePlay, 6020)       \
    X(UI_StartPage, 10000)              \
    X(UI_RollTalentPage, 10100)         \
    X(UI_TalentPage, 10110)             \
    X(UI_CollectionPage, 10200)         \
    X(UI_BackGround, 10201)             \
    X(UI_CardInfoPage, 10202)           \
    X(UI_MainBottomMenu, 11000)         \
    X(UI_MainTopMenu, 11010)            \
    X(UI_GamePlayPage, 20000)           \
    X(UI_HandCardPage, 20010)           \
    X(UI_DeleteFieldCardMask, 20020)    \
    X(UI_EnemiesMask, 20022)            \
    X(UI_PhaseBanner, 20025)            \
    X(UI_FieldCardInfoPage, 20030)      \
    X(UI_SelectRacePage, 20050)         \
    X(UI_GachaRelicPage, 20101)         \
    X(UI_GachaPage, 20200)              \
    X(UI_SettlementPage, 20300)         \
    X(UI_RewardGotPage, 20400)          \
    X(UI_TowerPage, 20500)              \
    X(UI_CardInfo, 20501)               \
    X(UI_HeroPage, 20600)               \
    X(UI_HeroInfo, 20601)               \
    X(UI_ShopPage, 20700)               \
    X(UI_DailyTaskPage, 20800)          \
    X(UI_GachaPage_ThreeForOne, 20900)  \
    X(UI_QZSettlementPage, 21000)       \
    X(UI_RevivePage, 21100)             \
    X(UI_CommonTipPage, 21200)          \
    X(UI_NewTowerTip, 21300)            \
    X(UI_CdkeyPage, 21400)              \
    X(UI_FakeReportPage, 21410)         \
    X(UI_ScorePage, 21500)              \
    X(UI_ProgressPage, 21600)           \
    X(UI_SignInPage, 21700)             \
    X(UI_RewardWallPage, 21800)         \
    X(UI_CarnivalTaskPage, 21900)       \
    X(UI_UnitDamagePage, 100000)

enum class E_UIPageType : int32_t {
#define E_UIPAGETYPE_ENUM(name, value) name = value,
    E_UIPAGETYPE_LIST(E_UIPAGETYPE_ENUM)
#undef E_UIPAGETYPE_ENUM
};

namespace UIPageTypes {
// The enumerator name; a value without a name prints as its number.
std::string Name(E_UIPageType type);
// The id of an enumerator name, if there is one.
std::optional<E_UIPageType> Parse(std::string_view name);
// Every named id in declaration order.
const std::vector<E_UIPageType>& All();
// The tag broadcast with ScriptEndSuspend when a page of the type closes:
// "Close_" followed by Name(type). The scripts wait on the same text.
std::string CloseTag(E_UIPageType type);
}  // namespace UIPageTypes

// Hash and equality on the integer value (the page manager's maps).
struct UIPageTypeComparer {
    size_t operator()(E_UIPageType t) const noexcept { return static_cast<size_t>(static_cast<int32_t>(t)); }
    bool operator()(E_UIPageType a, E_UIPageType b) const noexcept { return a == b; }
};
