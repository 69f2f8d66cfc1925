/*
 * Drives the shop screen: a chapter reward box, boxes with an opening animation, and rows of goods
 * paid for with currency or an advertisement. UIShopPage finds its templates in OnAwake, hides its
 * overlays in OnOpen and builds the widgets in ShowShopPage; from then on the widgets handle their
 * own clicks. A purchase runs from a click handler through a balance or counter check to
 * GameSystem_GetReward or GameSystem_Shop. Remaining counts, sold marks and claimed levels live in
 * ShopSaveData, which the widgets read again when they redraw. Advertisements and opening timers
 * finish later, so their callbacks hold weak references to widgets that may be gone by then.
 */
#include "meta/shoppage/UIShopPage.h"

#include <algorithm>
#include <cmath>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "foundation/AudioUtil.h"
#include "foundation/GameObjectPool.h"
#include "foundation/LogSystem.h"
#include "foundation/TimeUtil.h"
#include "foundation/UIRectUtil.h"
#include "framework/assets/AssetsUtil.h"
#include "framework/events/EventModule.h"
#include "framework/localisation/LanguageUtil.h"
#include "framework/localisation/TextFormat.h"
#include "framework/ui/UIButtons.h"
#include "framework/ui/UITips.h"
#include "meta/shop/GameSystem_Shop.h"
#include "player/widgets/ItemWidgets.h"
#include "player/ledger/AccountUtil.h"
#include "player/ledger/GameSystem_GetReward.h"
#include "player/ledger/LedgerSaves.h"
#include "player/ledger/PlayerConfig.h"
#include "player/save/SaveDataModule.h"
#include "framework/ui/PageLookup.h"
#include "framework/core/AnalyticsDoor.h"
#include "framework/core/AdsDoor.h"

using Quarn::AdsDoor;
using Quarn::Analytics::AnalyticsDoor;

namespace {

using pagelookup::Bind;
using pagelookup::Find;
using pagelookup::SetText;
// Callers pass a localisation key, not display text; the result often goes on to FormatText as the
// pattern, so it may hold placeholders such as {0}.
std::string Text(const std::string& key) { return LanguageUtil::GetText(key); }

// Falls back to hour 0 when the config tables are not loaded, so the countdown texts still get a
// value.
int RefreshHour() {
    const cfg::Tables* t = PlayerConfig();
    return t ? t->TblGlobal.GameSystemRefreshDate() : 0;
}
// Computed anew on each call and never cached, so a countdown label moves on only when its widget
// sets the text again, as the UpdateRewardNextTime listeners do.
std::string TimeToReset() { return TimeUtil::SecondToStringV2(TimeUtil::GetSecondsToTargetTime(RefreshHour())); }

// Counts by item type, whereas the price checks on shop rows count by item id through
// GetAccountItemCountById.
int Diamonds() { return AccountUtil::GetAccountItemCount(cfg::E_ItemType::Diamond); }

// An item's small picture: its icon, else its item picture.
const std::string& IconOf(const cfg::ItemConfig& item) { return item.Icon.empty() ? item.ResPath : item.Icon; }
// Leaves the image as it was when the item is missing or has neither picture, so a reused widget
// keeps its earlier sprite in that case.
void SetIcon(engine::Image* image, const cfg::ItemConfig* item) {
    if (image == nullptr || item == nullptr || IconOf(*item).empty()) return;
    AssetsUtil::SetSprite(image, IconOf(*item));
}

// The TblItem row of the diamonds, or null.
const cfg::ItemConfig* DiamondItem() {
    const cfg::Tables* t = PlayerConfig();
    if (t == nullptr) return nullptr;
    // Finds the diamonds by type, so no item id is fixed in the code. The first matching row wins,
    // and the pointer returned is into the table, so it is good only as long as the table's rows
    // are.
    for (const cfg::ItemConfig& i : t->TblItem.DataList())
        if (i.ItemType == cfg::E_ItemType::Diamond) return &i;
    return nullptr;
}

// Goes through the replaceable hook and not straight to UITipsModule, so a substitute set in
// ShopPageNeighbours sees the tips raised here.
void Tip(const std::string& key) { ShopPageNeighbours::Get().showDictTips(key); }

// Scales config channels from 0-255 to the engine's 0-1, so 51 becomes 0.2. Alpha is passed
// through unscaled and must already be in 0-1.
void SetColorRGB(engine::Image* img, const cfg::vector3& c, float alpha) {
    if (img) img->SetColor(engine::Color(c.X / 255.0f, c.Y / 255.0f, c.Z / 255.0f, alpha));
}

// Releases pooled widgets and forgets them.
template <class T>
void ReleaseAll(std::vector<engine::WeakRef<T>>& list) {
    // The list holds weak references, so a widget destroyed in the meantime yields null and is
    // skipped instead of being handed to the pool.
    for (auto& ref : list)
        if (T* w = ref.Get()) QuarnCommon::GameObjectPoolUtility::ReleaseToPool(w);
    // Clearing is what stops a second call from releasing the same widget twice.
    list.clear();
}

// Gives an active widget under the given parent, or null when the template is missing or the pool
// has nothing to give; callers test for null and skip the cell. Release it through ReleaseAll.
template <class T>
T* TakeFromPool(T* tmpl, engine::Transform* parent) {
    if (tmpl == nullptr) return nullptr;
    T* w = QuarnCommon::GameObjectPoolUtility::GetFromPool(tmpl);
    if (w == nullptr) return nullptr;
    // Passing false keeps the widget's local placement instead of its world placement, so the new
    // parent decides where it appears. The scale is then set to 1 because a pooled widget may
    // carry one from its last use.
    w->transform()->SetParent(parent, false);
    w->transform()->SetLocalScale({1.0f, 1.0f, 1.0f});
    // The templates are switched off when their controls are looked up, so a widget made from one
    // has to be switched on here.
    w->gameObject()->SetActive(true);
    return w;
}

}  // namespace

// Holds the tip and sound calls as assignable functions, so a caller can swap them without
// touching the widgets. The function-local static is built once, on first use, and the same object
// is returned from then on.
ShopPageNeighbours& ShopPageNeighbours::Get() {
    static ShopPageNeighbours n = [] {
        ShopPageNeighbours d;
        d.showDictTips = [](const std::string& key) { UITipsModule::ShowDictTips(key, 3.0f); };
        d.playSound = [](const std::string& clip) { AudioUtil::PlayOneShot(clip, 0.15f); };
        return d;
    }();
    return n;
}
// Puts the default tip and sound calls back after a swap. The durations and volumes repeat those
// in Get, so a change to one place must be made in the other too.
void ShopPageNeighbours::Reset() {
    Get().showDictTips = [](const std::string& key) { UITipsModule::ShowDictTips(key, 3.0f); };
    Get().playSound = [](const std::string& clip) { AudioUtil::PlayOneShot(clip, 0.15f); };
}

// ---------------------------------------------------------------- rows

engine::RectTransform* BaseShopItem::RectTrans() const { return gameObject()->GetComponent<engine::RectTransform>(); }

// OnDestroy may already have run by now; m_listening makes the second call do nothing. Without the
// removal, the event module could call RefreshPriceColor on a freed object.
ShopItem::~ShopItem() { OnDestroy(); }

// Looks the controls up by name, binds the buttons and starts listening for balance changes. A
// control that is not found stays null, which is why later code tests the pointers it uses
// directly.
void ShopItem::Awake() {
    engine::GameObject* root = gameObject();
    BgIcon = Find<engine::Image>(root, "BgIcon");
    LightBgIcon = pagelookup::FindObject(root, "LightBgIcon");
    RewardItem = Find<UIItem>(root, "RewardItem");
    CurrencyIcon = Find<engine::Image>(root, "CurrencyIcon");
    CurrencyCount = Find<engine::Text>(root, "CurrencyCount");
    DiscountObj = pagelookup::FindObject(root, "DiscountObj");
    LightDiscountObj = pagelookup::FindObject(root, "LightDiscountObj");
    DiscountText = Find<engine::Text>(root, "DiscountText");
    AdsBtn = Find<UITweenButton>(root, "AdsBtn");
    CurrencyBtn = Find<UITweenButton>(root, "CurrencyBtn");
    FreeBtn = Find<UITweenButton>(root, "FreeBtn");
    CurrencyRoot = pagelookup::FindObject(root, "CurrencyRoot");
    CurrencyViewRoot = pagelookup::FindObject(root, "CurrencyViewRoot");
    GotObj = pagelookup::FindObject(root, "GotObj");
    NameText = Find<engine::Text>(root, "NameText");
    FreeObj = pagelookup::FindObject(root, "FreeObj");
    RedPointObj = pagelookup::FindObject(root, "RedPointObj");
    Bind(AdsBtn, [this] { OnAdsBuy(); });
    Bind(CurrencyBtn, [this] { OnCurrencyBuy(); });
    // A free row goes through the same path as a paid one; GiveRewards skips the charge because
    // the price is 0.
    Bind(FreeBtn, [this] { OnCurrencyBuy(); });
    // Guards against a second registration, which would need a second removal; OnDestroy removes
    // the listener once.
    if (!m_listening) {
        EventModule::AddListener<E_GameEvent::ItemUpdate, &ShopItem::RefreshPriceColor>(this);
        m_listening = true;
    }
}

