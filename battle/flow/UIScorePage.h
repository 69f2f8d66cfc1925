// The rating prompt (UI_ScorePage, 21500): opened over the settlement after a
// victory on level 3, 10 or 20 until the player has been rewarded for a
// rating. Five stars light up to the one tapped; confirming with four or five
// stars grants 300 gems and 3000 coins once (the grant and the record that it
// was granted are saved together), then the store page opens in the browser.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "framework/ui/UIPageBase.h"

namespace engine {
class GameObject;
}
class UITweenButton;
class UIItem_Small;
class UI_ScorePage;

// One star of the prompt: a button with its lit look (child "StarLight").
class StarItem : public engine::Component {
public:
    StarItem() = default;
    StarItem(const StarItem& o) : engine::Component(o) {}

    engine::WeakRef<engine::GameObject> StarLight;
    engine::WeakRef<UITweenButton> StarBtn;
    int m_Index = 0;  // 1-based
    engine::WeakRef<UI_ScorePage> m_Parent;

    void Awake() override;
    void OnStarBtnClick();
    void SetLit(bool lit);
    bool IsLit() const;
};

class UI_ScorePage : public UIPageBase<> {
public:
    UI_ScorePage() = default;
    UI_ScorePage(const UI_ScorePage& o)
        : UIPageBase<>(o), GoogleStoreUrl(o.GoogleStoreUrl), AppleStoreUrl(o.AppleStoreUrl) {}

    static constexpr const char* k_Gem = "IN00002";
    static constexpr int k_GemCount = 300;
    static constexpr const char* k_Coin = "IN00001";
    static constexpr int k_CoinCount = 3000;

    std::string GoogleStoreUrl;
    std::string AppleStoreUrl;  // not used
    std::vector<engine::WeakRef<StarItem>> StarItems;
    int m_StarIndex = 0;

    const std::string& StoreURL() const { return GoogleStoreUrl; }

    E_UIPageType PageType() const override { return E_UIPageType::UI_ScorePage; }
    void OnAwake() override;
    void OnOpen() override;
    void OnShow() override;
    void OnHide() override {}
    void OnClose() override {}

    // Lights the stars numbered up to `index` and keeps it as the rating.
    void Refresh(int index);
    void OnCancleBtnClick();
    void OnClickClsoe();
    void OnConfirmBtnClick();

    // Designer fields: "GoogleStoreUrl", "AppleStoreUrl".
    void ReadFields(engine::FieldReader& reader) override;

private:
    engine::WeakRef<UITweenButton> m_cancel, m_confirm;
    engine::WeakRef<UIItem_Small> m_reward1, m_reward2;
};
