// The item cell every reward list fills: the item's icon in its quality
// frame, the count written "x" and the number, and the fragment mark.
//
// Only what the lists rely on is here: ShowItem returns at once (the
// pictures follow by address), the count is set before it returns, a second
// call replaces everything shown, and an unknown item id shows only its count.
#pragma once

#include <string>

#include "config/records/ItemConfig.h"
#include "engine/core/Component.h"
#include "engine/ui/Graphic.h"
#include "framework/ui/UIButtons.h"
#include "player/ledger/ItemData.h"

class UIItem : public engine::Component {
public:
    UIItem() = default;
    UIItem(const UIItem& o) : engine::Component(o) {}

    engine::Image* ItemBg = nullptr;    // "ItemBg": the quality frame
    engine::Image* ItemIcon = nullptr;  // "ItemIcon"
    engine::Text* LevelText = nullptr;  // "LevelText": never written
    engine::Text* Count = nullptr;      // "Count"
    UITweenButton* ItemBtn = nullptr;   // "ItemBtn"
    engine::GameObject* FragmentObj = nullptr;  // "FragmentObj"
    int AmountCount = 0;
    std::string ResId;
    const cfg::ItemConfig* m_ItemConfig = nullptr;

    void Awake() override;
    void ShowItem(const std::string& resId, int count) { Internal_ShowItem(resId, count); }
    void ShowItem(const ItemData& itemData) { Internal_ShowItem(itemData.ResId, itemData.count); }
    void Internal_ShowItem(const std::string& resId, int count);
    void HideCountUI();
    void Show();
    void Hide();
};
