/*
 * Holds two pages: the hero page with its row of cards, and the details page with stats, upgrade
 * cost and skills. Each keeps its state in a model and draws it in Redraw. Clicking an unlocked
 * card broadcasts SelectHeroTower, and the hero page changes its shown hero when that event comes
 * back to it; HeroTowerUpgrade refreshes it the same way. Cards and skill rows are cloned from a
 * hidden template, reused by index and hidden when there are more than needed.
 */
#include "player/ui/UI_HeroPage.h"

#include <cstdio>

#include "foundation/UIRectUtil.h"
#include "framework/events/EventModule.h"
#include "framework/localisation/LanguageUtil.h"
#include "framework/ui/UIModule.h"
#include "player/ledger/PlayerConfig.h"
#include "player/pages/TowerPages.h"
#include "player/progression/GameSystem_Tower.h"
#include "player/save/SaveDataModule.h"
#include "player/ui/PageWidgets.h"

using pagewidgets::Bind;
using pagewidgets::Find;
using pagewidgets::FindObject;
using pagewidgets::SetActive;

namespace {
// %g keeps up to six significant digits and drops trailing zeros, so 3.0 gives "3" and 12.50 gives
// "12.5". From a million upwards it switches to exponent form: 1234567 becomes "1.23457e+06".
std::string Plain(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
    return buf;
}
// Lets the callers pass widgets that the template does not have.
void SetText(engine::Text* t, const std::string& s) {
    if (t) t->SetText(s);
}
}  // namespace

// ---------------------------------------------------------------- hero page

void UI_HeroPage::OnAwake() {
    engine::GameObject* self = gameObject();
    HeroImage = Find<engine::Image>(self, "HeroImage");
    Name = Find<engine::Text>(self, "Name");
    LevelText = Find<engine::Text>(self, "LevelText");
    AtkText = Find<engine::Text>(self, "AtkText");
    AddAtkText = Find<engine::Text>(self, "AddAtkText");
    RangeText = Find<engine::Text>(self, "RangeText");
    AddRangeText = Find<engine::Text>(self, "AddRangeText");
    SelectBtn = Find<UITweenButton>(self, "SelectBtn");
    UpBtn = Find<UITweenButton>(self, "UpBtn");
    m_cardTemplate = FindObject(self, "UI_HeroCard");
    if (auto* go = FindObject(self, "CardRoot")) m_cardRoot = go->transform();
    SetActive(m_cardTemplate, false);
}

void UI_HeroPage::OnOpen() {
    // The selection changes the model only, so the page has to be redrawn afterwards.
    Bind(SelectBtn, [this] {
        model.OnSelectBtnClick();
        Redraw();
    });
    Bind(UpBtn, [this] {
        // The model is read at the click, not when the button is bound, so the details open for
        // the hero shown at that moment.
        if (UIModule* ui = UIModule::Instance())
            ui->OpenPage<TowerData>(E_UIPageType::UI_HeroInfo, true, model.m_TowerData).Forget();
    });
    // Guards against registering twice when the page is opened again without a close.
    if (!m_listening) {
        EventModule::AddListener<E_GameEvent::SelectHeroTower, &UI_HeroPage::OnSelectHeroTowerHandle>(this);
        EventModule::AddListener<E_GameEvent::HeroTowerUpgrade, &UI_HeroPage::OnHeroTowerUpgradeHandle>(this);
        m_listening = true;
    }
}

void UI_HeroPage::OnShow() {
    // Redraw takes the hero, the texts and the cards from the model, so the model has to be
    // brought up to date first.
    model.Show();
    Redraw();
}

void UI_HeroPage::OnClose() {
    if (!m_listening) return;
    EventModule::RemoveListener<E_GameEvent::SelectHeroTower, &UI_HeroPage::OnSelectHeroTowerHandle>(this);
    EventModule::RemoveListener<E_GameEvent::HeroTowerUpgrade, &UI_HeroPage::OnHeroTowerUpgradeHandle>(this);
    m_listening = false;
}

