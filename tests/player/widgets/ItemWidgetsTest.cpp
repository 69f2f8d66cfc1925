// Item cells (count texts, fragment mark, unknown items, a late picture of an
// item the cell no longer shows), cost colours, the reused cost row and the
// resource bar that follows the ledger only while active.
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "framework/assets/GameModule_Asset.h"
#include "engine/ui/Graphic.h"
#include "player/widgets/ItemWidgets.h"
#include "player/ledger/AccountUtil.h"
#include "player/ledger/ItemData.h"
#include "tests/player/ledger/LedgerFixture.h"

namespace {

// Builds cells, cost views and a resource bar from plain game objects and checks what they show
// after direct calls, events and frame ticks. SetUp starts the ledger with a small currency table
// and registers the widget components. The builders create the named children first and add the
// widget last, because the widget finds those children by itself. Balances reach the widgets in
// two ways: the cost test writes the save directly and broadcasts the change by hand, while the
// resource bar test goes through AccountUtil and relies on the ledger to announce it.
cfg::CurrencyStruct CS(cfg::E_Currency id, int count) {
    cfg::CurrencyStruct c;
    c.Id = id;
    c.Count = count;
    return c;
}

class ItemWidgetsTest : public ledgertest::LedgerFixture {
protected:
    void SetUp() override {
        LedgerFixture::SetUp();
        // The currency rows are passed in here so that the tests run on the three types 0, 1 and 2
        // from Currencies() below.
        Start({{"tbl_tblcurrency", Currencies()}});
        MetaWidgets::RegisterComponents();
    }
    void TearDown() override {
        AnalyticsStartup::ResetForTests();
        LedgerFixture::TearDown();
    }
    static nlohmann::json Currencies() {
        return ledgertest::Rows("tbl_tblcurrency", {{{"type", 0}, {"icon", "Exp"}},
                                                     {{"type", 1}, {"icon", "RunCoin"}},
                                                     {{"type", 2}, {"icon", "Token"}}});
    }
    // A cell with the named children it finds by itself.
    template <class Cell>
    static Cell* MakeCell() {
        // The component is added in the return statement, after all four children are in place.
        // The fragment mark starts hidden, so a visible mark in a test was switched on by showing
        // an item.
        auto* go = engine::GameObject::Create("Cell");
        for (const char* name : {"ItemBg", "ItemIcon"}) {
            auto* c = engine::GameObject::Create(name);
            c->transform()->SetParent(go->transform(), false);
            c->AddComponent<engine::Image>();
        }
        auto* count = engine::GameObject::Create("Count");
        count->transform()->SetParent(go->transform(), false);
        count->AddComponent<engine::Text>();
        auto* frag = engine::GameObject::Create("FragmentObj");
        frag->transform()->SetParent(go->transform(), false);
        frag->SetActive(false);
        return go->AddComponent<Cell>();
    }
    // Follows the same order as MakeCell: the Count text and the Icon image exist before the view
    // is added.
    static CurrencyStructView* MakeCostView() {
        auto* go = engine::GameObject::Create("Cost");
        auto* count = engine::GameObject::Create("Count");
        count->transform()->SetParent(go->transform(), false);
        count->AddComponent<engine::Text>();
        auto* icon = engine::GameObject::Create("Icon");
        icon->transform()->SetParent(go->transform(), false);
        icon->AddComponent<engine::Image>();
        return go->AddComponent<CurrencyStructView>();
    }
};

TEST_F(ItemWidgetsTest, CellsWriteTheirCountAndShowTheFragmentMark) {
    struct Case {
        const char* id;
        int count;
        const char* big, *small;
        bool fragment;
    };
    const Case cases[] = {
        {"3007", 5, "x5", "5", true},
        {"1001", 1200, "x1200", "1200", false},
        {"3008", 3, "x3", "3", true},
    };
    UIItem* big = MakeCell<UIItem>();
    UIItem_Small* small = MakeCell<UIItem_Small>();
    // The same two cells show all three items in turn. The mark goes on for 3007, off for 1001 and
    // on again for 3008, so a cell that could only switch it on would fail at the second case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // The two cells are fed through different entry points, an ItemData for the big one and an
        // id with a count for the small one, and must agree on the mark.
        big->ShowItem(ItemData{c.id, c.count});
        small->Internal_ShowItem(c.id, c.count);
        EXPECT_EQ(big->Count->text(), c.big);
        EXPECT_EQ(small->Count->text(), c.small);
        EXPECT_EQ(big->FragmentObj->activeSelf(), c.fragment);
        EXPECT_EQ(small->FragmentObj->activeSelf(), c.fragment);
        EXPECT_EQ(big->ResId, c.id);
        EXPECT_EQ(big->AmountCount, c.count);
        ASSERT_NE(big->m_ItemConfig, nullptr);
    }
}

