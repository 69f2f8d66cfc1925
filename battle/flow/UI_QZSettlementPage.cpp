/*
 * Shows the outcome of a battle, pays its rewards and leads on to the main menu or the next level.
 * OnOpen takes the pause, adopts the reward hold and fills the widgets; OnShow then credits the
 * hold and records the counts shown. A watched advertisement leads to Double, which pays those
 * counts a second time, cell by cell, with m_doubleNext marking how far it has come. The flags
 * m_shown and m_doubled keep either payment from running twice in one opening. OnClose, OnDestroy
 * and OnApplicationQuit settle whatever is still owed, so the page can go at any point of this
 * sequence.
 */
#include "battle/flow/UI_QZSettlementPage.h"

#include <algorithm>

#include "battle/board/BattleSys_GamePrefabPool.h"
#include "battle/flow/UIBattleResultWidgets.h"
#include "config/records/GlobalConfig.h"
#include "engine/core/GameObject.h"
#include "config/records/ItemConfig.h"
#include "engine/ui/ClipAnimation.h"
#include "engine/ui/Graphic.h"
#include "framework/localisation/LanguageUtil.h"
#include "engine/ui/RectTransform.h"
#include "engine/core/Transform.h"
#include "foundation/AudioUtil.h"
#include "foundation/LogSystem.h"
#include "framework/core/DataTableModule.h"
#include "framework/core/World.h"
#include "framework/events/EventModule.h"
#include "framework/ui/UIModule.h"
#include "player/widgets/UIStamina.h"
#include "player/ledger/AccountUtil.h"
#include "player/save/SaveDataModule.h"
#include "framework/core/AnalyticsDoor.h"
#include "framework/core/AdsDoor.h"

using namespace engine;
namespace W = ResultWidgets;

namespace {
const Color kGold = Color::FromBytes(255, 215, 90);
}  // namespace

void UI_QZSettlementPage::OnAwake() {
    GameObject* root = gameObject();
    GameObject* panel = W::Panel(root, {900, 1180}, Color{0.08f, 0.10f, 0.16f, 0.95f});
    m_title = W::Label("Title", panel, {860, 140}, {0, 480}, 84, kGold);
    m_stars = W::Label("Stars", panel, {860, 130}, {0, 350}, 96, kGold);
    m_wave = W::Label("WaveText", panel, {860, 80}, {0, 240}, 44, Color::white());
    GameObject* rewards = W::Rect("Rewards", panel, {820, 460}, {0, -20})->gameObject();
    rewards->AddComponent<Image>()->SetColor(Color{0.14f, 0.17f, 0.25f, 1.0f});
    // Just the empty frame is built here; ShowRewards adds cells to it as the rewards need them.
    m_rewardRoot = rewards;
    m_adsBtn = W::ButtonWithKey("AdsGetRewardBtn", panel, {380, 120}, {-200, -380}, Color::FromBytes(230, 126, 34),
                                "Battle_DoubleAd", [this] { OnAdsGetRewardBtnClick(); });
    W::ButtonWithKey("GetRewardBtn", panel, {380, 120}, {200, -380}, Color::FromBytes(58, 123, 213), "Battle_Collect",
                     [this] { OnGetRewardBtnClick(); });
    m_nextBtn = W::ButtonWithKey("NextLevelBtn", panel, {560, 110}, {0, -510}, Color::FromBytes(39, 174, 96),
                                 "Battle_NextLevel", [this] { OnNextLevelBtnClick(); });
}

