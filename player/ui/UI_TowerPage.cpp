#include "player/ui/UI_TowerPage.h"

#include "framework/events/EventModule.h"
#include "framework/localisation/LanguageUtil.h"
#include "framework/ui/UIModule.h"
#include "player/ledger/LedgerSaves.h"
#include "player/ledger/PlayerConfig.h"
#include "player/save/SaveDataModule.h"
#include "player/ui/PageWidgets.h"
#include "foundation/LogSystem.h"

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
    SetActive(m_cardTemplate, false);
    SetActive(m_dragTemplate, false);
}

void UI_TowerPage::OnOpen() {
    if (CancleBtn) {
        CancleBtn->onClick().RemoveAllListeners();
        CancleBtn->onClick().AddListener([this] { OnCancel(); });
    }
    if (!m_listening) {
        EventModule::AddListener<E_GameEvent::SelectTower, &UI_TowerPage::OnSelectTowerHandle>(this);
        EventModule::AddListener<E_GameEvent::SelectTowerOver, &UI_TowerPage::OnSelectTowerOverHandle>(this);
        EventModule::AddListener<E_GameEvent::TowerUpgrade, &UI_TowerPage::OnTowerUpgradeHandle>(this);
        EventModule::AddListener<E_GameEvent::ChangeFourthTower, &UI_TowerPage::OnChangeFourthTowerHandle>(this);
        m_listening = true;
    }
}