void ShopItem::OnDestroy() {
    if (!m_listening) return;
    EventModule::RemoveListener<E_GameEvent::ItemUpdate, &ShopItem::RefreshPriceColor>(this);
    m_listening = false;
}

namespace {
// Remaining advertisement claims for a kind of goods. Only coins and diamonds have a counter, so
// other kinds give 0, as does missing save data, and their advertisement button stays hidden.
int AdsLeft(cfg::E_ItemType genre) {
    const ShopSaveData* shop = SaveDataModule::ShopSave();
    if (shop == nullptr) return 0;
    if (genre == cfg::E_ItemType::Coin) return shop->AdsAcquireCoinRemainCount;
    if (genre == cfg::E_ItemType::Diamond) return shop->AdsAcquireDiamondRemainCount;
    return 0;
}
}  // namespace

// Redraws the whole widget from a row and may be called again on the same widget, so each object
// is switched on or off explicitly. GiveRewards passes the widget's own _mShopItemData, so row can
// be the very object assigned to below.
void ShopItem::ShowShopItem(const ShopItemData& row) {
    // Stored first because the click handlers and RefreshPriceColor work from this copy and not
    // from the argument.
    _mShopItemData = row;
    pagelookup::SetActive(LightBgIcon, row.index == 0);
    const cfg::Tables* t = PlayerConfig();
    const cfg::ItemConfig* reward = t ? t->TblItem.GetOrDefault(row.rewardId) : nullptr;
    if (reward == nullptr) {
        LogUtil::Error("道具表配置不存在,请检查表是否有问题,道具id = " + row.rewardId);
        return;
    }
    if (RewardItem) RewardItem->ShowItem(row.rewardId, row.rewardCount);
    SetText(NameText, Text(reward->Name));
    // t cannot be null here, since reward was found through it. The currency row itself may be
    // null, and SetIcon accepts that.
    m_CacheInventoryConfig = t->TblItem.GetOrDefault(row.currencyId);
    SetText(CurrencyCount, FormatText("{0}", {row.currencyCount}));
    // An advertisement row is ruled by the counter for its kind, not by isSelled: with claims left
    // it shows the button, with none left the claimed mark. A currency row is ruled by isSelled,
    // and a price of 0 swaps the price view for the free label.
    if (row.isAds) {
        const bool left = AdsLeft(row.ShopdailyGenre) > 0;
        pagelookup::ShowComponent(AdsBtn, left);
        pagelookup::SetActive(FreeObj, false);
        pagelookup::SetActive(CurrencyViewRoot, false);
        pagelookup::SetActive(CurrencyRoot, false);
        pagelookup::SetActive(GotObj, !left);
    } else {
        SetIcon(CurrencyIcon, m_CacheInventoryConfig);
        pagelookup::ShowComponent(AdsBtn, false);
        pagelookup::SetActive(FreeObj, row.currencyCount == 0);
        pagelookup::SetActive(CurrencyViewRoot, row.currencyCount != 0);
        pagelookup::SetActive(CurrencyRoot, !row.isSelled);
        pagelookup::SetActive(GotObj, row.isSelled);
    }
    pagelookup::SetActive(DiscountObj, row.hasDiscount);
    // The highlighted badge comes on in addition to the plain one, from a factor of 5 upwards.
    pagelookup::SetActive(LightDiscountObj, row.hasDiscount && row.discountFactor >= 5.0f);
    // The text shows 10 minus the factor, with the fraction cut off by the cast: a factor of 3
    // shows 7, and 5.5 shows 4.
    SetText(DiscountText, FormatText(Text("UI_1020"), {static_cast<int>(10 - row.discountFactor)}));
    if (BgIcon && !row.ShopBg.empty()) AssetsUtil::SetSprite(BgIcon, row.ShopBg);
    RefreshPriceColor();
    // The dot marks an advertisement claim that is still open, so it goes out once the counter for
    // this kind reaches 0.
    pagelookup::SetActive(RedPointObj, (row.ShopdailyGenre == cfg::E_ItemType::Coin || row.ShopdailyGenre == cfg::E_ItemType::Diamond) &&
                          AdsLeft(row.ShopdailyGenre) > 0);
}

// Runs on every ItemUpdate as well as on redraw, so the price colour follows the balance. Holding
// exactly the price counts as enough. Advertisement rows have no price to colour and are left
// alone.
void ShopItem::RefreshPriceColor() {
    if (CurrencyCount == nullptr || _mShopItemData.isAds) return;
    const bool enough = AccountUtil::GetAccountItemCountById(_mShopItemData.currencyId) >= _mShopItemData.currencyCount;
    CurrencyCount->SetColor(enough ? engine::Color::white() : engine::Color::red());
}

// Checks the counter before the advertisement opens, then again when it ends, and lowers it only
// for a completed view. Rows of the same kind share one counter, which is why the first check
// alone would not do.
void ShopItem::OnAdsBuy() {
    const cfg::E_ItemType genre = _mShopItemData.ShopdailyGenre;
    if (AdsLeft(genre) <= 0) {
        Tip("R2004");
        return;
    }
    // Anything but diamonds is treated as coins here and in the callback; that holds because
    // AdsLeft gives 0 for other kinds and the method has already returned.
    const std::string adId = genre == cfg::E_ItemType::Diamond ? "StoreDiamond" : "StoreCoin";
    engine::WeakRef<ShopItem> self(this);
    AdsDoor::OpenAds("ads_daily_reward_" + _mShopItemData.configId, adId, [self, genre](bool ok) {
        ShopItem* me = self.Get();
        ShopSaveData* shop = SaveDataModule::ShopSave();
        // A cancelled advertisement, a destroyed widget or missing save data ends here, before the
        // counter or the account is touched.
        if (!ok || me == nullptr || shop == nullptr) return;
        // The counter may have run out while the advertisement played (another row).
        if (AdsLeft(genre) <= 0) return;
        if (genre == cfg::E_ItemType::Diamond) {
            AnalyticsDoor::Get().SendTelvaneVideoEvent(Quarn::Analytics::TelvaneEvent::DailyRewardDiamond);
            --shop->AdsAcquireDiamondRemainCount;
        } else {
            AnalyticsDoor::Get().SendTelvaneVideoEvent(Quarn::Analytics::TelvaneEvent::DailyRewardGold);
            --shop->AdsAcquireCoinRemainCount;
        }
        // Called after the counter is lowered, so when GiveRewards redraws the row, ShowShopItem
        // already sees the new count and can switch to the claimed mark.
        me->GiveRewards("ads");
    });
}

// Serves both the price button and the free button. A row already sold is ignored without a tip,
// which also stops a repeated tap from buying twice; too little currency gives a tip.
void ShopItem::OnCurrencyBuy() {
    if (_mShopItemData.isSelled || _mShopItemData.isAds) return;
    if (AccountUtil::GetAccountItemCountById(_mShopItemData.currencyId) < _mShopItemData.currencyCount) {
        Tip("SHOPW1001");
        return;
    }
    // The label only feeds the analytics event; whether a charge is made is decided in GiveRewards
    // from currencyCount.
    GiveRewards(_mShopItemData.currencyCount > 0 ? "buy" : "free");
}

// Grants the goods, takes the price and moves the row on, either to sold or to its successor.
// buyType only goes to analytics. The callers must have checked the balance or the counter, since
// neither is checked here.
void ShopItem::GiveRewards(const std::string& buyType) {
    GameSystem_GetReward* reward = GameSystem_GetReward::Instance();
    if (reward == nullptr) return;
    {
        // The grant, the charge and the row's sold state (or its successor) are saved together.
        SaveTransaction save;
        // The shop document is added because the sold mark or the successor row is written to
        // ShopSaveData inside this block.
        save.Add(LedgerDoc::Shop);
        reward->AddReward(_mShopItemData.rewardId, _mShopItemData.rewardCount, "dailyshop", false, E_RewardType::Normal);
        if (!_mShopItemData.isAds && _mShopItemData.currencyCount > 0)
            AccountUtil::ModifyAccountItemCount(_mShopItemData.currencyId, -_mShopItemData.currencyCount, "dailyshop");
        // Listeners get a copy taken before the row changes, so they see what was bought and not
        // its successor. The pointer is to a local and must not be kept after the broadcast.
        ShopItemData bought = _mShopItemData;
        EventModule::BroadCast<E_GameEvent::BuyShopItem>(&bought);
        if (_mShopItemData.nextShopId.empty()) {
            // Advertisement rows are never marked sold; their counter closes them. A currency row
            // without a successor is finished after one purchase.
            _mShopItemData.isSelled = !_mShopItemData.isAds;
            if (ShopSaveData* shop = SaveDataModule::ShopSave()) {
                auto& list = _mShopItemData.isGolden ? shop->ShopGoldenItemList : shop->ShopDailyItemList;
                // The save holds its own copy of the row, so the mark has to be written there as
                // well as in the widget. Index and config id must both match, so a slot that now
                // holds another row is not marked.
                for (ShopItemData& r : list)
                    if (r.index == _mShopItemData.index && r.configId == _mShopItemData.configId) r.isSelled = _mShopItemData.isSelled;
            }
            ShowShopItem(_mShopItemData);
        } else {
            UpdateNextShop();
        }
        save.Commit();
    }
    // The panel opens after the transaction block has ended, so the rewards it presents are
    // already committed.
    reward->ShowGetRewardPanel();
    AnalyticsDoor::Get().AddCommonParams();
    AnalyticsDoor::Get().AddParam("item_id", _mShopItemData.rewardId);
    AnalyticsDoor::Get().AddParam("get_type", buyType);
    AnalyticsDoor::Get().SendCustomEvent("shop_buy_item");
}

