/*
 * Runs the rating page: a row of stars, two reward previews, and confirm and cancel buttons.
 * OnAwake finds the widgets, OnOpen wires the buttons, and OnShow numbers the stars and links them
 * to the page. A tapped star passes its number to Refresh, which stores it in m_StarIndex for the
 * confirm handler. Confirming may grant the rewards, then opens the store address if there is one
 * and closes the page.
 */
#include "battle/flow/UIScorePage.h"

#include "engine/assets/FieldReader.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/platform/PlatformServices.h"
#include "foundation/LogSystem.h"
#include "framework/ui/PageLookup.h"
#include "framework/ui/UIButtons.h"
#include "player/widgets/ItemWidgets.h"
#include "player/ledger/GameSystem_GetReward.h"
#include "player/ledger/LedgerSaves.h"
#include "player/save/SaveDataModule.h"
#include "framework/core/AnalyticsDoor.h"

using namespace engine;
using Quarn::Channel::Analytics::RatingsMode;

namespace {
void Report(RatingsMode mode) { Quarn::Analytics::AnalyticsDoor::Get().SendRatingsGuide(static_cast<int32_t>(mode)); }
}  // namespace

void StarItem::Awake() {
    if (Transform* t = transform()->Find("StarLight")) StarLight = t->gameObject();
    if (UITweenButton* b = gameObject()->GetComponent<UITweenButton>()) {
        StarBtn = b;
        WeakRef<StarItem> self(this);
        b->onClick().AddListener([self] {
            if (StarItem* s = self.Get()) s->OnStarBtnClick();
        });
    }
}

// The page link and the number are set in OnShow; without a live page the tap does nothing.
void StarItem::OnStarBtnClick() {
    if (UI_ScorePage* page = m_Parent.Get()) page->Refresh(m_Index);
}

void StarItem::SetLit(bool lit) {
    if (GameObject* light = StarLight.Get()) light->SetActive(lit);
}

bool StarItem::IsLit() const {
    const GameObject* light = StarLight.Get();
    return light && light->activeSelf();
}

void UI_ScorePage::ReadFields(FieldReader& reader) {
    UIPageBase<>::ReadFields(reader);
    reader.Read("GoogleStoreUrl", GoogleStoreUrl);
    reader.Read("AppleStoreUrl", AppleStoreUrl);
}

void UI_ScorePage::OnAwake() {
    GameObject* root = gameObject();
    m_cancel = pagelookup::Find<UITweenButton>(root, "CancleBtn");
    m_confirm = pagelookup::Find<UITweenButton>(root, "ConfirmBtn");
    m_reward1 = pagelookup::Find<UIItem_Small>(root, "Reward1");
    m_reward2 = pagelookup::Find<UIItem_Small>(root, "Reward2");
    // The stars in the order they stand in the template.
    StarItems.clear();
    for (StarItem* s : root->GetComponentsInChildren<StarItem>(true)) StarItems.emplace_back(s);
}

void UI_ScorePage::OnOpen() {
    WeakRef<UI_ScorePage> self(this);
    if (UITweenButton* b = m_cancel.Get()) {
        // Cleared before adding, so opening the page again doesn't leave two handlers that would
        // both run on one tap.
        b->onClick().RemoveAllListeners();
        b->onClick().AddListener([self] {
            if (UI_ScorePage* p = self.Get()) p->OnCancleBtnClick();
        });
    }
    if (UITweenButton* b = m_confirm.Get()) {
        b->onClick().RemoveAllListeners();
        b->onClick().AddListener([self] {
            if (UI_ScorePage* p = self.Get()) p->OnConfirmBtnClick();
        });
    }
    Report(RatingsMode::show_ratingsguide_succ);
}

void UI_ScorePage::OnShow() {
    if (UIItem_Small* r = m_reward1.Get()) r->ShowItem(k_Gem, k_GemCount);
    if (UIItem_Small* r = m_reward2.Get()) r->ShowItem(k_Coin, k_CoinCount);
    // Numbering starts at 1, so 0 stands for no star tapped, and a rating from an earlier showing
    // is not carried over.
    m_StarIndex = 0;
    int n = 0;
    for (auto& ref : StarItems)
        if (StarItem* s = ref.Get()) {
            s->m_Parent = this;
            s->m_Index = ++n;
            s->SetLit(false);
        }
}

void UI_ScorePage::Refresh(int index) {
    // The tapped star is kept as the rating: confirming reads it.
    m_StarIndex = index;
    // Tapping star 3 lights 1 to 3 and darkens the rest, so a lower second tap also takes lights
    // away.
    for (auto& ref : StarItems)
        if (StarItem* s = ref.Get()) s->SetLit(s->m_Index <= index);
}

void UI_ScorePage::OnCancleBtnClick() {
    Report(RatingsMode::click_later);
    CloseSelf();
}

void UI_ScorePage::OnClickClsoe() {
    Report(RatingsMode::close_scoreguide);
    CloseSelf();
}

void UI_ScorePage::OnConfirmBtnClick() {
    // Star 4 is the lowest that leads to the grant; with 3 or fewer, or none tapped, the handler
    // goes straight on to the store address.
    if (m_StarIndex > 3) {
        GameSaveData* game = SaveDataModule::GameSave();
        GameSystem_GetReward* reward = GameSystem_GetReward::Instance();
        // A record of 0 means the reward was not yet given. It becomes 1 with the grant, so a
        // later confirm skips this block but still opens the store.
        if (game && game->OverseaScoreRecord == 0 && reward) {
            // The grant and its record are written together.
            SaveTransaction tx;
            game->OverseaScoreRecord = 1;
            LedgerSaves::Save(LedgerDoc::Game);
            reward->AddReward(k_Gem, k_GemCount, "store_score", false, E_RewardType::Normal);
            reward->AddReward(k_Coin, k_CoinCount, "store_score", false, E_RewardType::Normal);
            tx.Commit();
            // Shown after the commit, once the grant and its record have both been made.
            reward->ShowGetRewardPanel();
        }
    }
    // An empty address skips the opening, and a failed one is only logged; either way the submit
    // is reported and the page closes.
    if (!StoreURL().empty()) {
        Status s = PlatformServices::Instance().urlOpener().Open(StoreURL());
        if (!s.ok()) LogUtil::Error("[UI_ScorePage] cannot open the store page: " + s.message());
    }
    Report(RatingsMode::click_submitted);
    CloseSelf();
}
