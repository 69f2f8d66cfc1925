/*
 * Drives the rewards wall as a chain of clip endings. A click puts the head slot in Play, the end
 * of that clip leads to Stop, and the end of Stop grants the reward and calls back into the page.
 * The page then slides its slots, rotates its slot list and gives the claimed slot the row at the
 * back of the saved queue. Slots and queue must keep the same order, because a grant is refused
 * unless the slot's id is at the queue's front. Timed polls handle the reset, the countdown and
 * the button's red dot.
 */
#include "meta/rewardwall/RewardWall.h"

#include <algorithm>
#include <cstdio>

#include "engine/assets/FieldReader.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/ui/ClipAnimation.h"
#include "engine/ui/Graphic.h"
#include "foundation/AudioUtil.h"
#include "foundation/LogSystem.h"
#include "foundation/TimeUtil.h"
#include "framework/core/AdsDoor.h"
#include "framework/core/AnalyticsDoor.h"
#include "framework/core/DataTableModule.h"
#include "framework/ui/UIModule.h"
#include "player/widgets/ItemWidgets.h"
#include "player/ledger/AccountUtil.h"
#include "player/ledger/LedgerSaves.h"
#include "player/save/PlayerHooks.h"
#include "player/save/SaveDataModule.h"
#include "player/save/SaveRecords.h"

namespace {

constexpr float kTipSeconds = 3.0f;
constexpr float kSoundInterval = 0.15f;

void Tip(const std::string& key) {
    if (auto& show = PlayerHooks::Get().showTips) show(key, kTipSeconds);
}

// The same names start a clip in Status() and identify it in OnClipEnd(), so a name changed here
// must also change in the template's clips.
const char* ClipName(UI_RewardWallItem::E_Status s) {
    switch (s) {
        case UI_RewardWallItem::E_Status::None: return "UI_RewardWallPageNone";
        case UI_RewardWallItem::E_Status::Lock: return "UI_RewardWallPageLock";
        case UI_RewardWallItem::E_Status::Unlock: return "UI_RewardWallPageUnLock";
        case UI_RewardWallItem::E_Status::Play: return "UI_RewardWallPagePlay";
        case UI_RewardWallItem::E_Status::Stop: return "UI_RewardWallPageStop";
        case UI_RewardWallItem::E_Status::UpperLimit: return "UI_RewardWallPageUpperLimit";
    }
    return "";
}

// A descendant by name (depth first, inactive ones included).
engine::Transform* FindDeep(engine::Transform* root, const std::string& name) {
    // The first exact match wins, so "Free" does not stop at "FreeNormal", but two descendants
    // with the same name would hide the later one.
    for (engine::Transform* t : root->gameObject()->GetComponentsInChildren<engine::Transform>(true))
        if (t != root && t->gameObject()->name() == name) return t;
    return nullptr;
}
engine::GameObject* FindObject(engine::Component& self, const std::string& name) {
    engine::Transform* t = FindDeep(self.transform(), name);
    return t ? t->gameObject() : nullptr;
}
template <class T>
T* FindComponent(engine::Component& self, const std::string& name) {
    engine::Transform* t = FindDeep(self.transform(), name);
    return t ? t->gameObject()->GetComponent<T>() : nullptr;
}

void SetActive(engine::GameObject* go, bool active) {
    // Compares the object's own flag, not its visibility in the hierarchy, so a child of an
    // inactive parent is still set correctly.
    if (go && go->activeSelf() != active) go->SetActive(active);
}

const cfg::RewardWallConfig* Row(int id) {
    const cfg::Tables* t = DataTableModule::Tables();
    const cfg::RewardWallConfig* row = t ? t->TblRewardWallConfig.GetOrDefault(id) : nullptr;
    // Tables that are not there yet give null silently; only a missing row in existing tables is
    // logged. Callers must handle null in both cases.
    if (t != nullptr && row == nullptr) LogUtil::Error("rewards wall: TblRewardWallConfig has no row " + std::to_string(id));
    return row;
}

RewardWallSaveData* Wall() {
    SaveDataModule* m = SaveDataModule::Instance();
    return m ? m->rewardWallStrategy.Data() : nullptr;
}

void BindButton(UITweenButton* button, std::function<void()> action) {
    if (button == nullptr) return;
    // Clearing first keeps one action per button, even though the page binds its close button
    // again at every opening.
    button->onClick().RemoveAllListeners();
    button->onClick().AddListener(std::move(action));
}

// Milliseconds on the UTC+8 clock, the unit and clock the page needs to subtract this from
// NextRefreshTime.
int64_t Utc8NowMs() { return Quarn::DataTimeUtil::Utc8Now().Ticks() / Quarn::TimeSpan::TicksPerMillisecond; }

}  // namespace

