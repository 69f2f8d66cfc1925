/*
 * Fills three main-menu features from the save and the data tables. The level widget redraws from
 * scratch in Refresh, which Start, OnEnable and three game events call. A chapter box must first
 * be bound by SetReawrdBox, which fixes its id, row and state; a click then goes through OnClick
 * to Claim or to the contents bubble, and Update closes the bubble on a later touch. The claim
 * changes the ledger inside a transaction and opens the popup after it. The resume page hands the
 * saved pass to TempSaveData and switches to battle, or invalidates the saved progress.
 */
#include "meta/start/ChapterBoxes.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/TweenPlayer.h"
#include "foundation/GameObjectPool.h"
#include "foundation/LogSystem.h"
#include "framework/core/DataTableModule.h"
#include "framework/core/World.h"
#include "framework/localisation/LanguageUtil.h"
#include "framework/ui/GameHelpers.h"
#include "framework/ui/ViewModels.h"
#include "player/widgets/ItemWidgets.h"
#include "player/ledger/GameSystem_Drop.h"
#include "player/ledger/GameSystem_GetReward.h"
#include "player/ledger/LedgerSaves.h"
#include "player/save/SaveDataModule.h"
#include "framework/ui/PageLookup.h"

namespace {
using pagelookup::Bind;
using pagelookup::FindObject;
using pagelookup::SetActive;
}  // namespace

// ---------------------------------------------------------------- PlayerLevelWeight

PlayerLevelWeight::PlayerLevelWeight() = default;
// Copies the component base alone: control pointers, delegates and both flags start at their
// defaults, so a copy finds its own children in Awake and registers its own listeners in Start.
PlayerLevelWeight::PlayerLevelWeight(const PlayerLevelWeight& o) : engine::Component(o) {}
// Defined here because the header only forward-declares ImageModel, and destroying the unique_ptr
// needs the full type.
PlayerLevelWeight::~PlayerLevelWeight() = default;

void PlayerLevelWeight::Awake() {
    engine::GameObject* go = gameObject();
    if (!progress) progress = pagelookup::Find<engine::Image>(go, "progress");
    if (!head) head = std::make_unique<ImageModel>(pagelookup::Find<engine::Image>(go, "head"));
    if (!playerName) playerName = pagelookup::Find<engine::Text>(go, "playerName");
    if (!level) level = pagelookup::Find<engine::Text>(go, "level");
    if (!expText) expText = pagelookup::Find<engine::Text>(go, "expText");
    if (!headBtn) headBtn = pagelookup::Find<UITweenButton>(go, "headBtn");
}

void PlayerLevelWeight::Start() {
    // From here on OnEnable redraws too; until Start has run it does nothing.
    m_started = true;
    Refresh();
    // A second Start would otherwise register the same three listeners twice.
    if (m_listening) return;
    // The delegates are kept as members because OnDestroy must hand the same ones back; their
    // closures hold this, so they must not outlive the widget.
    m_onRefresh = GameEventDeliver<E_GameEvent::PlayerInfo_Refresh>::FromClosure([this] { Refresh(); });
    EventModule::AddListener<E_GameEvent::PlayerInfo_Refresh>(m_onRefresh);
    // Experience gained while the widget shows (a reward, a level-up) shows at once.
    m_onCurrency = GameEventDeliver<E_GameEvent::CurrencyChange>::FromClosure([this](cfg::E_Currency c) {
        if (c == cfg::E_Currency::Exp) Refresh();
    });
    EventModule::AddListener<E_GameEvent::CurrencyChange>(m_onCurrency);
    m_onLevelUp = GameEventDeliver<E_GameEvent::PlayerLevelUp>::FromClosure([this] { Refresh(); });
    EventModule::AddListener<E_GameEvent::PlayerLevelUp>(m_onLevelUp);
    m_listening = true;
}

// A page shown again (the main menu after a battle) shows the level and
// experience of now, not of its first run.
void PlayerLevelWeight::OnEnable() {
    if (m_started) Refresh();
}

void PlayerLevelWeight::OnDestroy() {
    // A widget destroyed before its Start has nothing registered.
    if (!m_listening) return;
    EventModule::RemoveListener<E_GameEvent::PlayerInfo_Refresh>(m_onRefresh);
    EventModule::RemoveListener<E_GameEvent::CurrencyChange>(m_onCurrency);
    EventModule::RemoveListener<E_GameEvent::PlayerLevelUp>(m_onLevelUp);
    m_listening = false;
}

