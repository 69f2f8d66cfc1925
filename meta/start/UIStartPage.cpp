/*
 * Runs the main menu's start page and the widgets on it. LevelsChoose keeps three level cards and
 * the selected level in the save; arrows slide the cards, and the one that leaves the view is
 * refilled and put on the other side. The start button reads that selection, takes the stamina,
 * prepares TempSaveData and switches the game mode. CardProgress builds a track of unlock
 * milestones and animates it page by page. Callbacks that may arrive late check a shared alive
 * flag or a weak reference. MetaStart::Install registers the component types and must run before
 * they are created by name.
 */
#include "meta/start/UIStartPage.h"

#include <algorithm>

#include "engine/assets/FieldReader.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "framework/core/AnalyticsDoor.h"
#include "framework/core/DataTableModule.h"
#include "framework/core/World.h"
#include "framework/events/EventModule.h"
#include "framework/localisation/LanguageUtil.h"
#include "framework/ui/GameHelpers.h"
#include "framework/ui/UIModule.h"
#include "framework/ui/ViewModels.h"
#include "meta/start/ChapterBoxes.h"
#include "player/widgets/UIStamina.h"
#include "framework/assets/GameModule_Asset.h"
#include "foundation/LogSystem.h"
#include "player/widgets/ItemWidgets.h"
#include "player/ledger/GameSystem_GetReward.h"
#include "player/save/ProgressNeighbours.h"
#include "player/save/SaveDataModule.h"
#include "framework/ui/PageLookup.h"

namespace {
using pagelookup::Bind;
using pagelookup::FindObject;
// Skips a null object and one already in the wanted state, so repeated refreshes do not switch
// objects needlessly.
void SetActive(engine::GameObject* go, bool on) {
    if (go && go->activeSelf() != on) go->SetActive(on);
}
// Not awaited: the caller goes on while the page is still opening. Without a UI module the request
// is dropped.
void OpenPage(E_UIPageType page) {
    if (UIModule* ui = UIModule::Instance()) ui->OpenPage(page, true).Forget();
}
const cfg::Tables* Tables() { return DataTableModule::Tables(); }
// A forced tutorial is running (the tutorial's ForceTeach).
bool ForceTeach() {
    // With no hook installed, no tutorial counts as running.
    const auto& hook = ProgressNeighbours::Get().forceTeach;
    return hook && hook();
}
}  // namespace

// ---------------------------------------------------------------- RedPointUIItem

void RedPointUIItem::ReadFields(engine::FieldReader& reader) {
    // The enums pass through ints for the reader. They start from the present values, so a key the
    // reader leaves untouched keeps its default.
    int root = static_cast<int>(rootKey), node = static_cast<int>(nodeKey);
    reader.Read("rootKey", root);
    reader.Read("nodeKey", node);
    rootKey = static_cast<E_RedPoint>(root);
    nodeKey = static_cast<E_RedPoint>(node);
    reader.Read("autoBind", autoBind);
    reader.Read("childKey", childKey);
}

void RedPointUIItem::Start() {
    // With autoBind off the widget stays unbound until other code calls Bind.
    if (autoBind) Bind();
}

void RedPointUIItem::OnDestroy() {
    *m_alive = false;
    // The alive flag falls first, so a state call that arrives during or after the unbinding does
    // nothing.
    Unbind();
}

// A handle of 0 means not bound; a second Bind while bound changes nothing. If the red-dot system
// is absent the dot is hidden and the handle stays 0, so a later Bind can still succeed.
void RedPointUIItem::Bind() {
    RedPointMgrSystem* dots = RedPointMgrSystem::Instance();
    if (m_handle != 0) return;
    if (!dots) {
        SetActive(gameObject(), false);
        return;
    }
    // The callback captures a weak reference and the shared flag instead of this, because the
    // red-dot system may hold it longer than the widget lives.
    engine::WeakRef<engine::GameObject> self(gameObject());
    std::shared_ptr<bool> alive = m_alive;
    m_handle = dots->Bind(rootKey, nodeKey, childKey, [self, alive](ERedPointState state, int) {
        if (!*alive) return;  // a call after the widget was destroyed
        SetActive(self.Get(), state == ERedPointState::Show);
    });
    // A node that does not exist (logged by the red-dot system) shows nothing.
    if (m_handle == 0) SetActive(gameObject(), false);
}

void RedPointUIItem::Unbind() {
    // Hands back the same three keys that Bind used, so they must not change while bound. The
    // handle is cleared even when the system is already gone.
    if (m_handle == 0) return;
    if (RedPointMgrSystem* dots = RedPointMgrSystem::Instance()) dots->UnBind(rootKey, nodeKey, childKey, m_handle);
    m_handle = 0;
}

// ---------------------------------------------------------------- LvImage

