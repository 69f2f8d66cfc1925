/*
 * Runs the talent list, whose rows are bought one after another with coins. Opening the page
 * clones one entry per table row over several frames; each entry works out a state from its row,
 * the last bought index and the player level, and its unit displays that state. The unit's button
 * and the tips bubble both end in the page's OnUpgrade, which buys, saves, refreshes the
 * neighbouring entries and scrolls on. The Talent_Tips event joins units, bubble and page: it
 * opens or closes the bubble and resets the position from which the page measures scrolling.
 */
#include "meta/talent/UITalentPage.h"

#include <charconv>
#include <cmath>

#include "engine/assets/FieldReader.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "framework/localisation/LanguageUtil.h"
#include "foundation/AudioUtil.h"
#include "foundation/LogSystem.h"
#include "foundation/UIRectUtil.h"
#include "framework/core/DataTableModule.h"
#include "framework/localisation/LanguageHelper.h"
#include "framework/localisation/TextFormat.h"
#include "framework/ui/GameHelpers.h"
#include "framework/ui/UIButtons.h"
#include "framework/ui/UITips.h"
#include "framework/ui/ViewModels.h"
#include "meta/talent/TalentFind.h"
#include "player/progression/TalentTree.h"
#include "player/save/SaveDataModule.h"

using talentfind::Bind;
using talentfind::Find;
using talentfind::FindObject;

// The one shared instance starts with the normal tips module as its handler. A replaced showTips
// stays in force for both talent pages until Reset puts the default back.
TalentPagesNeighbours& TalentPagesNeighbours::Get() {
    static TalentPagesNeighbours n = [] {
        TalentPagesNeighbours d;
        d.showTips = [](const std::string& text, float seconds) { UITipsModule::ShowTips(text, seconds); };
        return d;
    }();
    return n;
}

void TalentPagesNeighbours::Reset() {
    Get().showTips = [](const std::string& text, float seconds) { UITipsModule::ShowTips(text, seconds); };
}

// Writes the shortest digits that read back as the same float, so 12.0 gives "12" and 0.1 gives
// "0.1". Infinities and NaN are handled first to give them fixed names.
std::string ShortFloat(float value) {
    if (!std::isfinite(value)) return std::isnan(value) ? "NaN" : (value > 0 ? "Infinity" : "-Infinity");
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    // std::to_chars writes no terminating zero, so the string has to end at the returned pointer.
    return std::string(buf, r.ptr);
}

// Base health is a flat amount, so 50 reads "+50"; other types are percentages, so 5 reads "5%".
std::string TalentValueText(cfg::E_PropertyType type, float value) {
    if (type == cfg::E_PropertyType::BaseHp) return "+" + ShortFloat(value);
    return ShortFloat(value) + "%";
}

// index counts from 0 and activeIdx is the last bought row, -1 when there is none. With activeIdx
// 3 and player level 5, index 3 is Active, index 4 with AccentLevel 5 is NextActive, and index 5
// with the same level is NextNextActive. The bought test comes first, so a bought row stays Active
// whatever its level.
E_TalentState GetTree_0_State(int index, const cfg::TalentConfig& row, int activeIdx, int playerLevel) {
    if (index <= activeIdx) return E_TalentState::Active;
    if (playerLevel >= row.AccentLevel)
        return index == activeIdx + 1 ? E_TalentState::NextActive : E_TalentState::NextNextActive;
    // Of the rows that open at the next player level, only those with Id 1, 5, 9 and so on are
    // marked; the others stay Inactive.
    if (row.AccentLevel == playerLevel + 1 && row.Id % 4 == 1) return E_TalentState::NextLevelActive;
    return E_TalentState::Inactive;
}

// ---------------------------------------------------------------- GuideObjectMarker

std::map<std::string, engine::WeakRef<GuideObjectMarker>>& GuideObjectMarker::Global() {
    // Weak references let the registry outlive the markers: an entry whose marker was destroyed
    // keeps nothing alive.
    static std::map<std::string, engine::WeakRef<GuideObjectMarker>> registry;
    return registry;
}

// A later marker with the same GUID replaces the earlier one, and an empty GUID is not entered.
// GUID therefore has to be set before this call.
void GuideObjectMarker::Register() {
    if (GUID.empty()) return;
    Global()[GUID] = this;
}

