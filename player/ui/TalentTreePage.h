// The talent tree page (UI_TalentTreePage, 2650) on the page base: one node
// per TblTalentTree row, cloned from the "TalentGrid" child template into
// "TalentContent", each showing its title, description and cost, its state
// (bought, waiting with the buy button, locked) and a grey buy button while
// the ledger cannot pay. A purchase plays on the bought node (its button
// swells and shrinks away); a second purchase waits until the last stage
// starts, and the nodes show their new states when it ends. The waiting
// node's back image stands out at 1.3 times its size. Opening the
// page closes the top menu and closing it opens the menu again; once four
// rows are bought the chain scrolls so the waiting node stays in view. The
// logic is TalentTreePageModel.
#pragma once

#include <vector>

#include "engine/core/GameObject.h"
#include "engine/ui/Graphic.h"
#include "framework/ui/UIButtons.h"
#include "framework/ui/UIPageBase.h"
#include "player/progression/TalentTree.h"

class TalentTreePage : public UIPageBase<> {
public:
    TalentTreePage() = default;
    TalentTreePage(const TalentTreePage& o) : UIPageBase<>(o) {}

    struct NodeView {
        engine::GameObject* root = nullptr;
        // The node's back image: scaled to 1.3 while the node waits to be bought.
        engine::Image* backImage = nullptr;
        engine::Text* titleText = nullptr;
        engine::Text* desText = nullptr;
        engine::Text* spendText = nullptr;
        engine::Text* stateText = nullptr;
        UITweenButton* unLockBtn = nullptr;
        engine::Image* icon = nullptr;      // the picture of the node's kind of bonus
        engine::Image* costIcon = nullptr;  // the item the buy button pays with
    };

    E_UIPageType PageType() const override { return E_UIPageType::UI_TalentTreePage; }
    void OnAwake() override;
    void OnOpen() override;
    void OnShow() override {}
    void OnHide() override {}
    void OnClose() override;

    // The waiting node's buy button.
    bool UnLockTalent();
    const std::vector<NodeView>& Nodes() const { return m_nodes; }
    // The container's position along the chain (its anchored y).
    float ContentY() const;
    TalentTreePageModel model;

private:
    void Redraw();
    void OnItemUpdate();
    // Moves the container over 0.5 s to where the bought count puts it.
    void MoveAllPanel();
    // The purchase animation on the node just bought (position `bought`).
    void PlayPurchase(int bought);
    TalentNodeState ShownState(size_t i) const;
    // Tweens are killed by target: the purchase is the page's, the scroll
    // has its own, so scrolling from the purchase does not end the purchase.
    const void* ScrollTarget() const { return &m_initY; }
    void SetContentY(float y);

    engine::GameObject* m_template = nullptr;
    engine::Transform* m_content = nullptr;
    std::vector<NodeView> m_nodes;
    bool m_listening = false;
    // While a purchase plays, the bought count the nodes still show; -1 otherwise.
    int m_shownNum = -1;
    bool m_haveInitPos = false;
    float m_initY = 0.0f;  // the container's y when the page was first built
};
