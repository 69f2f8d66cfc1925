// The tower collection page (UI_TowerPage, 20500) on the page base: the
// carried towers in "CarryRoot", the bag in "BagRoot" (UI_TowerCard objects
// taken from the scene-object pool of the "UI_TowerCard" template and reused
// by position), the selection area with the tower offered by the details
// page's Use button on a "UI_TowerCard_Drag" card, and the cancel button.
// The cards act on their own (details, unlock tip, swap, drag); the page
// redraws and saves when a selection ends or a tower is upgraded. The logic
// is TowerPageModel.
#pragma once

#include <vector>

#include "engine/core/GameObject.h"
#include "framework/ui/UIButtons.h"
#include "framework/ui/UIPageBase.h"
#include "player/pages/TowerPages.h"
#include "player/ui/PageWidgets.h"
#include "player/ui/UI_TowerCard.h"

namespace engine {
class ScrollRect;
}

class UI_TowerPage : public UIPageBase<> {
public:
    UI_TowerPage() = default;
    UI_TowerPage(const UI_TowerPage& o) : UIPageBase<>(o) {}

    E_UIPageType PageType() const override { return E_UIPageType::UI_TowerPage; }
    void OnAwake() override;
    void OnOpen() override;
    void OnShow() override;
    void OnHide() override {}
    void OnClose() override;
    void OnDestroy() override;

    void ShowCarryArea();
    void ShowBagArea();
    void ShowSelectedArea(const TowerData& data);

    const std::vector<UI_TowerCard*>& CarryCards() const { return m_CarryTowerCardList; }
    const std::vector<UI_TowerCard*>& BagCards() const { return m_BagTowerCardList; }
    const std::vector<UI_TowerCard*>& SelectedCards() const { return m_SelectedTowerCardList; }
    engine::GameObject* BagAreaObj = nullptr;
    engine::GameObject* SelectedAreaObj = nullptr;
    UITweenButton* CancleBtn = nullptr;
    TowerPageModel model;

private:
    // Card i of a list, or a new one from the template's pool under `parent`.
    UI_TowerCard* CardAt(std::vector<UI_TowerCard*>& list, size_t i, engine::GameObject* tmpl, engine::Transform* parent);
    void OnCancleBtnClick();
    void OnSelectTowerHandle(const TowerData& data);
    void OnSelectTowerOverHandle();
    void OnTowerUpgradeHandle(int towerId, bool carried);
    void OnChangeFourthTowerHandle();
    void RefreshAndSave();

    engine::GameObject* m_cardTemplate = nullptr;
    engine::GameObject* m_dragTemplate = nullptr;
    engine::Transform* m_carryRoot = nullptr;
    engine::Transform* m_bagRoot = nullptr;
    engine::Transform* m_selectedRoot = nullptr;
    engine::ScrollRect* m_carryScroll = nullptr;
    pagewidgets::PagePools m_pools;
    std::vector<UI_TowerCard*> m_CarryTowerCardList;
    std::vector<UI_TowerCard*> m_BagTowerCardList;
    std::vector<UI_TowerCard*> m_SelectedTowerCardList;
    bool m_listening = false;
};
