/*
 * Shows a row of sign-in days, lets the player claim the current one, and keeps a red dot on the
 * button that opens the page. When the page is shown, the saved count of signed-in days decides
 * the state of each day entry. Clicking a claimable entry grants the items of its TblSignInConfig
 * row and records the sign-in within one save transaction, then marks that entry as gained. The
 * button shares no state with the page: it polls the sign-in record on a timer, so its dot follows
 * a claim with a delay.
 */
#include "meta/signin/SignIn.h"

#include "engine/assets/FieldReader.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/TweenPlayer.h"
#include "foundation/LogSystem.h"
#include "framework/core/DataTableModule.h"
#include "framework/localisation/LanguageUtil.h"
#include "framework/ui/UIModule.h"
#include "player/widgets/ItemWidgets.h"
#include "player/ledger/GameSystem_GetReward.h"
#include "player/ledger/LedgerSaves.h"
#include "player/save/PlayerHooks.h"
#include "player/save/SaveDataModule.h"
#include "player/save/SaveRecords.h"

namespace {

constexpr float kTipSeconds = 3.0f;

void Tip(const std::string& key) {
    if (auto& show = PlayerHooks::Get().showTips) show(key, kTipSeconds);
}

template <class T>
T* Child(engine::Component& self, const char* name) {
    engine::Transform* t = self.transform()->Find(name);
    return t ? t->gameObject()->GetComponent<T>() : nullptr;
}

// Null means either that the tables are not there or that the id is unknown; only the unknown id
// is logged. Callers must handle both.
const cfg::SignInConfig* Row(const std::string& id) {
    const cfg::Tables* t = DataTableModule::Tables();
    const cfg::SignInConfig* row = t ? t->TblSignInConfig.GetOrDefault(id) : nullptr;
    if (t != nullptr && row == nullptr) LogUtil::Error("sign-in: TblSignInConfig has no row \"" + id + "\"");
    return row;
}

}  // namespace

// ---------------------------------------------------------------- SignInDailyItem

void SignInDailyItem::Awake() {
    if (!countTextUGUI) countTextUGUI = Child<engine::Text>(*this, "Count");
    if (!uiItem) uiItem = Child<UIItem>(*this, "UIItem");
}

void SignInDailyItem::Refresh(const std::string& id, int count) {
    goodsID = id;
    goodsCount = count;
    if (uiItem) {
        uiItem->ShowItem(id, count);
        // The count is written to countTextUGUI below, so the item widget's own count is hidden
        // after ShowItem.
        uiItem->HideCountUI();
    }
    if (countTextUGUI) countTextUGUI->SetText("x" + std::to_string(count));
}

// ---------------------------------------------------------------- SignInDailyEntry

void SignInDailyEntry::ReadFields(engine::FieldReader& reader) {
    reader.Read("signInID", signInID);
    reader.Read("titleKey", titleKey);
}

void SignInDailyEntry::Awake() {
    if (!title) title = Child<engine::Text>(*this, "Title");
    if (engine::Transform* g = transform()->Find("Gained")) gained = g->gameObject();
    items = gameObject()->GetComponentsInChildren<SignInDailyItem>(true);
    if (!player) player = gameObject()->GetComponentInChildren<engine::TweenPlayer>(true);
}

// Applies the status held at this point, which the page may already have set, and then fills the
// item widgets from the row.
void SignInDailyEntry::Start() {
    Refresh(status);
    Refresh();
}

void SignInDailyEntry::Refresh() {
    const cfg::SignInConfig* row = Row(signInID);
    for (size_t k = 0; k < items.size(); ++k) {
        // Widgets beyond the row's items are switched off: with 4 widgets and 2 items, k = 2 and 3
        // are hidden. Without a row all are hidden. Items beyond the widgets are not displayed,
        // yet GiveReward still grants them.
        const bool has = row != nullptr && k < row->Items.size();
        items[k]->gameObject()->SetActive(has);
        if (has) items[k]->Refresh(row->Items[k].Id, row->Items[k].IntValue);
    }
}

void SignInDailyEntry::Refresh(E_Status s) {
    status = s;
    if (title) title->SetText(LanguageUtil::GetText(s == E_Status::Gained ? std::string("QD_Claimed") : titleKey));
    if (gained && gained->activeSelf() != (s == E_Status::Gained)) gained->SetActive(s == E_Status::Gained);
    if (!player) return;
    // An entry can be CanGain while CheckCompleteSignIn() already blocks claiming; it then rests
    // at the start of its tween like the other states.
    if (s == E_Status::CanGain && !SignInSaveData::CheckCompleteSignIn()) {
        player->Restart();  // the claimable day is highlighted
    } else {
        player->Goto(0.0f);
        player->Pause();
    }
}

