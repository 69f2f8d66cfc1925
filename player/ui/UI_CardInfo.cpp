#include "player/ui/UI_CardInfo.h"

#include "framework/events/EventModule.h"
#include "framework/localisation/LanguageUtil.h"
#include "player/ledger/PlayerConfig.h"
#include "player/progression/GameSystem_Tower.h"
#include "player/ui/PageWidgets.h"

using pagewidgets::Find;
using pagewidgets::FindObject;
using pagewidgets::SetActive;

void UI_CardInfo::OnAwake() {
    engine::GameObject* self = gameObject();
    TowerImage = Find<engine::Image>(self, "TowerImage");
    PieceIcon = Find<engine::Image>(self, "PieceIcon");
    CostIcon = Find<engine::Image>(self, "CostIcon");
    ProgressBar = Find<engine::Image>(self, "ProgressBar");
    Name = Find<engine::Text>(self, "Name");
    Desc = Find<engine::Text>(self, "Desc");
    LevelText = Find<engine::Text>(self, "LevelText");
    AtkText = Find<engine::Text>(self, "AtkText");
    AddAtkText = Find<engine::Text>(self, "AddAtkText");
    RangeText = Find<engine::Text>(self, "RangeText");
    AddRangeText = Find<engine::Text>(self, "AddRangeText");
    ProgressText = Find<engine::Text>(self, "ProgressText");
    UpCount = Find<engine::Text>(self, "UpCount");
    UpLevelBtn = Find<UITweenButton>(self, "UpLevelBtn");
    UseBtn = Find<UITweenButton>(self, "UseBtn");
    BackBtn = Find<UITweenButton>(self, "BackBtn");
    m_skillTemplate = FindObject(self, "SkillItem");
    if (auto* go = FindObject(self, "SkillContent")) m_skillContent = go->transform();
    SetActive(m_skillTemplate, false);
}

void UI_CardInfo::OnOpen(TowerData data) {
    if (UpLevelBtn) {
        UpLevelBtn->onClick().RemoveAllListeners();
        UpLevelBtn->onClick().AddListener([this] { OnUpLevelBtnClick(); });
    }
    if (UseBtn) {
        UseBtn->onClick().RemoveAllListeners();
        UseBtn->onClick().AddListener([this] { OnUseBtnClick(); });
    }
    if (BackBtn) {
        BackBtn->onClick().RemoveAllListeners();
        BackBtn->onClick().AddListener([this] { CloseSelf(); });
    }
    if (!m_listening) {
        EventModule::AddListener<E_GameEvent::TowerUpgrade, &UI_CardInfo::OnTowerUpgradeHandle>(this);
        m_listening = true;
    }
    if (!model.Open(data)) return;
    Redraw();
}

void UI_CardInfo::OnClose() {
    if (!m_listening) return;
    EventModule::RemoveListener<E_GameEvent::TowerUpgrade, &UI_CardInfo::OnTowerUpgradeHandle>(this);
    m_listening = false;
}