// Without a save or tables the last drawn values stay; a control that was not found is skipped.
void PlayerLevelWeight::Refresh() {
    GameSaveData* game = SaveDataModule::GameSave();
    const cfg::Tables* t = DataTableModule::Tables();
    if (!game || !t) return;
    if (head && !game->playerHead.empty()) head->ResPath(SpriteHelper::GetHeadIcon(game->playerHead));
    if (playerName) playerName->SetText(game->playerName);
    const int exp = game->GetCurrency(cfg::E_Currency::Exp);
    // Measured against what the next level costs (row level + 1), the amount
    // the level-up pays and the settlement's bar shows: the current level's
    // row holds what reaching it cost (0 for level 1). The last level shows a
    // full bar.
    const cfg::PlayerLevelConfig* next = t->TblPlayerLevel.GetOrDefault(game->playerLevel + 1);
    // With 50 experience and a next level costing 200 the bar fills to 0.25 and reads "50/200".
    // With no next row, need is 0, which also avoids the division: the bar is full and reads
    // "50/50".
    const int need = next ? next->Exp : 0;
    if (progress) progress->SetFillAmount(need > 0 ? static_cast<float>(exp) / static_cast<float>(need) : 1.0f);
    if (expText) expText->SetText(std::to_string(exp) + "/" + std::to_string(need > 0 ? need : exp));
    if (level) level->SetText("Lv." + std::to_string(game->playerLevel));
}