// ---------------------------------------------------------------- UI_RewardWallItem

void UI_RewardWallItem::ReadFields(engine::FieldReader& reader) {
    reader.Read("freeLockSprite", freeLockSprite);
    reader.Read("freeUnLockSprite", freeUnLockSprite);
    reader.Read("adLockSprite", adLockSprite);
    reader.Read("adUnLockSprite", adUnLockSprite);
}

void UI_RewardWallItem::Awake() {
    Free = FindObject(*this, "Free");
    FreeNormal = FindObject(*this, "FreeNormal");
    FreeNormalImage = FindComponent<engine::Image>(*this, "FreeNormalImage");
    FreeFinish = FindObject(*this, "FreeFinish");
    FreeOKButton = FindComponent<UITweenButton>(*this, "FreeOKButton");
    FreeNormalLock = FindObject(*this, "FreeNormalLock");
    FreeNormalUnLock = FindObject(*this, "FreeNormalUnLock");
    AD = FindObject(*this, "AD");
    ADNormal = FindObject(*this, "ADNormal");
    ADNormalImage = FindComponent<engine::Image>(*this, "ADNormalImage");
    ADFinish = FindObject(*this, "ADFinish");
    ADOKButton = FindComponent<UITweenButton>(*this, "ADOKButton");
    ADNormalLock = FindObject(*this, "ADNormalLock");
    ADNormalUnLock = FindObject(*this, "ADNormalUnLock");
    anim = gameObject()->GetComponent<engine::ClipAnimation>();
    // Inactive reward widgets are included, because RewardWallID() hides and shows them again as
    // the rows change.
    Items = gameObject()->GetComponentsInChildren<UIItem>(true);
    BindButton(FreeOKButton, [this] { OnFreeClick(); });
    BindButton(ADOKButton, [this] { OnADClick(); });
    if (anim) anim->onClipEnd.AddListener([this](const std::string& clip) { OnClipEnd(clip); });
}

void UI_RewardWallItem::OnDestroy() {
    // The clip listener captures this slot, so it must not outlive it.
    if (anim) anim->onClipEnd.RemoveAllListeners();
}

void UI_RewardWallItem::RewardWallID(int id) {
    // An unchanged id leaves widgets and mode as they are. The id starts at 0, so the first real
    // row always gets through.
    if (id == rewardWallID) return;
    rewardWallID = id;
    const cfg::RewardWallConfig* row = Row(id);
    // Shows as many rewards as there are widgets: a row of 2 rewards on 3 widgets fills two and
    // hides the third. A missing row gives 0, which also keeps the loop from touching the null
    // row. GrantRewards() still pays the row's whole list, whatever fits on screen.
    const size_t shown = row ? std::min(row->RewardList.size(), Items.size()) : 0;
    for (size_t i = 0; i < Items.size(); ++i) {
        if (i < shown) {
            Items[i]->Internal_ShowItem(row->RewardList[i].Id, row->RewardList[i].IntValue);
            Items[i]->Show();
        } else {
            Items[i]->Hide();
        }
    }
    Mode(RowMode());
}

UI_RewardWallItem::E_AcquireMode UI_RewardWallItem::RowMode() const {
    const cfg::RewardWallConfig* row = Row(rewardWallID);
    // A missing row counts as Free.
    return row && row->IsAD ? E_AcquireMode::AD : E_AcquireMode::Free;
}

void UI_RewardWallItem::Mode(E_AcquireMode value) {
    // None switches both halves off. Since a new slot already starts at None, setting None on it
    // changes nothing in the template's state.
    if (value == mode) return;
    mode = value;
    SetActive(Free, value == E_AcquireMode::Free);
    SetActive(AD, value == E_AcquireMode::AD);
}

void UI_RewardWallItem::SetSprites(bool unlocked) {
    const std::string& free = unlocked ? freeUnLockSprite : freeLockSprite;
    const std::string& ad = unlocked ? adUnLockSprite : adLockSprite;
    if (FreeNormalImage && !free.empty()) FreeNormalImage->sprite = free;
    if (ADNormalImage && !ad.empty()) ADNormalImage->sprite = ad;
}