void LvImage::Awake() {
    if (!icon) icon = pagelookup::Find<engine::Image>(gameObject(), "icon");
    if (starFills.empty())
        for (int i = 0;; ++i) {
            // Looks for star0, star1 and so on, and stops at the first missing number: with star0,
            // star1 and star3 present, two stars are used.
            engine::GameObject* star = FindObject(gameObject(), "star" + std::to_string(i));
            if (!star) break;
            starFills.push_back(star);
        }
}

// The level indexes levelStars directly; a level outside the list, or a missing save, shows no
// stars.
void LvImage::Init(int lv) {
    GameSaveData* game = SaveDataModule::GameSave();
    int stars = 0;
    if (game && lv >= 0 && lv < static_cast<int>(game->levelStars.size())) stars = game->levelStars[static_cast<size_t>(lv)];
    // Everything is switched off first because the widget may have shown a level with more stars.
    for (engine::GameObject* s : starFills) SetActive(s, false);
    // Five saved stars on a widget with three star objects light three; a negative count lights
    // none.
    const int shown = std::clamp(stars, 0, static_cast<int>(starFills.size()));
    for (int i = 0; i < shown; ++i) SetActive(starFills[static_cast<size_t>(i)], true);
    const cfg::Tables* t = Tables();
    const cfg::LevelConfig* row = t ? t->TblLevel.GetOrDefault(lv) : nullptr;
    // A level without a row or picture name keeps the sprite it had.
    if (row && !row->LvImage.empty() && icon) icon->SetSprite(row->LvImage);
}

// ---------------------------------------------------------------- BtnStart

void BtnStart::Click() {
    // Goes straight into level 0: the carousel's selection is not read and no stamina is taken.
    if (TempSaveData* temp = SaveDataModule::TempSave()) temp->StartLevel(0, cfg::E_TagType::None);
    if (World* w = World::Current()) w->ChangeGameMode(EGameModeType::GamePlay, false).Forget();
}

// ---------------------------------------------------------------- GameLevelPowerTips

void GameLevelPowerTips::Awake() {
    // A text on the object itself wins over a child named "Text".
    if (!text) text = gameObject()->GetComponent<engine::Text>();
    if (!text) text = pagelookup::Find<engine::Text>(gameObject(), "Text");
}

// The whole object is hidden when the pass has no row or no tip, so a card that is reused for
// another level does not keep the old tip.
void GameLevelPowerTips::Init(int level) {
    const cfg::Tables* t = Tables();
    const cfg::PassConfig* row = t ? t->TblPass.GetOrDefault(level) : nullptr;
    const bool show = row && !row->PowerTips.empty();
    SetActive(gameObject(), show);
    if (show && text) text->SetText(LanguageUtil::GetText(row->PowerTips));
}

// ---------------------------------------------------------------- RewardCard

RewardCard::RewardCard() = default;
// Copies the component base alone, so a clone does not point at the template's children or share
// its image model; it finds its own in Awake.
RewardCard::RewardCard(const RewardCard& o) : engine::Component(o) {}
RewardCard::~RewardCard() = default;

void RewardCard::Awake() {
    if (!isGet) isGet = FindObject(gameObject(), "isGet");
    if (!isGetPoint) isGetPoint = FindObject(gameObject(), "isGetPoint");
    if (!cardIcon) cardIcon = pagelookup::Find<engine::Image>(gameObject(), "cardIcon");
    if (!cardLv) cardLv = pagelookup::Find<engine::Text>(gameObject(), "cardLv");
}

// Can be called again on the same card: the image model is made once and then given a new path. A
// card icon is sized 100 by 100, a relic 120 by 120. Both claimed marks are cleared, so Get has to
// come after Init.
void RewardCard::Init(bool isCard, const std::string& icon, int level) {
    lv = level;
    if (!cardModel && cardIcon) cardModel = std::make_unique<ImageModel>(cardIcon);
    if (cardIcon)
        if (auto* r = cardIcon->gameObject()->GetComponent<engine::RectTransform>())
            r->SetSizeDelta(isCard ? engine::Vector2{100, 100} : engine::Vector2{120, 120});
    if (cardModel) cardModel->ResPath(isCard ? PathHelper::GetCardIcon(icon) : PathHelper::GetRelicImage(icon));
    if (cardLv) cardLv->SetText(std::to_string(level));
    SetActive(isGet, false);
    SetActive(isGetPoint, false);
}

void RewardCard::Get() {
    SetActive(isGet, true);
    SetActive(isGetPoint, true);
}
// The mark's visibility is the state itself; a card without an "isGet" child reports false.
bool RewardCard::Taken() const { return isGet && isGet->activeSelf(); }

// ---------------------------------------------------------------- CardProgress