TEST_F(ItemWidgetsTest, AnUnknownItemShowsOnlyItsCountAndIsReported) {
    savetest::LogLines log;
    UIItem* cell = MakeCell<UIItem>();
    // A known fragment item comes first so that there is a config to clear and a visible mark to
    // keep when the unknown id follows.
    cell->ShowItem("3007", 2);
    cell->ShowItem("9999", 4);
    EXPECT_EQ(cell->Count->text(), "x4");
    EXPECT_EQ(cell->m_ItemConfig, nullptr);
    EXPECT_TRUE(cell->FragmentObj->activeSelf()) << "the mark keeps what it showed";
    EXPECT_TRUE(log.HasError("道具表配置有问题，找策划，对应ItemId = 9999"));
    cell->OnClick();  // nothing to tell about: no page, no crash
}

TEST_F(ItemWidgetsTest, ALatePictureOfAnOlderItemIsDropped) {
    auto* assets = engine::GameObject::Create("GameModule_Asset")->AddComponent<GameModule_Asset>();
    ASSERT_EQ(GameModule_Asset::Instance(), assets);
    const cfg::ItemConfig& coin = DataTableModule::Tables()->TblItem.Get("1001");
    const cfg::ItemConfig& chip = DataTableModule::Tables()->TblItem.Get("3007");
    // With equal paths the checks below could not tell the two pictures apart, so the test stops
    // here if the table ever gives both items the same one.
    ASSERT_NE(coin.ResPath, chip.ResPath);
    assets->LoadAsset<SpriteAsset>(coin.ResPath, {}, true);  // the coin's picture is cached
    // This frame lets the coin's load finish. The chip's picture has not been asked for yet, so it
    // still has to load when the cell requests it.
    engine::Engine::Tick(1.0f / 60.0f);
    UIItem* cell = MakeCell<UIItem>();
    cell->ShowItem("3007", 1);  // its picture arrives next frame
    cell->ShowItem("1001", 1);  // the cached picture is set at once
    EXPECT_EQ(cell->ItemIcon->sprite, coin.ResPath);
    // The chip's picture arrives during this frame, after the cell has moved on to the coin.
    // Without the tick the last check would pass even if late pictures were not dropped.
    engine::Engine::Tick(1.0f / 60.0f);
    EXPECT_EQ(cell->ItemIcon->sprite, coin.ResPath) << "the chip's late picture does not cover the coin";
}

TEST_F(ItemWidgetsTest, ACostTurnsWhiteWhenItsOwnCurrencyMakesItAffordable) {
    // With no currencies saved, a price of 50 cannot be paid, which gives the red the test starts
    // from.
    SaveDataModule::GameSave()->currencies.clear();
    CurrencyStructView* view = MakeCostView();
    view->SetIsCost(true);
    view->Init(CS(cfg::E_Currency::Coin, 50));
    EXPECT_EQ(view->count->color(), engine::Color::red());
    EXPECT_EQ(view->count->text(), "50");

    // The 60 covers the price of 50, but writing the save tells nobody. The view therefore stays
    // red through the Token event and turns white at the Coin event, which shows that it recolours
    // on its own currency's event.
    SaveDataModule::GameSave()->currencies = {0, 60, 0};  // no event of its own
    EventModule::BroadCast<E_GameEvent::CurrencyChange>(cfg::E_Currency::Token);
    EXPECT_EQ(view->count->color(), engine::Color::red()) << "another currency's change is ignored";
    EventModule::BroadCast<E_GameEvent::CurrencyChange>(cfg::E_Currency::Coin);
    EXPECT_EQ(view->count->color(), engine::Color::white());

    view->SetIsCost(false);
    // The balance is emptied again, so a view that still listened as a cost would turn red at the
    // next event. Staying white proves that it has stopped.
    SaveDataModule::GameSave()->currencies.clear();
    EventModule::BroadCast<E_GameEvent::CurrencyChange>(cfg::E_Currency::Coin);
    EXPECT_EQ(view->count->color(), engine::Color::white()) << "no longer a cost, no longer listening";
}

