/*
 * Keeps one online-time count in static members, so the buttons and the save hooks all read the
 * same number. The count is a carried-over base plus the time since a start mark, worked out from
 * the clock on demand rather than ticked. An enabled button polls it twice a second for its timer
 * text and icons, and a click either claims the full count or offers an advertisement. Loading
 * must come before the first reading, because with zero marks the whole clock value would count as
 * elapsed time.
 */
#include "meta/online/BtnOnlineRewards.h"

#include <algorithm>
#include <string>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/ui/Graphic.h"
#include "foundation/LogSystem.h"
#include "foundation/TimeUtil.h"
#include "framework/core/AdsDoor.h"
#include "framework/core/AnalyticsDoor.h"
#include "framework/core/DataTableModule.h"
#include "player/ledger/GameSystem_Drop.h"
#include "player/ledger/GameSystem_GetReward.h"
#include "player/ledger/LedgerSaves.h"
#include "player/save/GameSaveData.h"
#include "player/save/PlayerHooks.h"  // PlayerHooks
#include "player/save/SaveDataModule.h"

namespace {
int64_t Now() { return Quarn::DataTimeUtil::GetTimeStamp(); }

template <class T>
T* ChildComponent(engine::Component& self, const char* name) {
    engine::Transform* t = self.transform()->Find(name);
    return t ? t->gameObject()->GetComponent<T>() : nullptr;
}
}  // namespace

void BtnOnlineRewards::Init() {
    if (GameSaveData* game = SaveDataModule::GameSave()) InitFrom(*game);
}

void BtnOnlineRewards::InitFrom(const GameSaveData& game) {
    // Both marks start at the present, so only the saved base carries over and the time since the
    // last run adds nothing.
    getRewardTime = lastSeenTime = Now();
    // The clamp keeps a negative or oversized saved value inside 0 to maxTime.
    lastLoginTime = std::clamp<int64_t>(game.onlineRewardLastLoginTime, 0, maxTime);
}

void BtnOnlineRewards::BeforeSave(GameSaveData& game) { game.onlineRewardLastLoginTime = TotalPassTime(); }

// Example: base 600000, start mark 1000000, last reading 1300000. If the clock now says 400000,
// the base becomes 600000 + 300000 = 900000, the mark becomes 400000, and the result is 900000,
// the same as at the last reading.
int64_t BtnOnlineRewards::TotalPassTime() {
    const int64_t now = Now();
    if (now < lastSeenTime) {
        // The clock went back: what this run counted up to the last reading
        // is kept, and the run counts again from the new time.
        lastLoginTime = std::min(lastLoginTime + std::max<int64_t>(lastSeenTime - getRewardTime, 0), maxTime);
        getRewardTime = now;
    }
    lastSeenTime = now;
    return std::min(lastLoginTime + (now - getRewardTime), maxTime);
}

bool BtnOnlineRewards::canClai() { return TotalPassTime() >= maxTime; }

// The flag is set by a full claim and cleared by an advertisement claim, so each full claim allows
// one extra grant, and only while the new count is below maxTime.
bool BtnOnlineRewards::canADClai() {
    const GameSaveData* game = SaveDataModule::GameSave();
    return game != nullptr && game->canClaimAdOnlineReward && TotalPassTime() < maxTime;
}

void BtnOnlineRewards::GrantRewards() {
    const cfg::Tables* t = DataTableModule::Tables();
    GameSystem_GetReward* reward = GameSystem_GetReward::Instance();
    if (t == nullptr || reward == nullptr) return;
    {
        // The restarted count and the advertisement flag are written with the grants.
        SaveTransaction save;
        save.Add(LedgerDoc::Game);
        // Without the drop system only the drawn rewards are skipped; the fixed ones below are
        // still granted.
        if (GameSystem_Drop* drop = GameSystem_Drop::Instance()) {
            for (const cfg::StringInt& e : t->TblGlobal.OnlineRewardTowers()) {
                const std::vector<ItemData> pieces = drop->GetRewardsOnlyHaveByDropId(e.Id, e.IntValue);
                for (const ItemData& p : pieces) reward->AddReward(p.ResId, p.count, kReason, false, E_RewardType::Normal);
            }
        }
        for (const cfg::StringInt& e : t->TblGlobal.OnlineRewards()) {
            reward->AddReward(e.Id, e.IntValue, kReason, false, E_RewardType::Normal);
            LogUtil::Info(e.Id + " " + std::to_string(e.IntValue));
        }
        save.Commit();
    }
    // Opened after the block ends, so the transaction is committed and destroyed before the popup
    // appears.
    reward->ShowGetRewardPanel();
}