std::vector<CardProgress::Milestone> CardProgress::Milestones() {
    // One milestone per unlock level. Cards are read first, so a relic appears just at levels no
    // card has taken, and within a table the earlier row wins. Cards at 3, 3 and 5 with relics at
    // 4 and 5 give levels 3, 4 and 5: card, relic, card.
    std::vector<Milestone> out;
    const cfg::Tables* t = Tables();
    if (!t) return out;
    auto taken = [&out](int level) {
        return std::any_of(out.begin(), out.end(), [level](const Milestone& m) { return m.level == level; });
    };
    for (const cfg::CardConfig& c : t->TblCard.DataList())
        if (c.UnlockLv != 0 && c.UnlockLv != 1 && c.UnlockLv != 9999 && !taken(c.UnlockLv))
            out.push_back({c.Id, c.UnlockLv, true, c.Icon});
    for (const cfg::RelicConfig& r : t->TblRelic.DataList())
        if (r.UnlockLv != 0 && r.UnlockLv != 1 && !taken(r.UnlockLv)) out.push_back({r.Id, r.UnlockLv, false, r.Image});
    // The lookups by index depend on this rising order, and the levels are distinct by now.
    std::stable_sort(out.begin(), out.end(), [](const Milestone& x, const Milestone& y) { return x.level < y.level; });
    return out;
}

void CardProgress::Awake() {
    if (!receiveCardsImage) receiveCardsImage = pagelookup::Find<engine::Image>(gameObject(), "receiveCardsImage");
    if (!rewardCardPos) rewardCardPos = pagelookup::Find<engine::Transform>(gameObject(), "rewardCardPos");
    if (!rewardCard) rewardCard = pagelookup::Find<RewardCard>(gameObject(), "rewardCard");
    // The template stays hidden; Build clones it for each milestone.
    if (rewardCard) SetActive(rewardCard->gameObject(), false);
}

void CardProgress::OnDestroy() {
    *m_alive = false;
    // Ends the bar tweens, which were given this as their target; the flag above covers a callback
    // already on its way.
    engine::TweenManager::Instance().Kill(this);
}

namespace {
// Index of the first level above `level`, else the last index (0 when empty).
int FirstAbove(const std::vector<CardProgress::Milestone>& m, int level) {
    // With levels 2, 4 and 6, a level of 3 gives index 1 and 4 gives index 2. Level 9 also gives
    // 2, so the result alone does not tell whether the last milestone is reached.
    for (size_t i = 0; i < m.size(); ++i)
        if (m[i].level > level) return static_cast<int>(i);
    return m.empty() ? 0 : static_cast<int>(m.size()) - 1;
}
// ((i - 1) mod 5) x 0.25; a negative remainder gives an empty bar.
float FillOf(int index) {
    // Index 1 gives 0, index 2 gives 0.25, index 5 gives 1.0 and index 6 starts over at 0. For
    // index 0 the remainder is -1, since C++ keeps the sign of the dividend.
    const int r = (index - 1) % 5;
    return r < 0 ? 0.0f : r * 0.25f;
}
}  // namespace

// Rebuilds the milestones and clones a hidden card for each, then shows the page of five holding
// the first milestone above the level. Without clear, cards of earlier builds stay at the front of
// rewardCardList, and ShowPage and MarkAt have to skip them.
void CardProgress::Build(int level, bool clear) {
    if (clear) {
        if (rewardCardPos)
            for (engine::Transform* child : rewardCardPos->children()) engine::Destroy(child->gameObject());
        // The pointers must go together with the destroyed cards.
        rewardCardList.clear();
    }
    m_milestones = Milestones();
    if (rewardCard && rewardCardPos)
        for (size_t i = 0; i < m_milestones.size(); ++i) {
            engine::GameObject* go = engine::GameObject::Instantiate(*rewardCard->gameObject(), rewardCardPos);
            go->SetActive(false);
            rewardCardList.push_back(go->GetComponent<RewardCard>());
        }
    a = FirstAbove(m_milestones, level);
    ShowPage(a, level);
    if (receiveCardsImage) receiveCardsImage->SetFillAmount(FillOf(a));
}

void CardProgress::ShowPage(int index, int reachedLevel) {
    // The newest cards of the list are the ones of this build.
    const size_t base = rewardCardList.size() >= m_milestones.size() ? rewardCardList.size() - m_milestones.size() : 0;
    // Pages hold five milestones: index 7 shows indices 5 to 9, or fewer at the end of the list.
    // Cards of other pages are not hidden here.
    const int first = 5 * (index / 5);
    for (int i = first; i < first + 5 && i < static_cast<int>(m_milestones.size()); ++i) {
        RewardCard* card = rewardCardList[base + static_cast<size_t>(i)];
        if (!card) continue;
        // Activated before Init, so that the clone has woken and found its controls by the time
        // they are filled.
        card->gameObject()->SetActive(true);
        const Milestone& m = m_milestones[static_cast<size_t>(i)];
        card->Init(m.isCard, m.icon, m.level);
        // Comes after Init, which clears the marks. A milestone exactly at the reached level
        // counts as taken.
        if (m.level <= reachedLevel) card->Get();
    }
}

