/*
 * Fills item cells, currency counters, cost rows and the tip page from the config tables, the
 * account ledger and the run save. Awake finds by name the child controls that are not already
 * set, so a fill that comes earlier has nothing to write to. Texts are set at once, while item
 * pictures are requested by path and applied in a callback that first checks that its widget still
 * exists. The counters follow change events and read the stored amount again each time. A click on
 * a cell hands its position and texts to the tip page, which places itself over the cell.
 */
#include "player/widgets/ItemWidgets.h"
#include "player/widgets/UIRewardGotPage.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/TweenPlayer.h"
#include "foundation/LogSystem.h"
#include "foundation/UIRectUtil.h"
#include "framework/assets/GameModule_Asset.h"
#include "framework/core/DataTableModule.h"
#include "framework/localisation/LanguageUtil.h"
#include "framework/ui/UIButtons.h"
#include "framework/ui/UIModule.h"
#include "framework/ui/ViewModels.h"
#include "player/ledger/AccountUtil.h"
#include "player/ledger/CurrencyHelper.h"
#include "player/ledger/ItemData.h"
#include "player/save/SaveDataModule.h"
#include "framework/ui/PageLookup.h"

namespace {

using pagelookup::FindObject;
// Gives an empty path while the tables are not loaded; the callers pass it on to their ImageModel
// unchecked.
std::string CurrencyIcon(cfg::E_Currency id) {
    const cfg::Tables* t = DataTableModule::Tables();
    if (!t) return "";
    return CurrencyHelper::GetCurrencyIcon(t->TblCurrency.Get(id).Icon);
}

}  // namespace

// ---- item cells ------------------------------------------------------------

void UIItemCellBase::Awake() {
    engine::GameObject* go = gameObject();
    if (!ItemBg) ItemBg = pagelookup::Find<engine::Image>(go, "ItemBg");
    if (!ItemIcon) ItemIcon = pagelookup::Find<engine::Image>(go, "ItemIcon");
    if (!Count) Count = pagelookup::Find<engine::Text>(go, "Count");
    if (!ItemBtn) ItemBtn = pagelookup::Find<UITweenButton>(go, "ItemBtn");
    // A cell without an "ItemBtn" child is its own button, so this fallback has to come after the
    // search by name.
    if (!ItemBtn) ItemBtn = go->GetComponent<UITweenButton>();
    if (!FragmentObj) FragmentObj = FindObject(go, "FragmentObj");
    pagelookup::Bind(ItemBtn, [this] { OnClick(); });
}

// Goes through the virtual fill, so a UIItem also rewinds its animation when filled this way.
void UIItemCellBase::ShowItem(const ItemData& itemData) { Internal_ShowItem(itemData.ResId, itemData.count); }

// Requests one picture and applies it only if the cell still shows the item it was requested for.
// An empty address leaves the current picture in place.
void UIItemCellBase::LoadInto(engine::Image* image, const std::string& address, bool nativeSize) {
    if (!image || address.empty()) return;
    engine::WeakRef<engine::Image> weak(image);
    engine::WeakRef<UIItemCellBase> self(this);
    // The callback compares this copy with the cell's current serial. If item A was requested
    // under serial 1 and the cell is then filled with B, the serial is 2 and A's late picture is
    // dropped. Icon and background of one fill share a serial, so both are accepted.
    const uint64_t serial = m_serial;
    auto arrive = [weak, self, serial, nativeSize](const std::string& path, std::shared_ptr<SpriteAsset>) {
        engine::Image* img = weak.Get();
        UIItemCellBase* cell = self.Get();
        // A cell refilled meanwhile shows its newer item's picture, not this one.
        if (!img || !cell || cell->m_serial != serial) return;
        img->SetSprite(path);
        // The native size comes from the sprite, so it can only be applied once the sprite is set.
        if (nativeSize) img->SetNativeSize();
    };
    // Without an asset module the callback runs right here with the bare path; it never uses the
    // loaded asset itself, only the path.
    if (GameModule_Asset* assets = GameModule_Asset::Instance()) assets->LoadAsset<SpriteAsset>(address, arrive, false);
    else arrive(address, nullptr);
}

void UIItemCellBase::Internal_ShowItem(const std::string& resId, int count) {
    // Raised before anything else, so loads still under way for the previous item become stale
    // even when the new id turns out to be unknown.
    ++m_serial;
    ResId = resId;
    AmountCount = count;
    const cfg::Tables* t = DataTableModule::Tables();
    const cfg::ItemConfig* item = t ? t->TblItem.GetOrDefault(resId) : nullptr;
    LogUtil::Assert(item != nullptr, "道具表配置有问题，找策划，对应ItemId = " + resId);
    if (item) {
        LoadInto(ItemIcon, item->ResPath, NativeIconSize());
        LoadInto(ItemBg, item->QualityPath, false);
    }
    // Null for an unknown id, which is what makes OnClick do nothing. The count is still written
    // in that case, but no picture is requested.
    m_ItemConfig = item;
    if (Count) Count->SetText(CountText(count));
    if (item && FragmentObj) {
        const bool fragment = item->ItemType == cfg::E_ItemType::TowerFragment;
        if (FragmentObj->activeSelf() != fragment) FragmentObj->SetActive(fragment);
    }
}