void UI_QZSettlementPage::OnOpen(SettlementPageArgs args) {
    // One pause is held however often the page is opened before it closes; ReleasePause gives it
    // back.
    if (!m_paused)
        if (World* w = World::Current()) {
            w->SetIsPause(true);
            m_paused = true;
        }
    m_args = std::move(args);
    // Clears the progress of an earlier opening, since the same page object may be shown for
    // another battle.
    m_shown = m_doubled = false;
    m_shownCounts.clear();
    m_doubling.clear();
    m_doubleNext = 0;
    // The rewards wait with the page until its show step credits them.
    m_hold = SettlementRewards::Adopt(m_args.RewardsHold, m_args.Rewards);
    if (Text* t = m_title.Get()) t->SetText(LanguageUtil::GetText(m_args.IsWin ? "Battle_Victory" : "Battle_Defeat"));
    if (Text* t = m_stars.Get()) {
        // Two stars give two filled signs and one hollow; numbers outside 0 to 3 are clamped. A
        // defeat shows no stars at all, not three hollow ones.
        const int n = m_args.IsWin ? std::clamp(m_args.Stars, 0, 3) : 0;
        std::string s;
        for (int i = 0; i < 3; ++i) s += i < n ? "★" : "☆";
        t->SetText(m_args.IsWin ? s : "");
    }
    if (Text* t = m_wave.Get()) t->SetText(WaveText());
    if (GameObject* b = m_adsBtn.Get()) b->SetActive(true);
    if (GameObject* b = m_nextBtn.Get()) b->SetActive(m_args.IsWin && m_args.PassID < 2);
    AudioUtil::PlayOneShot(m_args.IsWin ? "SFX_Victory" : "sfx_Level_Lost", 0.15f);
    // The show clip plays when the template carries it; otherwise the page
    // shows at once.
    const std::string clip = m_args.IsWin ? "anim_settlement_win" : "anim_settlement_lose";
    engine::ClipAnimation* player = Animation();
    AnimaOnShow(player && player->GetClip(clip) ? clip : std::string());
    const GameSaveData* game = SaveDataModule::GameSave();
    // The rating prompt needs a victory and a record still at 0, so a player with a record is not
    // asked again.
    if (game && game->OverseaScoreRecord == 0 && m_args.IsWin) {
        // The level just won: the selection advances only when the page is left.
        const int L = game->playerSelectedLv;
        if (L == 3 || L == 10 || L == 20)
            if (UIModule* ui = UIModule::Instance(); ui && ui->GetUIConfig())
                ui->OpenPage(E_UIPageType::UI_ScorePage, true).Forget();
    }
    // The rewards list is built now so the page reads them while it animates.
    ShowRewards();
    Quarn::Analytics::AnalyticsDoor::Get().UpdatePlayerProerty();
    if (SaveDataModule* m = SaveDataModule::Instance()) {
        m->progressStrategy.SaveData();
        m->gameStrategy.SaveData();
    }
}

std::string UI_QZSettlementPage::WaveText() const {
    return std::to_string(m_args.WaveId) + "/" + std::to_string(m_args.MaxWave);
}

std::string UI_QZSettlementPage::TitleText() const {
    const Text* t = m_title.Get();
    return t ? t->text() : std::string();
}

// Falls back to the raw id when the tables, the row, its name or the translated text is missing,
// so a reward line still says what was given.
std::string UI_QZSettlementPage::ItemName(const std::string& resId) {
    // Items by the language text of their name.
    const cfg::Tables* t = DataTableModule::Tables();
    const cfg::ItemConfig* row = t ? t->TblItem.GetOrDefault(resId) : nullptr;
    if (!row || row->Name.empty()) return resId;
    const std::string text = LanguageUtil::GetText(row->Name);
    return text.empty() ? resId : text;
}

