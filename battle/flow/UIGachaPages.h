// The pages of the turn-based draws: three cards (UI_GachaPage, 20200) or
// three relics (UI_GachaRelicPage, 20101) to choose one from. Choosing closes
// the page and tells the draw phase which one was taken, with the keys of
// the three offered. Built in code: one slot per offered item, the item's
// picture, name and description.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "framework/ui/UIPageBase.h"

namespace cfg {
class CardConfig;
class RelicConfig;
}  // namespace cfg
namespace engine {
class GameObject;
class Text;
}  // namespace engine

class UI_GachaPage : public UIPageBase<std::vector<const cfg::CardConfig*>> {
public:
    UI_GachaPage() = default;
    UI_GachaPage(const UI_GachaPage& o) : UIPageBase<std::vector<const cfg::CardConfig*>>(o) {}

    E_UIPageType PageType() const override { return E_UIPageType::UI_GachaPage; }
    void OnAwake() override;
    void OnOpen(std::vector<const cfg::CardConfig*> cards) override;
    void OnShow() override;
    void OnHide() override {}
    void OnClose() override;

    // Takes the card of a slot: the page closes and SelectGachaCard is sent once.
    void Select(int slot);
    const std::vector<const cfg::CardConfig*>& Cards() const { return m_cards; }
    std::string TitleText() const;
    int ShownSlots() const;

private:
    std::vector<const cfg::CardConfig*> m_cards;
    std::vector<engine::WeakRef<engine::GameObject>> m_slots;
    engine::WeakRef<engine::Text> m_title;
    int m_chosen = -1;
    bool m_sent = false;
};

class UI_GachaRelicPage : public UIPageBase<std::vector<const cfg::RelicConfig*>> {
public:
    UI_GachaRelicPage() = default;
    UI_GachaRelicPage(const UI_GachaRelicPage& o) : UIPageBase<std::vector<const cfg::RelicConfig*>>(o) {}

    E_UIPageType PageType() const override { return E_UIPageType::UI_GachaRelicPage; }
    void OnAwake() override;
    void OnOpen(std::vector<const cfg::RelicConfig*> relics) override;
    void OnShow() override {}
    void OnHide() override {}
    void OnClose() override {}

    // Tapping a relic closes the page and sends SelectGachaRelic.
    void Select(int slot);
    // The offered keys, shared with the phase that opened the page.
    static std::vector<std::string>& OfferedKeys();

private:
    std::vector<const cfg::RelicConfig*> m_relics;
    std::vector<engine::WeakRef<engine::GameObject>> m_slots;
    bool m_sent = false;
};