void UIItemCellBase::Show() { gameObject()->SetActive(true); }
void UIItemCellBase::Hide() { gameObject()->SetActive(false); }

// Texts are looked up at the click, not at the fill. The tip page gets a weak reference to this
// cell's rectangle, so the cell may disappear before the page reads it.
void UIItemCellBase::OnClick() {
    if (!m_ItemConfig) return;
    UIModule* ui = UIModule::Instance();
    if (!ui) return;
    OpenTipPageArgs args;
    args.pointTrans = gameObject()->GetComponent<engine::RectTransform>();
    args.NameText = LanguageUtil::GetText(m_ItemConfig->Name);
    args.DescText = LanguageUtil::GetText(m_ItemConfig->Description);
    ui->OpenPage<OpenTipPageArgs>(E_UIPageType::UI_CommonTipPage, true, args).Forget();
}

void UIItem::Awake() {
    UIItemCellBase::Awake();
    if (!LevelText) LevelText = pagelookup::Find<engine::Text>(gameObject(), "LevelText");
    if (!Anim) Anim = gameObject()->GetComponentInChildren<engine::TweenPlayer>(true);
}

// Rewinds first, so a reused cell does not carry on with the animation of its previous item. For
// the same reason PlayAnim has to be called after ShowItem, not before it.
void UIItem::Internal_ShowItem(const std::string& resId, int count) {
    ResetAnim();
    UIItemCellBase::Internal_ShowItem(resId, count);
}

void UIItem::PlayAnim() {
    if (Anim) Anim->Restart();
}
void UIItem::ResetAnim() {
    if (Anim) {
        Anim->Pause();
        Anim->Goto(0.0f);
    }
}
// Lasts beyond the next fill: ShowItem writes the text but does not switch its object on again.
void UIItem::HideCountUI() {
    if (Count) Count->gameObject()->SetActive(false);
}

// ---- resource bar ------------------------------------------------------------

void UIResBar::Awake() {
    if (!coinTxt) coinTxt = pagelookup::Find<engine::Text>(gameObject(), "CoinTxt");
    if (!resIcon) resIcon = pagelookup::Find<engine::Image>(gameObject(), "ResIcon");
    // Kept as a member because OnEnable and OnDisable must hand the event module the same delegate
    // to add and to remove.
    m_onItems = GameEventDeliver<E_GameEvent::ItemUpdate>::FromClosure([this] { Refresh(); });
}

void UIResBar::OnEnable() {
    // Changes made while the bar was disabled were not heard, so the count is read again before
    // listening resumes.
    Refresh();
    if (!m_listening) {
        m_listening = true;
        EventModule::AddListener<E_GameEvent::ItemUpdate>(m_onItems);
    }
}

void UIResBar::OnDisable() {
    if (!m_listening) return;
    m_listening = false;
    EventModule::RemoveListener<E_GameEvent::ItemUpdate>(m_onItems);
}

void UIResBar::Refresh() {
    if (coinTxt) coinTxt->SetText(LanguageUtil::GetFormatNum(AccountUtil::GetAccountItemCount(e_ItemType)));
}

// Sets the icon and the count together once the picture arrives; a null path changes nothing. The
// weak reference covers a bar destroyed during the load.
void UIResBar::ShowRes(const std::string* resIconPath) {
    if (!resIconPath) return;
    engine::WeakRef<UIResBar> self(this);
    auto arrive = [self](const std::string& path, std::shared_ptr<SpriteAsset>) {
        UIResBar* bar = self.Get();
        if (!bar) return;
        if (bar->resIcon) bar->resIcon->SetSprite(path);
        bar->Refresh();
    };
    if (GameModule_Asset* assets = GameModule_Asset::Instance()) assets->LoadAsset<SpriteAsset>(*resIconPath, arrive, false);
    else arrive(*resIconPath, nullptr);
}

// ---- run currency ------------------------------------------------------------

CurrencyView::CurrencyView() = default;
// Only the currency is copied. Controls, icon model and the listening flag start empty, so the
// copy finds its own children in Awake and subscribes for itself in Start.
CurrencyView::CurrencyView(const CurrencyView& o) : engine::Component(o), id(o.id) {}
CurrencyView::~CurrencyView() = default;