// Replaces a bought row by the one named in nextShopId, in the same slot of the daily or golden
// list. Runs inside GiveRewards' transaction, so the replacement is saved with the purchase.
void ShopItem::UpdateNextShop() {
    GameSystem_Shop* sys = GameSystem_Shop::Instance();
    ShopSaveData* shop = SaveDataModule::ShopSave();
    std::optional<ShopItemData> next;
    if (sys != nullptr) {
        // The slot index is handed over so that the new row can take the place of the old one; the
        // golden flag picks which list it is made for.
        next = _mShopItemData.isGolden ? sys->GetShopGoldenItemById(_mShopItemData.nextShopId, _mShopItemData.index)
                                       : sys->GetShopDailyItemById(_mShopItemData.nextShopId, _mShopItemData.index);
    }
    if (!next) {
        // No successor can be made: the slot shows its row as sold.
        LogUtil::Error("shop row " + _mShopItemData.configId + ": its successor " + _mShopItemData.nextShopId +
                       " cannot be made; the row stays sold");
        next = _mShopItemData;
        next->isSelled = true;
        // Clearing the successor id keeps the row from trying the same failing step again.
        next->nextShopId.clear();
    }
    if (shop != nullptr) {
        auto& list = _mShopItemData.isGolden ? shop->ShopGoldenItemList : shop->ShopDailyItemList;
        for (ShopItemData& r : list)
            if (r.index == _mShopItemData.index) {
                // Matched by index alone, since the config id in the slot is about to change. This
                // must come before ShowShopItem, which overwrites _mShopItemData and with it the
                // index compared here.
                r = *next;
                break;
            }
    }
    ShowShopItem(*next);
}

// Can be called from several places, because m_found lets only the first call do the work.
// UIShopPage calls it for the golden shop, DailyShop from its Awake, and ShowShopItems before it
// needs the template.
void SubShop::FindControls() {
    if (m_found) return;
    m_found = true;
    engine::GameObject* root = gameObject();
    RowTemplate = Find<ShopItem>(root, "RowTemplate");
    if (auto* t = Find<engine::Transform>(root, "ShopContent")) ShopContent = t;
    if (RowTemplate) {
        // The row height is taken from the template, and GetShopSize needs it to work out the
        // panel's height.
        if (auto* r = RowTemplate->RectTrans()) sizeOfShopItem = r->sizeDelta().y;
        RowTemplate->gameObject()->SetActive(false);
    }
}

// Rebuilds the list from m_shopItemDatas. The old widgets go back to the pool first, so the same
// ones can be taken again for the new rows.
void SubShop::ShowShopItems() {
    FindControls();
    ReleaseAll(m_shopItems);
    for (const ShopItemData& row : m_shopItemDatas) {
        if (!row.isAvailable) continue;
        // Without a content object the rows are placed directly under the shop itself.
        ShopItem* w = TakeFromPool(RowTemplate, ShopContent ? ShopContent : transform());
        if (w == nullptr) continue;
        w->ShowShopItem(row);
        m_shopItems.emplace_back(w);
    }
    if (auto* rect = gameObject()->GetComponent<engine::RectTransform>()) rect->SetSizeDelta(GetShopSize());
}

// Keeps the current width and computes a height from the line count. An empty list gives height 0.
engine::Vector2 SubShop::GetShopSize() const {
    const auto* rect = gameObject()->GetComponent<engine::RectTransform>();
    const float width = rect ? rect->sizeDelta().x : 0.0f;
    const int rows = static_cast<int>(m_shopItemDatas.size());
    // Rounds up, so a partly filled line counts as a whole one: with 3 per line, 7 rows give (7 +
    // 2) / 3 = 3 lines.
    const int lines = (rows + kPerLine - 1) / kPerLine;
    // Gaps lie only between lines, so 3 lines take 3 row heights and 2 spacings.
    const float height = lines > 0 ? (lines - 1) * kLineSpacing + lines * sizeOfShopItem : 0.0f;
    return {width, height};
}

void DailyShop::Awake() {
    FindControls();
    engine::GameObject* root = gameObject();
    SeeAdsUpdateShopBtn = Find<UITweenButton>(root, "SeeAdsUpdateShopBtn");
    AdsShopRefreshTimeText = Find<engine::Text>(root, "AdsShopRefreshTimeText");
    RefreshTimeText = Find<engine::Text>(root, "RefreshTimeText");
}

// Adds the room for the heading to the grid height; an empty daily shop therefore still measures
// kHeaderHeight.
engine::Vector2 DailyShop::GetShopSize() const {
    engine::Vector2 s = SubShop::GetShopSize();
    s.y += kHeaderHeight;
    return s;
}

// Binds the button and fills the texts each time the panel is switched on, so counts and countdown
// that changed while it was hidden are brought up to date.
void DailyShop::OnEnable() {
    if (!m_listening) {
        EventModule::AddListener<E_GameEvent::UpdateRewardNextTime, &DailyShop::OnUpdateRewardNextTime>(this);
        m_listening = true;
    }
    if (SeeAdsUpdateShopBtn == nullptr) LogUtil::Error("SeeAdsUpdateShopBtn is NULL !!!");
    Bind(SeeAdsUpdateShopBtn, [this] { OnRefreshClick(); });
    OnUpdateRewardNextTime();
    RefreshState();
}

// Undoes OnEnable: the listener and the click handlers go, and both are put back the next time the
// panel is enabled.
void DailyShop::OnDisable() {
    if (m_listening) {
        EventModule::RemoveListener<E_GameEvent::UpdateRewardNextTime, &DailyShop::OnUpdateRewardNextTime>(this);
        m_listening = false;
    }
    if (SeeAdsUpdateShopBtn == nullptr) LogUtil::Error("SeeAdsUpdateShopBtn is NULL !!!");
    else SeeAdsUpdateShopBtn->onClick().RemoveAllListeners();
}

void DailyShop::OnUpdateRewardNextTime() { SetText(RefreshTimeText, FormatText(Text("1125"), {TimeToReset()})); }

// Shows how many advertisement refreshes remain. At 0 the button only turns grey; it still takes
// clicks, and OnRefreshClick answers them with a tip.
void DailyShop::RefreshState() {
    const ShopSaveData* shop = SaveDataModule::ShopSave();
    const int left = shop ? shop->SeeAdsUpdateShopRemainCount : 0;
    m_CanUpdateNextShop = left > 0;
    if (SeeAdsUpdateShopBtn)
        UIUtil::SetGrayColor(!m_CanUpdateNextShop, SeeAdsUpdateShopBtn->gameObject()->GetComponent<engine::Image>());
    SetText(AdsShopRefreshTimeText, FormatText(Text("MRSD10002"), {left}));
}

// Offers a new set of daily rows for watching an advertisement. The remaining count is tested
// before the advertisement and again after it, and is lowered only when the view succeeded.
void DailyShop::OnRefreshClick() {
    const ShopSaveData* shop = SaveDataModule::ShopSave();
    if (shop == nullptr || shop->SeeAdsUpdateShopRemainCount <= 0) {
        Tip("R2004");
        return;
    }
    engine::WeakRef<DailyShop> self(this);
    AdsDoor::OpenAds(Quarn::AdPlacements::ShopRefresh, [self](bool ok) {
        DailyShop* me = self.Get();
        ShopSaveData* s = SaveDataModule::ShopSave();
        if (!ok || me == nullptr || s == nullptr || s->SeeAdsUpdateShopRemainCount <= 0) return;
        AnalyticsDoor::Get().SendTelvaneVideoEvent(Quarn::Analytics::TelvaneEvent::ShopRefresh);
        --s->SeeAdsUpdateShopRemainCount;
        EventModule::BroadCast<E_GameEvent::AdsRequestUpdateNextShopRequest>();
        // Read after the broadcast on purpose: listeners get the chance to change the saved rows
        // first, and the panel then shows the list as it stands afterwards.
        me->m_shopItemDatas = s->ShopDailyItemList;
        me->ShowShopItems();
        me->RefreshState();
    });
}

// ---------------------------------------------------------------- chapter box