TEST_F(ItemWidgetsTest, ARowReusesItsViewsAndHidesTheSurplus) {
    auto* row = engine::GameObject::Create("Row");
    auto* tmpl = engine::GameObject::Create("ViewTemplate");
    // The template is a child of the row and carries its own Count text and view before the row
    // component is added, so the row has something complete to make its views from.
    tmpl->transform()->SetParent(row->transform(), false);
    auto* count = engine::GameObject::Create("Count");
    count->transform()->SetParent(tmpl->transform(), false);
    count->AddComponent<engine::Text>();
    tmpl->AddComponent<CurrencyStructView>();
    CurrencyStructWeight* weight = row->AddComponent<CurrencyStructWeight>();
    const std::vector<cfg::CurrencyStruct> five{CS(cfg::E_Currency::Coin, 1), CS(cfg::E_Currency::Coin, 2),
                                                CS(cfg::E_Currency::Token, 3), CS(cfg::E_Currency::Coin, 4),
                                                CS(cfg::E_Currency::Coin, 5)};
    weight->Init(five);
    ASSERT_EQ(weight->views.size(), 5u);
    // This copies the pointers, so the comparison after the second fill shows that the same five
    // views are still there in the same order.
    const std::vector<CurrencyStructView*> first = weight->views;
    // Three entries now go into five views: the first three stay active and show 7, 8 and 9, and
    // the last two are hidden but kept for a longer list later.
    weight->InitCost({CS(cfg::E_Currency::Coin, 7), CS(cfg::E_Currency::Token, 8), CS(cfg::E_Currency::Coin, 9)});
    EXPECT_EQ(weight->views, first) << "no view is made or destroyed";
    const bool shown[] = {true, true, true, false, false};
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(weight->views[i]->gameObject()->activeSelf(), shown[i]) << i;
    EXPECT_TRUE(weight->views[0]->IsCost());
    EXPECT_EQ(weight->views[2]->count->text(), "9");
}

TEST_F(ItemWidgetsTest, AResourceBarFollowsTheLedgerOnlyWhileActive) {
    auto* go = engine::GameObject::Create("Bar");
    auto* txt = engine::GameObject::Create("CoinTxt");
    txt->transform()->SetParent(go->transform(), false);
    txt->AddComponent<engine::Text>();
    UIResBar* bar = go->AddComponent<UIResBar>();
    // The tests compare against the starting balance instead of a fixed number, so they hold
    // whatever amount the ledger starts with.
    const int coins = AccountUtil::GetAccountItemCount(cfg::E_ItemType::Coin);
    EXPECT_EQ(bar->coinTxt->text(), LanguageUtil::GetFormatNum(coins));
    AccountUtil::ModifyAccountItemCount(cfg::E_ItemType::Coin, 5, "test", false);
    EXPECT_EQ(bar->coinTxt->text(), LanguageUtil::GetFormatNum(coins + 5));
    go->SetActive(false);
    AccountUtil::ModifyAccountItemCount(cfg::E_ItemType::Coin, 7, "test", false);
    EXPECT_EQ(bar->coinTxt->text(), LanguageUtil::GetFormatNum(coins + 5)) << "inactive: ignored";
    // The 7 coins added while the bar was hidden were not shown, so activation has to read the
    // balance afresh: 5 + 7 gives the 12 expected below.
    go->SetActive(true);
    EXPECT_EQ(bar->coinTxt->text(), LanguageUtil::GetFormatNum(coins + 12)) << "shown again, counted again";
}

}  // namespace