void CardProgress::MarkAt(int index) {
    // After two builds of 12 milestones the list holds 24 cards and base is 12, so index 0 means
    // the first card of the second build.
    const size_t base = rewardCardList.size() >= m_milestones.size() ? rewardCardList.size() - m_milestones.size() : 0;
    if (index < 0 || index >= static_cast<int>(m_milestones.size())) return;
    if (RewardCard* card = rewardCardList[base + static_cast<size_t>(index)]) card->Get();
}

void CardProgress::Init() {
    GameSaveData* game = SaveDataModule::GameSave();
    // Without a save the track is drawn as for level 1.
    Build(game ? game->playerLevel : 1, true);
}

// Draws the track at an earlier level without clearing, and lists the milestone levels in numList.
// PlayAnim can then run it up to the present level; it needs the milestones of a Build and returns
// at once when there are none.
void CardProgress::Init(int startLv) {
    Build(startLv, false);
    numList.clear();
    for (const Milestone& m : m_milestones) numList.push_back(m.level);
}

// Animates the track from startLv to the player's level, one page for each call. When the target
// lies on a later page, the bar fills to the end and the completion calls PlayAnim again for the
// next page.
void CardProgress::PlayAnim(int startLv) {
    GameSaveData* game = SaveDataModule::GameSave();
    if (!game || m_milestones.empty()) return;
    const int playerLevel = game->playerLevel;
    a = FirstAbove(m_milestones, startLv);
    // FillOf(5) is 1.0, the end of the first page, but index 5 is the first card of the second, so
    // that run starts empty.
    const float start = a == 5 ? 0.0f : FillOf(a);
    end = FirstAbove(m_milestones, playerLevel);
    ShowPage(a, startLv);
    if (receiveCardsImage) receiveCardsImage->SetFillAmount(start);
    const int page = 5 * (a / 5);
    const bool marking = m_milestones.front().level < playerLevel;
    std::shared_ptr<bool> alive = m_alive;
    // Each quarter of the bar marks one more card: from start 0 on the first page, a value of 0.5
    // marks index 2. The tween calls this repeatedly for the same card, which is harmless because
    // Get just sets marks. The flag is tested before the object is touched.
    auto step = [this, alive, start, page, marking](float v) {
        if (!*alive) return;
        if (receiveCardsImage) receiveCardsImage->SetFillAmount(v);
        if (marking) MarkAt(page + static_cast<int>((v - start) * 4.0f));
    };
    // The index before end decides, so a target at the first card of the next page still finishes
    // here. With a at 2, an end of 5 gives 4 / 5 = 0 and stays on this page; an end of 7 gives 1
    // and takes the page run below.
    if ((end - 1) / 5 == a / 5 || end < 1) {
        const float to = playerLevel >= m_milestones.back().level ? 0.25f : FillOf(end);
        engine::TweenManager::Instance().To<float>(start, to, 3.0f, step).SetTarget(this).OnComplete([this, alive, playerLevel] {
            if (!*alive) return;
            // Draws the page of the target with its final marks, including cards the stepping may
            // have missed.
            ShowPage(end, playerLevel);
            // When end opens a new page and the player stands exactly on the last milestone of the
            // page before, nothing of the new page is earned yet, so the bar is emptied. With end
            // at 5, that is the level of index 4.
            const int first = 5 * (end / 5);
            if (first > 0 && playerLevel == m_milestones[static_cast<size_t>(first - 1)].level && receiveCardsImage)
                receiveCardsImage->SetFillAmount(0.0f);
        });
        return;
    }
    engine::TweenManager::Instance().To<float>(start, 1.0f, 5.0f, step).SetTarget(this).OnComplete([this, alive, page] {
        if (!*alive) return;
        if (receiveCardsImage) receiveCardsImage->SetFillAmount(0.0f);
        // The finished page is cleared before the next one appears; cards left from earlier builds
        // are hidden as well.
        for (RewardCard* c : rewardCardList)
            if (c) c->gameObject()->SetActive(false);
        const size_t next = static_cast<size_t>(page + 5);
        // One level below the next page's first milestone makes FirstAbove land exactly on that
        // milestone: if index 5 is level 10, PlayAnim(9) starts with a at 5. Past the last
        // milestone the chain ends.
        if (next < m_milestones.size()) PlayAnim(m_milestones[next].level - 1);
    });
}

// ---------------------------------------------------------------- UI_LvImageWeight

void UI_LvImageWeight::Awake() {
    engine::GameObject* go = gameObject();
    if (!LevelImage) LevelImage = pagelookup::Find<engine::Image>(go, "LevelImage");
    // Inactive objects are searched too, because the tip hides itself for passes without one.
    if (!m_PowerTips) m_PowerTips = go->GetComponentInChildren<GameLevelPowerTips>(true);
    if (!LevelText) LevelText = pagelookup::Find<engine::Text>(go, "LevelText");
    // The order in which the boxes are found sets their index, and so the chapter box id each one
    // shows.
    if (RewardBoxes.empty()) RewardBoxes = go->GetComponentsInChildren<RewardBox>(true);
    if (!skeleton) skeleton = go->GetComponentInChildren<engine::SkeletonGraphic>(true);
}