void UI_RewardWallItem::Status(E_Status value) {
    // Setting the same status again neither restarts its clip nor repeats its sound, so Refresh()
    // can run over unchanged slots.
    if (value == status) return;
    // Must be stored before the clip starts: OnClipEnd() compares against it, and without a clip
    // it is called from inside this very method.
    status = value;
    switch (value) {
        case E_Status::None:
        case E_Status::Lock: SetSprites(false); break;
        case E_Status::Unlock: SetSprites(true); break;
        case E_Status::Play: AudioUtil::PlayOneShot("SFX_Trigger", kSoundInterval); break;
        case E_Status::Stop: break;
        // MoveFirstToEnd() may have just hidden both halves with Mode None; a row already received
        // skips the None clip, so its half is brought back here.
        case E_Status::UpperLimit: Mode(RowMode()); break;
    }
    // A template without the clip ends the step at once, so a claim never stalls.
    if (!(anim && anim->Play(ClipName(value)))) OnClipEnd(ClipName(value));
}

void UI_RewardWallItem::OnClipEnd(const std::string& clip) {
    // Both the clip and the current status must match, so a late ending from a status the slot has
    // already left is ignored. Lock, Unlock and UpperLimit have no branch because nothing follows
    // their clips.
    if (clip == ClipName(E_Status::Play) && status == E_Status::Play) {
        Status(E_Status::Stop);
    } else if (clip == ClipName(E_Status::Stop) && status == E_Status::Stop) {
        // The grant comes before the slide, so by the time NextCallback runs the saved queue
        // already starts with the next row.
        if (GrantRewards()) {
            if (NextCallback) NextCallback();
        } else {
            // Nothing was granted, so the page does not slide and the slot leaves Stop in a state
            // that cannot be clicked through to a claim.
            Status(RewardWallSaveData::HaveReceived(rewardWallID) ? E_Status::UpperLimit : E_Status::Lock);
        }
    } else if (clip == ClipName(E_Status::None) && status == E_Status::None) {
        Status(E_Status::Lock);
        // The half for the row's mode appears only now, after the None clip has played on a slot
        // with both halves hidden.
        Mode(RowMode());
    }
}

void UI_RewardWallItem::OnFreeClick() {
    // Leaving Unlock on the first click also blocks a second one: while Play or Stop runs, further
    // clicks only show the tip.
    if (status != E_Status::Unlock) return Tip("JLQ_Unclaimable");
    Status(E_Status::Play);
}

void UI_RewardWallItem::OnADClick() {
    if (status != E_Status::Unlock) return Tip("JLQ_Unclaimable");
    // The advertisement can end after the slot is destroyed, so the callback holds a weak
    // reference instead of this.
    engine::WeakRef<UI_RewardWallItem> self(this);
    Quarn::AdsDoor::OpenAds(Quarn::AdPlacements::RewardWall, [self](bool ok) {
        if (!ok) return;
        Quarn::Analytics::AnalyticsDoor::Get().SendTelvaneVideoEvent("wall_reward");
        // The status is checked again because the wall may have been refreshed while the
        // advertisement ran. The analytics event above is sent for every completed advertisement,
        // even if the slot is gone.
        if (UI_RewardWallItem* item = self.Get(); item && item->Status() == E_Status::Unlock)
            item->Status(E_Status::Play);
    });
}

bool UI_RewardWallItem::GrantRewards() {
    RewardWallSaveData* wall = Wall();
    const cfg::RewardWallConfig* row = Row(rewardWallID);
    if (wall == nullptr || row == nullptr) return false;
    // Only the queue's front may be claimed, and only if it is not yet received. With a queue of
    // 4, 5, 6 a slot holding 5 is refused, so a slot out of step with the record cannot pay out.
    if (wall->displayQueue.empty() || wall->displayQueue.front() != rewardWallID ||
        RewardWallSaveData::HaveReceived(rewardWallID)) {
        LogUtil::Error("rewards wall: slot " + std::to_string(rewardWallID) + " is not the claimable head; nothing granted");
        return false;
    }
    // The items and the claim (the queue moved on by one) are written together.
    SaveTransaction save;
    for (const cfg::StringInt& r : row->RewardList) AccountUtil::ModifyAccountItemCount(r.Id, r.IntValue, kReason);
    RewardWallSaveData::Fill();
    save.Add(LedgerDoc::RewardWall);
    return save.Commit();
}