void ChapterShopBoxItem::Awake() {
    engine::GameObject* root = gameObject();
    LeftBtn = Find<UITweenButton>(root, "LeftBtn");
    RightBtn = Find<UITweenButton>(root, "RightBtn");
    AdsGetBtn = Find<UITweenButton>(root, "AdsGetBtn");
    GetedObj = pagelookup::FindObject(root, "GetedObj");
    TipObj = pagelookup::FindObject(root, "TipObj");
    TitleText = Find<engine::Text>(root, "TitleText");
    TipText = Find<engine::Text>(root, "TipText");
    if (auto* t = Find<engine::Transform>(root, "RewardsTrans")) RewardsTrans = t;
    RewardTemplate = Find<UIItem_Small>(root, "RewardTemplate");
    if (RewardTemplate) RewardTemplate->gameObject()->SetActive(false);
    LeftRedPoint = pagelookup::FindObject(root, "LeftRedPoint");
    RightRedPoint = pagelookup::FindObject(root, "RightRedPoint");
    // The arrows pass true, so ShowItem goes to the neighbouring level directly instead of
    // searching for the first unclaimed one.
    Bind(LeftBtn, [this] { ShowItem(m_CurSelectId - 1, true); });
    Bind(RightBtn, [this] { ShowItem(m_CurSelectId + 1, true); });
    Bind(AdsGetBtn, [this] { OnAdsGet(); });
}

// ChapterBoxRecords is a plain list of claimed level numbers, in the order of claiming, so it has
// to be searched. Missing save data counts as not claimed.
bool ChapterShopBoxItem::Claimed(int level) {
    const ShopSaveData* shop = SaveDataModule::ShopSave();
    if (shop == nullptr) return false;
    return std::find(shop->ChapterBoxRecords.begin(), shop->ChapterBoxRecords.end(), level) !=
           shop->ChapterBoxRecords.end();
}

// Chooses a level and shows its rewards. With check set the level is taken as given; otherwise it
// is taken only when enough boxes have been claimed, and the lowest unclaimed level before it is
// preferred.
void ChapterShopBoxItem::ShowItem(int level, bool check) {
    const ShopSaveData* shop = SaveDataModule::ShopSave();
    int select = m_CurSelectId;
    // With level 4 and levels 1 to 3 claimed, 3 + 1 >= 4 selects level 4. With only 1 and 3
    // claimed, 2 + 1 is less than 4, so the loop below runs and stops at level 2.
    if (check || (shop && static_cast<int>(shop->ChapterBoxRecords.size()) + 1 >= level)) {
        select = level;
    } else {
        for (int l = 1; l < level; ++l)
            if (!Claimed(l)) {
                select = l;
                break;
            }
    }
    const cfg::Tables* t = PlayerConfig();
    const cfg::ShopChapterBoxConfig* row = t ? t->TblShopChapterBoxConfig.GetOrDefault(select) : nullptr;
    // A level without a config row leaves m_CurSelectId and the display as they were, so an arrow
    // pressed beyond the table does not move the selection.
    if (row == nullptr) {
        LogUtil::Error(FormatText("商场章节奖励配置为空，请注意检查下，当前关卡 = {0}", {select}));
        return;
    }
    m_CurSelectId = select;
    m_CurShopChapterBoxConfig = row;
    SetText(TitleText, Text("ZJLBN10001"));
    SetText(TipText, FormatText(Text("ZJLBM10001"), {select}));
    for (size_t i = 0; i < row->Rewards.size(); ++i) {
        // Cells from the previous level are reused by position, and a new one is taken from the
        // pool only where none exists or the old one has been destroyed.
        UIItem_Small* cell = i < m_Items.size() ? m_Items[i].Get() : nullptr;
        if (cell == nullptr) {
            cell = TakeFromPool(RewardTemplate, RewardsTrans ? RewardsTrans : transform());
            if (cell == nullptr) continue;
            if (i < m_Items.size()) m_Items[i] = engine::WeakRef<UIItem_Small>(cell);
            else m_Items.emplace_back(cell);
        }
        cell->ShowItem(row->Rewards[i].Id, row->Rewards[i].IntValue);
    }
    RefreshButtons();
}

// Levels below playerUnlockedLv count as passed and can be claimed; the unlocked level itself only
// shows the tip. With 4 unlocked, level 2 selected and only 1 claimed, both arrows and the claim
// button show, and the right dot is lit because of level 3.
void ChapterShopBoxItem::RefreshButtons() {
    const GameSaveData* game = SaveDataModule::GameSave();
    const int u = game ? game->playerUnlockedLv : 1;
    const int s = m_CurSelectId;
    const bool claimed = Claimed(s);
    pagelookup::ShowComponent(LeftBtn, s != 1);
    pagelookup::ShowComponent(RightBtn, s < u);
    pagelookup::SetActive(TipObj, s >= u);
    pagelookup::ShowComponent(AdsGetBtn, s < u && !claimed);
    pagelookup::SetActive(GetedObj, s < u && claimed);
    bool left = false, right = false;
    // The dots look past the neighbouring level: a single unclaimed passed level anywhere on that
    // side lights one.
    for (int l = 1; l < s; ++l) left = left || !Claimed(l);
    for (int l = s + 1; l < u; ++l) right = right || !Claimed(l);
    pagelookup::SetActive(LeftRedPoint, left);
    pagelookup::SetActive(RightRedPoint, right);
}

void ChapterShopBoxItem::OnAdsGet() {
    engine::WeakRef<ChapterShopBoxItem> self(this);
    AdsDoor::OpenAds(Quarn::AdPlacements::LevelRewardBox, [self](bool ok) {
        ChapterShopBoxItem* me = self.Get();
        if (!ok || me == nullptr) return;
        AnalyticsDoor::Get().SendTelvaneVideoEvent(Quarn::Analytics::TelvaneEvent::LevelRewardBox);
        // The level is read when the advertisement ends, so the box on display at that moment is
        // the one granted, together with the config row that ShowItem stored along with it.
        const int s = me->m_CurSelectId;
        const GameSaveData* game = SaveDataModule::GameSave();
        ShopSaveData* shop = SaveDataModule::ShopSave();
        GameSystem_GetReward* reward = GameSystem_GetReward::Instance();
        // Claimed already, or not a passed level: nothing to grant.
        if (Claimed(s) || shop == nullptr || reward == nullptr || me->m_CurShopChapterBoxConfig == nullptr ||
            game == nullptr || s >= game->playerUnlockedLv)
            return;
        {
            // The claimed mark is saved together with the rewards.
            SaveTransaction save;
            save.Add(LedgerDoc::Shop);
            for (const cfg::StringInt& r : me->m_CurShopChapterBoxConfig->Rewards)
                reward->AddReward(r.Id, r.IntValue, "level_reward_box" + std::to_string(s), false, E_RewardType::Normal);
            // This entry is what makes Claimed return true, so the level cannot be granted a
            // second time.
            shop->ChapterBoxRecords.push_back(s);
            save.Commit();
        }
        reward->ShowGetRewardPanel();
        // Redraws after the record is added, so the claim button gives way to the claimed mark and
        // the dots are worked out again.
        me->RefreshButtons();
    });
}

// ---------------------------------------------------------------- boxes

void ShopBoxOpening::Play(UIShopPage* page, const cfg::ShopBoxConfig& box, std::vector<Quarn::MotionHandle>& handles,
                          std::function<void()> done) {
    // The page may be null; the timers still start, so done runs and the opening is completed
    // without any pictures.
    if (page != nullptr) {
        pagelookup::SetActive(page->TreatureBoxObj, true);
        if (!box.BoxIcon.empty()) {
            if (page->TreatureClose) AssetsUtil::SetSprite(page->TreatureClose, box.BoxIcon, true);
            if (page->TreatureOpen) AssetsUtil::SetSprite(page->TreatureOpen, box.BoxIcon + "_1", true);
        }
        // An earlier opening leaves the open picture showing, so the closed one is put back before
        // the animation starts.
        pagelookup::ShowComponent(page->TreatureClose, true);
        pagelookup::ShowComponent(page->TreatureOpen, false);
    }
    // The timer can fire after the page is gone, so it keeps a weak reference and then only plays
    // the sound.
    engine::WeakRef<UIShopPage> pageRef(page);
    handles.push_back(Quarn::MotionUtil::SetTimeOut([] { ShopPageNeighbours::Get().playSound("sfx_box_open"); }, kFirst));
    handles.push_back(Quarn::MotionUtil::SetTimeOut(
        [pageRef] {
            ShopPageNeighbours::Get().playSound("SFX_box_open_2");
            if (UIShopPage* p = pageRef.Get()) {
                pagelookup::ShowComponent(p->TreatureClose, false);
                pagelookup::ShowComponent(p->TreatureOpen, true);
            }
        },
        kSecond));
    // The grant hangs on this last timer. Its handle is in the caller's list, so cancelling the
    // list before it fires means that neither the charge nor the grant takes place.
    handles.push_back(Quarn::MotionUtil::SetTimeOut(std::move(done), kThird));
}