void UI_LvImageWeight::ShowLevelInfo(int curLevel) {
    // Remembered for LevelsChoose, which redraws the cards after a language change and finds a
    // card by its level.
    shownLevel = curLevel;
    for (size_t i = 0; i < RewardBoxes.size(); ++i)
        if (RewardBoxes[i]) RewardBoxes[i]->SetReawrdBox(curLevel, static_cast<int>(i));
    if (m_PowerTips) m_PowerTips->Init(curLevel);
    if (LevelText) LevelText->SetText(LanguageUtil::GetFormatText("ZJM1021", curLevel));
    // The card's gear animation of the pass's picture (1 to 3), looping on track 1.
    const cfg::Tables* t = Tables();
    const cfg::PassConfig* pass = t ? t->TblPass.GetOrDefault(curLevel) : nullptr;
    // A picture number outside 1 to 3, or a missing pass row, leaves the running animation as it
    // is.
    if (pass && skeleton && pass->LvImage >= 1 && pass->LvImage <= 3)
        skeleton->state.SetAnimation(1, "ZY_ChiLun" + std::to_string(pass->LvImage), true);
}

// ---------------------------------------------------------------- LevelsChoose

void LevelsChoose::ReadFields(engine::FieldReader& reader) {
    // The two background sprites: RefreshInfo uses Hard for a pass with power tips and Normal for
    // the rest.
    reader.Read("Normal", Normal);
    reader.Read("Hard", Hard);
}

void LevelsChoose::Awake() {
    engine::GameObject* go = gameObject();
    if (!BG) BG = pagelookup::Find<engine::Image>(go, "BG");
    if (!lvImage) lvImage = FindObject(go, "lvImage");
    // The card template is hidden; SetUp clones it three times.
    SetActive(lvImage, false);
    if (!leftBtn) leftBtn = pagelookup::Find<UITweenButton>(go, "leftBtn");
    if (!rightBtn) rightBtn = pagelookup::Find<UITweenButton>(go, "rightBtn");
    if (!lvName) lvName = pagelookup::Find<engine::Text>(go, "lvName");
    if (!LevelProgress) LevelProgress = pagelookup::Find<engine::Text>(go, "LevelProgress");
    if (!LeftRewardTip) LeftRewardTip = FindObject(go, "LeftRewardTip");
    if (!RightRewardTip) RightRewardTip = FindObject(go, "RightRewardTip");
    if (!LeftRewardBtn) LeftRewardBtn = pagelookup::Find<UITweenButton>(go, "LeftRewardBtn");
    if (!RightRewardBtn) RightRewardBtn = pagelookup::Find<UITweenButton>(go, "RightRewardBtn");
    Bind(leftBtn, [this] { MoveLeft(); });
    // The reward hint on each side moves the carousel the same way as the arrow beside it.
    Bind(LeftRewardBtn, [this] { MoveLeft(); });
    Bind(rightBtn, [this] { MoveRight(); });
    Bind(RightRewardBtn, [this] { MoveRight(); });
}

void LevelsChoose::Start() { SetUp(); }

void LevelsChoose::OnDestroy() {
    *m_alive = false;
    // The listener is tied to this object, so it must be removed before the object goes.
    if (m_listening) EventModule::RemoveListener<E_GameEvent::LanguageChange, &LevelsChoose::OnLanguageChange>(this);
    m_listening = false;
}

// The level names are formatted when drawn and do not follow the language by themselves, so the
// page texts and the three cards, hidden ones included, are drawn again.
void LevelsChoose::OnLanguageChange() {
    RefreshInfo();
    for (engine::RectTransform* r : obj)
        if (auto* card = r ? r->gameObject()->GetComponent<UI_LvImageWeight>() : nullptr) card->ShowLevelInfo(card->shownLevel);
}