void GuideObjectMarker::ReadFields(engine::FieldReader& reader) { reader.Read("GUID", GUID); }

// ---------------------------------------------------------------- UITalentUnit

UITalentUnit::UITalentUnit() = default;
// Copies nothing of the unit's own, because the control pointers of the source point at the
// source's children; Awake looks up the clone's.
UITalentUnit::UITalentUnit(const UITalentUnit& o) : engine::Component(o) {}
UITalentUnit::~UITalentUnit() = default;

void UITalentUnit::Awake() {
    engine::GameObject* root = gameObject();
    icon = Find<engine::Image>(root, "icon");
    txtValue = Find<engine::Text>(root, "txtValue");
    txtLevel = Find<engine::Text>(root, "txtLevel");
    txtName = Find<engine::Text>(root, "txtName");
    txtCost = Find<engine::Text>(root, "txtCost");
    transGo_show = FindObject(root, "transGo_show");
    transGo_hide = FindObject(root, "transGo_hide");
    transGo_show1 = FindObject(root, "transGo_show1");
    transGo_hide1 = FindObject(root, "transGo_hide1");
    bg_show = FindObject(root, "bg_show");
    bg_hide = FindObject(root, "bg_hide");
    up = FindObject(root, "up");
    levelLine = FindObject(root, "levelLine");
    lvUpAnimImage = Find<engine::Image>(root, "lvUpAnimImage");
    mask = FindObject(root, "mask");
    UpgradeButton = Find<UITweenButton>(root, "UpgradeButton");
    UpgradeButtonTxt = Find<engine::Text>(root, "UpgradeButtonTxt");
    LevelObj = FindObject(root, "LevelObj");
    coinIcon = Find<engine::Image>(root, "coinIcon");
    showTips = Find<UITweenButton>(root, "showTips");
    if (icon) m_iconModel = std::make_unique<ImageModel>(icon);
    if (mask) mask->SetActive(false);
    Bind(showTips, [this] { OnShowTips(); });
}

// info must be set before this call, since the value and name texts are taken from it and are
// skipped when it is null. A Hidden unit is switched off and returns before its texts and button
// are touched.
void UITalentUnit::Init(int index, bool isTree0, bool isAirplane, const std::string& airplaneId,
                        const std::string& iconRes, float value, E_TalentState newState,
                        std::function<void(UITalentUnit*)> onUpgrade) {
    idx = index;
    IsTree_0 = isTree0;
    IsAirplane = isAirplane;
    AirplaneId = airplaneId;
    costIconRes = iconRes;
    _onUpgradeClick = std::move(onUpgrade);
    if (newState == E_TalentState::Hidden) {
        gameObject()->SetActive(false);
        state = newState;
        return;
    }
    gameObject()->SetActive(true);
    if (m_iconModel) m_iconModel->ResPath(costIconRes);
    if (txtValue && info) txtValue->SetText(TalentValueText(info->PropertyType, value));
    if (txtName && info) txtName->SetText(LanguageHelper::GetPropName(info->PropertyType));
    // The handler reads _onUpgradeClick at the moment of the tap, so it uses the callback stored
    // last.
    Bind(UpgradeButton, [this] {
        if (_onUpgradeClick) _onUpgradeClick(this);
    });
    SetState(newState);
}