// Writes the rewards into cells, making new ones just where the list is longer than before. OnOpen
// and OnShow both call it, and a repeat simply rewrites the same texts.
void UI_QZSettlementPage::ShowRewards() {
    GameObject* root = m_rewardRoot.Get();
    if (!root) return;
    const int perRow = 2;
    for (size_t i = 0; i < m_args.Rewards.size(); ++i) {
        if (i >= m_cells.size()) {
            // Cells fill two columns from the top: index 0 stands at (-200, 170), index 1 at (200,
            // 170) and index 3 at (200, 60).
            const float x = (static_cast<int>(i) % perRow == 0) ? -200.0f : 200.0f;
            const float y = 170.0f - 110.0f * static_cast<float>(static_cast<int>(i) / perRow);
            GameObject* cell = W::Rect("Item" + std::to_string(i), root, {380, 96}, {x, y})->gameObject();
            cell->AddComponent<Image>()->SetColor(Color{0.22f, 0.26f, 0.36f, 1.0f});
            // m_cells keeps the label and not the cell, which is why the code below reaches the
            // cell as the label's parent.
            m_cells.push_back(W::Label("Count", cell, {370, 96}, {0, 0}, 38, Color::white()));
        }
        if (Text* t = m_cells[i].Get()) {
            t->SetText(ItemName(m_args.Rewards[i].ResId) + " x" + std::to_string(m_args.Rewards[i].count));
            t->transform()->parent()->gameObject()->SetActive(true);
        }
    }
    // Cells left over from a longer earlier list are hidden and kept for reuse.
    for (size_t i = m_args.Rewards.size(); i < m_cells.size(); ++i)
        if (Text* t = m_cells[i].Get()) t->transform()->parent()->gameObject()->SetActive(false);
}

std::vector<std::string> UI_QZSettlementPage::RewardLines() const {
    std::vector<std::string> out;
    for (size_t i = 0; i < m_args.Rewards.size() && i < m_cells.size(); ++i)
        if (const Text* t = m_cells[i].Get()) out.push_back(t->text());
    return out;
}

void UI_QZSettlementPage::OnShow() {
    // Besides the normal show step, Double and both leave buttons call this method directly, so a
    // second run must not credit again.
    if (m_shown) return;
    m_shown = true;
    if (GameObject* b = m_nextBtn.Get()) b->SetActive(false);
    ShowRewards();
    // The page's rewards are credited here, once; the counts shown are what
    // a doubling doubles.
    SettlementRewards::CreditHold(m_hold);
    m_shownCounts.clear();
    for (const ItemData& r : m_args.Rewards) m_shownCounts.push_back(r.count);
    Quarn::Analytics::AnalyticsDoor::Get().SendGameFinishEvent(m_args.IsWin);
}

void UI_QZSettlementPage::OnAdsGetRewardBtnClick() {
    if (m_doubled) return;
    // The advertisement may finish after the page is gone; the weak reference then drops the
    // result.
    engine::WeakRef<UI_QZSettlementPage> self(this);
    Quarn::AdsDoor::OpenAds(Quarn::AdPlacements::SettlementDouble, [self](bool ok) {
        if (UI_QZSettlementPage* p = self.Get()) p->Double(ok);
    });
}

void UI_QZSettlementPage::Double(bool success) {
    // m_doubled is tested again because two taps can each start an advertisement before the first
    // result arrives; the second result must not pay.
    if (!success || m_doubled) return;
    // Credit the rewards first when the show step has not run yet.
    if (!m_shown) OnShow();
    m_doubled = true;
    Quarn::Analytics::AnalyticsDoor::Get().SendTelvaneVideoEvent(Quarn::Analytics::TelvaneEvent::SettlementDouble);
    m_doubling.clear();
    m_doubleNext = 0;
    // Queues the indices of the rewards still to be doubled. The payment itself happens in
    // DoubleNextCell.
    for (size_t i = 0; i < m_args.Rewards.size() && i < m_shownCounts.size(); ++i) m_doubling.push_back(i);
    // On an inactive page the paced version is not started; the extra rewards are paid at once.
    if (gameObject()->activeInHierarchy())
        StartCoroutine(DoubleCells());
    else
        FinishDoubling();
    if (GameObject* b = m_adsBtn.Get()) b->SetActive(false);
}

engine::Routine UI_QZSettlementPage::DoubleCells() {
    // The cursor is read afresh after each wait, so the loop ends by itself if FinishDoubling has
    // paid the remaining cells meanwhile.
    while (m_doubleNext < m_doubling.size()) {
        DoubleNextCell(true);
        co_yield engine::WaitForSeconds(kDoubleCellWait);
    }
}