// Runs once. Without a save it returns before m_setUp is set, so a later call can still build the
// cards.
void LevelsChoose::SetUp() {
    if (m_setUp) return;
    GameSaveData* game = SaveDataModule::GameSave();
    if (!game) return;
    m_setUp = true;
    if (!m_listening) {
        EventModule::AddListener<E_GameEvent::LanguageChange, &LevelsChoose::OnLanguageChange>(this);
        m_listening = true;
    }
    const int unlocked = game->playerUnlockedLv;
    if (unlocked == 1) {
        SetActive(leftBtn ? leftBtn->gameObject() : nullptr, false);
        SetActive(rightBtn ? rightBtn->gameObject() : nullptr, false);
    }
    currentLv = game->playerSelectedLv;
    RefreshInfo();
    if (!lvImage) return;
    engine::Transform* parent = lvImage->transform()->parent() ? lvImage->transform()->parent() : transform();
    struct Slot {
        float x;
        int level;
        bool visible;
        UITweenButton* button;
    };
    // Left, middle and right card with the arrow each side controls. At level 3 with 3 unlocked,
    // the left card shows level 2, the middle 3, and the right one is prepared for level 4 but
    // hidden along with its arrow.
    const Slot slots[] = {{-kSpacing, currentLv - 1, currentLv >= 2, leftBtn},
                          {0.0f, currentLv, true, nullptr},
                          {kSpacing, currentLv + 1, currentLv + 1 <= unlocked, rightBtn}};
    for (const Slot& s : slots) {
        engine::GameObject* card = engine::GameObject::Instantiate(*lvImage, parent);
        // Shown first so that the clone wakes and finds its controls before ShowLevelInfo fills
        // them; the slot's real visibility is applied afterwards.
        card->SetActive(true);
        auto* rect = card->GetComponent<engine::RectTransform>();
        if (rect) rect->SetAnchoredPosition({s.x, 0.0f});
        if (auto* view = card->GetComponent<UI_LvImageWeight>()) view->ShowLevelInfo(s.level);
        card->SetActive(s.visible);
        if (s.button) SetActive(s.button->gameObject(), s.visible);
        // The position in this list carries no meaning after the first slide, because the cards
        // swap places; CardOf therefore searches by level.
        obj.push_back(rect);
    }
}

void LevelsChoose::MoveLeft() { Move(-1); }
void LevelsChoose::MoveRight() { Move(1); }

// Slides the carousel by one level, -1 to the left and 1 to the right. At either end, or while a
// slide runs, the level stays and just the page texts are drawn again.
void LevelsChoose::Move(int direction) {
    GameSaveData* game = SaveDataModule::GameSave();
    if (!game) return;
    currentLv = game->playerSelectedLv;
    const bool allowed = direction < 0 ? currentLv > 1 : game->playerSelectedLv != game->playerUnlockedLv;
    // The flag falls when the wrapping card finishes in OnMoveComplete; a second slide before that
    // would start from positions between the slots.
    if (allowed && !isPlayeAnim) {
        currentLv += direction;
        isPlayeAnim = true;
        std::shared_ptr<bool> alive = m_alive;
        for (engine::RectTransform* card : obj) {
            if (!card) continue;
            const engine::Vector2 from = card->anchoredPosition();
            // Moving to a higher level shifts the cards left by one spacing, so the right card
            // arrives in the middle.
            const engine::Vector2 to{from.x - direction * kSpacing, 0.0f};
            // The tween and its completion go through a weak reference, since a card can be
            // destroyed during the slide.
            engine::WeakRef<engine::RectTransform> ref(card);
            engine::TweenManager::Instance()
                .To<engine::Vector2>(from, to, kMoveSeconds,
                                     [ref](engine::Vector2 v) {
                                         if (engine::RectTransform* r = ref.Get()) r->SetAnchoredPosition(v);
                                     })
                .SetLink(card->gameObject())
                .OnComplete([this, alive, ref, direction] {
                    if (*alive)
                        if (engine::RectTransform* r = ref.Get()) OnMoveComplete(r, direction);
                });
        }
    }
    // Saved when the slide starts, not when it ends, so the start button already plays the new
    // level. It also has to precede RefreshInfo, which compares the saved selection with the
    // unlocked level.
    game->playerSelectedLv = currentLv;
    RefreshInfo();
}

// Called for each of the three cards, but just the one pushed out of view acts. After a move left
// the cards stand at 0, kSpacing and twice kSpacing; the 100 margin separates the last from the
// one resting at kSpacing.
void LevelsChoose::OnMoveComplete(engine::RectTransform* card, int direction) {
    GameSaveData* game = SaveDataModule::GameSave();
    const int unlocked = game ? game->playerUnlockedLv : currentLv;
    const float x = card->anchoredPosition().x;
    auto* view = card->gameObject()->GetComponent<UI_LvImageWeight>();
    if (direction < 0 && x > kSpacing + 100.0f) {
        // The card that left on the right comes round to the left.
        card->SetAnchoredPosition({-kSpacing, 0.0f});
        // currentLv is already the new level, so the wrapped card gets the neighbour below it.
        // Moving from 3 to 2 fills it with level 1; moving from 2 to 1 leaves it and the left
        // arrow hidden.
        if (view) view->ShowLevelInfo(currentLv - 1);
        const bool visible = currentLv >= 2;
        card->gameObject()->SetActive(visible);
        SetActive(leftBtn ? leftBtn->gameObject() : nullptr, visible);
        // After a move left there is a higher unlocked level to return to, so the right arrow can
        // be shown without a check.
        SetActive(rightBtn ? rightBtn->gameObject() : nullptr, true);
        // Allows the next slide, now that the three cards are back in their slots.
        isPlayeAnim = false;
    } else if (direction > 0 && x < -kSpacing - 100.0f) {
        card->SetAnchoredPosition({kSpacing, 0.0f});
        if (view) view->ShowLevelInfo(currentLv + 1);
        const bool visible = currentLv + 1 <= unlocked;
        card->gameObject()->SetActive(visible);
        SetActive(rightBtn ? rightBtn->gameObject() : nullptr, visible);
        SetActive(leftBtn ? leftBtn->gameObject() : nullptr, true);
        isPlayeAnim = false;
    }
}