namespace {
// Empties the list after cancelling, so calling it again has no effect.
void CancelAll(std::vector<Quarn::MotionHandle>& handles) {
    for (auto it = handles.rbegin(); it != handles.rend(); ++it) Quarn::MotionUtil::Cancel(*it);
    handles.clear();
}
// Used when an opening ends, whether or not it granted anything; otherwise the picture would stay
// over the page.
void HideOverlay(UIShopPage* page) {
    if (page) pagelookup::SetActive(page->TreatureBoxObj, false);
}
void ReportOpen(const std::string& buyType, int level) {
    AnalyticsDoor::Get().AddCommonParams();
    AnalyticsDoor::Get().AddParam("buy_type", buyType);
    AnalyticsDoor::Get().AddParam("box_level", level);
    AnalyticsDoor::Get().SendCustomEvent("shop_tower_open");
}
// Free openings are stored per box id; a missing box or missing save data gives 0, which hides the
// free button.
int FreeLeft(const cfg::ShopBoxConfig* box) {
    const ShopSaveData* shop = SaveDataModule::ShopSave();
    return box && shop ? shop->GetFreeOpenCount(box->Id) : 0;
}
// The charge of a free opening of box `boxId`: one of its free openings, when
// one is left.
std::function<bool()> UseFreeOpening(const std::string& boxId) {
    // Returns a function to be run at grant time, some while after the click, so the count is
    // tested again before one is taken. The id is copied into it, and it does not depend on the
    // widget or the config row.
    return [boxId] {
        ShopSaveData* shop = SaveDataModule::ShopSave();
        if (shop == nullptr || shop->GetFreeOpenCount(boxId) <= 0) return false;
        shop->SetFreeOpenCount(boxId, shop->GetFreeOpenCount(boxId) - 1);
        return true;
    };
}
// Takes `count` diamonds when the account holds them (ledger reason `reason`).
bool PayDiamonds(int count, const std::string& reason) {
    // A balance equal to the price is enough. False means the payment did not go through, and the
    // opening must then not grant.
    if (AccountUtil::GetAccountItemCount(cfg::E_ItemType::Diamond) < count) return false;
    return AccountUtil::ModifyAccountItemCount(cfg::E_ItemType::Diamond, -count, reason, false);
}
void ShowTimeText(engine::Text* t) {
    if (t) t->SetText(FormatText(Text("R2006"), {TimeToReset()}));
}
}  // namespace

// Covers destruction without a prior OnDestroy call. Running it twice is harmless, as m_listening
// is then false and the timer list empty.
ShopExpBoxItem::~ShopExpBoxItem() { OnDestroy(); }

void ShopExpBoxItem::Awake() {
    engine::GameObject* root = gameObject();
    BoxName = Find<engine::Text>(root, "BoxName");
    BoxDes = Find<engine::Text>(root, "BoxDes");
    BoxLevel = Find<engine::Text>(root, "BoxLevel");
    BoxLevelProgress = Find<engine::Text>(root, "BoxLevelProgress");
    AdsRefreshTimeText = Find<engine::Text>(root, "AdsRefreshTimeText");
    BgIcon = Find<engine::Image>(root, "BgIcon");
    ShopIcon = Find<engine::Image>(root, "ShopIcon");
    BoxIcon = Find<engine::Image>(root, "BoxIcon");
    ImgLevelProgress = Find<engine::Image>(root, "ImgLevelProgress");
    InfoBtn = Find<UITweenButton>(root, "InfoBtn");
    AdsBtn = Find<UITweenButton>(root, "AdsBtn");
    FreeBtn = Find<UITweenButton>(root, "FreeBtn");
    SingleBtn = Find<UITweenButton>(root, "SingleBtn");
    singleCost = Find<engine::Text>(root, "singleCost");
    singleCostIcon = Find<engine::Image>(root, "SingleCostIcon");
}

// The flag keeps the two listeners registered once, however often this runs; OnDisable removes
// them as a pair.
void ShopExpBoxItem::OnEnable() {
    Bind(AdsBtn, [this] { OnAds(); });
    Bind(FreeBtn, [this] { OnFree(); });
    Bind(SingleBtn, [this] { OnSingle(); });
    Bind(InfoBtn, [this] { OnInfo(); });
    if (!m_listening) {
        EventModule::AddListener<E_GameEvent::UpdateRewardNextTime, &ShopExpBoxItem::OnUpdateRewardNextTime>(this);
        EventModule::AddListener<E_GameEvent::ItemUpdate, &ShopExpBoxItem::OnItemUpdate>(this);
        m_listening = true;
    }
}

void ShopExpBoxItem::OnDisable() {
    if (!m_listening) return;
    EventModule::RemoveListener<E_GameEvent::UpdateRewardNextTime, &ShopExpBoxItem::OnUpdateRewardNextTime>(this);
    EventModule::RemoveListener<E_GameEvent::ItemUpdate, &ShopExpBoxItem::OnItemUpdate>(this);
    m_listening = false;
}

// Cancelling the timers also ends an opening in progress, before its charge is taken.
void ShopExpBoxItem::OnDestroy() {
    OnDisable();
    CancelAll(m_MotionHandleList);
}

void ShopExpBoxItem::OnUpdateRewardNextTime() { ShowTimeText(AdsRefreshTimeText); }

// Keeps a pointer to the row, not a copy, so the config row must outlive this widget or the next
// ShowShopBox call.
void ShopExpBoxItem::ShowShopBox(const cfg::ShopBoxConfig& row, UIShopPage* page) {
    m_ShopBoxConfig = &row;
    m_shopPage = engine::WeakRef<UIShopPage>(page);
    SetText(BoxName, Text(row.Name));
    SetText(BoxDes, Text(row.Des));
    SetColorRGB(ShopIcon, row.TextBGColor, 0.85f);
    if (BgIcon && !row.ShopBg.empty()) AssetsUtil::SetSprite(BgIcon, row.ShopBg);
    if (BoxIcon && !row.BoxIcon.empty()) AssetsUtil::SetSprite(BoxIcon, row.BoxIcon, true);
    ShowTimeText(AdsRefreshTimeText);
    RefreshButtons();
    RefreshLevel();
}

// Decides what a single opening costs: keys when the account holds enough of them, otherwise
// diamonds. With Count 2, holding 3 keys gives 2 keys, while holding 1 gives the diamond Price;
// the two are never mixed.
std::pair<std::string, int> ShopExpBoxItem::SingleCost() const {
    if (m_ShopBoxConfig == nullptr) return {"", 0};
    const cfg::ShopBoxConfig& row = *m_ShopBoxConfig;
    if (!row.KeyId.empty() && row.Count > 0 && AccountUtil::GetAccountItemCountById(row.KeyId) >= row.Count)
        return {row.KeyId, row.Count};
    const cfg::ItemConfig* diamond = DiamondItem();
    return {diamond ? diamond->Id : std::string(), row.Price};
}

void ShopExpBoxItem::RefreshButtons() {
    if (m_ShopBoxConfig == nullptr) return;
    const int free = FreeLeft(m_ShopBoxConfig);
    pagelookup::ShowComponent(FreeBtn, free > 0);
    pagelookup::ShowComponent(AdsBtn, free <= 0);
    pagelookup::ShowComponent(SingleBtn, true);
    // The button shows what a single opening takes: the keys when held, else the diamonds.
    auto [item, count] = SingleCost();
    // The empty check matters because SingleCost also returns an empty id when there is no diamond
    // item, and that must not be taken for keys.
    const bool keys = !m_ShopBoxConfig->KeyId.empty() && item == m_ShopBoxConfig->KeyId;
    // Keys come back from SingleCost only when enough are held, so only the diamond case needs a
    // balance test here.
    const bool enough = keys || Diamonds() >= m_ShopBoxConfig->Price;
    if (singleCost)
        singleCost->SetText(enough ? std::to_string(count) : FormatText("<color=red>{0}</color>", {count}));
    const cfg::Tables* t = PlayerConfig();
    if (t) SetIcon(singleCostIcon, t->TblItem.GetOrDefault(item));
}

// Turns the total number of role lotteries into a level and the progress within it, by taking each
// level's Exp off the total in table order.
void ShopExpBoxItem::RefreshLevel() {
    const cfg::Tables* t = PlayerConfig();
    const ShopSaveData* shop = SaveDataModule::ShopSave();
    if (t == nullptr || shop == nullptr) return;
    const auto& rows = t->TblRoleBoxLevelConfig.DataList();
    if (rows.empty()) return;
    // With Exp values of 10 and 20 and a total of 12, the first row takes 10 and leaves 2, so the
    // second row is the level, shown as 2/20 with the bar at 0.1.
    int64_t n = shop->totalLotteryRoleTimes;
    const cfg::RoleBoxLevelConfig* level = nullptr;
    for (const cfg::RoleBoxLevelConfig& row : rows) {
        if (n < row.Exp) {
            level = &row;
            break;
        }
        n -= row.Exp;
    }
    if (level == nullptr) level = &rows.back();  // past the last level: the last level with what is left
    m_BoxLevel = level->Level;
    SetText(BoxLevel, FormatText(Text("QY10002"), {level->Level}));
    SetText(BoxLevelProgress, std::to_string(n) + "/" + std::to_string(level->Exp));
    // An Exp of 0 would divide by zero, so the bar is shown full in that case.
    if (ImgLevelProgress)
        ImgLevelProgress->SetFillAmount(level->Exp > 0 ? static_cast<float>(n) / static_cast<float>(level->Exp) : 1.0f);
}

