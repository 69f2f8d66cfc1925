/*
 * Lays out the model's carried and bag towers on pooled cards and keeps them current while the
 * page is open. OnShow has the model rebuild its lists, then both areas are drawn from them, with
 * cards reused by position. Events from the cards and other pages come back to the handlers here,
 * which update the model before redrawing. The bag and the selection area take turns: drawing the
 * bag closes the selection, and an offered tower opens it.
 */
#include "player/ui/UI_TowerPage.h"

#include "engine/ui/ScrollRect.h"
#include "foundation/LogSystem.h"
#include "framework/events/EventModule.h"
#include "player/ledger/LedgerSaves.h"
#include "player/ui/PageWidgets.h"

using pagewidgets::Bind;
using pagewidgets::Find;
using pagewidgets::FindObject;
using pagewidgets::SetActive;

void UI_TowerPage::OnAwake() {
    engine::GameObject* self = gameObject();
    CancleBtn = Find<UITweenButton>(self, "CancleBtn");
    BagAreaObj = FindObject(self, "BagAreaObj");
    SelectedAreaObj = FindObject(self, "SelectedAreaObj");
    m_cardTemplate = FindObject(self, "UI_TowerCard");
    m_dragTemplate = FindObject(self, "UI_TowerCard_Drag");
    if (auto* go = FindObject(self, "CarryRoot")) m_carryRoot = go->transform();
    if (auto* go = FindObject(self, "BagRoot")) m_bagRoot = go->transform();
    if (auto* go = FindObject(self, "SelectedBagRoot")) m_selectedRoot = go->transform();
    m_carryScroll = Find<engine::ScrollRect>(self, "CarryScroll");
    // The templates stay hidden; the cards are their pooled copies.
    SetActive(m_cardTemplate, false);
    SetActive(m_dragTemplate, false);
}

// The cards in the three lists come from these pools. OnClose leaves them alone, so a page that is
// opened again without being destroyed reuses its cards.
void UI_TowerPage::OnDestroy() { m_pools.Release(); }

void UI_TowerPage::OnOpen() {
    Bind(CancleBtn, [this] { OnCancleBtnClick(); });
    // The flag keeps a second OnOpen without a close between from registering the handlers twice,
    // which would redraw and save twice for one event.
    if (!m_listening) {
        EventModule::AddListener<E_GameEvent::SelectTower, &UI_TowerPage::OnSelectTowerHandle>(this);
        EventModule::AddListener<E_GameEvent::SelectTowerOver, &UI_TowerPage::OnSelectTowerOverHandle>(this);
        EventModule::AddListener<E_GameEvent::TowerUpgrade, &UI_TowerPage::OnTowerUpgradeHandle>(this);
        EventModule::AddListener<E_GameEvent::ChangeFourthTower, &UI_TowerPage::OnChangeFourthTowerHandle>(this);
        m_listening = true;
    }
}

void UI_TowerPage::OnShow() {
    // Has to come first, since both areas draw from the carry and bag lists of the model.
    model.Show();
    ShowCarryArea();
    ShowBagArea();
}

void UI_TowerPage::OnClose() {
    if (!m_listening) return;
    EventModule::RemoveListener<E_GameEvent::SelectTower, &UI_TowerPage::OnSelectTowerHandle>(this);
    EventModule::RemoveListener<E_GameEvent::SelectTowerOver, &UI_TowerPage::OnSelectTowerOverHandle>(this);
    EventModule::RemoveListener<E_GameEvent::TowerUpgrade, &UI_TowerPage::OnTowerUpgradeHandle>(this);
    EventModule::RemoveListener<E_GameEvent::ChangeFourthTower, &UI_TowerPage::OnChangeFourthTowerHandle>(this);
    m_listening = false;
}