// Sets the common look for the state first, then applies the exceptions for the first and last
// unit. Those exceptions have to stay below the general part, which would otherwise switch their
// objects on again.
void UITalentUnit::SetState(E_TalentState newState) {
    state = newState;
    const bool active = newState == E_TalentState::Active;
    const bool next = newState == E_TalentState::NextActive;
    if (UpgradeButton) UpgradeButton->gameObject()->SetActive(next);
    // OnShowTips passes this on, and it decides whether the bubble offers its upgrade button.
    tipState = next;
    // The show set for a bought unit, the hide set otherwise.
    auto show = [](engine::GameObject* go, bool on) {
        if (go) go->SetActive(on);
    };
    show(transGo_show, active);
    if (transGo_show) show(transGo_show1, active);
    show(bg_show, active);
    show(transGo_hide, !active);
    if (transGo_hide) show(transGo_hide1, !active);
    show(bg_hide, !active);
    UIUtil::SetGrayColor(!active, icon);
    if (IsTree_0 && levelLine) levelLine->SetActive(next);
    bool affordable = false;
    if (next) {
        const cfg::Tables* t = DataTableModule::Tables();
        int cost = 0;
        if (t != nullptr) {
            if (IsTree_0) {
                // The table is keyed by Id, which is one above the list index: the unit at index 4
                // looks up row 5. Without a row the cost stays 0.
                if (const cfg::TalentConfig* row = t->TblTalent.GetOrDefault(idx + 1)) cost = row->Cost;
            } else if (const auto* row2 = t->TblTalent2.GetOrDefault(idx + 1)) {
                cost = row2->Cost;
            }
        }
        const GameSaveData* game = SaveDataModule::GameSave();
        // This only drives the button text and the up marker. The purchase itself is decided by
        // UpgradeTalent when the button is tapped.
        affordable = game != nullptr && game->GetCurrency(cfg::E_Currency::Coin) >= cost;
        // The button says what a tap does: buys the step, or that the coins are short.
        if (UpgradeButtonTxt)
            UpgradeButtonTxt->SetText(LanguageUtil::GetText(affordable ? "Talent_Btn_Upgrade" : "Talent_Btn_NoCoins"));
        if (txtCost) txtCost->SetText(std::to_string(cost));
    }
    if (up) up->SetActive(next && affordable);

    if (idx == 0) {
        show(transGo_show1, false);
        show(transGo_hide1, false);
    }
    if (mask)
        if (auto* clip = mask->GetComponent<engine::RectMask2D>()) clip->SetEnabled(idx == 0);
    if (IsTree_0) {
        show(LevelObj, true);
        if (txtLevel) {
            const GameSaveData* game = SaveDataModule::GameSave();
            // Shows the number of bought rows, as activeIdx counts from 0: index 3 reads Lv.4, and
            // -1 or a missing save reads Lv.0.
            txtLevel->SetText("Lv." + std::to_string((game ? game->activeIdx : -1) + 1));
        }
    }
    const cfg::Tables* t = DataTableModule::Tables();
    if (t != nullptr && idx == static_cast<int>(t->TblTalent.DataList().size()) - 1) {
        show(transGo_show, false);
        show(transGo_hide, false);
    }
}

// The bubble may keep the action after the list has been rebuilt, so it holds the unit weakly and
// does nothing once the unit is gone. It calls the same callback as the unit's own button.
void UITalentUnit::OnShowTips() {
    engine::Vector3 p = transform()->position();
    engine::WeakRef<UITalentUnit> self = this;
    EventAction action = [self] {
        if (UITalentUnit* u = self.Get(); u && u->_onUpgradeClick) u->_onUpgradeClick(u);
    };
    EventModule::BroadCast<E_GameEvent::Talent_Tips>(engine::Vector2{p.x, p.y}, tipState, false, action, info);
}

// Fills the image from empty to full in one second and then hides the mask. An earlier run is
// killed first, so that two tweens do not write the same fill amount.
void UITalentUnit::PlayUpgradeAnim() {
    if (mask == nullptr) return;
    mask->SetActive(true);
    engine::WeakRef<engine::Image> fill = lvUpAnimImage;
    engine::WeakRef<engine::GameObject> maskRef = mask;
    engine::TweenManager& tweens = engine::TweenManager::Instance();
    tweens.Kill(this);
    tweens.To<float>(0.0f, 1.0f, 1.0f,
                     [fill](float v) {
                         if (engine::Image* i = fill.Get()) i->SetFillAmount(v);
                     })
        .SetTarget(this)
        .SetLink(gameObject())
        .OnComplete([maskRef] {
            if (engine::GameObject* m = maskRef.Get()) m->SetActive(false);
        });
}

// ---------------------------------------------------------------- UIMultiTreeTalentUnit

void UIMultiTreeTalentUnit::Awake() {
    if (Tree0_Unit == nullptr) Tree0_Unit = gameObject()->GetComponentInChildren<UITalentUnit>(true);
}

