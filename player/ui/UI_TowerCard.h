// The cards of the tower page. UI_TowerCard shows one tower of the carry or
// bag area: its face opens the details page, the cover of a locked tower
// tells how it unlocks, and while a tower is offered for a carry slot a
// carried card pulses its attention tween and offers its swap button.
// UI_TowerCard_Drag is the selected card of the selection area: it can be
// dragged, and dropping it on a button (a carry card's swap button) clicks
// that button. Each card listens to SelectTower and SelectTowerOver from its
// creation to its destruction.
#pragma once

#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/TweenPlayer.h"
#include "framework/ui/UIButtons.h"
#include "player/save/SaveRecords.h"

namespace cfg {
struct TowerConfig;
}

class UI_TowerCard : public engine::Component {
public:
    UI_TowerCard() = default;
    UI_TowerCard(const UI_TowerCard& o) : engine::Component(o) {}

    // Controls, found by name below the card.
    UITweenButton* TowerBtn = nullptr;
    engine::Image* TowerImage = nullptr;
    engine::Text* TowerName = nullptr;
    engine::Text* LevelText = nullptr;
    engine::GameObject* MaskObj = nullptr;
    engine::Text* LockText = nullptr;
    UITweenButton* MaskBtn = nullptr;
    engine::Image* TowerPieceIcon = nullptr;
    engine::Image* ProgressBar = nullptr;
    engine::GameObject* ProgressBarRoot = nullptr;
    engine::Text* ProgressText = nullptr;
    engine::GameObject* UPObj = nullptr;
    engine::GameObject* FullObj = nullptr;
    engine::TweenPlayer* AttentionTween = nullptr;  // on the card's own object
    engine::GameObject* ChangeObj = nullptr;
    UITweenButton* ChangeBtn = nullptr;
    engine::CanvasGroup* CG = nullptr;
    engine::Text* CurrencyCount = nullptr;

    // State.
    TowerData m_TowerData;
    TowerData m_ChangeTowerData;
    const cfg::TowerConfig* m_TowerConfig = nullptr;
    int m_CarryIndex = -1;
    bool m_IsSelected = false;
    engine::Vector3 m_StartPos;

    void ShowCardInfo(const TowerData& data, int index, bool isSelect);
    void ShowTowerUpLevelProgress();
    void OnTowerBtnClick();
    void OnMaskBtnClick();
    void OnChangeBtnClick();
    void OnSelectTowerHandle(const TowerData& offered);
    void OnSelectTowerOverHandle();
    // The drag steps; only the draggable card receives pointer drags.
    void OnBeginDrag(engine::PointerEventData& e);
    void OnDrag(engine::PointerEventData& e);
    void OnEndDrag(engine::PointerEventData& e);

    void Awake() override;
    void OnDestroy() override;

protected:
    // The differences of the draggable card.
    virtual bool IsDragCard() const { return false; }

private:
    bool m_listening = false;
};

class UI_TowerCard_Drag : public UI_TowerCard,
                          public engine::IBeginDragHandler,
                          public engine::IDragHandler,
                          public engine::IEndDragHandler {
public:
    UI_TowerCard_Drag() = default;
    UI_TowerCard_Drag(const UI_TowerCard_Drag& o) : UI_TowerCard(o) {}

    void OnBeginDrag(engine::PointerEventData& e) override { UI_TowerCard::OnBeginDrag(e); }
    void OnDrag(engine::PointerEventData& e) override { UI_TowerCard::OnDrag(e); }
    void OnEndDrag(engine::PointerEventData& e) override { UI_TowerCard::OnEndDrag(e); }

protected:
    bool IsDragCard() const override { return true; }
};

// Clicks the button an object belongs to (the nearest UITweenButton or
// engine Button from it up its parents), as a tap there would; false when
// there is none or it does not take clicks now.
bool ClickButtonAt(engine::GameObject* hit);
