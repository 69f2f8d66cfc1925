// The shop page (UI_ShopPage, 20700) of the main menu and its widgets: the
// chapter box of the passed levels (claimed by advertisement), the levelled
// chip boxes and the small boxes of TblShopBox with their opening animation,
// the level and chip panels of the chip boxes, and the daily (and gold) shop
// rows bought with a currency or by advertisement.
//
// The widgets own no data: counters live in the shop record and change
// through GameSystem_Shop, the ledger and the reward grant. Every control is
// found by its name below the widget's object in the page template. A box
// opening charges what its button shows, and only when the opening grants
// something (the charge, the count and the grant are saved together). Main
// thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "config/records/ItemConfig.h"
#include "config/records/ShopBoxConfig.h"
#include "config/records/ShopChapterBoxConfig.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "foundation/MotionUtil.h"
#include "framework/ui/UIPageBase.h"
#include "player/save/SaveRecords.h"

namespace engine {
class Image;
class Text;
class RectTransform;
class Transform;
}  // namespace engine
class UITweenButton;
class UIItem;
class UIItem_Small;
class UIShopPage;

// What the shop widgets call outside themselves, replaceable by tests.
struct ShopPageNeighbours {
    // A 3-second tip with the text of a language key.
    std::function<void(const std::string& key)> showDictTips;
    // A one-shot sound with a minimum repeat interval.
    std::function<void(const std::string& clip)> playSound;
    static ShopPageNeighbours& Get();
    static void Reset();
};

// ---------------------------------------------------------------- rows

class BaseShopItem : public engine::Component {
public:
    BaseShopItem() = default;
    BaseShopItem(const BaseShopItem& o) : engine::Component(o) {}
    engine::RectTransform* RectTrans() const;
    virtual void ShowShopItem(const ShopItemData& itemData) = 0;
};

// One row of the daily or gold shop.
class ShopItem : public BaseShopItem {
public:
    ShopItem() = default;
    ShopItem(const ShopItem& o) : BaseShopItem(o) {}
    ~ShopItem() override;

    engine::Image* BgIcon = nullptr;
    engine::GameObject* LightBgIcon = nullptr;
    UIItem* RewardItem = nullptr;
    engine::Image* CurrencyIcon = nullptr;
    engine::Text* CurrencyCount = nullptr;
    engine::GameObject* DiscountObj = nullptr;
    engine::GameObject* LightDiscountObj = nullptr;
    engine::Text* DiscountText = nullptr;
    UITweenButton* AdsBtn = nullptr;
    UITweenButton* CurrencyBtn = nullptr;
    UITweenButton* FreeBtn = nullptr;
    engine::GameObject* CurrencyRoot = nullptr;
    engine::GameObject* CurrencyViewRoot = nullptr;
    engine::GameObject* GotObj = nullptr;
    engine::Text* NameText = nullptr;
    engine::GameObject* FreeObj = nullptr;
    engine::GameObject* RedPointObj = nullptr;
    ShopItemData _mShopItemData;
    const cfg::ItemConfig* m_CacheInventoryConfig = nullptr;

    void Awake() override;
    void OnDestroy() override;
    void ShowShopItem(const ShopItemData& itemData) override;
    void OnAdsBuy();
    void OnCurrencyBuy();

private:
    void RefreshPriceColor();
    void GiveRewards(const std::string& buyType);
    void UpdateNextShop();
    bool m_listening = false;
};

// A section of row widgets, three to a line.
class SubShop : public engine::Component {
public:
    SubShop() = default;
    SubShop(const SubShop& o) : engine::Component(o) {}
    static constexpr int kPerLine = 3;
    static constexpr float kLineSpacing = 10.0f;

    ShopItem* RowTemplate = nullptr;          // child "RowTemplate" (kept inactive)
    engine::Transform* ShopContent = nullptr;  // child "ShopContent"
    std::vector<engine::WeakRef<ShopItem>> m_shopItems;
    std::vector<ShopItemData> m_shopItemDatas;
    float sizeOfShopItem = 0.0f;
    bool m_found = false;

    void Awake() override { FindControls(); }
    // Finds the row template and the parent; also for a section that has never been active.
    void FindControls();
    void AddShopItemData(const ShopItemData& d) { m_shopItemDatas.push_back(d); }
    void ClearShopItemData() { m_shopItemDatas.clear(); }
    void ShowShopItems();
    virtual engine::Vector2 GetShopSize() const;
};

class DailyShop : public SubShop {
public:
    DailyShop() = default;
    DailyShop(const DailyShop& o) : SubShop(o) {}
    static constexpr float kHeaderHeight = 200.0f;

    UITweenButton* SeeAdsUpdateShopBtn = nullptr;
    engine::Text* AdsShopRefreshTimeText = nullptr;
    engine::Text* RefreshTimeText = nullptr;
    bool m_CanUpdateNextShop = false;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    engine::Vector2 GetShopSize() const override;
    void RefreshState();
    void OnRefreshClick();

private:
    void OnUpdateRewardNextTime();
    bool m_listening = false;
};