// Leaves the unit untouched when the tables, the row or the unit are missing. Without a save the
// row counts as Inactive.
void UIMultiTreeTalentUnit::Init(UITalentPage* page, int index) {
    SupperTalentPage = page;
    CurIdxInTree = index;
    const cfg::Tables* t = DataTableModule::Tables();
    if (t == nullptr || index < 0 || index >= static_cast<int>(t->TblTalent.DataList().size()) || Tree0_Unit == nullptr)
        return;
    const cfg::TalentConfig& row = t->TblTalent.DataList()[static_cast<size_t>(index)];
    UniteAccountLevel = row.AccentLevel;
    const GameSaveData* game = SaveDataModule::GameSave();
    const E_TalentState st = game ? GetTree_0_State(index, row, game->activeIdx, game->playerLevel)
                                  : E_TalentState::Inactive;
    // Has to come before the unit's Init, which reads info. The pointer leads into the table, so
    // it is good only as long as these tables stay loaded.
    Tree0_Unit->info = &row;
    engine::WeakRef<UITalentPage> owner = page;
    Tree0_Unit->Init(index, true, false, "", "TalentIcon/" + std::string(cfg::EnumName(row.PropertyType)) + ".png",
                     row.Value, st, [owner](UITalentUnit* unit) {
                         if (UITalentPage* p = owner.Get()) p->OnUpgrade(unit);
                     });
}

// Recomputes only the state from the current save; texts, icon and callback stay as Init left
// them.
void UIMultiTreeTalentUnit::RefreshState() {
    const cfg::Tables* t = DataTableModule::Tables();
    const GameSaveData* game = SaveDataModule::GameSave();
    if (t == nullptr || game == nullptr || Tree0_Unit == nullptr || CurIdxInTree < 0 ||
        CurIdxInTree >= static_cast<int>(t->TblTalent.DataList().size()))
        return;
    const cfg::TalentConfig& row = t->TblTalent.DataList()[static_cast<size_t>(CurIdxInTree)];
    LogUtil::Info("刷新天赋");
    Tree0_Unit->SetState(GetTree_0_State(CurIdxInTree, row, game->activeIdx, game->playerLevel));
}

// ---------------------------------------------------------------- TalentTips

void TalentTips::Awake() {
    engine::GameObject* root = gameObject();
    bubble = FindObject(root, "Bubble");
    upgradeBtn = Find<UITweenButton>(root, "upgradeBtn");
    lvInfo = Find<engine::Text>(root, "lvInfo");
    needCoin = Find<engine::Text>(root, "needCoin");
}

// Only the bubble child is hidden. The component goes on listening until it is destroyed, so that
// a later event can show the bubble again.
void TalentTips::Start() {
    if (!m_listening) {
        EventModule::AddListener<E_GameEvent::Talent_Tips, &TalentTips::OnTalentTips>(this);
        m_listening = true;
    }
    if (bubble) bubble->SetActive(false);
    Bind(upgradeBtn, [this] { OnUpgrade(); });
}

void TalentTips::OnDestroy() {
    if (m_listening) EventModule::RemoveListener<E_GameEvent::Talent_Tips, &TalentTips::OnTalentTips>(this);
    m_listening = false;
}

bool TalentTips::Shown() const { return bubble != nullptr && bubble->activeSelf(); }

// A closing event carries no row: the bubble is hidden and the texts stay as they were. For a row,
// the bubble is filled, placed above the given position and then moved inside the screen.
void TalentTips::OnTalentTips(engine::Vector2 position, bool canLvUp, bool isClose, EventAction lvUp,
                              const cfg::TalentConfig* row) {
    if (bubble) bubble->SetActive(!isClose);
    if (row == nullptr) return;
    if (lvInfo) lvInfo->SetText(LanguageUtil::GetText(row->Desc));
    if (needCoin) needCoin->SetText(std::to_string(row->Cost));
    if (bubble) {
        // 250 units above the unit, in the canvas's own units.
        const float scale = bubble->transform()->lossyScale().y;
        // The offset is scaled to world units: at a scale of 0.5 a unit at y = 300 puts the bubble
        // at 425.
        bubble->transform()->SetPosition(engine::Vector3{position.x, position.y + 250.0f * scale, 0.0f});
        // A unit near the top edge keeps its bubble on screen.
        if (auto* rect = dynamic_cast<engine::RectTransform*>(bubble->transform())) UIUtil::ClampInScreen(rect);
    }
    auto* infoRect = lvInfo ? dynamic_cast<engine::RectTransform*>(lvInfo->transform()) : nullptr;
    // The text box gives up 100 units of height, 170 instead of 270, when the upgrade button is
    // shown. Without the button the stored action is cleared too, so no action from another unit
    // remains.
    if (canLvUp) {
        if (upgradeBtn) upgradeBtn->gameObject()->SetActive(true);
        upgrade = std::move(lvUp);
        if (infoRect) infoRect->SetSizeDelta({infoRect->sizeDelta().x, 170.0f});
    } else {
        if (upgradeBtn) upgradeBtn->gameObject()->SetActive(false);
        upgrade = nullptr;
        if (infoRect) infoRect->SetSizeDelta({infoRect->sizeDelta().x, 270.0f});
    }
}