void CurrencyView::Awake() {
    if (!iconImage) iconImage = pagelookup::Find<engine::Image>(gameObject(), "Icon");
    if (!value) value = pagelookup::Find<engine::Text>(gameObject(), "Value");
    // Has to follow the image lookup, since the model is built around that image.
    icon = std::make_unique<ImageModel>(iconImage);
}

void CurrencyView::Start() {
    const GameSaveData* game = SaveDataModule::GameSave();
    if (value) value->SetText(std::to_string(game ? game->GetCurrency(id) : 0));
    // Repeats the icon step for an Init that came before Awake: with no icon model yet, that call
    // could only store the id.
    Init(id);
    if (!m_listening) {
        m_listening = true;
        EventModule::AddListener<E_GameEvent::CurrencyChange, &CurrencyView::OnCurrencyChange>(this);
    }
}

// The subscription ends here and not on disable, so a hidden counter keeps its number current.
void CurrencyView::OnDestroy() {
    if (!m_listening) return;
    m_listening = false;
    EventModule::RemoveListener<E_GameEvent::CurrencyChange, &CurrencyView::OnCurrencyChange>(this);
}

// Switches the currency and its icon but leaves the number alone; that is written by Start and by
// the next change event of the new currency.
void CurrencyView::Init(cfg::E_Currency currency) {
    id = currency;
    if (icon) icon->ResPath(CurrencyIcon(currency));
}

// The event names only the currency, so the amount is read from the save again. Without a save the
// counter shows 0.
void CurrencyView::OnCurrencyChange(cfg::E_Currency changed) {
    if (changed != id || !value) return;
    const GameSaveData* game = SaveDataModule::GameSave();
    value->SetText(std::to_string(game ? game->GetCurrency(id) : 0));
}

// ---- currency amounts and costs -------------------------------------------------

CurrencyStructView::CurrencyStructView() = default;
// Takes over the cost flag alone; the amount has to be given to the copy through Init.
CurrencyStructView::CurrencyStructView(const CurrencyStructView& o) : engine::Component(o), isCost(o.isCost) {}
CurrencyStructView::~CurrencyStructView() = default;

void CurrencyStructView::Awake() {
    if (!icon) icon = pagelookup::Find<engine::Image>(gameObject(), "Icon");
    if (!count) count = pagelookup::Find<engine::Text>(gameObject(), "Count");
    iconModel = std::make_unique<ImageModel>(icon);
}

void CurrencyStructView::Start() {
    // SetIsCost returns early when the flag already has the wanted value, so a view whose template
    // is marked as a cost would never subscribe without this call.
    if (isCost) Listen(true);
}

void CurrencyStructView::OnDestroy() { Listen(false); }

// Repeated calls with the same value do nothing, so Start, SetIsCost and OnDestroy can each call
// it without tracking who subscribed first.
void CurrencyStructView::Listen(bool on) {
    if (on == m_listening) return;
    m_listening = on;
    if (on) EventModule::AddListener<E_GameEvent::CurrencyChange, &CurrencyStructView::OnCurrencyChange>(this);
    else EventModule::RemoveListener<E_GameEvent::CurrencyChange, &CurrencyStructView::OnCurrencyChange>(this);
}

void CurrencyStructView::Init(const cfg::CurrencyStruct& currency) {
    // Kept because the colour check needs the currency and amount again when the player's stock
    // changes later.
    shown = currency;
    if (iconModel) iconModel->ResPath(CurrencyIcon(currency.Id));
    if (count) count->SetText(LanguageUtil::GetFormatNum(currency.Count));
    if (isCost) RefreshCostColor();
}

// Colours the amount last given to Init, so Init should come first. Switching back to a plain
// amount restores white and stops listening.
void CurrencyStructView::SetIsCost(bool value) {
    if (value == isCost) return;
    isCost = value;
    if (value) {
        RefreshCostColor();
        Listen(true);
    } else {
        if (count) count->SetColor(engine::Color::white());
        Listen(false);
    }
}

void CurrencyStructView::RefreshCostColor() {
    if (!count) return;
    const bool affordable = CurrencyHelper::CheckCurrency(shown.Id, shown.Count);
    count->SetColor(affordable ? engine::Color::white() : engine::Color::red());
}

void CurrencyStructView::OnCurrencyChange(cfg::E_Currency changed) {
    if (isCost && changed == shown.Id) RefreshCostColor();
}

void CurrencyStructWeight::Awake() {
    if (!viewTemplate) viewTemplate = FindObject(gameObject(), "ViewTemplate");
    // The template only serves as a source for copies and must not appear as an entry of the row.
    if (viewTemplate) viewTemplate->SetActive(false);
}