// ---------------------------------------------------------------- chapter box

class ChapterShopBoxItem : public engine::Component {
public:
    ChapterShopBoxItem() = default;
    ChapterShopBoxItem(const ChapterShopBoxItem& o) : engine::Component(o) {}

    UITweenButton* LeftBtn = nullptr;
    UITweenButton* RightBtn = nullptr;
    UITweenButton* AdsGetBtn = nullptr;
    engine::GameObject* GetedObj = nullptr;
    engine::GameObject* TipObj = nullptr;
    engine::Text* TitleText = nullptr;
    engine::Text* TipText = nullptr;
    engine::Transform* RewardsTrans = nullptr;
    UIItem_Small* RewardTemplate = nullptr;  // child "RewardTemplate" (kept inactive)
    engine::GameObject* LeftRedPoint = nullptr;
    engine::GameObject* RightRedPoint = nullptr;
    int m_CurSelectId = 0;
    const cfg::ShopChapterBoxConfig* m_CurShopChapterBoxConfig = nullptr;
    std::vector<engine::WeakRef<UIItem_Small>> m_Items;

    void Awake() override;
    void ShowItem(int level, bool check);
    void OnAdsGet();

private:
    void RefreshButtons();
    static bool Claimed(int level);
};

// ---------------------------------------------------------------- boxes

// The opening animation on the page's overlay: the closed box, then its sound,
// the open box and its sound, then `done`.
class ShopBoxOpening {
public:
    static constexpr float kFirst = 0.2f, kSecond = 1.1f, kThird = 1.65f;
    static void Play(UIShopPage* page, const cfg::ShopBoxConfig& box, std::vector<Quarn::MotionHandle>& handles,
                     std::function<void()> done);
};

// A levelled chip box (EquipBox, RoleBox).
class ShopExpBoxItem : public engine::Component {
public:
    ShopExpBoxItem() = default;
    ShopExpBoxItem(const ShopExpBoxItem& o) : engine::Component(o) {}
    ~ShopExpBoxItem() override;

    engine::Text* BoxName = nullptr;
    engine::Text* BoxDes = nullptr;
    engine::Text* BoxLevel = nullptr;
    engine::Text* BoxLevelProgress = nullptr;
    engine::Text* AdsRefreshTimeText = nullptr;
    engine::Image* BgIcon = nullptr;
    engine::Image* ShopIcon = nullptr;
    engine::Image* BoxIcon = nullptr;
    engine::Image* ImgLevelProgress = nullptr;
    const cfg::ShopBoxConfig* m_ShopBoxConfig = nullptr;
    engine::WeakRef<UIShopPage> m_shopPage;
    UITweenButton* InfoBtn = nullptr;
    UITweenButton* AdsBtn = nullptr;
    UITweenButton* FreeBtn = nullptr;
    UITweenButton* SingleBtn = nullptr;
    engine::Text* singleCost = nullptr;
    engine::Image* singleCostIcon = nullptr;  // child "SingleCostIcon": the key or the diamond
    int m_BoxLevel = 0;
    std::vector<Quarn::MotionHandle> m_MotionHandleList;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void ShowShopBox(const cfg::ShopBoxConfig& row, UIShopPage* page);
    void RefreshButtons();
    void RefreshLevel();
    void OnFree();
    void OnSingle();
    void OnAds();
    void OnInfo();
    // True while an opening runs (its overlay shown).
    bool Opening() const { return m_opening; }
    // The item the single opening takes now (the key when held, else diamonds) and how many.
    std::pair<std::string, int> SingleCost() const;

private:
    void StartOpening(const std::string& buyType, std::function<bool()> pay);
    void OnUpdateRewardNextTime();
    void OnItemUpdate() { RefreshButtons(); }
    bool m_listening = false;
    bool m_opening = false;
};

// A small box (NormalEquipBox, NormalRoleBox).
class ShopBoxItem : public engine::Component {
public:
    ShopBoxItem() = default;
    ShopBoxItem(const ShopBoxItem& o) : engine::Component(o) {}
    ~ShopBoxItem() override;