// Shared by the free, paid and advertisement openings. Nothing is charged here: pay travels to the
// end of the animation and is handed to GetTowerChip. m_opening keeps a second tap from starting
// another opening meanwhile.
void ShopExpBoxItem::StartOpening(const std::string& buyType, std::function<bool()> pay) {
    if (m_ShopBoxConfig == nullptr || m_opening) return;
    m_opening = true;
    ReportOpen(buyType, m_BoxLevel);
    engine::WeakRef<ShopExpBoxItem> self(this);
    // The callback holds a weak reference to the widget and its own copy of pay, since both the
    // click handler and the widget may be gone when it runs.
    ShopBoxOpening::Play(m_shopPage.Get(), *m_ShopBoxConfig, m_MotionHandleList, [self, pay] {
        ShopExpBoxItem* me = self.Get();
        if (me == nullptr) return;
        me->m_MotionHandleList.clear();
        // Reset before the outcome is known, so a refused opening does not leave the box locked.
        me->m_opening = false;
        UIShopPage* page = me->m_shopPage.Get();
        GameSystem_Shop* shop = GameSystem_Shop::Instance();
        // The charge is taken with the chips, never for an opening that grants none.
        if (shop == nullptr || !shop->GetTowerChip(*me->m_ShopBoxConfig, pay)) {
            HideOverlay(page);
            me->RefreshButtons();
            return;
        }
        EventModule::BroadCast<E_GameEvent::OpenShopBox>(me->m_ShopBoxConfig->BoxType, 1);
        HideOverlay(page);
        if (GameSystem_GetReward* r = GameSystem_GetReward::Instance()) r->ShowGetRewardPanel();
        me->RefreshButtons();
        // The level is refreshed only after a grant; the refused branch above redraws nothing but
        // the buttons.
        me->RefreshLevel();
    });
}

void ShopExpBoxItem::OnFree() {
    if (m_ShopBoxConfig == nullptr || FreeLeft(m_ShopBoxConfig) <= 0) return;
    StartOpening("free", UseFreeOpening(m_ShopBoxConfig->Id));
}

// Fixes the item and amount at the moment of the click and passes them on as the charge. The
// balance is checked again inside it, because it can change while the animation plays.
void ShopExpBoxItem::OnSingle() {
    if (m_ShopBoxConfig == nullptr) return;
    auto [item, count] = SingleCost();
    const bool keys = !m_ShopBoxConfig->KeyId.empty() && item == m_ShopBoxConfig->KeyId;
    if (!keys && Diamonds() < m_ShopBoxConfig->Price) return;  // nothing to pay with: no opening, no tip
    // What the button showed is what the opening takes, when it grants.
    StartOpening("diamond", [item = item, count = count, keys] {
        if (keys) {
            if (AccountUtil::GetAccountItemCountById(item) < count) return false;
            return AccountUtil::ModifyAccountItemCount(item, -count, "shopbox");
        }
        return PayDiamonds(count, "shopbox");
    });
}

// m_opening is tested before the advertisement so that none is shown during an opening;
// StartOpening tests it again afterwards.
void ShopExpBoxItem::OnAds() {
    if (m_ShopBoxConfig == nullptr || m_opening) return;
    engine::WeakRef<ShopExpBoxItem> self(this);
    AdsDoor::OpenAds("ads_box_reward_ " + m_ShopBoxConfig->Id, "ChapterPack", [self](bool ok) {
        ShopExpBoxItem* me = self.Get();
        if (!ok || me == nullptr) return;
        AnalyticsDoor::Get().SendTelvaneVideoEvent(Quarn::Analytics::TelvaneEvent::ShopBoxReward);
        // The advertisement itself is the price, so the charge passed on is an empty function.
        me->StartOpening("ads", {});
    });
}

void ShopExpBoxItem::OnInfo() {
    if (UIShopPage* page = m_shopPage.Get()) {
        // Brings m_BoxLevel up to date before it is used. RefreshLevel can return early without
        // tables or save data, hence the lower limit of 1 on the next line.
        RefreshLevel();
        page->OpenBoxInfo(std::max(1, m_BoxLevel));
    }
}

ShopBoxItem::~ShopBoxItem() { OnDestroy(); }

void ShopBoxItem::Awake() {
    engine::GameObject* root = gameObject();
    BoxName = Find<engine::Text>(root, "BoxName");
    SafeTip = Find<engine::Text>(root, "SafeTip");
    BoxDes = Find<engine::Text>(root, "BoxDes");
    BgIcon = Find<engine::Image>(root, "BgIcon");
    ShopIcon = Find<engine::Image>(root, "ShopIcon");
    BoxIcon = Find<engine::Image>(root, "BoxIcon");
    AdsRefreshTimeText = Find<engine::Text>(root, "AdsRefreshTimeText");
    AdsBtn = Find<UITweenButton>(root, "AdsBtn");
    FreeBtnRedPoint = pagelookup::FindObject(root, "FreeBtnRedPoint");
    FreeBuyBtn = Find<UITweenButton>(root, "FreeBuyBtn");
    SingleBuyBtn = Find<UITweenButton>(root, "SingleBuyBtn");
    SingBtnDiamondCountText = Find<engine::Text>(root, "SingBtnDiamondCountText");
    SingleBtnKeyIcon = Find<engine::Image>(root, "SingleBtnKeyIcon");
    SingleBtnCountText = Find<engine::Text>(root, "SingleBtnCountText");
    SingleBtnRedPoint = pagelookup::FindObject(root, "SingleBtnRedPoint");
    SingleKeyRootObj = pagelookup::FindObject(root, "SingleKeyRootObj");
    SingleDiamondRootObj = pagelookup::FindObject(root, "SingleDiamondRootObj");
    DiamondIcon = Find<engine::Image>(root, "DiamondIcon");
    // Registered in Awake and not in OnEnable, so the price colour and buttons also follow balance
    // changes while the box is switched off.
    if (!m_listening) {
        EventModule::AddListener<E_GameEvent::ItemUpdate, &ShopBoxItem::RefreshBtnState>(this);
        m_listening = true;
    }
}

void ShopBoxItem::OnEnable() {
    EventModule::AddListener<E_GameEvent::UpdateRewardNextTime, &ShopBoxItem::OnUpdateRewardNextTime>(this);
}
void ShopBoxItem::OnDisable() {
    EventModule::RemoveListener<E_GameEvent::UpdateRewardNextTime, &ShopBoxItem::OnUpdateRewardNextTime>(this);
}
void ShopBoxItem::OnDestroy() {
    if (m_listening) {
        EventModule::RemoveListener<E_GameEvent::ItemUpdate, &ShopBoxItem::RefreshBtnState>(this);
        EventModule::RemoveListener<E_GameEvent::UpdateRewardNextTime, &ShopBoxItem::OnUpdateRewardNextTime>(this);
        m_listening = false;
    }
    CancelAll(m_MotionHandleList);
}
// Only the countdown text changes here; the buttons follow ItemUpdate through RefreshBtnState.
void ShopBoxItem::OnUpdateRewardNextTime() { ShowTimeText(AdsRefreshTimeText); }

// Stores a pointer to the config row, which must outlive the widget, then binds the buttons and
// draws everything. RefreshBtnState comes last because it needs m_ShopBoxConfig to be set.
void ShopBoxItem::ShowShopBox(const cfg::ShopBoxConfig& row, UIShopPage* page) {
    m_ShopBoxConfig = &row;
    m_shopPage = engine::WeakRef<UIShopPage>(page);
    Bind(FreeBuyBtn, [this] { OnFree(); });
    Bind(SingleBuyBtn, [this] { OnSingle(); });
    Bind(AdsBtn, [] {});  // the small boxes have no advertisement opening
    SetText(BoxName, Text(row.Name));
    SetColorRGB(ShopIcon, row.TextBGColor, 0.85f);
    if (BgIcon && !row.ShopBg.empty()) AssetsUtil::SetSprite(BgIcon, row.ShopBg);
    if (BoxIcon && !row.BoxIcon.empty()) AssetsUtil::SetSprite(BoxIcon, row.BoxIcon, true);
    SetText(BoxDes, Text(row.Des));
    const cfg::Tables* t = PlayerConfig();
    if (t && !row.KeyId.empty()) SetIcon(SingleBtnKeyIcon, t->TblItem.GetOrDefault(row.KeyId));
    SetIcon(DiamondIcon, DiamondItem());
    ShowTimeText(AdsRefreshTimeText);
    RefreshBtnState();
}

// A negative Price counts as 0, so the label and the charge can never be below zero.
int ShopBoxItem::SingleCost() const { return m_ShopBoxConfig ? std::max(0, m_ShopBoxConfig->Price) : 0; }

