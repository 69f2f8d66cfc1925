/*
 * Shows one tower on a card and turns taps, drags and selection events into page actions. Awake
 * finds the controls and registers the listeners, and ShowCardInfo then stores the tower, its
 * config row, slot index and selected flag that the handlers read. While a tower is offered, a
 * carried card keeps it in m_ChangeTowerData, and its change button passes both towers to
 * TowerPageModel::Swap. A drag ends in ClickButtonAt on whatever lies under the pointer, so a drop
 * takes the same path as a tap on that button.
 */
#include "player/ui/UI_TowerCard.h"

#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "foundation/LogSystem.h"
#include "framework/events/EventModule.h"
#include "framework/localisation/LanguageUtil.h"
#include "framework/ui/UIModule.h"
#include "player/ledger/PlayerConfig.h"
#include "player/pages/TowerPages.h"
#include "player/ui/PageWidgets.h"

using pagewidgets::Bind;
using pagewidgets::Find;
using pagewidgets::FindObject;
using pagewidgets::SetActive;

// Walks from the hit object up through its parents, because a raycast may hit an image or text
// below the button. Disabled buttons are passed over, and a null hit gives false. On one object a
// UITweenButton wins over an engine Button.
bool ClickButtonAt(engine::GameObject* hit) {
    for (engine::Transform* t = hit ? hit->transform() : nullptr; t != nullptr; t = t->parent()) {
        engine::GameObject* go = t->gameObject();
        if (auto* b = go->GetComponent<UITweenButton>(); b && b->isActiveAndEnabled()) {
            // A button that is enabled but not interactable ends the search, so the click does not
            // fall through to an outer button.
            if (!b->Interactable()) return false;
            b->Click();
            return true;
        }
        if (auto* b = go->GetComponent<engine::Button>(); b && b->isActiveAndEnabled()) {
            if (!b->IsInteractable()) return false;
            b->onClick.Invoke();
            return true;
        }
    }
    return false;
}

void UI_TowerCard::Awake() {
    engine::GameObject* self = gameObject();
    TowerBtn = Find<UITweenButton>(self, "TowerBtn");
    TowerImage = Find<engine::Image>(self, "TowerImage");
    TowerName = Find<engine::Text>(self, "TowerName");
    LevelText = Find<engine::Text>(self, "LevelText");
    MaskObj = FindObject(self, "MaskObj");
    LockText = Find<engine::Text>(self, "LockText");
    MaskBtn = Find<UITweenButton>(self, "MaskBtn");
    TowerPieceIcon = Find<engine::Image>(self, "TowerPieceIcon");
    ProgressBar = Find<engine::Image>(self, "ProgressBar");
    ProgressBarRoot = FindObject(self, "ProgressBarRoot");
    ProgressText = Find<engine::Text>(self, "ProgressText");
    UPObj = FindObject(self, "UPObj");
    FullObj = FindObject(self, "FullObj");
    AttentionTween = self->GetComponent<engine::TweenPlayer>();
    ChangeObj = FindObject(self, "ChangeObj");
    ChangeBtn = Find<UITweenButton>(self, "ChangeBtn");
    CG = self->GetComponent<engine::CanvasGroup>();
    CurrencyCount = Find<engine::Text>(self, "CurrencyCount");
    SetActive(ChangeObj, false);

    Bind(TowerBtn, [this] { OnTowerBtnClick(); });
    Bind(ChangeBtn, [this] { OnChangeBtnClick(); });
    Bind(MaskBtn, [this] { OnMaskBtnClick(); });
    EventModule::AddListener<E_GameEvent::SelectTower, &UI_TowerCard::OnSelectTowerHandle>(this);
    EventModule::AddListener<E_GameEvent::SelectTowerOver, &UI_TowerCard::OnSelectTowerOverHandle>(this);
    m_listening = true;
}

void UI_TowerCard::OnDestroy() {
    // The flag is set at the end of Awake, so a card destroyed without having been awake has
    // nothing to remove.
    if (!m_listening) return;
    EventModule::RemoveListener<E_GameEvent::SelectTower, &UI_TowerCard::OnSelectTowerHandle>(this);
    EventModule::RemoveListener<E_GameEvent::SelectTowerOver, &UI_TowerCard::OnSelectTowerOverHandle>(this);
    m_listening = false;
}

void UI_TowerCard::ShowCardInfo(const TowerData& data, int index, bool isSelect) {
    const cfg::Tables* t = PlayerConfig();
    const cfg::TowerConfig* row = t ? t->TblTower.GetOrDefault(data.TowerId) : nullptr;
    // Without a config row the card returns before changing state and keeps showing its former
    // tower. Past this point t is known to be non-null, which the item lookup below relies on.
    if (row == nullptr) {
        LogUtil::Error("防御塔配置文件不存在，对应id = " + std::to_string(data.TowerId));
        return;
    }
    m_TowerConfig = row;
    m_TowerData = data;
    // The index is the carry slot, or -1 for a card outside the carry area. The selected flag
    // turns off the details tap and turns on dragging.
    m_CarryIndex = index;
    m_IsSelected = isSelect;
    if (TowerName) TowerName->SetText(LanguageUtil::GetText(row->Name));
    if (LevelText) LevelText->SetText("LV." + std::to_string(data.TowerLevel));
    if (TowerImage && !row->ResPath.empty()) TowerImage->SetSprite(row->ResPath);
    const bool locked = data.TowerType() == E_TowerLockType::Lock;
    SetActive(MaskObj, locked);
    if (locked && LockText) LockText->SetText(LanguageUtil::GetFormatText(row->UnlockTip, row->UnlockParam));
    if (IsDragCard() && TowerPieceIcon) {
        if (const cfg::ItemConfig* item = t->TblItem.GetOrDefault(row->PieceId); item && !item->ResPath.empty())
            TowerPieceIcon->SetSprite(item->ResPath);
    }
    ShowTowerUpLevelProgress();
    // Cards are reused for other towers, so a scale left over from the attention pulse is put back
    // to one.
    if (AttentionTween) AttentionTween->transform()->SetLocalScale(engine::Vector3::one());
}