// The action is taken out before it runs, so a second tap finds nothing to run. upgrade is set to
// null explicitly because a moved-from callable need not be empty.
void TalentTips::OnUpgrade() {
    EventAction action = std::move(upgrade);
    upgrade = nullptr;
    if (action) action();
    if (bubble) bubble->SetActive(false);
    if (upgradeBtn) upgradeBtn->gameObject()->SetActive(false);
}

// ---------------------------------------------------------------- UITalentPage

void UITalentPage::OnAwake() {
    engine::GameObject* root = gameObject();
    container = Find<engine::RectTransform>(root, "Content");
    scrollRect = Find<engine::ScrollRect>(root, "ScrollView");
    UIMaskImg = Find<engine::RectTransform>(root, "UIMaskImg");
    if (engine::GameObject* e = FindObject(root, "Entry")) {
        entryTemplate = e->GetComponent<UIMultiTreeTalentUnit>();
        e->SetActive(false);
    }
    tips = root->GetComponentInChildren<TalentTips>(true);
}

// World height of the list's content, compared with pos to notice that the list has moved.
float UITalentPage::ListY() const { return container ? container->position().y : 0.0f; }

void UITalentPage::ClearUnits() {
    // A page reopened from the cache starts from an empty list.
    for (UIMultiTreeTalentUnit* u : unitList) {
        if (u == nullptr) continue;
        // Switched off before it is destroyed, so that it is out of sight whenever the destruction
        // takes effect.
        u->gameObject()->SetActive(false);
        engine::Destroy(u->gameObject());
    }
    unitList.clear();
    // The line belongs to one of the removed units, so the pointer must not outlive them.
    LevelLineRect = nullptr;
}

// The order matters: a Build still running from an earlier opening has to stop before the list is
// cleared, or it would go on adding entries to the new one. pos is set here so that the first
// Update has a starting point to measure from.
void UITalentPage::OnOpen() {
    engine::TweenManager::Instance().Kill(ScrollTweenTarget());
    StopAllCoroutines();
    ClearUnits();
    m_built = false;
    if (!m_listening) {
        EventModule::AddListener<E_GameEvent::Talent_Tips, &UITalentPage::OnTalentTips>(this);
        m_listening = true;
    }
    pos = ListY();
    StartCoroutine(Build());
}

void UITalentPage::OnClose() {
    if (m_listening) EventModule::RemoveListener<E_GameEvent::Talent_Tips, &UITalentPage::OnTalentTips>(this);
    m_listening = false;
    engine::TweenManager::Instance().Kill(ScrollTweenTarget());
    StopAllCoroutines();
}

engine::Routine UITalentPage::Build() {
    const cfg::Tables* t = DataTableModule::Tables();
    const int rows = t ? static_cast<int>(t->TblTalent.DataList().size()) : 0;
    for (int i = 0; i < rows; ++i) {
        // Spreads the cloning over frames. This also waits before the first unit; with 5 units per
        // frame, for example, the pauses would come before units 0, 5 and 10.
        if (i % kUnitsPerFrame == 0) co_yield nullptr;
        if (entryTemplate == nullptr || container == nullptr) break;
        engine::GameObject* go = engine::GameObject::Instantiate(*entryTemplate->gameObject(), container);
        go->SetActive(true);
        go->transform()->SetLocalScale({1, 1, 1});
        auto* entry = go->GetComponent<UIMultiTreeTalentUnit>();
        entry->Init(this, i);
        unitList.push_back(entry);
        if (i == 0 && entry->Tree0_Unit && entry->Tree0_Unit->UpgradeButton) {
            engine::GameObject* btn = entry->Tree0_Unit->UpgradeButton->gameObject();
            auto* marker = btn->GetComponent<GuideObjectMarker>();
            // Only the first unit's button gets a marker, and one already present is reused. Each
            // rebuild registers the new button under the same GUID in place of the old one.
            if (marker == nullptr) marker = btn->AddComponent<GuideObjectMarker>();
            marker->GUID = "Talent0_UpdateBtn";
            marker->Register();
        }
    }
    // Waits one more frame after the last clone, so that the positions read below come from a
    // frame in which the whole list was present.
    co_yield nullptr;
    FindLevelLine();
    MoveToCurrent(true);
    m_built = true;
}