void UI_HeroPage::Redraw() {
    const cfg::Tables* t = PlayerConfig();
    const cfg::HeroConfig* row = t ? t->TblHero.GetOrDefault(model.m_TowerData.TowerId) : nullptr;
    // This leaves the whole method, so the cards are not updated either.
    if (row == nullptr || model.m_TowerData.TowerId <= 0) return;  // the template's content stays
    if (HeroImage && !row->ResPath.empty()) HeroImage->SetSprite(row->ResPath);
    SetText(Name, LanguageUtil::GetText(row->Name));
    SetText(LevelText, "LV." + std::to_string(model.m_TowerData.TowerLevel));
    SetText(AtkText, model.atkText);
    SetText(AddAtkText, model.addAtkText);
    SetText(RangeText, model.rangeText);
    SetText(AddRangeText, model.addRangeText);
    if (SelectBtn) {
        SelectBtn->Interactable(model.selectEnabled);
        // Grey exactly while the shown hero is already the carried one.
        UIUtil::SetGrayColor(!model.selectEnabled, SelectBtn->gameObject()->GetComponent<engine::Image>());
    }
    if (m_cardTemplate == nullptr) return;
    for (size_t i = 0; i < model.cards.size(); ++i) {
        // Cards are added until index i exists. With three cards kept and five in the model, i = 3
        // and i = 4 each clone one; on the next draw none is cloned.
        while (m_HeroCardList.size() <= i) {
            Card c;
            c.root = engine::GameObject::Instantiate(*m_cardTemplate, m_cardRoot);
            c.HeroTowerBtn = Find<UITweenButton>(c.root, "HeroTowerBtn");
            c.HeroTowerImage = Find<engine::Image>(c.root, "HeroTowerImage");
            c.HeroTowerName = Find<engine::Text>(c.root, "HeroTowerName");
            c.LevelText = Find<engine::Text>(c.root, "LevelText");
            c.LockText = Find<engine::Text>(c.root, "LockText");
            c.MaskObj = FindObject(c.root, "MaskObj");
            c.UpTipObj = FindObject(c.root, "UpTipObj");
            c.CarryObj = FindObject(c.root, "CarryObj");
            c.LightObj = FindObject(c.root, "LightObj");
            // The click handler captures the position, not the card: push_back can move the cards
            // in memory, and the hero at a position can change between draws.
            const size_t index = m_HeroCardList.size();
            if (c.HeroTowerBtn) c.HeroTowerBtn->onClick().AddListener([this, index] { OnHeroTowerBtnClick(index); });
            m_HeroCardList.push_back(c);
        }
        Card& c = m_HeroCardList[i];
        const HeroPageModel::Card& m = model.cards[i];
        // Stored before the row lookup, so a click acts on the current hero even if its row is
        // missing.
        c.hero = m.hero;
        // t cannot be null here, because the shown hero's row was found through it above.
        const cfg::HeroConfig* hrow = t->TblHero.GetOrDefault(m.hero.TowerId);
        if (hrow == nullptr) {
            LogUtil::Error("主塔配置文件不存在，对应主塔id = " + std::to_string(m.hero.TowerId));
            // A missing row costs only this card its update; the loop goes on with the others.
            continue;
        }
        SetText(c.HeroTowerName, LanguageUtil::GetText(hrow->Name));
        SetText(c.LevelText, "LV." + std::to_string(m.hero.TowerLevel));
        if (c.HeroTowerImage && !hrow->ResPath.empty()) c.HeroTowerImage->SetSprite(hrow->ResPath);
        SetActive(c.CarryObj, m.carried);
        SetActive(c.LightObj, m.highlighted);
        SetActive(c.MaskObj, m.locked);
        SetActive(c.UpTipObj, m.upgradeReady);
        if (m.locked) SetText(c.LockText, LanguageUtil::GetFormatText(hrow->UnlockTip, hrow->UnlockParam));
        // The clone comes from a hidden template, and a reused card may have been hidden by the
        // loop below.
        c.root->SetActive(true);
    }
    for (size_t i = model.cards.size(); i < m_HeroCardList.size(); ++i) SetActive(m_HeroCardList[i].root, false);
}

// An unlocked hero is announced by event, and this page reacts in OnSelectHeroTowerHandle like any
// other listener. A locked hero leaves the selection alone and only brings up its unlock condition
// as a tip.
void UI_HeroPage::OnHeroTowerBtnClick(size_t i) {
    if (i >= m_HeroCardList.size()) return;
    const TowerData& hero = m_HeroCardList[i].hero;
    if (hero.TowerType() != E_TowerLockType::Lock) {
        EventModule::BroadCast<E_GameEvent::SelectHeroTower>(hero.TowerId);
        return;
    }
    const cfg::Tables* t = PlayerConfig();
    const cfg::HeroConfig* row = t ? t->TblHero.GetOrDefault(hero.TowerId) : nullptr;
    if (row != nullptr)
        if (auto& show = TowerPageNeighbours::Get().showTips)
            show(LanguageUtil::GetFormatText(row->UnlockTip, row->UnlockParam), 2.0f);
}

void UI_HeroPage::OnSelectHeroTowerHandle(int heroId) {
    model.ShowHeroPage(heroId);
    Redraw();
}

void UI_HeroPage::OnHeroTowerUpgradeHandle() {
    // The event does not say which hero was upgraded, so the current hero is loaded again to renew
    // its level and values.
    model.ShowHeroPage(model.m_CurHeroTowerId);
    Redraw();
}

// ---------------------------------------------------------------- hero details

void UI_HeroInfo::OnAwake() {
    engine::GameObject* self = gameObject();
    HeroTowerIcon = Find<engine::Image>(self, "HeroTowerIcon");
    Name = Find<engine::Text>(self, "Name");
    Desc = Find<engine::Text>(self, "Desc");
    Level = Find<engine::Text>(self, "Level");
    AtkText = Find<engine::Text>(self, "AtkText");
    AddAtkText = Find<engine::Text>(self, "AddAtkText");
    RangeText = Find<engine::Text>(self, "RangeText");
    AddRangeText = Find<engine::Text>(self, "AddRangeText");
    CostCount = Find<engine::Text>(self, "CostCount");
    CostIcon = Find<engine::Image>(self, "CostIcon");
    UpTipObj = FindObject(self, "UpTipObj");
    UpBtn = Find<UITweenButton>(self, "UpBtn");
    BackBtn = Find<UITweenButton>(self, "BackBtn");
    m_skillTemplate = FindObject(self, "SkillItem");
    if (auto* go = FindObject(self, "SkillRoot")) m_skillRoot = go->transform();
    SetActive(m_skillTemplate, false);
}

