// A tower's fourth-merge option shown as a cell: its icon and background, the
// lock cover with the unlock level, and the used / selected marks of a
// selectable list. A tap on an unlocked option announces it
// (SelectFourthTower and the cell's OnClick); a tap on a locked one tells the
// level that unlocks it. UI_SkillItem is the details page's option row: the
// cell plus its description, and a tap anywhere on the row taps the cell.
#pragma once

#include <string>

#include "engine/core/GameObject.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UIEvent.h"
#include "framework/ui/UIButtons.h"
#include "player/pages/TowerPages.h"

class UI_TowerFourthMerge : public engine::Component {
public:
    UI_TowerFourthMerge() = default;
    UI_TowerFourthMerge(const UI_TowerFourthMerge& o) : engine::Component(o) {}

    UITweenButton* FourthMergeBtn = nullptr;
    engine::Image* FourthMergeIcon = nullptr;
    engine::Image* BigFourthMergeIcon = nullptr;
    engine::Image* BgIcon = nullptr;
    engine::Image* BigBgIcon = nullptr;
    engine::GameObject* SelectedObj = nullptr;
    engine::GameObject* SelectedObj2 = nullptr;
    engine::GameObject* UsedObj = nullptr;
    engine::GameObject* MaskObj = nullptr;
    engine::GameObject* Line = nullptr;
    engine::Text* LockText = nullptr;

    int m_Index = 0;
    int m_FourthMergeId = 0;
    TowerData m_TowerData;
    bool m_HasUnlock = false;
    const cfg::FourthMergeConfig* config = nullptr;
    engine::UIEvent<int, int> OnClick;  // (option id, option index)

    // The option cell of the details page.
    void ShowSkil(int fourthMergeId, const TowerData& data);
    // The cell of a selectable option list (option `index`).
    void ShowFourthMergeInfo(int fourthMergeId, const TowerData& data, int index, bool isSkill);
    // Marks the option chosen when `index` is this cell's (unlocked cells only).
    void RefreshFourthMerge(int index);
    void OnFourthMergeBtnClick();

    void Awake() override;
    void OnDestroy() override;

private:
    void Apply(const FourthMergeView& view);
    void OnSelectFourthTowerHandle(int) {}  // the cells only announce the choice
    bool m_listening = false;
};

class UI_SkillItem : public engine::Component, public engine::IPointerClickHandler {
public:
    UI_SkillItem() = default;
    UI_SkillItem(const UI_SkillItem& o) : engine::Component(o) {}

    UI_TowerFourthMerge* towerFourthMerge = nullptr;
    engine::Text* desc = nullptr;

    void Awake() override;
    void OnPointerClick(engine::PointerEventData& e) override;
};