void UITalentPage::Update() {
    if (!m_listening) return;
    // Closes the bubble once the list has moved by 0.2. The page hears its own event, which resets
    // pos: from 10, a move to 10.25 sends one event, and the next comes at about 10.45.
    if (std::fabs(ListY() - pos) >= 0.2f)
        EventModule::BroadCast<E_GameEvent::Talent_Tips>(engine::Vector2{}, false, true, EventAction{}, nullptr);
    if (scrollRect && (scrollRect->velocity().x != 0.0f || scrollRect->velocity().y != 0.0f)) UpdateMask();
}

void UITalentPage::OnTalentTips(engine::Vector2, bool, bool, EventAction, const cfg::TalentConfig*) { pos = ListY(); }

// SetState lights the line only on a NextActive unit, so the first active one is taken. When none
// is lit the earlier line is kept; after ClearUnits that is null and the mask height becomes 0.
void UITalentPage::FindLevelLine() {
    for (UIMultiTreeTalentUnit* e : unitList) {
        UITalentUnit* u = e ? e->Tree0_Unit : nullptr;
        if (u && u->levelLine && u->levelLine->activeInHierarchy()) {
            LevelLineRect = dynamic_cast<engine::RectTransform*>(u->levelLine->transform());
            break;
        }
    }
    UpdateMask();
}

void UITalentPage::UpdateMask() {
    if (UIMaskImg == nullptr) return;
    float height = 0.0f;
    if (LevelLineRect != nullptr) {
        // The line's depth below the list's top: its own, its unit's and its entry's offsets.
        float y = LevelLineRect->localPosition().y;
        engine::Transform* parent = LevelLineRect->parent();
        if (parent) {
            y += parent->localPosition().y;
            if (engine::Transform* grand = parent->parent()) y += grand->localPosition().y;
        }
        // Offsets below the top are negative: -50 for the line, -20 for its unit and -900 for its
        // entry give a height of 970. A line above the top gives 0.
        height = std::max(0.0f, -y);
    }
    UIMaskImg->SetSizeDelta({UIMaskImg->sizeDelta().x, height});
}

// Prefers the row that can be bought at the present level and falls back to the marked row of the
// next level. Null means there is nothing to scroll to.
UIMultiTreeTalentUnit* UITalentPage::CurrentTarget() const {
    for (UIMultiTreeTalentUnit* e : unitList)
        if (e && e->Tree0_Unit && e->Tree0_Unit->state == E_TalentState::NextActive) return e;
    for (UIMultiTreeTalentUnit* e : unitList)
        if (e && e->Tree0_Unit && e->Tree0_Unit->state == E_TalentState::NextLevelActive) return e;
    return nullptr;
}

// Brings the current target to the middle, at once or by a tween; the second flag is not used.
// Both ways call UpdateMask themselves, because Update does so only while the scroll rect has a
// velocity.
void UITalentPage::MoveToCurrent(bool immediately, bool) {
    UIMultiTreeTalentUnit* target = CurrentTarget();
    if (target == nullptr || scrollRect == nullptr || container == nullptr) return;
    auto* rect = dynamic_cast<engine::RectTransform*>(target->transform());
    if (rect == nullptr) return;
    const engine::Vector2 to = UIUtil::CenterPoint(rect, scrollRect, container);
    engine::TweenManager& tweens = engine::TweenManager::Instance();
    // An earlier scroll is ended first, or it would keep pulling the list towards the old target.
    tweens.Kill(ScrollTweenTarget());
    if (immediately) {
        scrollRect->SetVerticalNormalizedPosition(to.y);
        UpdateMask();
        return;
    }
    engine::WeakRef<UITalentPage> self = this;
    tweens.To<float>(scrollRect->verticalNormalizedPosition(), to.y, kMoveSeconds,
                     [self](float v) {
                         UITalentPage* p = self.Get();
                         if (p == nullptr || p->scrollRect == nullptr) return;
                         p->scrollRect->SetVerticalNormalizedPosition(v);
                         p->UpdateMask();
                     })
        .SetTarget(ScrollTweenTarget())
        .SetLink(gameObject());
}