void UI_HeroInfo::OnOpen(TowerData hero) {
    // Only stored here; OnShow passes it to the model's Open, so the data is loaded again each
    // time the page is shown.
    model.m_HeroData = hero;
    Bind(UpBtn, [this] { OnUpBtnClick(); });
    Bind(BackBtn, [this] { CloseSelf(); });
}

void UI_HeroInfo::OnShow() {
    if (!model.Open(model.m_HeroData)) return;  // logged
    Redraw();
}

void UI_HeroInfo::Redraw() {
    const cfg::HeroConfig* row = model.m_HeroConfig;
    GameSystem_Tower* tower = GameSystem_Tower::Instance();
    const cfg::Tables* t = PlayerConfig();
    // The row gives the texts, the tower system the values and cost, and the tables the item and
    // skill rows; without one of them nothing is drawn.
    if (row == nullptr || tower == nullptr || t == nullptr) return;
    if (HeroTowerIcon && !row->ResPath.empty()) HeroTowerIcon->SetSprite(row->ResPath);
    SetText(Name, LanguageUtil::GetText(row->Name));
    SetText(Desc, LanguageUtil::GetText(row->Desc));
    const TowerData& hero = model.m_HeroData;
    // Each call returns a pair: the value shown as it is and the one shown as the bonus. A pair of
    // 10 and 2.5 is drawn as "10" and "(+2.5)".
    auto [atk, nextAtk] = tower->CalculateHeroAtkValue(hero);
    auto [range, nextRange] = tower->CalculateHeroRangeValue(hero);
    SetText(AtkText, Plain(atk));
    SetText(RangeText, Plain(range));
    SetText(AddAtkText, "(+" + Plain(nextAtk) + ")");
    SetText(AddRangeText, "(+" + Plain(nextRange) + ")");
    SetText(Level, std::to_string(hero.TowerLevel));
    // Only the first cost entry is shown. With no cost or an empty list, the count and icon keep
    // what they had.
    if (auto cost = tower->GetHeroTowerUpgradeCost(hero); cost && !cost->empty()) {
        if (CostCount) {
            CostCount->SetText(std::to_string((*cost)[0].IntValue));
            CostCount->SetColor(model.affordable ? engine::Color{1, 1, 1, 1} : engine::Color{1, 0, 0, 1});
        }
        if (CostIcon)
            if (const cfg::ItemConfig* item = t->TblItem.GetOrDefault((*cost)[0].Id); item && !item->ResPath.empty())
                CostIcon->SetSprite(item->ResPath);
    }
    // Follows the same flag as the cost colour, so the upgrade hint is on exactly when the model
    // reports the cost as affordable.
    SetActive(UpTipObj, model.affordable);
    // Each entry pairs a skill id with whether that skill is still locked.
    const auto skills = model.Skills();
    if (m_skillTemplate == nullptr) return;
    for (size_t i = 0; i < skills.size(); ++i) {
        // Grows like the hero cards: existing rows are refilled and only missing ones are cloned.
        while (m_SkillItems.size() <= i) {
            SkillRow r;
            r.root = engine::GameObject::Instantiate(*m_skillTemplate, m_skillRoot);
            r.root->SetActive(true);
            r.SkillImage = Find<engine::Image>(r.root, "SkillImage");
            r.MaskObj = FindObject(r.root, "MaskObj");
            r.Desc = Find<engine::Text>(r.root, "Desc");
            m_SkillItems.push_back(r);
        }
        SkillRow& r = m_SkillItems[i];
        const auto* srow = t->TblHeroSkill.GetOrDefault(skills[i].first);
        if (srow == nullptr) continue;
        const bool locked = skills[i].second;
        // Rows hidden after an earlier draw with fewer skills are switched on again here.
        r.root->SetActive(true);
        if (r.SkillImage && !srow->SkillIcon.empty()) r.SkillImage->SetSprite(srow->SkillIcon);
        // A locked skill shows its LockDesc text and the mask instead of its normal description.
        SetText(r.Desc, LanguageUtil::GetText(locked ? srow->LockDesc : srow->Desc));
        SetActive(r.MaskObj, locked);
    }
    for (size_t i = skills.size(); i < m_SkillItems.size(); ++i) SetActive(m_SkillItems[i].root, false);
}

void UI_HeroInfo::OnUpBtnClick() {
    lastUpgrade = model.OnUpBtnClick();
    // This page redraws itself directly after a successful upgrade; other results change nothing
    // on screen and are kept in lastUpgrade.
    if (lastUpgrade == HeroInfoModel::UpgradeResult::Upgraded) Redraw();
}