void UI_TowerPage::OnShow() {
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

UI_TowerPage::Card& UI_TowerPage::CardAt(std::vector<Card>& list, size_t i, engine::GameObject* tmpl,
                                         engine::Transform* parent) {
    while (list.size() <= i) {
        Card c;
        if (tmpl != nullptr) {
            c.root = engine::GameObject::Instantiate(*tmpl, parent);
            c.root->SetName("Tower_" + std::to_string(list.size()));
            c.root->SetActive(true);
            c.TowerBtn = Find<UITweenButton>(c.root, "TowerBtn");
            c.ChangeBtn = Find<UITweenButton>(c.root, "ChangeBtn");
            c.ChangeObj = FindObject(c.root, "ChangeObj");
            c.MaskBtn = Find<UITweenButton>(c.root, "MaskBtn");
            c.TowerImage = Find<engine::Image>(c.root, "TowerImage");
            c.TowerPieceIcon = Find<engine::Image>(c.root, "TowerPieceIcon");
            c.ProgressBar = Find<engine::Image>(c.root, "ProgressBar");
            c.TowerName = Find<engine::Text>(c.root, "TowerName");
            c.LevelText = Find<engine::Text>(c.root, "LevelText");
            c.LockText = Find<engine::Text>(c.root, "LockText");
            c.ProgressText = Find<engine::Text>(c.root, "ProgressText");
            c.MaskObj = FindObject(c.root, "MaskObj");
            c.UPObj = FindObject(c.root, "UPObj");
            c.FullObj = FindObject(c.root, "FullObj");
            c.ProgressBarRoot = FindObject(c.root, "ProgressBarRoot");
            SetActive(c.ChangeObj, false);
        }
        const size_t index = list.size();
        const int which = &list == &m_CarryTowerCardList ? 0 : &list == &m_BagTowerCardList ? 1 : 2;
        if (c.TowerBtn) c.TowerBtn->onClick().AddListener([this, index, which] { OnTowerBtnClick(index, which); });
        if (c.MaskBtn) c.MaskBtn->onClick().AddListener([this, index, which] { OnMaskBtnClick(index, which); });
        if (c.ChangeBtn && which == 0)
            c.ChangeBtn->onClick().AddListener([this, index] { model.OnChangeBtnClick(static_cast<int>(index)); });
        list.push_back(c);
    }
    return list[i];
}

void UI_TowerPage::ShowCard(Card& card, const TowerData& data, int index, bool selected) {
    const cfg::Tables* t = PlayerConfig();
    const cfg::TowerConfig* row = t ? t->TblTower.GetOrDefault(data.TowerId) : nullptr;
    if (row == nullptr) {
        LogUtil::Error("防御塔配置文件不存在，对应id = " + std::to_string(data.TowerId));
        return;
    }
    card.data = data;
    card.carryIndex = index;
    card.selected = selected;
    if (card.TowerName) card.TowerName->SetText(LanguageUtil::GetText(row->Name));
    if (card.LevelText) card.LevelText->SetText("LV." + std::to_string(data.TowerLevel));
    if (card.TowerImage && !row->ResPath.empty()) card.TowerImage->SetSprite(row->ResPath);
    const bool locked = data.TowerType() == E_TowerLockType::Lock;
    SetActive(card.MaskObj, locked);
    if (locked && card.LockText) card.LockText->SetText(LanguageUtil::GetFormatText(row->UnlockTip, row->UnlockParam));
    if (selected && card.TowerPieceIcon) {
        if (const cfg::ItemConfig* item = t->TblItem.GetOrDefault(row->PieceId); item && !item->ResPath.empty())
            card.TowerPieceIcon->SetSprite(item->ResPath);
    }
    PieceProgress p = TowerPieceProgress(data);
    if (p.hasCost) {
        if (card.TowerPieceIcon) SetActive(card.TowerPieceIcon->gameObject(), p.shortOfPieces);
        if (card.ProgressBar) {
            SetActive(card.ProgressBar->gameObject(), p.shortOfPieces);
            card.ProgressBar->SetFillAmount(p.fill);
        }
        SetActive(card.UPObj, !p.shortOfPieces);
        SetActive(card.FullObj, !p.shortOfPieces);
        if (card.ProgressText) card.ProgressText->SetText(p.text);
    }
    if (row->IsGainTower) SetActive(card.ProgressBarRoot, false);
}

void UI_TowerPage::ShowCarryArea() {
    for (size_t i = 0; i < model.carry.size(); ++i)
        ShowCard(CardAt(m_CarryTowerCardList, i, m_cardTemplate, m_carryRoot), model.carry[i], static_cast<int>(i),
                 false);
    for (size_t i = model.carry.size(); i < m_CarryTowerCardList.size(); ++i)
        SetActive(m_CarryTowerCardList[i].root, false);
}

void UI_TowerPage::ShowBagArea() {
    for (size_t i = 0; i < model.bag.size(); ++i)
        ShowCard(CardAt(m_BagTowerCardList, i, m_cardTemplate, m_bagRoot), model.bag[i], -1, false);
    for (size_t i = model.bag.size(); i < m_BagTowerCardList.size(); ++i) SetActive(m_BagTowerCardList[i].root, false);
    SetActive(BagAreaObj, true);
    SetActive(SelectedAreaObj, false);
}

void UI_TowerPage::ShowSelectedArea(const TowerData& data) {
    SetActive(BagAreaObj, false);
    SetActive(SelectedAreaObj, true);
    ShowCard(CardAt(m_SelectedTowerCardList, 0, m_dragTemplate, m_selectedRoot), data, -1, true);
}

void UI_TowerPage::Refresh() {
    model.Show();
    ShowCarryArea();
    ShowBagArea();
}

void UI_TowerPage::OnCancel() {
    SetActive(SelectedAreaObj, false);
    SetActive(BagAreaObj, true);
    model.Cancel();  // broadcasts SelectTowerOver, then saves
}

void UI_TowerPage::OnTowerBtnClick(size_t listIndex, int which) {
    std::vector<Card>& list = which == 0 ? m_CarryTowerCardList : which == 1 ? m_BagTowerCardList : m_SelectedTowerCardList;
    if (listIndex >= list.size() || list[listIndex].selected) return;
    if (UIModule* ui = UIModule::Instance())
        ui->OpenPage<TowerData>(E_UIPageType::UI_CardInfo, true, list[listIndex].data).Forget();
}

void UI_TowerPage::OnMaskBtnClick(size_t listIndex, int which) {
    std::vector<Card>& list = which == 0 ? m_CarryTowerCardList : which == 1 ? m_BagTowerCardList : m_SelectedTowerCardList;
    if (listIndex >= list.size() || list[listIndex].data.TowerType() != E_TowerLockType::Lock) return;
    const cfg::Tables* t = PlayerConfig();
    const cfg::TowerConfig* row = t ? t->TblTower.GetOrDefault(list[listIndex].data.TowerId) : nullptr;
    if (row == nullptr) return;
    if (auto& show = TowerPageNeighbours::Get().showTips)
        show(LanguageUtil::GetFormatText(row->UnlockTip, row->UnlockParam), 2.0f);
}

void UI_TowerPage::OnSelectTowerHandle(const TowerData& data) {
    model.OnSelectTower(data);
    ShowSelectedArea(data);
    // Every carried card offers its slot.
    for (Card& c : m_CarryTowerCardList)
        if (c.carryIndex >= 0 && c.data.IsCarryed) SetActive(c.ChangeObj, true);
}

void UI_TowerPage::OnSelectTowerOverHandle() {
    for (Card& c : m_CarryTowerCardList) SetActive(c.ChangeObj, false);
    // The model saves the tower document when its selection ends.
    Refresh();
}

void UI_TowerPage::OnTowerUpgradeHandle(int, bool) {
    Refresh();
    LedgerSaves::Save(LedgerDoc::Tower);
}

void UI_TowerPage::OnChangeFourthTowerHandle() {
    Refresh();
    LedgerSaves::Save(LedgerDoc::Tower);
}