// A refused purchase is reported as a lack of coins and changes nothing on the page.
void UITalentPage::OnUpgrade(UITalentUnit* unit) {
    if (unit == nullptr || !unit->IsTree_0) return;
    if (!TalentUtil::UpgradeTalent()) {
        if (auto& tip = TalentPagesNeighbours::Get().showTips)
            tip(LanguageHelper::GetFormatText(LanguageHelper::Tips_NotEnoughRes,
                                              LanguageHelper::GetCurrencyName(cfg::E_Currency::Coin)),
                0.5f);
        return;
    }
    // The coins and the bought row are kept together at once, not only at the next periodic save.
    if (SaveDataModule* m = SaveDataModule::Instance()) m->gameStrategy.SaveData();
    const GameSaveData* game = SaveDataModule::GameSave();
    const int k = game ? game->activeIdx : -1;
    // activeIdx already names the row just bought. Its entry turns Active and the one after it may
    // become NextActive; with k = 0 the index -1 is skipped.
    for (int i = k - 1; i <= k + 1; ++i)
        if (i >= 0 && i < static_cast<int>(unitList.size()) && unitList[static_cast<size_t>(i)])
            unitList[static_cast<size_t>(i)]->RefreshState();
    // Both calls depend on the states refreshed above: one looks for the newly lit line, the other
    // for the new NextActive entry.
    FindLevelLine();
    MoveToCurrent(false);
    unit->PlayUpgradeAnim();
    AudioUtil::PlayOneShot(kLevelUpSound, 0.15f);
}

// ---------------------------------------------------------------- TalentTool

std::vector<const cfg::TalentConfig*> TalentTool::GetTalentList() {
    std::vector<const cfg::TalentConfig*> list;
    const cfg::Tables* t = DataTableModule::Tables();
    const GameSaveData* game = SaveDataModule::GameSave();
    if (t == nullptr || game == nullptr) return list;
    const auto& rows = t->TblTalent.DataList();
    // A row must lie within the bought indices and have an Id of at most activeIdx + 1; with
    // activeIdx 2 these are indices 0 to 2 with Ids up to 3. An activeIdx of -1 gives an empty
    // list.
    for (int i = 0; i <= game->activeIdx && i < static_cast<int>(rows.size()); ++i)
        if (rows[static_cast<size_t>(i)].Id <= game->activeIdx + 1) list.push_back(&rows[static_cast<size_t>(i)]);
    return list;
}

namespace {
// Walks the bought rows afresh on each call, so the result follows a purchase without any cache to
// reset.
float SumOf(cfg::E_PropertyType type) {
    float sum = 0.0f;
    for (const cfg::TalentConfig* r : TalentTool::GetTalentList())
        if (r->PropertyType == type) sum += r->Value;
    return sum;
}
}  // namespace

// Table values are percentages and become fractions here: bought rows of 5 and 10 give 0.15.
float TalentTool::GetAtk() { return SumOf(cfg::E_PropertyType::Attack) / 100.0f; }
float TalentTool::GetHp() { return SumOf(cfg::E_PropertyType::HPMax) / 100.0f; }
float TalentTool::GetAtkSpeed() { return SumOf(cfg::E_PropertyType::AttackInterval) / 100.0f; }
float TalentTool::GetCriticalStrike() { return SumOf(cfg::E_PropertyType::CritRate) / 100.0f; }
float TalentTool::GetCritDamageRate() { return SumOf(cfg::E_PropertyType::CritDamageRate) / 100.0f; }
// Not divided by 100, because base health is a flat amount, as TalentValueText also shows it.
float TalentTool::GetBaseHp() { return SumOf(cfg::E_PropertyType::BaseHp); }