// Also the ItemUpdate listener, so it can run before ShowShopBox has set a row; it then does
// nothing.
void ShopBoxItem::RefreshBtnState() {
    if (m_ShopBoxConfig == nullptr) return;
    const int free = FreeLeft(m_ShopBoxConfig);
    pagelookup::ShowComponent(AdsBtn, free <= 0);
    pagelookup::ShowComponent(AdsRefreshTimeText, free <= 0);
    pagelookup::ShowComponent(FreeBuyBtn, free > 0);
    pagelookup::SetActive(FreeBtnRedPoint, free > 0);
    if (SingBtnDiamondCountText) {
        SingBtnDiamondCountText->SetText(std::to_string(SingleCost()));
        SingBtnDiamondCountText->SetColor(Diamonds() >= SingleCost() ? engine::Color::white()
                                                                      : engine::Color(1, 0, 0, 1));
    }
    // These boxes are paid for in diamonds only, so the key view is kept off and the diamond view
    // on.
    pagelookup::SetActive(SingleKeyRootObj, false);
    pagelookup::SetActive(SingleDiamondRootObj, true);
    const ShopSaveData* shop = SaveDataModule::ShopSave();
    const int opened = shop ? shop->GetShopOpenCount(m_ShopBoxConfig->Id) : 0;
    // The tip shows SafeCount less the openings recorded for this box: with a SafeCount of 10 and
    // 3 openings it shows 7.
    if (SafeTip) SafeTip->SetText(FormatText(Text(m_ShopBoxConfig->SafeTip), {m_ShopBoxConfig->SafeCount - opened}));
}

// Plays the animation and then asks OpenSmallBox to grant count openings, giving it pay as the
// charge. end is called with the count only after a successful grant, before the reward panel
// opens.
void ShopBoxItem::StartOpening(int count, std::function<bool()> pay, std::function<void(int)> end) {
    if (m_ShopBoxConfig == nullptr || m_opening) return;
    m_opening = true;
    OnAcquireBoxEvent = std::move(end);
    engine::WeakRef<ShopBoxItem> self(this);
    ShopBoxOpening::Play(m_shopPage.Get(), *m_ShopBoxConfig, m_MotionHandleList, [self, count, pay] {
        ShopBoxItem* me = self.Get();
        if (me == nullptr) return;
        me->m_MotionHandleList.clear();
        me->m_opening = false;
        UIShopPage* page = me->m_shopPage.Get();
        GameSystem_Shop* shop = GameSystem_Shop::Instance();
        // Moved out and then set to null, as a moved-from std::function has no dependable content.
        // The handler thus serves one opening, and one that is refused drops it.
        std::function<void(int)> end = std::move(me->OnAcquireBoxEvent);
        me->OnAcquireBoxEvent = nullptr;
        const bool granted = shop != nullptr && shop->OpenSmallBox(*me->m_ShopBoxConfig, count, pay);
        HideOverlay(page);
        if (!granted) {
            me->RefreshBtnState();
            return;
        }
        EventModule::BroadCast<E_GameEvent::OpenShopBox>(me->m_ShopBoxConfig->BoxType, count);
        // Calling an empty std::function throws, and both OnFree and OnSingle pass an empty one.
        if (end) end(count);
        if (GameSystem_GetReward* r = GameSystem_GetReward::Instance()) r->ShowGetRewardPanel();
        me->RefreshBtnState();
    });
}

void ShopBoxItem::OnFree() {
    if (m_ShopBoxConfig == nullptr || FreeLeft(m_ShopBoxConfig) <= 0) return;
    // The free opening is used up with the grant.
    StartOpening(1, UseFreeOpening(m_ShopBoxConfig->Id), {});
}

// Unlike the experience box, a short balance gives a tip here. The cost is fixed at the click, and
// PayDiamonds checks the balance again when the box opens.
void ShopBoxItem::OnSingle() {
    if (m_ShopBoxConfig == nullptr || m_opening) return;
    const int cost = SingleCost();
    if (Diamonds() < cost) {
        Tip("SHOPW1001");
        return;
    }
    // A price of 0 counts as paid without touching the account.
    StartOpening(1, [cost] { return cost <= 0 || PayDiamonds(cost, "gacha"); }, {});
}

void ShopBoxInfo::Awake() {
    ItemBG = Find<engine::Image>(gameObject(), "ItemBG");
    txtAmount = Find<engine::Text>(gameObject(), "txtAmount");
    button = gameObject()->GetComponent<UITweenButton>();
    Bind(button, [this] { OnClick(); });
}
void ShopBoxInfo::InitBoxInfo(int amount, UIShopPage* page) {
    m_shopPage = engine::WeakRef<UIShopPage>(page);
    SetText(txtAmount, "+" + std::to_string(amount));
}
// Records the quality that OnClick uses to pick the list of chips, then fills the cell as the
// shorter form does.
void ShopBoxInfo::InitBoxInfo(int quality, int amount, UIShopPage* page) {
    m_quality = quality;
    InitBoxInfo(amount, page);
}
void ShopBoxInfo::OnClick() {
    UIShopPage* page = m_shopPage.Get();
    GameSystem_Shop* shop = GameSystem_Shop::Instance();
    if (page == nullptr || shop == nullptr) return;
    // Uses find, so a quality without an entry is not inserted into the shop's map. A missing or
    // empty list opens nothing.
    auto it = shop->RoleChipConfigList().find(m_quality);
    if (it != shop->RoleChipConfigList().end() && !it->second.empty()) page->ShowChipInfo(it->second);
}

void ShopChipInfo::Awake() {
    ItemBG = Find<engine::Image>(gameObject(), "ItemBG");
    lockObj = pagelookup::FindObject(gameObject(), "lockObj");
    Icon = Find<engine::Image>(gameObject(), "Icon");
}
// Keeps a pointer to the row, so it must outlive the cell. The lock shows on a chip of which the
// account holds none.
void ShopChipInfo::InitBoxInfo(const cfg::ItemConfig& row) {
    item = &row;
    SetIcon(Icon, &row);
    pagelookup::SetActive(lockObj, AccountUtil::GetAccountItemCountById(row.Id) <= 0);
}

// ---------------------------------------------------------------- page

void UIShopPage::OnAwake() {
    engine::GameObject* root = gameObject();
    if (auto* t = Find<engine::Transform>(root, "ChapterShopBoxContent")) ChapterShopBoxContent = t;
    if (auto* t = Find<engine::Transform>(root, "ShopBoxContent")) ShopBoxContent = t;
    ExpBoxTemplate = Find<ShopExpBoxItem>(root, "ExpBoxTemplate");
    SmallBoxTemplate = Find<ShopBoxItem>(root, "SmallBoxTemplate");
    ChapterBoxTemplate = Find<ChapterShopBoxItem>(root, "ChapterBoxTemplate");
    for (engine::Component* c : std::initializer_list<engine::Component*>{ExpBoxTemplate, SmallBoxTemplate, ChapterBoxTemplate})
        if (c) c->gameObject()->SetActive(false);
    TreatureBoxObj = pagelookup::FindObject(root, "TreatureBoxObj");
    TreatureClose = Find<engine::Image>(root, "TreatureClose");
    TreatureOpen = Find<engine::Image>(root, "TreatureOpen");
    m_DailyShop = Find<DailyShop>(root, "DailyShop");
    GoldenShop = Find<SubShop>(root, "GoldenShop");
    if (GoldenShop) GoldenShop->FindControls();
    BoxInfo = pagelookup::FindObject(root, "BoxInfo");
    BoxChipInfo = pagelookup::FindObject(root, "BoxChipInfo");
    if (auto* t = Find<engine::Transform>(root, "BoxInfoContent")) BoxInfoContent = t;
    if (auto* t = Find<engine::Transform>(root, "ChipInfoContent")) ChipInfoContent = t;
    ShopBoxInfoTemplate = Find<ShopBoxInfo>(root, "ShopBoxInfo");
    ShopChipInfoTemplate = Find<ShopChipInfo>(root, "ShopChipInfo");
    if (ShopBoxInfoTemplate) ShopBoxInfoTemplate->gameObject()->SetActive(false);
    if (ShopChipInfoTemplate) ShopChipInfoTemplate->gameObject()->SetActive(false);
    preBtn = Find<UITweenButton>(root, "preBtn");
    nextBtn = Find<UITweenButton>(root, "nextBtn");
    closeBoxInfoBtn = Find<UITweenButton>(root, "CloseBoxInfoBtn");
    closeChipInfoBtn = Find<UITweenButton>(root, "CloseChipInfoBtn");
    txtLevel = Find<engine::Text>(root, "txtLevel");
}

// Binds the panel buttons and starts with the opening picture and both info panels hidden,
// whatever state the page was left in.
void UIShopPage::OnOpen() {
    Bind(preBtn, [this] { ShowPreviewLevel(); });
    Bind(nextBtn, [this] { ShowNextLevel(); });
    Bind(closeBoxInfoBtn, [this] { CloseBoxInfo(); });
    Bind(closeChipInfoBtn, [this] { CloseChipInfo(); });
    pagelookup::SetActive(TreatureBoxObj, false);
    CloseBoxInfo();
    CloseChipInfo();
}

