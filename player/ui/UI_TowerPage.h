// The tower collection page (UI_TowerPage, 20500) on the page base: the
// carried towers in "CarryRoot", the bag in "BagRoot" (cards cloned from the
// "UI_TowerCard" child and reused by position), the selection area with the
// tower offered by the details page's Use button on a "UI_TowerCard_Drag"
// clone, and the cancel button. A card's face opens UI_CardInfo; a carried
// card's swap button takes the offered tower into its slot. The logic is
// TowerPageModel.
#pragma once

#include <vector>

#include "engine/core/GameObject.h"
#include "engine/ui/Graphic.h"
#include "framework/ui/UIButtons.h"
#include "framework/ui/UIPageBase.h"
#include "player/pages/TowerPages.h"

class UI_TowerPage : public UIPageBase<> {
public:
    UI_TowerPage() = default;
    UI_TowerPage(const UI_TowerPage& o) : UIPageBase<>(o) {}

    struct Card {
        engine::GameObject* root = nullptr;
        UITweenButton* TowerBtn = nullptr;
        UITweenButton* ChangeBtn = nullptr;
        UITweenButton* MaskBtn = nullptr;
        engine::GameObject* ChangeObj = nullptr;
        engine::Image* TowerImage = nullptr;
        engine::Image* TowerPieceIcon = nullptr;
        engine::Image* ProgressBar = nullptr;
        engine::Text* TowerName = nullptr;
        engine::Text* LevelText = nullptr;
        engine::Text* LockText = nullptr;
        engine::Text* ProgressText = nullptr;
        engine::GameObject* MaskObj = nullptr;
        engine::GameObject* UPObj = nullptr;
        engine::GameObject* FullObj = nullptr;
        engine::GameObject* ProgressBarRoot = nullptr;
        TowerData data;
        int carryIndex = -1;
        bool selected = false;
    };

    E_UIPageType PageType() const override { return E_UIPageType::UI_TowerPage; }
    void OnAwake() override;
    void OnOpen() override;
    void OnShow() override;
    void OnHide() override {}
    void OnClose() override;

    const std::vector<Card>& CarryCards() const { return m_CarryTowerCardList; }
    const std::vector<Card>& BagCards() const { return m_BagTowerCardList; }
    const std::vector<Card>& SelectedCards() const { return m_SelectedTowerCardList; }
    engine::GameObject* BagAreaObj = nullptr;
    engine::GameObject* SelectedAreaObj = nullptr;
    UITweenButton* CancleBtn = nullptr;
    TowerPageModel model;

private:
    void ShowCarryArea();
    void ShowBagArea();
    void ShowSelectedArea(const TowerData& data);
    void Refresh();
    Card& CardAt(std::vector<Card>& list, size_t i, engine::GameObject* tmpl, engine::Transform* parent);
    void ShowCard(Card& card, const TowerData& data, int index, bool selected);
    void OnCancel();
    void OnTowerBtnClick(size_t listIndex, int which);
    void OnMaskBtnClick(size_t listIndex, int which);
    void OnSelectTowerHandle(const TowerData& data);
    void OnSelectTowerOverHandle();
    void OnTowerUpgradeHandle(int towerId, bool carried);
    void OnChangeFourthTowerHandle();

    engine::GameObject* m_cardTemplate = nullptr;
    engine::GameObject* m_dragTemplate = nullptr;
    engine::Transform* m_carryRoot = nullptr;
    engine::Transform* m_bagRoot = nullptr;
    engine::Transform* m_selectedRoot = nullptr;
    std::vector<Card> m_CarryTowerCardList;
    std::vector<Card> m_BagTowerCardList;
    std::vector<Card> m_SelectedTowerCardList;
    bool m_listening = false;
};
