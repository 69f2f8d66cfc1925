/*
 * Draws the tower details from CardInfoModel. OnAwake finds the widgets, OnOpen loads the model
 * and hooks up buttons, events and the animation, and OnShow draws; OnClose takes the event and
 * animation hooks off again. An upgrade click only asks the model and plays the effects, while new
 * numbers are drawn when the TowerUpgrade event arrives.
 */
#include "player/ui/UI_CardInfo.h"

#include "foundation/AudioUtil.h"
#include "foundation/UIRectUtil.h"
#include "framework/events/EventModule.h"
#include "framework/localisation/LanguageUtil.h"
#include "player/ledger/PlayerConfig.h"
#include "player/ui/PageWidgets.h"

using pagewidgets::Bind;
using pagewidgets::Find;
using pagewidgets::FindObject;
using pagewidgets::SetActive;

void UI_CardInfo::OnAwake() {
    engine::GameObject* self = gameObject();
    TowerIcon = Find<engine::Image>(self, "TowerIcon");
    LevelText = Find<engine::Text>(self, "LevelText");
    TowerName = Find<engine::Text>(self, "TowerName");
    Desc = Find<engine::Text>(self, "Desc");
    AtkText = Find<engine::Text>(self, "AtkText");
    AddAtkText = Find<engine::Text>(self, "AddAtkText");
    RangeText = Find<engine::Text>(self, "RangeText");
    AddRangeText = Find<engine::Text>(self, "AddRangeText");
    SkillContent = FindObject(self, "SkillContent");
    SkillItem = FindObject(self, "UI_SkillItem");
    UpLevelBtn = Find<UITweenButton>(self, "UpLevelBtn");
    UseBtn = Find<UITweenButton>(self, "UseBtn");
    UpCount = Find<engine::Text>(self, "UpCount");
    TowerPiece = Find<engine::Image>(self, "TowerPiece");
    ProgressBar = Find<engine::Image>(self, "ProgressBar");
    ProgressText = Find<engine::Text>(self, "ProgressText");
    Tip = FindObject(self, "Tip");
    FullObj = FindObject(self, "FullObj");
    ProgressRoot = FindObject(self, "ProgressRoot");
    UpLevelAni = Find<engine::SkeletonGraphic>(self, "UpLevelAni");
    LayoutIcon = FindObject(self, "LayoutIcon");
    BackBtn = Find<UITweenButton>(self, "BackBtn");
    // Only the copies made in ShowFourthMergeInfo are meant to be seen, so the template itself is
    // hidden.
    SetActive(SkillItem, false);
}

void UI_CardInfo::OnOpen(TowerData data) {
    // The model is loaded first because the rest of the page, OnShow included, reads from it.
    const bool found = model.Open(data);
    Bind(UpLevelBtn, [this] { OnUpLevelBtnBtnClick(); });
    Bind(UseBtn, [this] { OnUseBtnBtnClick(); });
    Bind(BackBtn, [this] { CloseSelf(); });
    // The flag pairs each registration with one removal: opening again without a close in between
    // adds no second listener.
    if (!m_listening) {
        EventModule::AddListener<E_GameEvent::SelectFourthTower, &UI_CardInfo::OnSelectFourthTowerHandle>(this);
        EventModule::AddListener<E_GameEvent::TowerUpgrade, &UI_CardInfo::OnTowerUpgradeHandle>(this);
        m_listening = true;
    }
    if (UpLevelAni) {
        // Zero stands for no listener, so a repeated open does not register a second callback.
        if (m_aniListener == 0)
            m_aniListener = UpLevelAni->state.AddCompleteListener(
                [this](int, const engine::SkeletonTrack&) { OnUpLevelAniComplete(); });
        SetActive(UpLevelAni->gameObject(), false);
    }
    // model.config is dereferenced only when the model found the tower.
    if (found) SetActive(ProgressRoot, !model.config->IsGainTower);
}

void UI_CardInfo::OnShow() {
    const cfg::TowerConfig* row = model.config;
    if (row == nullptr) return;  // logged when opened
    if (UpLevelBtn) SetActive(UpLevelBtn->gameObject(), model.upgradeShown);
    if (TowerName) TowerName->SetText(LanguageUtil::GetText(row->Name));
    if (Desc) Desc->SetText(LanguageUtil::GetText(row->Desc));
    if (TowerIcon && !row->ResPath.empty()) TowerIcon->SetSprite(row->ResPath);
    ShowTowerUpLevelProgress();
    ShowTowerProp();
    ShowFourthMergeInfo();
    if (UseBtn) {
        UseBtn->Interactable(model.useEnabled);
        UIUtil::SetGrayColor(!model.useEnabled, UseBtn->gameObject()->GetComponent<engine::Image>());
    }
}

