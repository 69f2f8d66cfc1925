// The small widgets every reward list, cost and resource bar is made of: the
// item cells (UIItem, UIItem_Small) that open the item tip page on a click,
// the account-item counter (UIResBar), the run-currency counter
// (CurrencyView), a currency amount that turns red when it is a cost the
// player cannot pay (CurrencyStructView) and a row of them
// (CurrencyStructWeight), the tip page (UICommonTipPage) and a button that
// closes its page (UIPageClose). They own no data: each keeps only what it
// was last told to show. Pictures arrive later; a picture of an item the cell
// no longer shows is dropped. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "config/records/Enums.h"
#include "config/records/ItemConfig.h"
#include "config/records/ValueRecords.h"
#include "engine/core/Component.h"
#include "framework/events/EventModule.h"
#include "framework/ui/UIPageBase.h"

namespace engine {
class Image;
class Text;
class TweenPlayer;
class RectTransform;
}  // namespace engine
class UITweenButton;
class ImageModel;
struct ItemData;

// The open argument of the item tip page.
struct OpenTipPageArgs {
    engine::WeakRef<engine::RectTransform> pointTrans;
    std::string NameText;
    std::string DescText;
};

// What the two item cells share.
class UIItemCellBase : public engine::Component {
public:
    UIItemCellBase() = default;
    // A copy (template instance) finds its own controls.
    UIItemCellBase(const UIItemCellBase& o) : engine::Component(o) {}
    engine::Image* ItemBg = nullptr;        // child "ItemBg" unless set
    engine::Image* ItemIcon = nullptr;      // child "ItemIcon"
    engine::Text* Count = nullptr;          // child "Count"
    UITweenButton* ItemBtn = nullptr;       // child "ItemBtn", else the cell's own button
    engine::GameObject* FragmentObj = nullptr;  // child "FragmentObj"
    int AmountCount = 0;
    std::string ResId;
    const cfg::ItemConfig* m_ItemConfig = nullptr;

    void Awake() override;
    void ShowItem(const std::string& resId, int count) { Internal_ShowItem(resId, count); }
    void ShowItem(const ItemData& itemData);
    virtual void Internal_ShowItem(const std::string& resId, int count);
    void Show();
    void Hide();
    // Opens the tip page with the item's name and description; nothing for an unknown item.
    void OnClick();
    // Loads started for the items shown; a picture arriving for an older one is dropped.
    uint64_t ShowSerial() const { return m_serial; }

protected:
    virtual std::string CountText(int count) const = 0;
    virtual bool NativeIconSize() const = 0;

private:
    void LoadInto(engine::Image* image, const std::string& address, bool nativeSize);
    uint64_t m_serial = 0;
};

class UIItem : public UIItemCellBase {
public:
    UIItem() = default;
    UIItem(const UIItem& o) : UIItemCellBase(o) {}
    engine::Text* LevelText = nullptr;     // never written
    engine::TweenPlayer* Anim = nullptr;   // on the cell or a child, may be absent
    void Awake() override;
    void Internal_ShowItem(const std::string& resId, int count) override;
    void PlayAnim();
    void ResetAnim();
    void HideCountUI();

protected:
    std::string CountText(int count) const override { return "x" + std::to_string(count); }
    bool NativeIconSize() const override { return true; }
};

class UIItem_Small : public UIItemCellBase {
public:
    UIItem_Small() = default;
    UIItem_Small(const UIItem_Small& o) : UIItemCellBase(o) {}

protected:
    std::string CountText(int count) const override { return std::to_string(count); }
    bool NativeIconSize() const override { return false; }
};

// The count of one account item, kept current while active.
class UIResBar : public engine::Component {
public:
    UIResBar() = default;
    UIResBar(const UIResBar& o) : engine::Component(o), e_ItemType(o.e_ItemType) {}
    engine::Text* coinTxt = nullptr;   // child "CoinTxt" unless set
    engine::Image* resIcon = nullptr;  // child "ResIcon"
    cfg::E_ItemType e_ItemType = cfg::E_ItemType::Coin;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void ShowRes(const std::string* resIconPath);
    void Refresh();

private:
    GameEventDeliver<E_GameEvent::ItemUpdate> m_onItems;
    bool m_listening = false;
};

// A run currency's amount, kept current from its first run to its destruction.
class CurrencyView : public engine::Component {
public:
    engine::Image* iconImage = nullptr;  // child "Icon" unless set
    engine::Text* value = nullptr;       // child "Value"
    std::unique_ptr<ImageModel> icon;
    cfg::E_Currency id = cfg::E_Currency::Coin;

    CurrencyView();
    CurrencyView(const CurrencyView& o);
    ~CurrencyView() override;
    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void Init(cfg::E_Currency currency);

private:
    void OnCurrencyChange(cfg::E_Currency changed);
    bool m_listening = false;
};

// One cost or amount of a run currency; as a cost its amount is red while the
// player cannot pay it.
class CurrencyStructView : public engine::Component {
public:
    engine::Image* icon = nullptr;   // child "Icon" unless set
    engine::Text* count = nullptr;   // child "Count"
    std::unique_ptr<ImageModel> iconModel;
    bool isCost = false;             // from the template
    cfg::CurrencyStruct shown{};

    CurrencyStructView();
    CurrencyStructView(const CurrencyStructView& o);
    ~CurrencyStructView() override;
    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void Init(const cfg::CurrencyStruct& currency);
    bool IsCost() const { return isCost; }
    void SetIsCost(bool value);
    void RefreshCostColor();

private:
    void OnCurrencyChange(cfg::E_Currency changed);
    void Listen(bool on);
    bool m_listening = false;
};

// A row of currency views made from a template, reused, never destroyed.
class CurrencyStructWeight : public engine::Component {
public:
    CurrencyStructWeight() = default;
    CurrencyStructWeight(const CurrencyStructWeight& o) : engine::Component(o) {}
    engine::GameObject* viewTemplate = nullptr;  // child "ViewTemplate" unless set (kept inactive)
    std::vector<CurrencyStructView*> views;

    void Awake() override;
    void Init(const std::vector<cfg::CurrencyStruct>& list) { Fill(list, false); }
    void InitCost(const std::vector<cfg::CurrencyStruct>& list) { Fill(list, true); }

private:
    void Fill(const std::vector<cfg::CurrencyStruct>& list, bool cost);
};

// The item tip page (21200): placed over the item it points at, kept on screen.
class UICommonTipPage : public UIPageBase<OpenTipPageArgs> {
public:
    UICommonTipPage() = default;
    UICommonTipPage(const UICommonTipPage& o) : UIPageBase<OpenTipPageArgs>(o) {}
    engine::RectTransform* pinPoint = nullptr;  // child "PinPoint" unless set
    engine::Text* nameTxt = nullptr;             // child "NameTxt"
    engine::Text* desTxt = nullptr;              // child "DesTxt"

    E_UIPageType PageType() const override { return E_UIPageType::UI_CommonTipPage; }
    void OnAwake() override;
    using UIPageBase<OpenTipPageArgs>::OnOpen;
    void OnOpen(OpenTipPageArgs args) override;
    void OnShow() override {}
    void OnHide() override {}
    void OnClose() override {}
};

// A button that closes the page it sits in.
class UIPageClose : public engine::Component {
public:
    UIPageClose() = default;
    UIPageClose(const UIPageClose& o) : engine::Component(o) {}
    UITweenButton* button = nullptr;
    void Start() override;
};

namespace MetaWidgets {
void RegisterComponents();
}