void BtnOnlineRewards::ResetForTests() { getRewardTime = 0, lastLoginTime = 0, lastSeenTime = 0; }

void BtnOnlineRewards::Awake() {
    TweenButtonBase::Awake();
    if (!redDot)
        if (engine::Transform* c = transform()->Find("RedDot")) redDot = c->gameObject();
    if (!iconImage) iconImage = ChildComponent<engine::Image>(*this, "Icon");
    if (!adImage) adImage = ChildComponent<engine::Image>(*this, "AdImage");
    if (!timer) timer = ChildComponent<engine::Text>(*this, "Timer");
}

void BtnOnlineRewards::OnEnable() {
    RefreshActive();
    RefreshTimer();
    m_nextTimer = 0.5f;
}

void BtnOnlineRewards::OnDisable() { m_nextTimer = 0.0f; }

void BtnOnlineRewards::Update() {
    m_nextTimer -= engine::Time::deltaTime();
    if (m_nextTimer > 0.0f) return;
    m_nextTimer = 0.5f;
    RefreshTimer();
}

void BtnOnlineRewards::Click() {
    const cfg::Tables* t = DataTableModule::Tables();
    GameSaveData* game = SaveDataModule::GameSave();
    if (t == nullptr || game == nullptr) return;
    // With nothing configured the click stops here, before the count is restarted for no reward.
    if (t->TblGlobal.OnlineRewardTowers().empty() && t->TblGlobal.OnlineRewards().empty()) return;
    if (TotalPassTime() >= maxTime) {
        // The count and the flag change before GrantRewards, so its transaction writes the new
        // state together with the rewards.
        getRewardTime = lastSeenTime = Now();
        lastLoginTime = 0;
        game->canClaimAdOnlineReward = true;
        GrantRewards();
        RefreshActive();
        RefreshTimer();
    } else if (canADClai()) {
        // The advertisement may end after this button is destroyed. The callback therefore fetches
        // the save record again, calls only static code for the grant, and touches the button
        // through the weak reference.
        engine::WeakRef<BtnOnlineRewards> self(this);
        Quarn::AdsDoor::OpenAds(Quarn::AdPlacements::IdleDouble, [self](bool ok) {
            GameSaveData* g = SaveDataModule::GameSave();
            if (!ok || g == nullptr) return;
            Quarn::Analytics::AnalyticsDoor::Get().SendTelvaneVideoEvent("idle_reward");
            g->canClaimAdOnlineReward = false;
            GrantRewards();
            // The claim is used up: grey icon, no advertisement mark (when
            // the button is still there).
            if (BtnOnlineRewards* button = self.Get()) button->RefreshActive();
        });
        RefreshActive();
    }
}

// Three states: ready shows the red dot and a normal icon, an open advertisement claim shows its
// mark and a normal icon, and anything else is grey.
void BtnOnlineRewards::RefreshActive() {
    const bool ready = TotalPassTime() >= maxTime;
    if (redDot && redDot->activeSelf() != ready) redDot->SetActive(ready);
    const bool ad = !ready && canADClai();
    if (iconImage) iconImage->material = ready || ad ? std::string() : std::string(uiGray);
    if (adImage && adImage->gameObject()->activeSelf() != ad) adImage->gameObject()->SetActive(ad);
}

void BtnOnlineRewards::RefreshTimer() {
    const int64_t r = maxTime - TotalPassTime();
    if (timer) timer->SetText(r <= 0 ? std::string() : Quarn::DataTimeUtil::FormatTime(r));
    // At zero the text is blank and the button switches to ready without waiting for a click.
    // RefreshActive does not call back here, so the two cannot loop.
    if (r <= 0) RefreshActive();
}

namespace MetaOnline {
void Install() {
    engine::RegisterComponentType<BtnOnlineRewards>("BtnOnlineRewards");
    // The hooks call static functions, so the count loads and saves even when no button exists.
    PlayerHooks::Get().onlineRewardsInit = [](GameSaveData& g) { BtnOnlineRewards::InitFrom(g); };
    PlayerHooks::Get().onlineRewardsBeforeSave = [](GameSaveData& g) { BtnOnlineRewards::BeforeSave(g); };
}
}  // namespace MetaOnline