void UI_QZSettlementPage::DoubleNextCell(bool animate) {
    if (m_doubleNext >= m_doubling.size()) return;
    // The cursor moves on before anything is paid, so the coroutine and FinishDoubling cannot pay
    // the same cell twice.
    const size_t i = m_doubling[m_doubleNext++];
    const int n = m_shownCounts[i];
    // OnShow has already paid n, so only the difference is credited: for a count of 50 this adds
    // another 50 and the label goes to 100.
    SettlementRewards::CreditExtra({m_args.Rewards[i].ResId, n}, "level_settle_mutiply");
    SetCellCount(i, 2 * n);
    // The payment and the final text are done by now; what follows is display alone and may be
    // skipped.
    if (!animate || i >= m_cells.size()) return;
    Text* text = m_cells[i].Get();
    if (!text) return;
    GameObject* cell = text->transform()->parent()->gameObject();
    TweenManager& tweens = TweenManager::Instance();
    // The cell's first child shakes around its place while its count grows.
    if (auto* shaken = cell->transform()->childCount() > 0
                           ? cell->transform()->GetChild(0)->gameObject()->GetComponent<engine::RectTransform>()
                           : nullptr) {
        // The resting place is the centre of the shake, read before the tween starts to move the
        // cell's child.
        const Vector2 at = shaken->anchoredPosition();
        engine::WeakRef<engine::RectTransform> target(shaken);
        TweenHandle shake = tweens.Shake(
            {at.x, at.y, 0.0f},
            [target](Vector3 p) {
                if (engine::RectTransform* r = target.Get()) r->SetAnchoredPosition({p.x, p.y});
            },
            0.3f, {20.0f, 20.0f, 0.0f});
        shake.SetLink(cell);
        m_MotionHandleList.push_back(shake);
    }
    engine::WeakRef<UI_QZSettlementPage> self(this);
    // Counts up from n to 2n within one second. The cast drops fractions, so the label shows whole
    // numbers on the way.
    TweenHandle grow = tweens.To<float>(static_cast<float>(n), static_cast<float>(2 * n), 1.0f, [self, i](float v) {
        if (UI_QZSettlementPage* p = self.Get()) p->SetCellCount(i, static_cast<int>(v));
    });
    grow.SetLink(cell);
    // Kept so that FinishDoubling can complete the tween and OnDestroy can stop it.
    m_MotionHandleList.push_back(grow);
}

void UI_QZSettlementPage::SetCellCount(size_t cell, int count) {
    // Both lists are checked because the label comes from one and the item name from the other,
    // and cells can outnumber the rewards.
    if (cell >= m_cells.size() || cell >= m_args.Rewards.size()) return;
    if (Text* t = m_cells[cell].Get()) t->SetText(ItemName(m_args.Rewards[cell].ResId) + " x" + std::to_string(count));
}

// Pays the cells not yet reached, without animation, and brings running tweens to their end. With
// nothing queued it does nothing, so OnClose can call it whether or not a doubling was started.
void UI_QZSettlementPage::FinishDoubling() {
    while (m_doubleNext < m_doubling.size()) DoubleNextCell(false);
    // The counts stand at their doubled values.
    for (TweenHandle& h : m_MotionHandleList) h.Kill(true);
    m_MotionHandleList.clear();
}

void UI_QZSettlementPage::AdvanceSelectedLevel() {
    // Moves one level on but not past the unlocked one: selected 5 with 6 unlocked gives 6, while
    // selected 6 with 6 unlocked stays at 6.
    if (GameSaveData* g = SaveDataModule::GameSave()) g->playerSelectedLv = std::min(g->playerSelectedLv + 1, g->playerUnlockedLv);
}