void UI_CardInfo::OnClose() {
    if (m_listening) {
        EventModule::RemoveListener<E_GameEvent::SelectFourthTower, &UI_CardInfo::OnSelectFourthTowerHandle>(this);
        EventModule::RemoveListener<E_GameEvent::TowerUpgrade, &UI_CardInfo::OnTowerUpgradeHandle>(this);
        m_listening = false;
    }
    if (UpLevelAni) {
        // The callback captures this page, so it is removed on close, and the id goes back to zero
        // so that the next open registers again.
        if (m_aniListener != 0) UpLevelAni->state.RemoveCompleteListener(m_aniListener);
        m_aniListener = 0;
        SetActive(UpLevelAni->gameObject(), false);
    }
}

// m_SkillItemList points at rows taken from these pools. They outlive a close so the next open can
// reuse them, and are released only here.
void UI_CardInfo::OnDestroy() { m_pools.Release(); }

void UI_CardInfo::ShowTowerUpLevelProgress() {
    if (LevelText) LevelText->SetText(model.levelText);
    pagewidgets::ShowPieceProgress(model.progress, TowerPiece, ProgressBar, Tip, FullObj, ProgressText);
    // Without an upgrade count the text and its colour stay as they were. White means the cost can
    // be paid, red that it cannot.
    if (model.hasUpCount && UpCount) {
        UpCount->SetText(model.upCountText);
        UpCount->SetColor(model.upCountAffordable ? engine::Color{1, 1, 1, 1} : engine::Color{1, 0, 0, 1});
    }
}

void UI_CardInfo::ShowTowerProp() {
    if (AtkText) AtkText->SetText(model.atkText);
    if (AddAtkText) AddAtkText->SetText(model.addAtkText);
    if (RangeText) RangeText->SetText(model.rangeText);
    if (AddRangeText) AddRangeText->SetText(model.addRangeText);
}

void UI_CardInfo::ShowFourthMergeInfo() {
    const std::vector<int>& ids = model.m_FourthMergeIndexs;
    const cfg::Tables* t = PlayerConfig();
    size_t shown = 0;
    for (size_t i = 0; i < ids.size(); ++i) {
        // The list only grows, and row i serves option i. If the first tower has three options,
        // three rows are taken; a later tower with two reuses rows 0 and 1, and the last loop
        // hides row 2.
        if (i >= m_SkillItemList.size()) {
            engine::GameObject* go = m_pools.Take(SkillItem, SkillContent ? SkillContent->transform() : nullptr);
            UI_SkillItem* item = go ? go->GetComponent<UI_SkillItem>() : nullptr;
            // No copy, or a copy without the component, ends the drawing; shown then still counts
            // just the rows filled so far.
            if (item == nullptr) break;
            m_SkillItemList.push_back(item);
        }
        UI_SkillItem* item = m_SkillItemList[i];
        // A reused row may have been hidden for an earlier tower with fewer options.
        SetActive(item->gameObject(), true);
        if (item->towerFourthMerge) item->towerFourthMerge->ShowSkil(ids[i], model.record);
        // The description follows the option also when a kept row shows another tower.
        const cfg::FourthMergeConfig* row = t ? t->TblFourthMerge.GetOrDefault(ids[i]) : nullptr;
        if (item->desc && row) item->desc->SetText(LanguageUtil::GetText(row->Desc));
        shown = i + 1;
    }
    // Rows beyond this tower's options belong to an earlier tower.
    for (size_t i = shown; i < m_SkillItemList.size(); ++i) SetActive(m_SkillItemList[i]->gameObject(), false);
}

void UI_CardInfo::OnUpLevelBtnBtnClick() {
    lastUpgrade = model.OnUpLevelBtnBtnClick();
    // Any other result ends here without animation or sound, and stays readable in lastUpgrade.
    if (lastUpgrade != CardInfoModel::UpgradeResult::Upgraded) return;
    if (UpLevelAni) {
        // OnClose and OnUpLevelAniComplete hide this view, so it has to be switched on before each
        // play.
        SetActive(UpLevelAni->gameObject(), true);
        UpLevelAni->state.SetAnimation(0, "animation", true);
    }
    AudioUtil::PlayOneShot("SFX_LevelUp", 0.15f);
}

void UI_CardInfo::OnUseBtnBtnClick() {
    // The method is public and can be called without the button, so the disabled state is checked
    // here too.
    if (!model.useEnabled) return;
    model.OnUseBtnBtnClick();
    CloseSelf();
}

void UI_CardInfo::OnTowerUpgradeHandle(int towerId, bool carried) {
    // The event is sent for other towers as well; only the one on display matters. The model is
    // updated before the three draw methods because they read its texts.
    if (towerId != model.record.TowerId) return;
    model.OnTowerUpgrade(towerId, carried);
    ShowTowerUpLevelProgress();
    ShowTowerProp();
    ShowFourthMergeInfo();
}

void UI_CardInfo::OnUpLevelAniComplete() {
    if (UpLevelAni) SetActive(UpLevelAni->gameObject(), false);
}