// Returns false before anything is added, so the caller can skip the claim. A row with no items
// still returns true, and the day then counts as claimed.
bool SignInDailyEntry::GiveReward() {
    const cfg::SignInConfig* row = Row(signInID);
    GameSystem_GetReward* reward = GameSystem_GetReward::Instance();
    if (row == nullptr || reward == nullptr) return false;
    for (const cfg::StringInt& item : row->Items)
        reward->AddReward(item.Id, item.IntValue, kReason, false, E_RewardType::Normal);
    return true;
}

void SignInDailyEntry::Click() {
    if (status == E_Status::Gained) return Tip("QD_Claimed");
    // The page sets the status only when shown, so the record is asked again at the click.
    if (status != E_Status::CanGain || SignInSaveData::CheckCompleteSignIn()) return Tip("QD_Unclaimable");
    bool granted = false;
    {
        // The day's items and the day's claim are written together.
        SaveTransaction save;
        granted = GiveReward();
        // The sign-in is recorded only after a successful grant; a missing row must not use up the
        // day.
        if (granted) {
            SignInSaveData::SignIn();
            save.Add(LedgerDoc::SignIn);
        }
        save.Commit();
    }
    if (!granted) return Tip("QD_Unclaimable");
    const cfg::SignInConfig* row = Row(signInID);
    if (row != nullptr && !row->Items.empty())
        if (GameSystem_GetReward* reward = GameSystem_GetReward::Instance()) reward->ShowGetRewardPanel();
    // Only this entry changes; its neighbours keep their status until the next OnShow.
    Refresh(E_Status::Gained);
}

// ---------------------------------------------------------------- SignInPage

void SignInPage::OnOpen() {
    entrys = gameObject()->GetComponentsInChildren<SignInDailyEntry>(true);
    closeBtn = nullptr;
    for (UITweenButton* b : gameObject()->GetComponentsInChildren<UITweenButton>(true))
        if (b->gameObject()->name() == "closeBtn") closeBtn = b;
    if (closeBtn) {
        // Clearing first keeps a reopened page from stacking a second close listener.
        closeBtn->onClick().RemoveAllListeners();
        closeBtn->onClick().AddListener([this] { CloseSelf(); });
    }
}

void SignInPage::OnShow() {
    SaveDataModule* module = SaveDataModule::Instance();
    const SignInSaveData* record = module ? module->signInStrategy.Data() : nullptr;
    // Without a record the count is 0, which makes the first entry claimable.
    const int n = record ? record->signInDays : 0;
    for (size_t i = 0; i < entrys.size(); ++i) {
        const int at = static_cast<int>(i);
        // With n = 2, entries 0 and 1 are gained, entry 2 is claimable and the rest are not yet.
        // Once n reaches the number of entries, all are gained.
        entrys[i]->Refresh(at < n    ? SignInDailyEntry::E_Status::Gained
                           : at == n ? SignInDailyEntry::E_Status::CanGain
                                     : SignInDailyEntry::E_Status::NotGain);
    }
}

void SignInPage::OnClose() {
    if (closeBtn) closeBtn->onClick().RemoveAllListeners();
}

// ---------------------------------------------------------------- SignInBtn

void SignInBtn::Awake() {
    TweenButtonBase::Awake();
    if (!redDot)
        if (engine::Transform* c = transform()->Find("RedDot")) redDot = c->gameObject();
}

void SignInBtn::Start() { showRedDot = true; }

void SignInBtn::ShowRedDot(bool value) {
    if (value == showRedDot) return;
    showRedDot = value;
    if (redDot) redDot->SetActive(value);
}

void SignInBtn::Update() {
    // Time is summed per frame, and the check runs on the first frame after the sum has passed
    // REFRESH_INTERVAL.
    if (lastRefreshTime > REFRESH_INTERVAL) {
        lastRefreshTime = 0.0f;
        ShowRedDot(!SignInSaveData::CheckCompleteSignIn());
    } else {
        lastRefreshTime += engine::Time::deltaTime();
    }
}

void SignInBtn::Click() {
    if (UIModule* ui = UIModule::Instance()) ui->OpenPage(E_UIPageType::UI_SignInPage, true).Forget();
}

namespace MetaSignIn {
void RegisterComponents() {
    engine::RegisterComponentType<SignInDailyItem>("SignInDailyItem");
    engine::RegisterComponentType<SignInDailyEntry>("SignInDailyEntry");
    engine::RegisterComponentType<SignInPage>("SignInPage");
    engine::RegisterComponentType<SignInBtn>("SignInBtn");
}
}  // namespace MetaSignIn