void UI_QZSettlementPage::OnGetRewardBtnClick() {
    Quarn::Analytics::AnalyticsDoor::Get().AddCommonParams();
    Quarn::Analytics::AnalyticsDoor::Get().AddParam("close_type", "main_menu");
    Quarn::Analytics::AnalyticsDoor::Get().SendCustomEvent("settlement_close");
    // Leaving before the show step has run still credits the rewards first.
    if (!m_shown) OnShow();
    std::string got;
    for (const ItemData& r : m_args.Rewards) got += (got.empty() ? "" : ", ") + r.ResId + " x" + std::to_string(r.count);
    LogUtil::Info("[UI_QZSettlementPage] collected " + got + "; back to the main menu");
    // The selection moves before the mode change is asked for, so it is already in the save data
    // when the main menu comes up.
    AdvanceSelectedLevel();
    if (World* w = World::Current()) w->ChangeGameMode(EGameModeType::MainMenu, false).Forget();
    CloseSelf();
}

void UI_QZSettlementPage::OnNextLevelBtnClick() {
    Quarn::Analytics::AnalyticsDoor::Get().AddCommonParams();
    Quarn::Analytics::AnalyticsDoor::Get().AddParam("close_type", "next_level");
    Quarn::Analytics::AnalyticsDoor::Get().SendCustomEvent("settlement_close");
    if (!m_shown) OnShow();
    // Must come before the broadcast below, which carries the selected level as the one to jump
    // to.
    AdvanceSelectedLevel();
    const cfg::Tables* t = DataTableModule::Tables();
    const int stamina = t ? t->TblGlobal.Data().StartGamePassStamina : 0;
    // Missing tables make the cost 0. If the stamina cannot be taken no jump is sent, and the page
    // closes either way.
    if (UIStamina::TryConsume(stamina, "JumpToLevel"))
        if (const GameSaveData* g = SaveDataModule::GameSave())
            EventModule::BroadCast<E_GameEvent::JumpToLevel>(g->playerSelectedLv);
    CloseSelf();
}

void UI_QZSettlementPage::OnHide() {
    // A defeat shows no advertisement here, nor does a victory with PassID 1 or lower.
    if (m_args.IsWin && m_args.PassID > 1) Quarn::AdsDoor::ShowInsertAD();
}

void UI_QZSettlementPage::ReleasePause() {
    if (!m_paused) return;
    // Cleared first, so when OnDestroy follows OnClose the second call changes nothing.
    m_paused = false;
    if (World* w = World::Current()) w->SetIsPause(false);
}

void UI_QZSettlementPage::OnClose() {
    // Rewards never lost: a close before the show step credits them, and a
    // doubling cut short credits the cells it has not reached.
    SettlementRewards::CreditPending();
    // Runs before the save at the end of this method, so the doubling is settled by the time the
    // data is written.
    FinishDoubling();
    // The battle's template pools go with the battle.
    if (BattleSys_GamePrefabPool* pools = BattleSys_GamePrefabPool::Instance()) pools->Clear();
    ReleasePause();
    if (SaveDataModule* m = SaveDataModule::Instance()) m->gameStrategy.SaveData();
}

// Settles the same debts as OnClose for a page destroyed without one. The tweens are killed
// without being completed, since their labels go with the page. After a normal close the queue is
// used up, the tween list is empty and the pause is released.
void UI_QZSettlementPage::OnDestroy() {
    SettlementRewards::CreditPending();
    while (m_doubleNext < m_doubling.size()) DoubleNextCell(false);
    // The running doubling animations go with the page.
    for (TweenHandle& h : m_MotionHandleList) h.Kill();
    m_MotionHandleList.clear();
    ReleasePause();
    UIPageBase<SettlementPageArgs>::OnDestroy();
}

// Quitting in the middle of a doubling still pays it in full: with two of five cells done, the
// other three are credited here.
void UI_QZSettlementPage::OnApplicationQuit() {
    SettlementRewards::CreditPending();
    FinishDoubling();
}