UI_TowerCard* UI_TowerPage::CardAt(std::vector<UI_TowerCard*>& list, size_t i, engine::GameObject* tmpl,
                                   engine::Transform* parent) {
    // Fills the list up to position i: with two cards present and i = 3, it adds Tower_2 and
    // Tower_3 and returns the latter. On failure it returns null and the list holds no null entry,
    // so callers can use the cards in it unchecked.
    while (list.size() <= i) {
        engine::GameObject* go = m_pools.Take(tmpl, parent);
        if (go == nullptr) return nullptr;
        go->SetName("Tower_" + std::to_string(list.size()));
        UI_TowerCard* card = go->GetComponent<UI_TowerCard>();
        if (card == nullptr) {
            LogUtil::Error("UI_TowerPage: the card template " + tmpl->name() + " has no UI_TowerCard");
            // An object without the card component is not put in the list, so nothing else would
            // hold it or clean it up.
            engine::Destroy(go);
            return nullptr;
        }
        list.push_back(card);
    }
    return list[i];
}

void UI_TowerPage::ShowCarryArea() {
    size_t shown = 0;
    for (size_t i = 0; i < model.carry.size(); ++i) {
        UI_TowerCard* card = CardAt(m_CarryTowerCardList, i, m_cardTemplate, m_carryRoot);
        if (card == nullptr) break;
        SetActive(card->gameObject(), true);
        // The position in the model's list becomes the card's slot index, which a later swap uses
        // to name the slot.
        card->ShowCardInfo(model.carry[i], static_cast<int>(i), false);
        shown = i + 1;
    }
    // Surplus cards are hidden and stay in the list for later use. With five cards and three
    // carried towers, the cards at 3 and 4 are switched off.
    for (size_t i = shown; i < m_CarryTowerCardList.size(); ++i) SetActive(m_CarryTowerCardList[i]->gameObject(), false);
    if (m_carryScroll) m_carryScroll->SetNormalizedPosition({0, 0});
}

void UI_TowerPage::ShowBagArea() {
    size_t shown = 0;
    for (size_t i = 0; i < model.bag.size(); ++i) {
        UI_TowerCard* card = CardAt(m_BagTowerCardList, i, m_cardTemplate, m_bagRoot);
        if (card == nullptr) break;
        SetActive(card->gameObject(), true);
        // The index -1 marks a card without a carry slot, so it ignores an offered tower.
        card->ShowCardInfo(model.bag[i], -1, false);
        shown = i + 1;
    }
    for (size_t i = shown; i < m_BagTowerCardList.size(); ++i) SetActive(m_BagTowerCardList[i]->gameObject(), false);
    SetActive(BagAreaObj, true);
    SetActive(SelectedAreaObj, false);
}

void UI_TowerPage::ShowSelectedArea(const TowerData& data) {
    SetActive(BagAreaObj, false);
    SetActive(SelectedAreaObj, true);
    // The selection area has a single card, at position 0, which is refilled for each offer. It
    // gets no slot index, and the true flag makes it draggable.
    if (UI_TowerCard* card = CardAt(m_SelectedTowerCardList, 0, m_dragTemplate, m_selectedRoot))
        card->ShowCardInfo(data, -1, true);
}

void UI_TowerPage::OnCancleBtnClick() {
    SetActive(SelectedAreaObj, false);
    SetActive(BagAreaObj, true);
    TowerPageModel::Cancel();  // SelectTowerOver: the redraw and the save follow
}

// The carried cards hear the same event and start their pulse and swap offer themselves, so the
// page handles just the model and the selection area.
void UI_TowerPage::OnSelectTowerHandle(const TowerData& data) {
    model.OnSelectTower(data);
    ShowSelectedArea(data);
}

// Reached both after a cancel and after any other end of a selection, so the redraw here must not
// assume that the carried towers changed.
void UI_TowerPage::OnSelectTowerOverHandle() {
    model.OnSelectTowerOver();  // redraw data and save
    ShowCarryArea();
    ShowBagArea();
}

// The model is rebuilt before drawing because the cards hold copies of the tower records, which
// would otherwise still show the old level or option. Drawing the bag also closes an open
// selection area.
void UI_TowerPage::RefreshAndSave() {
    model.Show();
    ShowCarryArea();
    ShowBagArea();
    LedgerSaves::Save(LedgerDoc::Tower);
}

// The tower id and the carried flag are not needed, as both areas are redrawn in full.
void UI_TowerPage::OnTowerUpgradeHandle(int, bool) { RefreshAndSave(); }

void UI_TowerPage::OnChangeFourthTowerHandle() { RefreshAndSave(); }