// ---------------------------------------------------------------- UI_RewardWallPage

void UI_RewardWallPage::ReadFields(engine::FieldReader& reader) {
    UIPageBase<>::ReadFields(reader);
    reader.Read("duration", duration);
    reader.Read("refreshInterval", refreshInterval);
}

void UI_RewardWallPage::OnAwake() {
    // This initial hierarchy order is taken as the screen order; MoveFirstToEnd() later rotates
    // the list, not the hierarchy.
    rewardWallItems = gameObject()->GetComponentsInChildren<UI_RewardWallItem>(true);
    ClostBtn = FindComponent<UITweenButton>(*this, "ClostBtn");
    timeUIGUI = FindComponent<engine::Text>(*this, "timeUIGUI");
}

void UI_RewardWallPage::OnOpen() {
    BindButton(ClostBtn, [this] { OnClose_Click(); });
    nextRefreshTime = 0.0f;  // the first poll runs on the page's first frame
}

void UI_RewardWallPage::OnClose() {
    // The listener captures the page; OnOpen() binds it again.
    if (ClostBtn) ClostBtn->onClick().RemoveAllListeners();
}

void UI_RewardWallPage::OnClose_Click() {
    if (m_moving) return;  // the slide always completes, and the wall is saved
    CloseSelf();
}

void UI_RewardWallPage::Refresh() {
    const RewardWallSaveData* wall = Wall();
    // Slots beyond the queue's length are hidden; with no save data n is 0 and all of them are.
    const size_t n = wall ? std::min(wall->displayQueue.size(), rewardWallItems.size()) : 0;
    rewardWallPosition.assign(rewardWallItems.size(), engine::Vector2{});
    for (size_t i = 0; i < rewardWallItems.size(); ++i) {
        UI_RewardWallItem* slot = rewardWallItems[i];
        // Places are read from where the slots stand now, so a call in mid-slide would record
        // in-between points. Update() therefore waits for m_moving to clear before it refreshes.
        const engine::Vector3 p = slot->transform()->position();
        rewardWallPosition[i] = {p.x, p.y};
        SetActive(slot->gameObject(), i < n);
        if (i >= n) continue;
        const int id = wall->displayQueue[i];
        // The id goes first, because Status() may look up the row's mode through it.
        slot->RewardWallID(id);
        slot->NextCallback = [this] { Move(); };
        slot->Status(RewardWallSaveData::HaveReceived(id) ? UI_RewardWallItem::E_Status::UpperLimit
                     : i == 0                             ? UI_RewardWallItem::E_Status::Unlock
                                                          : UI_RewardWallItem::E_Status::Lock);
    }
}

void UI_RewardWallPage::Move() {
    motionSequence.Kill();
    m_moving = true;
    engine::Sequence seq = engine::TweenManager::Instance().CreateSequence();
    // Slot 0 is the claimed one and stays put. Each other slot moves between recorded places, not
    // from its live position, so errors do not add up over many claims.
    for (size_t k = 1; k < rewardWallItems.size() && k < rewardWallPosition.size(); ++k) {
        engine::WeakRef<engine::Transform> t(rewardWallItems[k]->transform());
        const engine::Vector2 from = rewardWallPosition[k], to = rewardWallPosition[k - 1];
        engine::TweenHandle move = engine::TweenManager::Instance()
                                       .To(from, to, duration,
                                           [t](engine::Vector2 v) {
                                               if (engine::Transform* tr = t.Get())
                                                   tr->SetPosition({v.x, v.y, tr->position().z});
                                           })
                                       .SetEase(engine::Ease::OutBack);
        // Slots 1 and 2 start together and each later one half a duration after the one before.
        // With six slots and a duration of 0.3 the starts are 0, 0, 0.15, 0.3 and 0.45 seconds, so
        // the last move ends at 0.75.
        seq.Insert(static_cast<float>(std::max<int>(0, static_cast<int>(k) - 2)) * duration / 2.0f, move);
    }
    seq.AppendInterval(0.1f);
    seq.AppendCallback([this] { MoveFirstToEnd(); });
    // Ties the sequence to the page's object, since the callback above uses this.
    seq.SetLink(gameObject());
    motionSequence = seq;
}