void UIShopPage::ShowShopPage() {
    ShopChapterBox();
    ShowShopBox();
    ShowDailyShop();
}

// Keeps a single chapter box: the first one still alive is reused, and a copy of the template is
// made only when there is none.
void UIShopPage::ShopChapterBox() {
    ChapterShopBoxItem* item = nullptr;
    for (auto& ref : m_ChapterShopBoxItemLists)
        if ((item = ref.Get())) break;
    if (item == nullptr && ChapterBoxTemplate != nullptr) {
        engine::GameObject* go = engine::GameObject::Instantiate(*ChapterBoxTemplate->gameObject(),
                                                             ChapterShopBoxContent ? ChapterShopBoxContent : transform());
        go->SetActive(true);
        item = go->GetComponent<ChapterShopBoxItem>();
        m_ChapterShopBoxItemLists.emplace_back(item);
    }
    const GameSaveData* game = SaveDataModule::GameSave();
    // Aims at the newest unlocked level without forcing it, so ShowItem can go back to an earlier
    // box that has not been claimed.
    if (item) item->ShowItem(game ? game->playerUnlockedLv : 1, false);
}

// Makes one widget for each row of TblShopBox, in table order, and keeps weak references so the
// next call can remove them.
void UIShopPage::ShowShopBox() {
    // A page shown again rebuilds its boxes rather than listing them twice.
    for (auto& ref : m_ShopBoxItems)
        if (engine::Component* c = ref.Get()) engine::Destroy(c->gameObject(), 0.0f);
    m_ShopBoxItems.clear();
    const cfg::Tables* t = PlayerConfig();
    if (t == nullptr) return;
    engine::Transform* parent = ShopBoxContent ? ShopBoxContent : transform();
    for (const cfg::ShopBoxConfig& row : t->TblShopBox.DataList()) {
        // BoxType values above 1 use the small box, the rest the experience box with its level
        // bar. Both kinds go into one list, so it holds the common component type.
        const bool small = static_cast<int>(row.BoxType) > 1;
        engine::Component* tmpl = small ? static_cast<engine::Component*>(SmallBoxTemplate) : ExpBoxTemplate;
        if (tmpl == nullptr) continue;
        engine::GameObject* go = engine::GameObject::Instantiate(*tmpl->gameObject(), parent);
        go->SetActive(true);
        if (small) {
            auto* w = go->GetComponent<ShopBoxItem>();
            // Passes the table row by reference, and the widget keeps its address; that is why the
            // loop variable must refer to the table's own row and not to a copy.
            w->ShowShopBox(row, this);
            m_ShopBoxItems.emplace_back(w);
        } else {
            auto* w = go->GetComponent<ShopExpBoxItem>();
            w->ShowShopBox(row, this);
            m_ShopBoxItems.emplace_back(w);
        }
    }
}

// Lists only the boxes that still exist, in the order they were built. The raw pointers are for
// immediate use, since ShowShopBox destroys the widgets behind them.
std::vector<engine::Component*> UIShopPage::BoxWidgets() const {
    std::vector<engine::Component*> out;
    for (const auto& ref : m_ShopBoxItems)
        if (engine::Component* c = ref.Get()) out.push_back(c);
    return out;
}

// Refills the daily shop from GameSystem_Shop. With no rows, or no shop system, the whole panel is
// hidden, and a later call that finds rows switches it on again.
void UIShopPage::ShowDailyShop() {
    if (m_DailyShop == nullptr) return;
    m_DailyShop->ClearShopItemData();
    GameSystem_Shop* shop = GameSystem_Shop::Instance();
    std::vector<ShopItemData> rows;
    if (shop) rows = shop->GetDailyShopItems();
    if (rows.empty()) {
        m_DailyShop->gameObject()->SetActive(false);
        return;
    }
    m_DailyShop->gameObject()->SetActive(true);
    for (const ShopItemData& r : rows) m_DailyShop->AddShopItemData(r);
    m_DailyShop->ShowShopItems();
}

// Works like ShowDailyShop for the golden rows. ShowShopPage does not call it, so it has to be
// called separately.
void UIShopPage::ShowGoldenShop() {
    if (GoldenShop == nullptr) return;
    GoldenShop->ClearShopItemData();
    GameSystem_Shop* shop = GameSystem_Shop::Instance();
    std::vector<ShopItemData> rows;
    if (shop) rows = shop->GetGoldenShopItems();
    if (rows.empty()) {
        GoldenShop->gameObject()->SetActive(false);
        return;
    }
    GoldenShop->gameObject()->SetActive(true);
    for (const ShopItemData& r : rows) GoldenShop->AddShopItemData(r);
    GoldenShop->ShowShopItems();
}

namespace {
// Takes the level of the last row as the highest, so the table must be in ascending order. With no
// rows it gives 1, which hides both arrows when level 1 is shown.
int LastLevel() {
    const cfg::Tables* t = PlayerConfig();
    if (t == nullptr || t->TblRoleBoxLevelConfig.DataList().empty()) return 1;
    return t->TblRoleBoxLevelConfig.DataList().back().Level;
}
// Compares the Level field instead of using the number as an index, so the levels need not start
// at a given row.
const cfg::RoleBoxLevelConfig* LevelRow(int level) {
    const cfg::Tables* t = PlayerConfig();
    if (t == nullptr) return nullptr;
    for (const cfg::RoleBoxLevelConfig& r : t->TblRoleBoxLevelConfig.DataList())
        if (r.Level == level) return &r;
    return nullptr;
}
}  // namespace

// Shows one level of the box info and remembers it in infoLevel for the arrows. The arrows are
// hidden at level 1 and at the last level.
void UIShopPage::OpenBoxInfo(int level) {
    infoLevel = level;
    SetText(txtLevel, std::to_string(level));
    pagelookup::ShowComponent(preBtn, level != 1);
    pagelookup::ShowComponent(nextBtn, level != LastLevel());
    pagelookup::SetActive(BoxInfo, true);
    // The old cell is given back first, so the pool can hand out the same one again.
    ReleaseAll(infoLists);
    ShopBoxInfo* cell = TakeFromPool(ShopBoxInfoTemplate, BoxInfoContent ? BoxInfoContent : transform());
    if (cell == nullptr) return;
    const cfg::RoleBoxLevelConfig* row = LevelRow(level);
    // A level without a table row shows +0.
    cell->InitBoxInfo(row ? row->RewardCount : 0, this);
    infoLists.emplace_back(cell);
}

// Tests the limit again, so infoLevel cannot drop below 1 from a valid level even if the method is
// called while the arrow is hidden.
void UIShopPage::ShowPreviewLevel() {
    if (infoLevel != 1) OpenBoxInfo(infoLevel - 1);
}
// The upper limit is read from the table on each call and matches the one that hides the arrow in
// OpenBoxInfo.
void UIShopPage::ShowNextLevel() {
    if (infoLevel != LastLevel()) OpenBoxInfo(infoLevel + 1);
}

// Opens over the box info without closing it. Null rows and cells the pool cannot supply are left
// out, and the remaining chips keep their order.
void UIShopPage::ShowChipInfo(const std::vector<const cfg::ItemConfig*>& rows) {
    pagelookup::SetActive(BoxChipInfo, true);
    ReleaseAll(chipLists);
    for (const cfg::ItemConfig* row : rows) {
        if (row == nullptr) continue;
        ShopChipInfo* cell = TakeFromPool(ShopChipInfoTemplate, ChipInfoContent ? ChipInfoContent : transform());
        if (cell == nullptr) continue;
        cell->InitBoxInfo(*row);
        chipLists.emplace_back(cell);
    }
}

// Only hides the panel; its cells stay in infoLists until the next OpenBoxInfo returns them to the
// pool.
void UIShopPage::CloseBoxInfo() { pagelookup::SetActive(BoxInfo, false); }
void UIShopPage::CloseChipInfo() { pagelookup::SetActive(BoxChipInfo, false); }

namespace MetaShopPage {
// Ties the component types to string names equal to their class names. ShopBoxOpening is not among
// them, since its Play is called without an instance.
void RegisterComponents() {
    engine::RegisterComponentType<UIShopPage>("UIShopPage");
    engine::RegisterComponentType<ShopItem>("ShopItem");
    engine::RegisterComponentType<SubShop>("SubShop");
    engine::RegisterComponentType<DailyShop>("DailyShop");
    engine::RegisterComponentType<ChapterShopBoxItem>("ChapterShopBoxItem");
    engine::RegisterComponentType<ShopExpBoxItem>("ShopExpBoxItem");
    engine::RegisterComponentType<ShopBoxItem>("ShopBoxItem");
    engine::RegisterComponentType<ShopBoxInfo>("ShopBoxInfo");
    engine::RegisterComponentType<ShopChipInfo>("ShopChipInfo");
}
}  // namespace MetaShopPage
