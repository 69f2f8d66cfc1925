/*
 * Offers the channel-specific extras of Byte and KuaiShou builds: entry buttons on the main top
 * menu, the pages behind them, and one-time rewards. InstallEntries listens for opened pages; when
 * the top menu opens, AddEntries puts the buttons of the build's platform on it. Clicks open a
 * page or reach the platform, either through SideBarHooks or through Platform, whose answers
 * arrive in callbacks. Rewards go through SideBarRewards or the rank list callback, which put the
 * taken mark and the items into the same SaveTransaction.
 */
#include "services/publisher/SideBars.h"

#include "config/tables/Tables.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "framework/events/EventModule.h"
#include "foundation/LogSystem.h"
#include "framework/core/DataTableModule.h"
#include "framework/localisation/UILanguageLabel.h"
#include "framework/platform/ChannelConfig.h"
#include "framework/platform/Platform.h"
#include "framework/ui/UIModule.h"
#include "framework/ui/UITips.h"
#include "player/widgets/ItemWidgets.h"
#include "player/ledger/GameSystem_GetReward.h"
#include "player/ledger/LedgerSaves.h"
#include "player/save/SaveDataModule.h"
#include "framework/ui/PageLookup.h"

namespace Quarn::Telvane {

using Quarn::Channel::ChannelConfig;
using Quarn::Channel::E_PlatformType;

SideBarHooks& SideBarHooks::Get() {
    static SideBarHooks h = [] {
        SideBarHooks d;
        // The only hook given a function here; the others are tested for emptiness before they are
        // called.
        d.showDictTips = [](const std::string& key, float seconds) { UITipsModule::ShowDictTips(key, seconds); };
        return d;
    }();
    return h;
}

void SideBarHooks::Reset() {
    // Copied on the first call, so Reset has to run once before a test replaces a hook; later
    // calls put that copy back.
    static const SideBarHooks defaults = Get();
    Get() = defaults;
}

namespace {

void Tip(const std::string& key) {
    if (auto& show = SideBarHooks::Get().showDictTips) show(key, 0.5f);
}

void SetShown(UITweenButton* button, bool shown) {
    if (button != nullptr) button->gameObject()->SetActive(shown);
}

bool ChannelIs(E_PlatformType type) { return ChannelConfig::Instance()->platformType == type; }

void OpenPageById(E_UIPageType page) {
    if (UIModule* ui = UIModule::Instance()) ui->OpenPage(page).Forget();
}

// Grants the rewards and the record in one transaction; the popup after.
bool GrantWithRecord(LedgerDoc recordDoc, const char* reason, const std::vector<std::pair<cfg::E_ItemType, int>>& items,
                     const std::function<void()>& setRecord) {
    // Checked before anything is recorded, so a failed call leaves the mark unset and the player
    // can take the reward later.
    GameSystem_GetReward* reward = GameSystem_GetReward::Instance();
    if (reward == nullptr) {
        LogUtil::Error(std::string("reward \"") + reason + "\" not granted: the reward system is not running");
        return false;
    }
    {
        // The items and the mark set by setRecord belong to one transaction: stored apart, an
        // interruption between them could give the reward twice or lose it.
        SaveTransaction save;
        for (const auto& [type, count] : items) reward->AddReward(type, count, reason, false, E_RewardType::Normal);
        setRecord();
        save.Add(recordDoc);
        save.Commit();
    }
    reward->ShowGetRewardPanel();
    return true;
}

}  // namespace

// ---------------------------------------------------------------- grants

bool SideBarRewards::GrantByteSideBar() {
    // Pays only while ByteRwardRecord is 0 and sets it to 1 with the grant, so a second call
    // returns false. GrantWithRecord calls the lambda before it returns, so the captured pointer
    // is not kept.
    GameSaveData* game = SaveDataModule::GameSave();
    if (game == nullptr || game->ByteRwardRecord != 0) return false;
    return GrantWithRecord(LedgerDoc::Game, "dy_ffw", {{cfg::E_ItemType::Diamond, kDiamond}, {cfg::E_ItemType::Coin, kCoin}},
                           [game] { game->ByteRwardRecord = 1; });
}

bool SideBarRewards::GrantKuaiShouCommonUse() {
    ChannelSaveData* channel = SaveDataModule::ChannelSave();
    if (channel == nullptr || channel->alreadyGetCommonUseReward) return false;
    return GrantWithRecord(LedgerDoc::Channel, "ks_ffw",
                           {{cfg::E_ItemType::Diamond, kDiamond}, {cfg::E_ItemType::Coin, kCoin}},
                           [channel] { channel->alreadyGetCommonUseReward = true; });
}

bool SideBarRewards::GrantShortcut() {
    ChannelSaveData* channel = SaveDataModule::ChannelSave();
    SaveDataModule* module = SaveDataModule::Instance();
    if (channel == nullptr || module == nullptr) return false;
    // The reward was taken before, so only alreadyAddShortCut is set and saved, and false tells
    // the caller that nothing was granted.
    if (channel->alreadyGetShortCutReward) {
        channel->alreadyAddShortCut = true;
        module->channelStrategy.SaveData();
        return false;
    }
    return GrantWithRecord(LedgerDoc::Channel, "ks_shortcut", {{cfg::E_ItemType::Diamond, kShortcutDiamond}}, [channel] {
        channel->alreadyGetShortCutReward = true;
        channel->alreadyAddShortCut = true;
    });
}

// ---------------------------------------------------------------- rank list

void BtnByteRankList::SetHideRedDot(bool value) { s_hideRedDot = value; }

void BtnByteRankList::OpenRankList() {
    if (auto& open = SideBarHooks::Get().openRankList) open();
}

// Ends a rank list request. A failure is logged and leaves the mark unset, so a later successful
// opening can still earn the reward.
void BtnByteRankList::OnOpenRankListCallback(bool succeed, const std::string& msg) {
    if (!succeed) {
        LogUtil::Error("开启排行榜失败:" + msg);
        return;
    }
    TempSaveData* temp = SaveDataModule::TempSave();
    const cfg::Tables* tables = DataTableModule::Tables();
    GameSystem_GetReward* reward = GameSystem_GetReward::Instance();
    if (temp == nullptr || tables == nullptr || temp->isGetRankListRewards) return;
    const auto& rewards = tables->TblGlobal.RankListRewards();
    bool any = false;
    {
        // The taken mark and what it grants are stored together.
        SaveTransaction save;
        temp->isGetRankListRewards = true;
        save.Add(LedgerDoc::Temp);
        if (reward != nullptr)
            for (const auto& [id, count] : rewards) {
                reward->AddReward(id, count, "isGetRankListRewards", false, E_RewardType::Normal);
                any = true;
            }
        save.Commit();
    }
    // any is set only where reward is not null, so the call needs no test of its own; with an
    // empty reward list no popup opens.
    if (any) reward->ShowGetRewardPanel();
}

void BtnByteRankList::Start() {
    if (auto* button = gameObject()->GetComponent<UITweenButton>()) pagelookup::Bind(button, [this] { OnClick(); });
    ApplyRedDot();
}

void BtnByteRankList::OnDestroy() {}

void BtnByteRankList::ApplyRedDot() {
    if (engine::Transform* dot = transform()->Find("RedDot")) dot->gameObject()->SetActive(!s_hideRedDot);
}

void BtnByteRankList::OnClick() {
    // The flag goes up before the list opens and whether or not it does, so the dot is gone from
    // the first click on.
    SetHideRedDot(true);
    ApplyRedDot();
    OpenRankList();
}

// ---------------------------------------------------------------- ByteDance side bar

void BtnByteSideBar::Start() {
    // Shown only in ByteDance builds.
    if (!ChannelIs(E_PlatformType::Byte)) {
        // Returns before binding: on other platforms the object is inactive and has no click
        // action.
        gameObject()->SetActive(false);
        return;
    }
    if (auto* button = gameObject()->GetComponent<UITweenButton>()) pagelookup::Bind(button, [this] { OnClick(); });
}

void BtnByteSideBar::OnClick() { OpenPageById(E_UIPageType::UI_ByteSideBar); }

bool UIByteSideBar::FromSideBar(const std::string& scene) {
    // Whole strings are compared, so an empty scene, as when no launchScene hook is set, counts as
    // not coming from the side bar.
    return scene == "021001" || scene == "021036" || scene == "101001" || scene == "101036";
}

void UIByteSideBar::OnAwake() {
    RewardBtn = pagelookup::Find<UITweenButton>(gameObject(), "RewardBtn");
    NavigateBtn = pagelookup::Find<UITweenButton>(gameObject(), "NavigateBtn");
    CloseBtn = pagelookup::Find<UITweenButton>(gameObject(), "CloseBtn");
    Item1 = pagelookup::Find<UIItem_Small>(gameObject(), "Item1");
    Item2 = pagelookup::Find<UIItem_Small>(gameObject(), "Item2");
}

void UIByteSideBar::OnOpen() {
    pagelookup::Bind(RewardBtn, [this] { OnRewardBtn(); });
    pagelookup::Bind(NavigateBtn, [this] { OnNavigateBtn(); });
    pagelookup::Bind(CloseBtn, [this] { CloseSelf(); });
    auto& scene = SideBarHooks::Get().launchScene;
    Refresh(FromSideBar(scene ? scene() : std::string()));
    ShowReward();
}

// While the reward is still open exactly one button is meant to show: RewardBtn after a start from
// the side bar, NavigateBtn otherwise. With the record at 1 or no game save both are hidden.
void UIByteSideBar::Refresh(bool fromSideBar) {
    const GameSaveData* game = SaveDataModule::GameSave();
    const bool available = game != nullptr && game->ByteRwardRecord == 0;
    SetShown(RewardBtn, available && fromSideBar);
    SetShown(NavigateBtn, available && !fromSideBar);
}

void UIByteSideBar::ShowReward() {
    if (Item1) Item1->ShowItem("IN00001", SideBarRewards::kCoin);
    if (Item2) Item2->ShowItem("IN00002", SideBarRewards::kDiamond);
}

// The result is ignored: the page also closes when the reward was taken before or could not be
// granted.
void UIByteSideBar::OnRewardBtn() {
    SideBarRewards::GrantByteSideBar();
    CloseSelf();
}

void UIByteSideBar::OnNavigateBtn() {
    if (auto& go = SideBarHooks::Get().navigateToSideBar) go();
}

// ---------------------------------------------------------------- Kuaishou

void KuaiShouAbilityUI::Start() {
    // AddEntries hands over buttons it has built; only those not set are looked up by name.
    if (!ShortcutBtn) ShortcutBtn = pagelookup::Find<UITweenButton>(gameObject(), "ShortcutBtn");
    if (!CommonUseBtn) CommonUseBtn = pagelookup::Find<UITweenButton>(gameObject(), "CommonUseBtn");
    SetShown(ShortcutBtn, false);
    SetShown(CommonUseBtn, false);
    pagelookup::Bind(ShortcutBtn, [this] { OnShortcutBtn(); });
    pagelookup::Bind(CommonUseBtn, [this] { OnCommonUseBtn(); });
    // Shown only in Kuaishou builds that have a platform.
    Quarn::Channel::Platform* platform = Quarn::Channel::Platform::Current();
    if (platform == nullptr || !ChannelIs(E_PlatformType::KuaiShou)) return;
    SetShown(ShortcutBtn, true);
    SetShown(CommonUseBtn, true);
    if (Quarn::Channel::CommonUseSystem* common = platform->CommonUse()) {
        // Only corrects a stale mark: a positive answer changes nothing. The record is fetched
        // inside the callback because the answer may come later.
        common->CommonUseExist([](bool exists) {
            if (exists) return;
            // Not saved now: the next save of the channel record keeps it.
            if (ChannelSaveData* channel = SaveDataModule::ChannelSave()) channel->alreadyAddCommonUse = false;
        });
    }
}

void KuaiShouAbilityUI::OnShortcutBtn() {
    ChannelSaveData* channel = SaveDataModule::ChannelSave();
    Quarn::Channel::Platform* platform = Quarn::Channel::Platform::Current();
    Quarn::Channel::ShortcutSystem* shortcut = platform ? platform->Shortcut() : nullptr;
    if (channel == nullptr || channel->alreadyAddShortCut || shortcut == nullptr) return;
    // The callback captures nothing of this component, so it does not depend on the menu still
    // being there when the platform answers. ZJM1023 is shown even if GrantShortcut returned
    // false.
    shortcut->CreateShortcut([](bool ok) {
        if (!ok) {
            Tip("ZJM1024");
            return;
        }
        SideBarRewards::GrantShortcut();
        Tip("ZJM1023");
    });
}

void KuaiShouAbilityUI::OnCommonUseBtn() { OpenPageById(E_UIPageType::UI_KuaiShouSideBar); }

namespace {
// Takes a pointer to member so that one helper serves several bool marks. Without the save module
// the mark is not changed either, since it could not be stored.
void SetChannelFlag(bool ChannelSaveData::*flag, bool value) {
    ChannelSaveData* channel = SaveDataModule::ChannelSave();
    SaveDataModule* module = SaveDataModule::Instance();
    if (channel == nullptr || module == nullptr) return;
    channel->*flag = value;
    module->channelStrategy.SaveData();
}
}  // namespace

// The four Test_ methods set or clear one saved mark and do nothing else: no platform call and no
// reward.
void KuaiShouAbilityUI::Test_CommonUseSuccess() { SetChannelFlag(&ChannelSaveData::alreadyAddCommonUse, true); }
void KuaiShouAbilityUI::Test_ResetAddCommon() { SetChannelFlag(&ChannelSaveData::alreadyAddCommonUse, false); }
void KuaiShouAbilityUI::Test_CommonUseReward() { SetChannelFlag(&ChannelSaveData::alreadyGetCommonUseReward, true); }
void KuaiShouAbilityUI::Test_ResetReward() { SetChannelFlag(&ChannelSaveData::alreadyGetCommonUseReward, false); }

void UIKuaiShouSideBarPage::OnAwake() {
    RewardBtn = pagelookup::Find<UITweenButton>(gameObject(), "RewardBtn");
    AddCommonUseBtn = pagelookup::Find<UITweenButton>(gameObject(), "AddCommonUseBtn");
    CloseBtn = pagelookup::Find<UITweenButton>(gameObject(), "CloseBtn");
    Item1 = pagelookup::Find<UIItem_Small>(gameObject(), "Item1");
    Item2 = pagelookup::Find<UIItem_Small>(gameObject(), "Item2");
}

void UIKuaiShouSideBarPage::OnOpen() {
    pagelookup::Bind(RewardBtn, [this] { OnRewardBtn(); });
    pagelookup::Bind(AddCommonUseBtn, [this] { OnAddCommonUseBtn(); });
    pagelookup::Bind(CloseBtn, [this] { CloseSelf(); });
    const ChannelSaveData* channel = SaveDataModule::ChannelSave();
    // The stored mark stands in for success, so a page opened after an earlier add goes straight
    // to the reward.
    Refresh(channel != nullptr && channel->alreadyAddCommonUse);
    ShowReward();
}

// success is the caller's view, the marks are the saved state. With success false only
// AddCommonUseBtn can show; with success true RewardBtn shows if the add is recorded and the
// reward not taken, and otherwise both are hidden.
void UIKuaiShouSideBarPage::Refresh(bool success) {
    const ChannelSaveData* channel = SaveDataModule::ChannelSave();
    const bool added = channel != nullptr && channel->alreadyAddCommonUse;
    const bool taken = channel != nullptr && channel->alreadyGetCommonUseReward;
    SetShown(RewardBtn, added && !taken && success);
    SetShown(AddCommonUseBtn, !success);
}

void UIKuaiShouSideBarPage::ShowReward() {
    if (Item1) Item1->ShowItem("IN00001", SideBarRewards::kCoin);
    if (Item2) Item2->ShowItem("IN00002", SideBarRewards::kDiamond);
}

void UIKuaiShouSideBarPage::OnRewardBtn() {
    SideBarRewards::GrantKuaiShouCommonUse();
    CloseSelf();
}

void UIKuaiShouSideBarPage::OnAddCommonUseBtn() {
    if (auto& add = SideBarHooks::Get().addCommonUse) add();
}

void UIKuaiShouSideBarPage::InternalAddCommonUse() {
    Quarn::Channel::Platform* platform = Quarn::Channel::Platform::Current();
    Quarn::Channel::CommonUseSystem* common = platform ? platform->CommonUse() : nullptr;
    if (common == nullptr) return;
    // The player may close the page before the platform answers. The tip and the saved mark do not
    // need the page, only the last Refresh does.
    engine::WeakRef<UIKuaiShouSideBarPage> self(this);
    common->CreateCommonUse([self](bool ok) {
        if (!ok) {
            Tip("ZJM1026");
            return;
        }
        Tip("ZJM1025");
        // Has to come before Refresh(true), which reads alreadyAddCommonUse and would otherwise
        // keep RewardBtn hidden.
        SetChannelFlag(&ChannelSaveData::alreadyAddCommonUse, true);
        if (UIKuaiShouSideBarPage* page = self.Get()) page->Refresh(true);
    });
}

namespace {
// An entry button on the top bar whose label shows the language key `key`.
UITweenButton* MakeEntry(engine::GameObject* parent, const std::string& name, const std::string& key, float x) {
    engine::GameObject* go = engine::GameObject::Create(name, parent->transform());
    auto* rt = go->AddComponent<engine::RectTransform>();
    // Anchored to the left edge, so x is the distance from there to the button's centre: with a
    // width of 220, x = 130 covers 20 to 240 and x = 370 covers 260 to 480.
    rt->SetAnchors({0.0f, 0.5f}, {0.0f, 0.5f});
    rt->SetPivot({0.5f, 0.5f});
    rt->SetSizeDelta({220.0f, 90.0f});
    rt->SetAnchoredPosition({x, 0.0f});
    go->AddComponent<engine::Image>()->SetColor(engine::Color::FromBytes(39, 174, 96));
    auto* button = go->AddComponent<UITweenButton>();
    engine::GameObject* textGo = engine::GameObject::Create("Label", go->transform());
    auto* trt = textGo->AddComponent<engine::RectTransform>();
    trt->SetAnchors({0.0f, 0.0f}, {1.0f, 1.0f});
    trt->SetSizeDelta({0.0f, 0.0f});
    auto* text = textGo->AddComponent<engine::Text>();
    text->fontSize = 30;
    text->alignment = engine::TextAnchor::MiddleCenter;
    // Keeps the label from catching the click meant for the button below it.
    text->raycastTarget = false;
    UILanguageLabel::Bind(textGo, key);
    return button;
}

struct EntryListener {
    bool listening = false;
    // Reacts to the top menu only. The page object is looked up because the event carries just the
    // type.
    void OnOpenPage(E_UIPageType type) {
        if (type != E_UIPageType::UI_MainTopMenu) return;
        UIModule* ui = UIModule::Instance();
        if (ui == nullptr) return;
        if (UIModule::Page* page = ui->FindOpenedPage(type)) SideBarStartup::AddEntries(page->gameObject());
    }
};
EntryListener& Entries() {
    // One object for the whole run: adding and removing the listener need the same address.
    static EntryListener l;
    return l;
}
}  // namespace

void SideBarStartup::AddEntries(engine::GameObject* topBar) {
    // The child's name is the mark that the entries exist, so a menu object that is opened again
    // does not get them twice.
    if (topBar == nullptr || topBar->transform()->Find("SideBarEntries") != nullptr) return;
    const bool byte = ChannelIs(E_PlatformType::Byte), kuaishou = ChannelIs(E_PlatformType::KuaiShou);
    if (!byte && !kuaishou) return;
    engine::GameObject* group = engine::GameObject::Create("SideBarEntries", topBar->transform());
    auto* rt = group->AddComponent<engine::RectTransform>();
    rt->SetAnchors({0.0f, 0.0f}, {1.0f, 1.0f});
    rt->SetSizeDelta({0.0f, 0.0f});
    if (byte) {
        UITweenButton* b = MakeEntry(group, "BtnByteSideBar", "Menu_SideBar", 130.0f);
        // Goes on the button's own object because BtnByteSideBar::Start looks for the
        // UITweenButton there.
        b->gameObject()->AddComponent<BtnByteSideBar>();
    } else {
        auto* ability = group->AddComponent<KuaiShouAbilityUI>();
        ability->ShortcutBtn = MakeEntry(group, "ShortcutBtn", "Menu_Shortcut", 130.0f);
        ability->CommonUseBtn = MakeEntry(group, "CommonUseBtn", "Menu_CommonUse", 370.0f);
    }
}

void SideBarStartup::InstallEntries() {
    EntryListener& l = Entries();
    // Without this a second install would register the same listener again.
    if (l.listening) return;
    l.listening = true;
    EventModule::AddListener<E_GameEvent::OpenPage, &EntryListener::OnOpenPage>(&l);
}

// Stops future additions only; entries already on a menu stay.
void SideBarStartup::UninstallEntries() {
    EntryListener& l = Entries();
    if (!l.listening) return;
    l.listening = false;
    EventModule::RemoveListener<E_GameEvent::OpenPage, &EntryListener::OnOpenPage>(&l);
}

void SideBarStartup::RegisterComponents() {
    engine::RegisterComponentType<BtnByteRankList>("BtnByteRankList");
    engine::RegisterComponentType<BtnByteSideBar>("BtnByteSideBar");
    engine::RegisterComponentType<UIByteSideBar>("UIByteSideBar");
    engine::RegisterComponentType<KuaiShouAbilityUI>("KuaiShouAbilityUI");
    engine::RegisterComponentType<UIKuaiShouSideBarPage>("UIKuaiShouSideBarPage");
}

}  // namespace Quarn::Telvane
