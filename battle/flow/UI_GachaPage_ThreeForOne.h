// The three-for-one pick page (UI_GachaPage_ThreeForOne, 20900): between waves
// it shows the three cards the draw offers; the player takes one, redraws the
// offer by a rewarded advertisement (from then on only cards of quality 2 and
// up), or takes all offered cards by another advertisement. Each taken card
// adds its buff battle-wide with one layer and is counted by its type. The
// page holds one world pause while it is open, released on close or
// destruction; it closes when the chosen card's select clip has played.
//
// Layout: "Cards" (the flip-in clip) holds the slots "Card_1" to "Card_3",
// each with its select and hide clips; a slot holds its card view
// ("GachaCard"), made once and refilled on later openings.
#pragma once

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Object.h"
#include "framework/ui/UIPageBase.h"

namespace cfg {
class GachaCardConfig;
}
namespace engine {
class ClipAnimation;
class GameObject;
class Image;
class Text;
class Button;
}  // namespace engine
class UI_GachaPage_ThreeForOne;

// One card on the page.
class UI_GachaCard : public engine::Component {
public:
    UI_GachaCard() = default;
    UI_GachaCard(const UI_GachaCard& o) : engine::Component(o) {}

    engine::Button* CardBtn = nullptr;
    engine::Image* BG = nullptr;
    engine::Image* Icon = nullptr;
    engine::Text* DescText = nullptr;
    engine::Text* NameText = nullptr;

    // Builds the card's widgets on its object (a 320 x 560 card).
    void Build();
    void ShowGachaCard(const cfg::GachaCardConfig* gachaCard, UI_GachaPage_ThreeForOne* parent, int index);
    void OnCardBtnClick();
    const cfg::GachaCardConfig* Config() const { return m_GachaCardConfig; }
    int Index() const { return m_Index; }

private:
    engine::Image* m_Frame = nullptr;  // the border in the level's colour
    engine::WeakRef<UI_GachaPage_ThreeForOne> m_ParentPage;
    const cfg::GachaCardConfig* m_GachaCardConfig = nullptr;
    int m_Index = 0;
};

class UI_GachaPage_ThreeForOne : public UIPageBase<int, int> {
public:
    static constexpr int kSlots = 3;
    static constexpr const char* kSelectClip = "UI_Card_Select";
    static constexpr const char* kHideClip = "UI_Card_Hide";
    static constexpr const char* kFlipClip = "UI_Card_Flip";
    static constexpr const char* kVfxClip = "UI_Gacha_Vfx";
    static constexpr const char* kGreyMaterial = "UIGray";

    UI_GachaPage_ThreeForOne() = default;
    UI_GachaPage_ThreeForOne(const UI_GachaPage_ThreeForOne& o) : UIPageBase<int, int>(o) {}

    E_UIPageType PageType() const override { return E_UIPageType::UI_GachaPage_ThreeForOne; }
    void OnAwake() override;
    void OnOpen(int minQuality, int maxQuality) override;
    void OnShow() override;
    void OnHide() override {}
    void OnClose() override;
    void OnDestroy() override;
    void Update() override;

    void ShowGachaCard();
    void ShowButtonState();
    void OnCardSelected(int index);
    void OnGetAllCard();
    void SendGachaPageClose(bool isGetAll, int index);
    void OnRefreshBtnClick();
    void OnGetAllBtnClick();
    void AdsRefreshBtn(bool isSuccess);
    void AdsGetAllBtn(bool isSuccess);
    // Adds a card's buff battle-wide (one layer) and counts its type; a card
    // without a buff applies nothing.
    static void ApplyCard(const cfg::GachaCardConfig& card);
    // Opens the page with a quality range (input blocked while it loads, not
    // awaited). While the page is open (a card that grants an extra pick is
    // being taken) the request waits and the page opens again the frame after
    // it closed, so no pick is lost.
    static void RequestOpen(int minQuality, int maxQuality);
    static bool IsOpen() { return s_open; }
    static size_t PendingOpens() { return s_pending.size(); }
    static void ResetForTests() {
        s_open = false;
        s_pending.clear();
    }

    // ---- designer fields ----
    engine::ClipAnimation* FilpAnim = nullptr;
    std::vector<engine::ClipAnimation*> CardAnims;
    std::vector<engine::GameObject*> CardPos;
    engine::Text* TitleTxt = nullptr;
    engine::Button* RefreshBtn = nullptr;
    engine::Image* RefreshImg = nullptr;
    engine::Text* RefreshText = nullptr;
    engine::Button* GetAllBtn = nullptr;
    engine::Image* GetAllImg = nullptr;
    engine::Text* GetAllText = nullptr;
    engine::ClipAnimation* vfx = nullptr;

    // ---- state ----
    std::vector<UI_GachaCard*> m_GachaCards;
    int m_SelectIdx = -1;
    engine::ClipAnimation* m_CardAnimation = nullptr;
    std::string m_AnimationName;
    std::vector<const cfg::GachaCardConfig*> m_GachaCardConfigs;
    int minQuality = 0;
    int maxQuality = 2147483647;

    bool HoldsPause() const { return m_paused; }
    // A card was taken (or all were): further taps wait for the close.
    bool Choosing() const { return !m_chosen; }

private:
    static void OpenNow(int minQuality, int maxQuality);
    static inline bool s_open = false;
    static inline std::deque<std::pair<int, int>> s_pending;
    void ReleasePause();
    void Close();
    bool m_paused = false;
    bool m_isOpen = false;
    bool m_chosen = false;
    bool m_watching = false;
};