// Grows the row to the longest list seen and hides what is not needed. A list of 3 creates three
// views, a following list of 1 fills the first and hides two, and a list of 4 then adds just one.
// Without a template no views are added, and entries beyond the existing ones are not shown.
void CurrencyStructWeight::Fill(const std::vector<cfg::CurrencyStruct>& list, bool cost) {
    while (views.size() < list.size() && viewTemplate) {
        engine::GameObject* copy = engine::GameObject::Instantiate(*viewTemplate, transform());
        // Activated before the fill below, because Init skips the icon and the text as long as
        // Awake has not set them up.
        copy->SetActive(true);
        CurrencyStructView* view = copy->GetComponent<CurrencyStructView>();
        if (!view) view = copy->AddComponent<CurrencyStructView>();
        views.push_back(view);
    }
    for (size_t i = 0; i < views.size(); ++i) {
        CurrencyStructView* view = views[i];
        const bool used = i < list.size();
        if (used) {
            view->Init(list[i]);
            // The flag is only ever raised here, so Init on the row leaves views from a cost
            // template as costs. On a reused cost view this call returns early; its colour was
            // already renewed by Init.
            if (cost) view->SetIsCost(true);
        }
        if (view->gameObject()->activeSelf() != used) view->gameObject()->SetActive(used);
    }
}

// ---- tip page and close button ---------------------------------------------------

void UICommonTipPage::OnAwake() {
    if (!pinPoint) pinPoint = pagelookup::Find<engine::RectTransform>(gameObject(), "PinPoint");
    if (!nameTxt) nameTxt = pagelookup::Find<engine::Text>(gameObject(), "NameTxt");
    if (!desTxt) desTxt = pagelookup::Find<engine::Text>(gameObject(), "DesTxt");
}

// Places the page so that its pin point meets the target, then fills in the texts. If the target
// is gone, the page stays where it is and still shows them.
void UICommonTipPage::OnOpen(OpenTipPageArgs args) {
    auto* rect = gameObject()->GetComponent<engine::RectTransform>();
    engine::RectTransform* target = args.pointTrans.Get();
    if (rect && target) {
        // Setting the world position first lets the engine convert the target's place into the
        // page's own anchored coordinates, in which the offsets below are counted.
        rect->SetPosition(target->position());
        engine::Vector2 p = rect->anchoredPosition();
        // Half the target's height up, then back by the pin's offset. With the page at y 200, a
        // target 80 high and a pin at y -60, the page goes to 240 and then 300, which puts the pin
        // at 240.
        p.y += target->sizeDelta().y * 0.5f;
        if (pinPoint) {
            const engine::Vector2 pin = pinPoint->anchoredPosition();
            p.x -= pin.x;
            p.y -= pin.y;
        }
        rect->SetAnchoredPosition(p);
        UIUtil::ClampInScreen(rect);
    }
    if (nameTxt) nameTxt->SetText(args.NameText);
    if (desTxt) desTxt->SetText(args.DescText);
    if (pinPoint && target) {
        // Clamping may have pushed the page sideways, so the pin is moved back to the target's x
        // while keeping its own height.
        engine::Vector3 pin = pinPoint->position();
        pin.x = target->position().x;
        pinPoint->SetPosition(pin);
    }
}

void UIPageClose::Start() {
    if (!button) button = gameObject()->GetComponent<UITweenButton>();
    if (!button) return;
    UIPageBase<>* page = nullptr;
    // Starts at the button's own object and climbs, so the nearest enclosing page is the one
    // closed. With no page above it, the button stays unbound.
    for (engine::Transform* t = transform(); t && !page; t = t->parent())
        page = t->gameObject()->GetComponent<UIPageBase<>>();
    if (!page) return;
    engine::WeakRef<UIPageBase<>> weak(page);
    pagelookup::Bind(button, [weak] {
        if (UIPageBase<>* p = weak.Get()) p->CloseSelf();
    });
}

namespace MetaWidgets {
// UIItemCellBase is not registered because it is abstract: CountText and NativeIconSize exist only
// in its two subclasses.
void RegisterComponents() {
    engine::RegisterComponentType<UIItem>("UIItem");
    engine::RegisterComponentType<UIItem_Small>("UIItem_Small");
    engine::RegisterComponentType<UIResBar>("UIResBar");
    engine::RegisterComponentType<CurrencyView>("CurrencyView");
    engine::RegisterComponentType<CurrencyStructView>("CurrencyStructView");
    engine::RegisterComponentType<CurrencyStructWeight>("CurrencyStructWeight");
    engine::RegisterComponentType<UICommonTipPage>("UICommonTipPage");
    engine::RegisterComponentType<UIPageClose>("UIPageClose");
    engine::RegisterComponentType<UIRewardGotPage>("UIRewardGotPage");
}
}  // namespace MetaWidgets