void UI_TowerCard::ShowTowerUpLevelProgress() {
    pagewidgets::ShowPieceProgress(TowerPieceProgress(m_TowerData), TowerPieceIcon, ProgressBar, UPObj, FullObj,
                                   ProgressText);
    if (!IsDragCard() && m_TowerConfig && m_TowerConfig->IsGainTower) SetActive(ProgressBarRoot, false);
}

void UI_TowerCard::OnTowerBtnClick() {
    // The selected card is there to be dragged, so a tap on its face opens nothing. A null config
    // means no tower has been shown yet.
    if (m_IsSelected || m_TowerConfig == nullptr) return;
    if (UIModule* ui = UIModule::Instance())
        ui->OpenPage<TowerData>(E_UIPageType::UI_CardInfo, true, m_TowerData).Forget();
}

void UI_TowerCard::OnMaskBtnClick() {
    if (m_TowerConfig == nullptr || m_TowerData.TowerType() != E_TowerLockType::Lock) return;
    if (auto& show = TowerPageNeighbours::Get().showTips)
        show(LanguageUtil::GetFormatText(m_TowerConfig->UnlockTip, m_TowerConfig->UnlockParam), 2.0f);
}

void UI_TowerCard::OnChangeBtnClick() {
    if (m_ChangeTowerData.TowerId == 0) return;  // nothing offered
    // The slot index and the tower in that slot come from the last ShowCardInfo, the incoming
    // tower from the last SelectTower event.
    TowerPageModel::Swap(m_CarryIndex, m_TowerData, m_ChangeTowerData, !IsDragCard());
}

void UI_TowerCard::OnSelectTowerHandle(const TowerData& offered) {
    // Bag cards and the selected card are shown with index -1 and drop out here, even if their
    // tower is marked as carried.
    if (m_CarryIndex < 0 || !m_TowerData.IsCarryed) return;
    if (AttentionTween) AttentionTween->Restart();
    SetActive(ChangeObj, true);
    m_ChangeTowerData = offered;
}

void UI_TowerCard::OnSelectTowerOverHandle() {
    if (!m_TowerData.IsCarryed) return;
    if (AttentionTween) {
        // Pausing alone would leave the card at whatever size the pulse had reached, so the tween
        // is also rewound and the scale set to one.
        AttentionTween->Pause();
        AttentionTween->Goto(0.0f);
        AttentionTween->transform()->SetLocalScale(engine::Vector3::one());
    }
    SetActive(ChangeObj, false);
}

void UI_TowerCard::OnBeginDrag(engine::PointerEventData&) {
    if (!m_IsSelected) return;
    m_StartPos = transform()->position();
    // The dragged card lies under the pointer. With its raycasts off, the pointer's raycast
    // reaches the button beneath, which OnEndDrag needs to find.
    if (CG) CG->blocksRaycasts = false;
}

void UI_TowerCard::OnDrag(engine::PointerEventData& e) {
    if (!m_IsSelected) return;
    auto* rect = dynamic_cast<engine::RectTransform*>(transform());
    if (rect == nullptr) return;
    // Pointer pixels to canvas units, so the card stays under the finger.
    float scale = 1.0f;
    if (engine::Canvas* c = gameObject()->GetComponentInParent<engine::Canvas>()) {
        // With a root scale factor of 2, a pointer move of 30 pixels shifts the card by 15 canvas
        // units. A missing canvas or a factor of zero leaves the scale at 1, which also avoids a
        // division by zero.
        if (engine::Canvas* root = c->rootCanvas(); root && root->scaleFactor() > 0.0f) scale = root->scaleFactor();
    }
    rect->SetAnchoredPosition(rect->anchoredPosition() + e.delta * (1.0f / scale));
}

void UI_TowerCard::OnEndDrag(engine::PointerEventData& e) {
    if (!m_IsSelected) return;
    // The click can lead to a swap and a redraw or close of the page, so the weak reference is
    // taken first and checked before the card is touched again.
    engine::WeakRef<engine::GameObject> self = gameObject();
    ClickButtonAt(e.pointerCurrentRaycast.gameObject);
    if (self.Get() == nullptr || IsDestroyed()) return;  // the click took the page away
    // The card goes back to its start whether or not the drop hit a button, and takes raycasts
    // again so that it can be picked up for another drag.
    transform()->SetPosition(m_StartPos);
    if (CG) CG->blocksRaycasts = true;
}