void UI_CardInfo::Redraw() {
    const cfg::TowerConfig* row = model.config;
    if (row == nullptr) return;
    const cfg::Tables* t = PlayerConfig();
    if (Name) Name->SetText(LanguageUtil::GetText(row->Name));
    if (Desc) Desc->SetText(LanguageUtil::GetText(row->Desc));
    if (TowerImage && !row->ResPath.empty()) TowerImage->SetSprite(row->ResPath);
    if (PieceIcon && t) {
        if (const cfg::ItemConfig* item = t->TblItem.GetOrDefault(row->PieceId); item && !item->ResPath.empty())
            PieceIcon->SetSprite(item->ResPath);
    }
    if (LevelText) LevelText->SetText(model.levelText);
    if (AtkText) AtkText->SetText(model.atkText);
    if (AddAtkText) AddAtkText->SetText(model.addAtkText);
    if (RangeText) RangeText->SetText(model.rangeText);
    if (AddRangeText) AddRangeText->SetText(model.addRangeText);
    if (ProgressText) ProgressText->SetText(model.progress.text);
    if (ProgressBar) {
        ProgressBar->SetFillAmount(model.progress.fill);
        SetActive(ProgressBar->gameObject(), model.upgradeShown);
    }
    if (UpCount) {
        UpCount->SetText(model.upCountText);
        UpCount->SetColor(model.upCountAffordable ? engine::Color{1, 1, 1, 1} : engine::Color{1, 0, 0, 1});
    }
    if (CostIcon && t) {
        GameSystem_Tower* tower = GameSystem_Tower::Instance();
        auto cost = tower ? tower->GetTowerUpgradeCost(model.record) : std::nullopt;
        if (cost && !cost->empty())
            if (const cfg::ItemConfig* item = t->TblItem.GetOrDefault((*cost)[0].Id); item && !item->ResPath.empty())
                CostIcon->SetSprite(item->ResPath);
    }
    if (UpLevelBtn) SetActive(UpLevelBtn->gameObject(), model.upgradeShown);
    if (UseBtn) {
        UseBtn->Interactable(model.useEnabled);
        if (auto* img = UseBtn->gameObject()->GetComponent<engine::Image>())
            img->SetColor(model.useEnabled ? engine::Color{1, 1, 1, 1} : engine::Color{0.5f, 0.5f, 0.5f, 1});
    }
    // Option cells, reused by position; cells beyond the tower's options are hidden.
    for (size_t i = 0; i < model.options.size(); ++i) {
        if (m_skillTemplate == nullptr) break;
        while (m_SkillItemList.size() <= i) {
            SkillCell c;
            c.root = engine::GameObject::Instantiate(*m_skillTemplate, m_skillContent);
            c.FourthMergeIcon = Find<engine::Image>(c.root, "FourthMergeIcon");
            c.MaskObj = FindObject(c.root, "MaskObj");
            c.LockText = Find<engine::Text>(c.root, "LockText");
            c.Desc = Find<engine::Text>(c.root, "Desc");
            c.Btn = c.root->GetComponent<UITweenButton>();
            const size_t index = m_SkillItemList.size();
            if (c.Btn) c.Btn->onClick().AddListener([this, index] { OnSkillClick(index); });
            m_SkillItemList.push_back(c);
        }
        SkillCell& c = m_SkillItemList[i];
        const cfg::FourthMergeConfig* opt = model.options[i];
        c.root->SetActive(true);
        if (c.FourthMergeIcon && !opt->ResPath.empty()) c.FourthMergeIcon->SetSprite(opt->ResPath);
        if (c.Desc) c.Desc->SetText(LanguageUtil::GetText(opt->Desc));
        const bool locked = model.OptionLocked(static_cast<int>(i));
        SetActive(c.MaskObj, locked);
        if (locked && c.LockText) c.LockText->SetText(LanguageUtil::GetFormatText("Tower_Tip1", opt->UnlockLevel));
    }
    for (size_t i = model.options.size(); i < m_SkillItemList.size(); ++i) SetActive(m_SkillItemList[i].root, false);
}

void UI_CardInfo::OnUpLevelBtnClick() {
    lastUpgrade = model.OnUpLevelBtnBtnClick();
    Redraw();
}

void UI_CardInfo::OnUseBtnClick() {
    if (!model.useEnabled) return;
    model.OnUseBtnBtnClick();
    CloseSelf();
}

void UI_CardInfo::OnSkillClick(size_t i) {
    if (i >= model.options.size() || !model.OptionLocked(static_cast<int>(i))) return;
    if (auto& show = TowerPageNeighbours::Get().showTips)
        show(LanguageUtil::GetFormatText("Tower_Tip1", model.options[i]->UnlockLevel), 3.0f);
}

void UI_CardInfo::OnTowerUpgradeHandle(int towerId, bool) {
    if (towerId != model.record.TowerId) return;
    model.ShowTowerUpLevelProgress();
    Redraw();
}