void UI_RewardWallPage::MoveFirstToEnd() {
    const RewardWallSaveData* wall = Wall();
    if (rewardWallItems.empty() || wall == nullptr || wall->displayQueue.empty()) {
        // The flag is cleared on this path too; otherwise the page could neither be closed by its
        // button nor reset.
        m_moving = false;
        return;
    }
    // The record moved on when the claim was granted; here only the slots follow it.
    UI_RewardWallItem* claimed = rewardWallItems.front();
    // A, B, C, D, E, F becomes B, C, D, E, F, A, which matches the queue that has already moved
    // on.
    std::rotate(rewardWallItems.begin(), rewardWallItems.begin() + 1, rewardWallItems.end());
    const int lastId = wall->displayQueue.back();
    claimed->RewardWallID(lastId);
    const engine::Vector2 last = rewardWallPosition.back();
    claimed->transform()->SetPosition({last.x, last.y, 0.0f});
    // This must stand between the two calls around it: setting a new id shows the row's half
    // again, and Status() may restore the mode at once when the None clip is missing or the row is
    // already received.
    claimed->Mode(UI_RewardWallItem::E_AcquireMode::None);
    claimed->Status(RewardWallSaveData::HaveReceived(lastId) ? UI_RewardWallItem::E_Status::UpperLimit
                                                             : UI_RewardWallItem::E_Status::None);
    UI_RewardWallItem* head = rewardWallItems.front();
    head->Status(RewardWallSaveData::HaveReceived(head->RewardWallID()) ? UI_RewardWallItem::E_Status::UpperLimit
                                                                        : UI_RewardWallItem::E_Status::Unlock);
    AudioUtil::PlayOneShot("SFX_SelectCard", kSoundInterval);
    m_moving = false;
}

std::string UI_RewardWallPage::CountdownText(int64_t ms) {
    if (ms <= 0) return std::string();
    // Rounded down to whole seconds, and hours are not wrapped into days: 97509000 ms is 97509 s,
    // giving 27, 1625 % 60 = 5 and 9, so "27:05:09". Anything from 1 to 999 ms shows "00:00:00".
    const int64_t s = ms / 1000;
    char buf[48];
    std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", static_cast<long long>(s / 3600),
                  static_cast<long long>(s / 60 % 60), static_cast<long long>(s % 60));
    return buf;
}

void UI_RewardWallPage::Update() {
    nextRefreshTime -= engine::Time::deltaTime();
    if (nextRefreshTime > 0.0f) return;
    nextRefreshTime = refreshInterval;
    // A reset that falls due during a slide is left for a later poll, so the queue is not replaced
    // while MoveFirstToEnd() still has to read it.
    if (RewardWallSaveData::CheckRefresh() && !m_moving) {
        RewardWallSaveData::Reset();
        Refresh();
    }
    const RewardWallSaveData* wall = Wall();
    if (wall == nullptr) return;
    // Read after a possible reset, so the new period's time is used. At zero or below the label
    // keeps its last text.
    const int64_t d = wall->NextRefreshTime - Utc8NowMs();
    if (timeUIGUI && d > 0) timeUIGUI->SetText(CountdownText(d));
}

// ---------------------------------------------------------------- UI_RewardWallBtn

void UI_RewardWallBtn::Awake() {
    TweenButtonBase::Awake();
    if (!redDot)
        if (engine::Transform* c = transform()->Find("RedDot")) redDot = c->gameObject();
}

void UI_RewardWallBtn::Update() {
    lastRefreshTime += engine::Time::deltaTime();
    if (lastRefreshTime <= REFRESH_INTERVAL) return;
    lastRefreshTime = 0.0f;
    const bool show = RewardWallSaveData::HaveReward();
    // Start() sets showRedDot to true, so a first result of false counts as a change and hides the
    // dot.
    if (show == showRedDot) return;
    showRedDot = show;
    SetActive(redDot, show);
}

void UI_RewardWallBtn::Click() {
    if (UIModule* ui = UIModule::Instance()) ui->OpenPage(E_UIPageType::UI_RewardWallPage, true).Forget();
}

namespace MetaRewardWall {
void RegisterComponents() {
    engine::RegisterComponentType<UI_RewardWallItem>("UI_RewardWallItem");
    engine::RegisterComponentType<UI_RewardWallPage>("UI_RewardWallPage");
    engine::RegisterComponentType<UI_RewardWallBtn>("UI_RewardWallBtn");
}
}  // namespace MetaRewardWall