// Stops at the first bad row. Missing tables also give false but leave the error text untouched,
// so a caller that logs it should check for tables first, as MetaStart::Install does.
bool PlayerLevelWeight::LevelTableValid(std::string* error) {
    const cfg::Tables* t = DataTableModule::Tables();
    if (!t) return false;
    for (const cfg::PlayerLevelConfig& row : t->TblPlayerLevel.DataList()) {
        // Level 1 is exempt: nothing is paid to reach it, and Refresh looks up the row of
        // playerLevel + 1.
        if (row.Id >= 2 && row.Exp <= 0) {
            if (error)
                *error = "tbl_tblplayerlevel: level " + std::to_string(row.Id) + " field exp is " +
                         std::to_string(row.Exp) + ", must be positive; the experience bar shows it full";
            return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------- RewardBox

void RewardBox::Awake() {
    engine::GameObject* go = gameObject();
    if (!RewardObj) RewardObj = FindObject(go, "RewardObj");
    if (!MaskObj) MaskObj = FindObject(go, "MaskObj");
    if (!RewardedObj) RewardedObj = FindObject(go, "RewardedObj");
    if (!LightObj) LightObj = FindObject(go, "LightObj");
    // Needs LightObj from the line above; the search includes inactive objects because the glow is
    // off unless the box is claimable.
    if (!RewardAnim && LightObj) RewardAnim = LightObj->GetComponentInChildren<engine::TweenPlayer>(true);
    if (!RewardBoxBtn) RewardBoxBtn = pagelookup::Find<UITweenButton>(go, "RewardBoxBtn");
    if (!RewardTip) RewardTip = FindObject(go, "RewardTip");
    if (RewardTip) {
        if (!Content) Content = pagelookup::Find<engine::Transform>(RewardTip, "Content");
        if (!ItemTemplate) ItemTemplate = pagelookup::Find<UIItem>(RewardTip, "ItemTemplate");
        if (!TipText) TipText = pagelookup::Find<engine::Text>(RewardTip, "TipText");
    }
    // The template is a source for pooled cells and is not itself shown.
    if (ItemTemplate) SetActive(ItemTemplate->gameObject(), false);
    Bind(RewardBoxBtn, [this] { OnClick(); });
}

// Cells still in the bubble go back to the pool instead of being lost with the box.
void RewardBox::OnDestroy() { ReleaseCells(); }

// Level 1 owns ids 1 to 3 and level 4 owns 10 to 12, for index 0 to 2. A box without a record
// counts as None, the locked look. The carousel reuses its cards, so a bubble left from the
// previous level is closed here.
void RewardBox::SetReawrdBox(int curLvl, int index) {
    m_RewardId = 3 * curLvl - 2 + index;
    const cfg::Tables* t = DataTableModule::Tables();
    m_CurConfig = t ? t->TblChapterBox.GetOrDefault(m_RewardId) : nullptr;
    LevelSaveData* levels = SaveDataModule::LevelSave();
    m_RewardData = levels ? levels->GetRewardData(m_RewardId) : nullptr;
    SetState(m_RewardData ? m_RewardData->RewardType : E_LvRewardType::None);
    HideRewardTip();
    if (TipText) TipText->SetText(LanguageUtil::GetText("ZJM101" + std::to_string(index)));
}

// None shows the closed box under its cover, CanReward the closed box with the glow, Rewarded just
// the claimed mark. This changes the look and m_state, not the save.
void RewardBox::SetState(E_LvRewardType state) {
    m_state = state;
    SetActive(MaskObj, state == E_LvRewardType::None);
    SetActive(RewardObj, state != E_LvRewardType::Rewarded);
    SetActive(LightObj, state == E_LvRewardType::CanReward);
    if (RewardAnim) RewardAnim->SetEnabled(state == E_LvRewardType::CanReward);
    SetActive(RewardedObj, state == E_LvRewardType::Rewarded);
}

void RewardBox::OnClick() {
    // Noted before the bubble can open, so that Update does not take the end of this same touch as
    // a tap elsewhere.
    m_clickFrame = engine::Time::frameCount();
    // Looked up again: the record may have been created since the box was
    // bound, and the list holding it may have grown (moving it).
    LevelSaveData* levels = SaveDataModule::LevelSave();
    m_RewardData = levels ? levels->GetRewardData(m_RewardId) : nullptr;
    if (m_RewardData && m_RewardData->RewardType == E_LvRewardType::CanReward) {
        Claim();
    } else {
        ShowRewardTip();
    }
}

// Checks the saved state itself rather than relying on OnClick, so a second call after a claim
// grants nothing more.
void RewardBox::Claim() {
    LevelSaveData* levels = SaveDataModule::LevelSave();
    GameSystem_GetReward* grant = GameSystem_GetReward::Instance();
    m_RewardData = levels ? levels->GetRewardData(m_RewardId) : nullptr;
    if (!m_RewardData || m_RewardData->RewardType != E_LvRewardType::CanReward) return;
    {
        // The grant and the claimed flag are written together or not at all.
        SaveTransaction tx;
        if (m_CurConfig && grant) {
            for (const cfg::StringInt& r : m_CurConfig->Rewards) {
                const cfg::Tables* t = DataTableModule::Tables();
                const cfg::ItemConfig* item = t ? t->TblItem.GetOrDefault(r.Id) : nullptr;
                // An item with a drop pool is not granted itself: its pool is drawn with the row's
                // amount and the drawn items are granted in its place. Other ids are granted as
                // they stand.
                if (!item || item->DropId.empty()) {
                    grant->AddReward(r.Id, r.IntValue, "level_box", false, E_RewardType::Normal);
                    continue;
                }
                GameSystem_Drop* drop = GameSystem_Drop::Instance();
                if (!drop) continue;
                // The drop's answer is reused by its next call: copy it first.
                const std::vector<ItemData> drawn = drop->GetRewardsOnlyHaveByDropId(item->DropId, r.IntValue);
                for (const ItemData& d : drawn) grant->AddReward(d.ResId, d.count, "level_box", false, E_RewardType::Normal);
            }
        }
        // Writing the record may move it within its list, so the pointer is taken again from the
        // returned reference.
        m_RewardData = &levels->SetRewardData(m_RewardId, E_LvRewardType::Rewarded);
        tx.Add(LedgerDoc::Level);
        // A failed commit is logged and the flow goes on: the box shows as claimed and the popup
        // still opens.
        if (!tx.Commit()) LogUtil::Error("chapter box " + std::to_string(m_RewardId) + ": the claim could not be saved yet");
    }
    // The look and the popup come after the block, once the transaction object is gone.
    SetState(E_LvRewardType::Rewarded);
    if (grant) grant->ShowGetRewardPanel();
}

// The references are weak, so a cell destroyed in the meantime is skipped; clearing the list keeps
// a cell from being released twice.
void RewardBox::ReleaseCells() {
    for (engine::WeakRef<UIItem>& ref : m_RewardLists)
        if (UIItem* cell = ref.Get()) QuarnCommon::GameObjectPoolUtility::ReleaseToPool(cell);
    m_RewardLists.clear();
}

// Old cells are returned first, so repeated clicks do not pile up rewards in the bubble. A box
// without a row stops there and opens nothing.
void RewardBox::ShowRewardTip() {
    ReleaseCells();
    if (!m_CurConfig) return;
    // The bubble is shown before it is filled: a cell finds its own controls
    // when it first wakes, which needs an active parent.
    SetActive(RewardTip, true);
    for (const cfg::StringInt& r : m_CurConfig->Rewards) {
        UIItem* cell = ItemTemplate ? QuarnCommon::GameObjectPoolUtility::GetFromPool(ItemTemplate) : nullptr;
        if (!cell) continue;
        cell->transform()->SetParent(Content ? Content : (RewardTip ? RewardTip->transform() : transform()), false);
        cell->transform()->SetLocalScale({0.8f, 0.8f, 1.0f});
        cell->gameObject()->SetActive(true);
        cell->Internal_ShowItem(r.Id, r.IntValue);
        m_RewardLists.emplace_back(cell);
    }
    if (!RewardTip) return;
    SetActive(RewardTip, true);
    // The layout runs after the cells are in place, so that it arranges the full set.
    if (Content)
        if (auto* layout = Content->gameObject()->GetComponent<engine::LayoutGroup>()) layout->SetLayout();
    engine::Transform* tip = RewardTip->transform();
    engine::Vector3 p = tip->position();
    // Moves the bubble level with this box horizontally; its height and depth stay as they were.
    p.x = transform()->position().x;
    tip->SetPosition(p);
    m_IsShowTip = true;
}

// The cells stay in the hidden bubble until the next ShowRewardTip or the box's destruction
// returns them.
void RewardBox::HideRewardTip() {
    SetActive(RewardTip, false);
    m_IsShowTip = false;
}

void RewardBox::Update() {
    if (!m_IsShowTip) return;
    // A single touch that has just ended while the box's own button is not
    // the selected object.
    int ups = 0;
    for (const engine::PointerEvent& e : engine::Input::pointerEvents()) ups += e.phase == engine::PointerPhase::Up;
    // Two fingers lifted in one frame count 2, and a finger still down leaves a pointer in the
    // list; neither closes the bubble.
    if (ups != 1 || !engine::Input::pointers().empty()) return;
    // The box's own button selected keeps the bubble open.
    engine::EventSystem* events = engine::EventSystem::current();
    engine::GameObject* selected = events ? events->currentSelectedGameObject() : nullptr;
    if (selected && RewardBoxBtn && selected == RewardBoxBtn->gameObject()) return;
    // A tap does not select a button here: the box's click this frame or the
    // last stands for its button being selected at the end of its own touch.
    if (engine::Time::frameCount() - m_clickFrame <= 1) return;
    // A click in frame 100 holds the bubble open through frame 101; a touch ending in frame 102 or
    // later gets here.
    HideRewardTip();
}

// ---------------------------------------------------------------- ProgressPage

void ProgressPage::OnAwake() {
    closeBtn = pagelookup::Find<UITweenButton>(gameObject(), "closeBtn");
    cancelBtn = pagelookup::Find<UITweenButton>(gameObject(), "cancelBtn");
    okButton = pagelookup::Find<UITweenButton>(gameObject(), "okButton");
}

void ProgressPage::OnOpen() {
    Bind(closeBtn, [this] { GiveUp(); });
    // Closing the page by either button gives the battle up; there is no way here to dismiss it
    // and decide later.
    Bind(cancelBtn, [this] { GiveUp(); });
    Bind(okButton, [this] { Resume(); });
}

void ProgressPage::OnClose() {
    // Undoes the bindings of OnOpen, so a page opened again does not run its handlers twice.
    for (UITweenButton* b : {closeBtn, cancelBtn, okButton})
        if (b) b->onClick().RemoveAllListeners();
}

// Starts the saved pass, not the level selected in the carousel, and takes no stamina, unlike
// UIStartPage::StartSelectedLevel. Without saved progress the page stays open and nothing changes.
void ProgressPage::Resume() {
    const ProgressSaveData* d = ProgressHelper::Data();
    TempSaveData* temp = SaveDataModule::TempSave();
    if (!d || !temp) return;
    temp->StartLevel(d->PassID, cfg::E_TagType::None);
    if (World* w = World::Current()) w->ChangeGameMode(EGameModeType::GamePlay, false).Forget();
}

void ProgressPage::GiveUp() {
    // The start page offers this page while ProgressHelper::IsValid holds, so the progress is
    // invalidated before the page closes.
    ProgressHelper::Invalid();
    CloseSelf();
}