    engine::Text* BoxName = nullptr;
    engine::Text* SafeTip = nullptr;
    engine::Text* BoxDes = nullptr;
    engine::Image* BgIcon = nullptr;
    engine::Image* ShopIcon = nullptr;
    engine::Image* BoxIcon = nullptr;
    const cfg::ShopBoxConfig* m_ShopBoxConfig = nullptr;
    engine::WeakRef<UIShopPage> m_shopPage;
    bool m_IsEnoughKey = false;
    bool m_IsSingleEnoughKey = false;
    std::function<void(int)> OnAcquireBoxEvent;
    engine::Text* AdsRefreshTimeText = nullptr;
    UITweenButton* AdsBtn = nullptr;
    engine::GameObject* FreeBtnRedPoint = nullptr;
    UITweenButton* FreeBuyBtn = nullptr;
    UITweenButton* SingleBuyBtn = nullptr;
    engine::Text* SingBtnDiamondCountText = nullptr;
    engine::Image* SingleBtnKeyIcon = nullptr;
    engine::Text* SingleBtnCountText = nullptr;
    engine::GameObject* SingleBtnRedPoint = nullptr;
    engine::GameObject* SingleKeyRootObj = nullptr;
    engine::GameObject* SingleDiamondRootObj = nullptr;
    engine::Image* DiamondIcon = nullptr;  // child "DiamondIcon": the diamond's picture
    std::vector<Quarn::MotionHandle> m_MotionHandleList;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void ShowShopBox(const cfg::ShopBoxConfig& row, UIShopPage* page);
    void RefreshBtnState();
    void OnFree();
    void OnSingle();
    bool Opening() const { return m_opening; }
    // The diamonds the single opening charges: the row's price, as its button shows.
    int SingleCost() const;

private:
    void StartOpening(int count, std::function<bool()> pay, std::function<void(int)> end);
    void OnUpdateRewardNextTime();
    bool m_listening = false;
    bool m_opening = false;
};

// One cell of the level panel.
class ShopBoxInfo : public engine::Component {
public:
    ShopBoxInfo() = default;
    ShopBoxInfo(const ShopBoxInfo& o) : engine::Component(o) {}
    engine::Image* ItemBG = nullptr;
    engine::Text* txtAmount = nullptr;
    UITweenButton* button = nullptr;
    int m_quality = 0;
    engine::WeakRef<UIShopPage> m_shopPage;

    void Awake() override;
    void InitBoxInfo(int amount, UIShopPage* page);
    void InitBoxInfo(int quality, int amount, UIShopPage* page);
    void OnClick();
};

// One cell of the chip panel.
class ShopChipInfo : public engine::Component {
public:
    ShopChipInfo() = default;
    ShopChipInfo(const ShopChipInfo& o) : engine::Component(o) {}
    engine::Image* ItemBG = nullptr;
    engine::GameObject* lockObj = nullptr;
    engine::Image* Icon = nullptr;
    const cfg::ItemConfig* item = nullptr;

    void Awake() override;
    // Shows the chip's picture; locked while the player holds none of it.
    void InitBoxInfo(const cfg::ItemConfig& row);
};

// ---------------------------------------------------------------- page

class UIShopPage : public UIPageBase<> {
public:
    UIShopPage() = default;
    UIShopPage(const UIShopPage& o) : UIPageBase<>(o) {}

    engine::Transform* ChapterShopBoxContent = nullptr;
    engine::Transform* ShopBoxContent = nullptr;
    ShopExpBoxItem* ExpBoxTemplate = nullptr;
    ShopBoxItem* SmallBoxTemplate = nullptr;
    ChapterShopBoxItem* ChapterBoxTemplate = nullptr;
    engine::GameObject* TreatureBoxObj = nullptr;
    engine::Image* TreatureClose = nullptr;
    engine::Image* TreatureOpen = nullptr;
    DailyShop* m_DailyShop = nullptr;   // child "DailyShop"
    SubShop* GoldenShop = nullptr;      // child "GoldenShop"
    std::vector<engine::WeakRef<ChapterShopBoxItem>> m_ChapterShopBoxItemLists;
    std::vector<engine::WeakRef<engine::Component>> m_ShopBoxItems;  // box widgets of the last showing
    engine::GameObject* BoxInfo = nullptr;
    engine::GameObject* BoxChipInfo = nullptr;
    engine::Transform* BoxInfoContent = nullptr;
    engine::Transform* ChipInfoContent = nullptr;
    ShopBoxInfo* ShopBoxInfoTemplate = nullptr;    // child "ShopBoxInfo"
    ShopChipInfo* ShopChipInfoTemplate = nullptr;  // child "ShopChipInfo"
    UITweenButton* preBtn = nullptr;
    UITweenButton* nextBtn = nullptr;
    UITweenButton* closeBoxInfoBtn = nullptr;
    UITweenButton* closeChipInfoBtn = nullptr;
    engine::Text* txtLevel = nullptr;
    std::vector<engine::WeakRef<ShopBoxInfo>> infoLists;
    std::vector<engine::WeakRef<ShopChipInfo>> chipLists;
    int infoLevel = 1;

    E_UIPageType PageType() const override { return E_UIPageType::UI_ShopPage; }
    void OnAwake() override;
    void OnOpen() override;
    void OnShow() override { ShowShopPage(); }
    void OnHide() override {}
    void OnClose() override {}

    void ShowShopPage();
    void ShopChapterBox();
    void ShowShopBox();
    void ShowDailyShop();
    void ShowGoldenShop();

    void OpenBoxInfo(int level);
    void ShowPreviewLevel();
    void ShowNextLevel();
    void ShowChipInfo(const std::vector<const cfg::ItemConfig*>& rows);
    void CloseBoxInfo();
    void CloseChipInfo();

    // The box widgets shown, in table order (levelled or small).
    std::vector<engine::Component*> BoxWidgets() const;
};

namespace MetaShopPage {
void RegisterComponents();
}