void LevelsChoose::RefreshInfo() {
    GameSaveData* game = SaveDataModule::GameSave();
    const cfg::Tables* t = Tables();
    if (!game || !t) return;
    const int level = currentLv;
    const cfg::PassConfig* row = t->TblPass.GetOrDefault(level);
    if (lvName) lvName->SetText(LanguageUtil::GetFormatText("ZJM1021", row ? row->Id : level));
    if (LevelProgress) {
        // Wave progress belongs to the newest unlocked level; an earlier selection shows a fixed
        // text instead.
        if (game->playerSelectedLv < game->playerUnlockedLv) {
            LevelProgress->SetText(LanguageUtil::GetText("ZJM1018"));
        } else {
            const int waves = row ? static_cast<int>(row->WaveIDArray.size()) : 0;
            // A record of 4 in a pass of 10 waves shows 5 of 10, and a record of 10 stays at 10.
            // The inner max keeps the upper bound from falling below 1, which std::clamp does not
            // allow.
            const int reached = std::clamp(game->waveRecord + 1, 1, std::max(1, waves));
            LevelProgress->SetText(LanguageUtil::GetFormatText("ZJM1017", reached, waves));
        }
    }
    if (BG) BG->SetSprite(row && !row->PowerTips.empty() ? Hard : Normal);
    LevelSaveData* boxes = SaveDataModule::LevelSave();
    // The hints are asked for with the ids of this level's first and last chapter box: 10 and 12
    // for level 4. Without the level save both are hidden.
    SetActive(LeftRewardTip, boxes && boxes->HasLeftReward(3 * level - 2));
    SetActive(RightRewardTip, boxes && boxes->HasRightReward(3 * level));
}

// Skips hidden cards, which may be prepared for a level that is locked or below 1; null when the
// level is not among the visible ones.
UI_LvImageWeight* LevelsChoose::CardOf(int level) const {
    for (engine::RectTransform* r : obj) {
        if (!r || !r->gameObject()->activeSelf()) continue;
        auto* view = r->gameObject()->GetComponent<UI_LvImageWeight>();
        if (view && view->shownLevel == level) return view;
    }
    return nullptr;
}

// ---------------------------------------------------------------- UIStartPage

void UIStartPage::OnAwake() {
    engine::GameObject* go = gameObject();
    btnStart = pagelookup::Find<UITweenButton>(go, "btnStart");
    TaskBtn = pagelookup::Find<UITweenButton>(go, "TaskBtn");
    CarnivalBtn = pagelookup::Find<UITweenButton>(go, "CarnivalBtn");
    levels = go->GetComponentInChildren<LevelsChoose>(true);
    SideButtons = pagelookup::Find<engine::Transform>(go, "SideButtons");
    // The cost display is a second component on the start button's own object.
    passBtn = btnStart ? btnStart->gameObject()->GetComponent<UIStartPassBtn>() : nullptr;
    // The stamina bar counts the stamina item (the bar's default is coins).
    if (UIResBar* bar = pagelookup::Find<UIResBar>(go, "StaminaBar")) bar->e_ItemType = cfg::E_ItemType::Stamina;
    if (UIResBar* bar = pagelookup::Find<UIResBar>(go, "DiamondBar")) bar->e_ItemType = cfg::E_ItemType::Diamond;
}

void UIStartPage::Start() { FirstRun(); }

void UIStartPage::FirstRun() {
    // Guards against a second run, which would bind the start button again.
    if (m_firstRunDone) return;
    m_firstRunDone = true;
    Bind(btnStart, [] { StartSelectedLevel(); });
    // One newly unlocked tower is shown; the rest of the queue is dropped.
    if (GameSystem_GetReward* grant = GameSystem_GetReward::Instance(); grant && !grant->UnlockReward.empty()) {
        // The id is copied out before the queue is cleared.
        const int towerId = grant->UnlockReward.front();
        grant->UnlockReward.clear();
        if (UIModule* ui = UIModule::Instance()) ui->OpenPage<int>(E_UIPageType::UI_NewTowerTip, true, towerId).Forget();
    }
}

void UIStartPage::OnOpen() {
    Bind(TaskBtn, [] { OpenPage(E_UIPageType::UI_DailyTaskPage); });
    Bind(CarnivalBtn, [] { OpenPage(E_UIPageType::UI_CarnivalTaskPage); });
    // Drawn on each opening, so the cost follows the tables of that moment.
    if (passBtn) passBtn->Show();
    if (ProgressHelper::IsValid()) OpenPage(E_UIPageType::UI_ProgressPage);
    // Both pages can open on the same visit, the resume page being requested first. The sign-in
    // page is held back while a forced tutorial runs or once the sign-in is complete.
    if (!SignInSaveData::CheckCompleteSignIn() && !ForceTeach()) OpenPage(E_UIPageType::UI_SignInPage);
}

// Returns true once the change to battle has been requested; it does not wait for it to finish.
// False means that something needed is missing or the stamina could not be taken, and then the
// temp save is unchanged.
bool UIStartPage::StartSelectedLevel() {
    GameSaveData* game = SaveDataModule::GameSave();
    TempSaveData* temp = SaveDataModule::TempSave();
    const cfg::Tables* t = Tables();
    World* world = World::Current();
    // Checked before the stamina is taken, so the player does not pay for a battle that cannot be
    // started here.
    if (!game || !temp || !t || !world) return false;
    const int cost = t->TblGlobal.StartGamePassStamina();
    if (!UIStamina::TryConsume(cost, "StartLevle")) return false;
    temp->StartLevel(game->playerSelectedLv, cfg::E_TagType::None);
    temp->staminaPaid = cost;  // returned if the battle cannot be played
    Quarn::Analytics::AnalyticsDoor::Get().UpdatePlayerProerty();
    world->ChangeGameMode(EGameModeType::GamePlay, false).Forget();
    return true;
}

namespace MetaStart {
// The string is the name each type is registered under. UIStamina and UIStartPassBtn are
// registered in Install, which calls this.
void RegisterStartPage() {
    engine::RegisterComponentType<UIStartPage>("UIStartPage");
    engine::RegisterComponentType<LevelsChoose>("LevelsChoose");
    engine::RegisterComponentType<UI_LvImageWeight>("UI_LvImageWeight");
    engine::RegisterComponentType<GameLevelPowerTips>("GameLevelPowerTips");
    engine::RegisterComponentType<RewardBox>("RewardBox");
    engine::RegisterComponentType<RedPointUIItem>("RedPointUIItem");
    engine::RegisterComponentType<LvImage>("LvImage");
    engine::RegisterComponentType<BtnStart>("BtnStart");
    engine::RegisterComponentType<RewardCard>("RewardCard");
    engine::RegisterComponentType<CardProgress>("CardProgress");
    engine::RegisterComponentType<PlayerLevelWeight>("PlayerLevelWeight");
    engine::RegisterComponentType<ProgressPage>("ProgressPage");
}
}  // namespace MetaStart

// ---------------------------------------------------------------- UIStartPassBtn

void UIStartPassBtn::ReadFields(engine::FieldReader& reader) { reader.Read("key", key); }

void UIStartPassBtn::Awake() {
    engine::GameObject* go = gameObject();
    if (!Icon) Icon = pagelookup::Find<engine::Image>(go, "CostIcon");
    if (!costUGIUI) costUGIUI = pagelookup::Find<engine::Text>(go, "StaminaCost");
}

void UIStartPassBtn::Show() {
    const cfg::Tables* t = Tables();
    if (!t) return;
    // The same table value that StartSelectedLevel charges, so the label and the price agree.
    if (costUGIUI) costUGIUI->SetText("x" + std::to_string(t->TblGlobal.StartGamePassStamina()));
    const cfg::ItemConfig* item = t->TblItem.GetOrDefault(key);
    // Without an item row or picture path the icon keeps its sprite; the cost text is already set
    // by then.
    if (!Icon || !item || item->ResPath.empty()) return;
    // The load may finish after the button is gone, so the callback holds the image weakly.
    engine::WeakRef<engine::Image> icon(Icon);
    auto arrive = [icon](const std::string& path, std::shared_ptr<SpriteAsset>) {
        if (engine::Image* img = icon.Get()) img->SetSprite(path);
    };
    // The loaded asset is not used directly: the sprite is set by path when the load reports back,
    // or at once when there is no asset module.
    if (GameModule_Asset* assets = GameModule_Asset::Instance())
        assets->LoadAsset<SpriteAsset>(item->ResPath, arrive, false);
    else arrive(item->ResPath, nullptr);
}

namespace MetaStart {
void Install() {
    engine::RegisterComponentType<UIStamina>("UIStamina");
    engine::RegisterComponentType<UIStartPassBtn>("UIStartPassBtn");
    RegisterStartPage();
    // Static, so that a repeated Install passes the same delegate; removing it before adding keeps
    // a single registration.
    static auto onTables = GameEventDeliver<E_GameEvent::DataTableLoaded>::FromClosure([] {
        StaminaClock::OnDataTableLoaded();
        std::string error;
        // The tables are tested first because LevelTableValid also returns false without them,
        // leaving the error empty. A bad row is logged and the game goes on.
        if (DataTableModule::Tables() && !PlayerLevelWeight::LevelTableValid(&error)) LogUtil::Error(error);
    });
    EventModule::RemoveListener<E_GameEvent::DataTableLoaded>(onTables);
    EventModule::AddListener<E_GameEvent::DataTableLoaded>(onTables);
}
}  // namespace MetaStart
