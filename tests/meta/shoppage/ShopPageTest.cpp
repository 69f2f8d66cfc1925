// The shop page on its shipped template over small tables: the chapter box's
// selection and claim, the daily rows bought by currency or advertisement and
// refreshed by advertisement, the section sizes, the levelled and small boxes
// (what their buttons show is what they charge, and an opening that grants
// nothing charges nothing), the level panel and a page shown again.
#include "engine/ui/Graphic.h"
#include "framework/localisation/LanguageUtil.h"
#include "framework/localisation/TextFormat.h"
#include "framework/ui/UIButtons.h"
#include "meta/shop/GameSystem_Shop.h"
#include "meta/shoppage/UIShopPage.h"
#include "player/ledger/PlayerConfig.h"
#include "tests/meta/MetaPageFixture.h"

namespace metapagetest {
namespace {

using Quarn::ScriptedAdOutcome;

// Builds one daily row that pays 50 of the single entry in the pool "coins". The default range fx
// = fy = 0 means no discount, so the price shown is exactly count, and first = 0 makes a row that
// appears only as another row's successor.
nlohmann::json DailyRow(const char* id, int currencyType, const char* currency, int count, int genre,
                        const char* next = "", int first = 1, int fx = 0, int fy = 0) {
    return ledgertest::Row("tbl_tblshopdailyconfig",
                           {{"id", id}, {"FirstShow", first}, {"CurrencyType", currencyType}, {"CurrencyId", currency},
                            {"count", count}, {"factor", {{"x", fx}, {"y", fy}}}, {"rewards", "coins"},
                            {"buyCountMax", 50}, {"NextShop", next}, {"ShopdailyGenre", genre}, {"ShopBg", ""}});
}

// Fixture for the page tests. StartShop builds tables, shop and UI; a test may then adjust the
// save data, and OpenShop shows the page that reads it. Tests click real widgets and check three
// things against each other: the widgets, the save record and the item counts. Tips and sounds are
// caught through ShopPageNeighbours.
class ShopPageTest : public MetaPageFixture {
protected:
    void SetUp() override {
        MetaPageFixture::SetUp();
        MetaShopPage::RegisterComponents();
        // Both callbacks capture this fixture, so they must not outlive it; TearDown resets them
        // before anything else.
        ShopPageNeighbours::Get().showDictTips = [this](const std::string& k) { tips.push_back(k); };
        ShopPageNeighbours::Get().playSound = [this](const std::string& c) { sounds.push_back(c); };
    }
    void TearDown() override {
        ShopPageNeighbours::Reset();
        // The UI goes before the shop because the page's widgets work on the shop's data. One test
        // also calls TearDown and SetUp itself between its cases, so the pair must leave the
        // fixture ready for another StartShop.
        UIModule::ResetInstance();
        if (shop) shop->ReleaseSystem();
        shop.reset();
        MetaPageFixture::TearDown();
    }

    // Daily rows: C1 (100 of diamonds "1002", successor C3), A1 and A2 (coin
    // advertisements), A3 (a diamond advertisement); boxes: EB (key "4001" x1
    // or 300 diamonds), RB (150 diamonds), NE (small, 0), NR (small, 60);
    // box levels of 2, 3 and 4 openings; chapter boxes of levels 1 to 6.
    void StartShop(bool ownTower = true, bool cache = false) {
        nlohmann::json items = ledgertest::Items();
        items.push_back(ledgertest::Row("tbl_tblitem", {{"id", "4001"}, {"itemType", 0}}));
        // The chip that the small boxes grant: type 5 marks a chip, and quality 1 is the only
        // quality the boxes below can draw.
        items.push_back(ledgertest::Row("tbl_tblitem", {{"id", "5001"}, {"itemType", 5}, {"itemQuality", 1}}));
        nlohmann::json chapters = nlohmann::json::array();
        // The reward is 100 times the level, so the amount on a widget tells which level it shows.
        for (int l = 1; l <= 6; ++l)
            chapters.push_back(ledgertest::Row("tbl_tblshopchapterboxconfig",
                                               {{"id", l}, {"rewards", {{{"id", "1001"}, {"intValue", 100 * l}}}}}, l - 1));
        // Each list has a single entry of weight 1.0, so the draws are certain: quality 1 from
        // rewards and 3 pieces from rewards1. The {0} in safeTip is filled with the openings left
        // out of safeCount, so a new box reads "Safe_10".
        auto box = [](const char* id, int type, const char* key, int keys, int price) {
            return nlohmann::json{{"id", id}, {"boxType", type}, {"keyId", key}, {"count", keys}, {"price", price},
                                  {"name", std::string("Name_") + id}, {"safeTip", "Safe_{0}"}, {"safeCount", 10},
                                  {"rewards", {{{"intValue", 1}, {"floatValue", 1.0}}}},
                                  {"rewards1", {{{"intValue", 3}, {"floatValue", 1.0}}}},
                                  {"boxIcon", ""}, {"shopBg", ""}};
        };
        Start({{"tbl_tblitem", items},
               {"tbl_tblshopdailyconfig",
                nlohmann::json::array({DailyRow("C1", 2, "1002", 100, 1, "C3"), DailyRow("A1", 3, "", 0, 1),
                                       DailyRow("A2", 3, "", 0, 1), DailyRow("A3", 3, "", 0, 2),
                                       DailyRow("C3", 2, "1002", 15, 1, "", 0)})},
               {"tbl_tbldrop", ledgertest::Rows("tbl_tbldrop", {{{"id", "coins"}, {"pool", {"1001"}}, {"weights", {1}}},
                                                                {{"id", "chips"}, {"pool", {"3007"}}, {"weights", {1}}}})},
               {"tbl_tblshopbox", ledgertest::Rows("tbl_tblshopbox", {box("EB", 0, "4001", 1, 300), box("RB", 1, "", 0, 150),
                                                                      box("NE", 2, "", 0, 0), box("NR", 3, "", 0, 60)})},
               {"tbl_tblroleboxlevelconfig",
                ledgertest::Rows("tbl_tblroleboxlevelconfig",
                                 {{{"level", 1}, {"exp", 2}, {"rewardCount", 2}, {"dropId", "chips"}},
                                  {{"level", 2}, {"exp", 3}, {"rewardCount", 3}, {"dropId", "chips"}},
                                  {{"level", 3}, {"exp", 4}, {"rewardCount", 4}, {"dropId", "chips"}}})},
               {"tbl_tblshopchapterboxconfig", chapters},
               {"tbl_tbltower", ledgertest::Rows("tbl_tbltower", {{{"id", 7}, {"pieceId", "3007"}}})}});
        // Without an owned tower the chip draw has nothing to give, which is how the test for
        // openings without a grant gets its failure.
        if (ownTower) {
            SaveDataModule::TowerSave()->BagTowerDatas = {TowerData{}};
            SaveDataModule::TowerSave()->BagTowerDatas[0].TowerId = 7;
        }
        shop = std::make_unique<GameSystem_Shop>();
        shop->InitSystem();
        shop->OnDataTableLoaded();
        MetaShop::Install();
        // Comes last, since a page that opens reads the tables, the save record and the shop set
        // up above.
        StartUI(E_UIPageType::UI_ShopPage, "UI/Pages/Meta/UI_ShopPage", cache);
    }
    UIShopPage* OpenShop() {
        UIShopPage* p = Open<UIShopPage>(E_UIPageType::UI_ShopPage);
        // EXPECT is used because a fatal ASSERT cannot stand in a function that returns a value.
        // The pointer may therefore be null, and the caller has to stop the test itself.
        EXPECT_NE(p, nullptr);
        return p;
    }
    ShopSaveData& Record() { return *SaveDataModule::ShopSave(); }
    ChapterShopBoxItem* Chapter(UIShopPage* p) {
        return p->m_ChapterShopBoxItemLists.empty() ? nullptr : p->m_ChapterShopBoxItemLists[0].Get();
    }
    // The list holds references whose widget may be gone, and Get() is then null. Skipping those
    // makes the size a count of live rows, which the refresh and cache tests rely on.
    std::vector<ShopItem*> Rows(SubShop* s) {
        std::vector<ShopItem*> out;
        for (auto& r : s->m_shopItems)
            if (ShopItem* w = r.Get()) out.push_back(w);
        return out;
    }
    template <class T>
    T* BoxWidget(UIShopPage* p, size_t i) {
        // The index follows the order of the box table: EB, RB, NE, NR. A widget of another type
        // gives null just like an index out of range, so a null check in a test also checks that
        // the box got the right kind of widget.
        auto all = p->BoxWidgets();
        return i < all.size() ? dynamic_cast<T*>(all[i]) : nullptr;
    }
    // ASSERT leaves only this helper, not the calling test; a failed grant is reported here, and
    // the test then goes on with too few items.
    void Give(const std::string& id, int n) { ASSERT_TRUE(AccountUtil::ModifyAccountItemCount(id, n, "test")); }
    // Runs the opening animation to its end.
    void Animate() { Frames(100, 0.02f); }

    std::unique_ptr<GameSystem_Shop> shop;
    std::vector<std::string> sounds;
};

TEST_F(ShopPageTest, TheChapterBoxOpensOnTheFirstUnclaimedPassedLevel) {
    struct Case {
        int unlocked;
        std::vector<int> claimed;
        int shown;
        bool ads, tip, got, left, right, leftDot, rightDot;
    };
    // Passed levels are those below the unlocked one. With 5 unlocked and {2} claimed the box
    // opens on 1, so gaps count and not the highest claim. With 1 to 4 claimed it falls back to 5,
    // which is not passed and shows the tip. The right arrow needs a shown level below the
    // unlocked one, and the right dot an unclaimed passed level further right. The left dot stays
    // off because the first unclaimed level is shown.
    for (const Case& c : {
             Case{5, {1, 2}, 3, true, false, false, true, true, false, true},
             Case{5, {1, 2, 3, 4}, 5, false, true, false, true, false, false, false},
             Case{5, {}, 1, true, false, false, false, true, false, true},
             Case{5, {2}, 1, true, false, false, false, true, false, true},
             Case{1, {}, 1, false, true, false, false, false, false, false},
             Case{4, {1, 2, 3}, 4, false, true, false, true, false, false, false},
         }) {
        StartShop();
        // The save data is set between StartShop, which creates it, and OpenShop, which chooses
        // the level to show.
        SaveDataModule::GameSave()->playerUnlockedLv = c.unlocked;
        Record().ChapterBoxRecords = c.claimed;
        UIShopPage* page = OpenShop();
        ASSERT_NE(page, nullptr);
        ChapterShopBoxItem* box = Chapter(page);
        ASSERT_NE(box, nullptr);
        std::string where = "unlocked " + std::to_string(c.unlocked) + ", claimed " + std::to_string(c.claimed.size());
        EXPECT_EQ(box->m_CurSelectId, c.shown) << where;
        EXPECT_EQ(Visible(box->AdsGetBtn), c.ads) << where;
        EXPECT_EQ(Visible(box->TipObj), c.tip) << where;
        EXPECT_EQ(Visible(box->GetedObj), c.got) << where;
        EXPECT_EQ(Visible(box->LeftBtn), c.left) << where;
        EXPECT_EQ(Visible(box->RightBtn), c.right) << where;
        EXPECT_EQ(Visible(box->LeftRedPoint), c.leftDot) << where;
        EXPECT_EQ(Visible(box->RightRedPoint), c.rightDot) << where;
        ASSERT_EQ(box->m_Items.size(), 1u);
        EXPECT_EQ(box->m_Items[0].Get()->ResId, "1001");
        EXPECT_EQ(box->m_Items[0].Get()->AmountCount, 100 * c.shown) << where;
        // Each case needs a fresh save and a fresh page, but the framework runs these two only
        // once per test. The last SetUp leaves a state that the framework's own TearDown can take
        // down.
        TearDown();
        SetUp();
    }
}

TEST_F(ShopPageTest, TheChapterBoxIsClaimedByAdvertisementOnceAndSavedWithItsRewards) {
    StartShop();
    SaveDataModule::GameSave()->playerUnlockedLv = 5;
    UIShopPage* page = OpenShop();
    ChapterShopBoxItem* box = Chapter(page);
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->m_CurSelectId, 1);
    // A baseline, so that the checks do not depend on how many coins the fixture starts with.
    const int coins = Count("1001");
    // A failed advertisement changes nothing.
    rewardAd->script.push_back(ScriptedAdOutcome::ShowFail);
    // The click only requests the advertisement; its outcome arrives with DeliverAd. The script
    // holds one failure, so the second click below meets an empty script and counts as watched.
    box->AdsGetBtn->Click();
    ASSERT_TRUE(DeliverAd());
    EXPECT_EQ(Count("1001"), coins);
    EXPECT_TRUE(Record().ChapterBoxRecords.empty());
    // A watched one grants the level's rewards and marks the box claimed, both stored.
    box->AdsGetBtn->Click();
    ASSERT_TRUE(DeliverAd());
    EXPECT_EQ(Count("1001"), coins + 100);
    EXPECT_EQ(Record().ChapterBoxRecords, std::vector<int>{1});
    // Checked in the stored text as well as in memory, because a claim that was granted but not
    // saved could be made again after a restart.
    EXPECT_NE(Stored("ShopData").find("\"ChapterBoxRecords\":[1]"), std::string::npos) << Stored("ShopData");
    EXPECT_EQ(popups, 1);
    EXPECT_FALSE(Visible(box->AdsGetBtn));
    EXPECT_TRUE(Visible(box->GetedObj));
    // Walking right and back shows the next unclaimed level, then the claimed one.
    box->RightBtn->Click();
    EXPECT_EQ(box->m_CurSelectId, 2);
    EXPECT_TRUE(Visible(box->AdsGetBtn));
    // Level 1 is claimed and is the only level to the left, so there is nothing to point at. Back
    // on level 1, the right dot is lit by levels 2 to 4.
    EXPECT_FALSE(Visible(box->LeftRedPoint));
    box->LeftBtn->Click();
    EXPECT_EQ(box->m_CurSelectId, 1);
    EXPECT_TRUE(Visible(box->RightRedPoint));
    // Two advertisements were requested, and the failed one is counted too.
    EXPECT_EQ(Events("show_ads_pv").size(), 2u);
}

TEST_F(ShopPageTest, DailyRowsAreBoughtWithTheirCurrencyAndASuccessorTakesTheSlot) {
    StartShop();
    UIShopPage* page = OpenShop();
    DailyShop* daily = page->m_DailyShop;
    ASSERT_NE(daily, nullptr);
    std::vector<ShopItem*> rows = Rows(daily);
    // The table has five rows, but C3 has FirstShow 0 and waits for C1 to be bought.
    ASSERT_EQ(rows.size(), 4u);
    ShopItem* c1 = rows[0];
    const int coins = Count("1001");
    EXPECT_EQ(c1->_mShopItemData.configId, "C1");
    EXPECT_EQ(c1->CurrencyCount->text(), "100");
    EXPECT_TRUE(Visible(c1->CurrencyRoot));
    EXPECT_FALSE(Visible(c1->AdsBtn));
    EXPECT_EQ(c1->CurrencyCount->color().r, 1.0f);
    EXPECT_EQ(c1->CurrencyCount->color().g, 0.0f);  // red: the player holds no diamonds
    // Too little: the tip, nothing bought.
    c1->CurrencyBtn->Click();
    EXPECT_EQ(tips, std::vector<std::string>{"SHOPW1001"});
    EXPECT_EQ(Count("1001"), coins);
    // 130 pays for C1 and leaves 30, then 15 for C3 leaves 15. The price turns white without a
    // reopened page, so the widget must follow changes of the balance.
    Give("1002", 130);
    EXPECT_EQ(c1->CurrencyCount->color().g, 1.0f);  // white once affordable
    c1->CurrencyBtn->Click();
    EXPECT_EQ(Count("1002"), 30);
    EXPECT_EQ(Count("1001"), coins + 50);
    // The successor C3 takes the slot (index 0) in the record and on the widget.
    EXPECT_EQ(c1->_mShopItemData.configId, "C3");
    EXPECT_EQ(c1->_mShopItemData.index, 0);
    EXPECT_EQ(c1->CurrencyCount->text(), "15");
    EXPECT_EQ(Record().ShopDailyItemList[0].configId, "C3");
    EXPECT_EQ(Record().ShopDailyItemList.size(), 4u);
    // The sold state of a row without successor is shown and stored with the grant.
    c1->CurrencyBtn->Click();
    EXPECT_EQ(Count("1002"), 15);
    EXPECT_TRUE(Record().ShopDailyItemList[0].isSelled);
    EXPECT_TRUE(Visible(c1->GotObj));
    EXPECT_FALSE(Visible(c1->CurrencyRoot));
    EXPECT_NE(Stored("ShopData").find("\"isSelled\":true"), std::string::npos);
    // The 15 diamonds left would pay for C3 once more, so the unchanged balance shows that the
    // sold mark stops the purchase and not a lack of money.
    c1->CurrencyBtn->Click();  // sold: nothing more
    EXPECT_EQ(Count("1002"), 15);
    auto sent = Events("shop_buy_item");
    // One event for C1 and one for C3; the click without enough diamonds and the click on the sold
    // row send none.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].params["get_type"], "buy");
    EXPECT_EQ(sent[0].params["item_id"], "1001");
}

TEST_F(ShopPageTest, AnAdvertisementRowSellsAsLongAsItsGenresCounterLasts) {
    StartShop();
    UIShopPage* page = OpenShop();
    std::vector<ShopItem*> rows = Rows(page->m_DailyShop);
    // Both rows have genre 1 and so draw on the same coin counter, while the diamond row uses a
    // counter of its own.
    ShopItem* a1 = rows[1];
    ShopItem* a2 = rows[2];
    ASSERT_TRUE(a1->_mShopItemData.isAds);
    ASSERT_EQ(Record().AdsAcquireCoinRemainCount, 5);
    EXPECT_TRUE(Visible(a1->RedPointObj));
    const int coins = Count("1001");
    // Buying does not mark an advertisement row as sold: the same row pays 50 each time until the
    // shared counter has gone from 5 to 0, for 250 in all.
    for (int i = 1; i <= 5; ++i) {
        a1->AdsBtn->Click();
        ASSERT_TRUE(DeliverAd()) << i;
        EXPECT_EQ(Count("1001"), coins + 50 * i);
        EXPECT_EQ(Record().AdsAcquireCoinRemainCount, 5 - i);
    }
    EXPECT_FALSE(Visible(a1->AdsBtn));
    EXPECT_TRUE(Visible(a1->GotObj));
    // The other coin row, not redrawn, still shows its button: a click only tips.
    EXPECT_TRUE(Visible(a2->AdsBtn));
    // The button is stale, so the click has to check the counter again before it requests an
    // advertisement.
    a2->AdsBtn->Click();
    EXPECT_FALSE(rewardAd->HasPendingShow());
    EXPECT_EQ(tips, std::vector<std::string>{"R2004"});
    EXPECT_EQ(Count("1001"), coins + 250);
    // The diamond counter is its own.
    EXPECT_EQ(Record().AdsAcquireDiamondRemainCount, 5);
    // The click on the stale button showed nothing, so the number stays at the five watched.
    EXPECT_EQ(rewardAd->shownIds.size(), 5u);
    EXPECT_EQ(Events("shop_buy_item").back().params["get_type"], "ads");
}

TEST_F(ShopPageTest, ARefreshByAdvertisementDrawsNewRowsAndRefillsTheCounters) {
    StartShop();
    Record().AdsAcquireCoinRemainCount = 0;
    // Starting from 0 and 1, both counters must end at 3, which adding 3 would miss for the
    // second.
    Record().AdsAcquireDiamondRemainCount = 1;
    UIShopPage* page = OpenShop();
    DailyShop* daily = page->m_DailyShop;
    Record().ShopDailyItemList[1].isSelled = true;  // a mark the redraw drops
    EXPECT_TRUE(daily->m_CanUpdateNextShop);
    EXPECT_EQ(daily->AdsShopRefreshTimeText->text(), FormatText(LanguageUtil::GetText("MRSD10002"), {20}));
    daily->SeeAdsUpdateShopBtn->Click();
    ASSERT_TRUE(DeliverAd());
    EXPECT_EQ(Record().SeeAdsUpdateShopRemainCount, 19);
    EXPECT_EQ(Record().AdsAcquireCoinRemainCount, 3);
    EXPECT_EQ(Record().AdsAcquireDiamondRemainCount, 3);
    EXPECT_FALSE(Record().ShopDailyItemList[1].isSelled);
    EXPECT_EQ(daily->AdsShopRefreshTimeText->text(), FormatText(LanguageUtil::GetText("MRSD10002"), {19}));
    EXPECT_EQ(Rows(daily).size(), 4u);  // rebuilt, not appended
    // None left: the tip, no advertisement.
    Record().SeeAdsUpdateShopRemainCount = 0;
    // The counter was changed behind the page's back, so the section is told to read it again
    // before its flag is checked.
    daily->RefreshState();
    EXPECT_FALSE(daily->m_CanUpdateNextShop);
    daily->SeeAdsUpdateShopBtn->Click();
    EXPECT_FALSE(rewardAd->HasPendingShow());
    EXPECT_EQ(tips, std::vector<std::string>{"R2004"});
}

TEST_F(ShopPageTest, SectionsLayThreeRowsToALine) {
    StartShop();
    UIShopPage* page = OpenShop();
    SubShop* gold = page->GoldenShop;
    DailyShop* daily = page->m_DailyShop;
    ASSERT_NE(gold, nullptr);
    // Taken from the shipped template. A height of 0 would let a wrong number of lines pass, hence
    // the check that it is positive.
    const float h = gold->sizeOfShopItem;
    ASSERT_GT(h, 0.0f);
    struct Case {
        int rows, lines;
    };
    // Lines are the rows divided by three, rounded up, with a gap of 10 between lines but none
    // after the last. 4 rows make 2 lines and 10 + 2h, 7 rows make 3 lines and 20 + 3h, and no
    // rows give 0 and not a negative gap.
    for (Case c : {Case{0, 0}, Case{1, 1}, Case{3, 1}, Case{4, 2}, Case{7, 3}}) {
        gold->ClearShopItemData();
        daily->ClearShopItemData();
        for (int i = 0; i < c.rows; ++i) {
            gold->AddShopItemData(ShopItemData{});
            daily->AddShopItemData(ShopItemData{});
        }
        const float expect = c.lines > 0 ? (c.lines - 1) * 10.0f + c.lines * h : 0.0f;
        EXPECT_FLOAT_EQ(gold->GetShopSize().y, expect) << c.rows;
        // The daily section adds a fixed 200 to its rows and keeps it even when it has none.
        EXPECT_FLOAT_EQ(daily->GetShopSize().y, expect + 200.0f) << c.rows;
    }
}

TEST_F(ShopPageTest, ALevelledBoxOpensFreeThenByAdvertisementOrByWhatItsButtonShows) {
    StartShop();
    UIShopPage* page = OpenShop();
    auto* eb = BoxWidget<ShopExpBoxItem>(page, 0);
    auto* rb = BoxWidget<ShopExpBoxItem>(page, 1);
    ASSERT_NE(eb, nullptr);
    ASSERT_NE(rb, nullptr);
    EXPECT_NE(BoxWidget<ShopBoxItem>(page, 2), nullptr);
    EXPECT_TRUE(Visible(eb->FreeBtn));
    EXPECT_FALSE(Visible(eb->AdsBtn));
    // No key is held, so the button shows the diamond price, in red because the player cannot pay
    // it.
    EXPECT_EQ(eb->singleCost->text(), "<color=red>300</color>");
    EXPECT_EQ(eb->BoxLevelProgress->text(), "0/2");

    // Free: the level shown is the one before the draw; the animation's end draws and counts.
    eb->FreeBtn->Click();
    EXPECT_TRUE(Visible(page->TreatureBoxObj));
    EXPECT_EQ(Events("shop_tower_open").back().params["box_level"], 1);
    EXPECT_EQ(Events("shop_tower_open").back().params["buy_type"], "free");
    // The click has only started the animation. The free opening is still there because it is used
    // up together with the grant, so that a failed draw does not cost it.
    EXPECT_EQ(Record().GetFreeOpenCount("EB"), 1);  // taken with the chips
    Animate();
    EXPECT_EQ(sounds, (std::vector<std::string>{"sfx_box_open", "SFX_box_open_2"}));
    EXPECT_FALSE(Visible(page->TreatureBoxObj));
    EXPECT_EQ(Record().GetFreeOpenCount("EB"), 0);
    EXPECT_EQ(Record().totalLotteryRoleTimes, 1);
    // No opening had been counted before this one, so level 1 applies and draws 2 chips.
    EXPECT_EQ(Count("3007"), 2);
    EXPECT_EQ(popups, 1);
    EXPECT_FALSE(Visible(eb->FreeBtn));
    EXPECT_TRUE(Visible(eb->AdsBtn));
    EXPECT_TRUE(Visible(eb->SingleBtn));
    EXPECT_EQ(eb->BoxLevelProgress->text(), "1/2");

    // Advertisement: no counter of its own changes.
    eb->AdsBtn->Click();
    ASSERT_TRUE(DeliverAd());
    Animate();
    EXPECT_EQ(Record().GetFreeOpenCount("EB"), 0);
    EXPECT_EQ(Record().totalLotteryRoleTimes, 2);
    // The second opening was drawn while the count stood at 1, so it still paid level 1's 2 chips;
    // only afterwards does the count of 2 reach the exp of level 1 and raise the level.
    EXPECT_EQ(eb->m_BoxLevel, 2);  // 2 openings fill level 1
    EXPECT_EQ(Count("3007"), 4);

    // Single: the key when held (the button shows 1), else the diamonds it shows.
    Give("4001", 1);
    // The player now holds both means of payment, which shows that the key is preferred: the
    // button changes to 1 and the 400 diamonds stay untouched by the next opening.
    Give("1002", 400);
    EXPECT_EQ(eb->singleCost->text(), "1");
    eb->SingleBtn->Click();
    Animate();
    EXPECT_EQ(Count("4001"), 0);
    EXPECT_EQ(Count("1002"), 400);
    EXPECT_EQ(Count("3007"), 7);  // level 2 draws 3
    EXPECT_EQ(eb->singleCost->text(), "300");
    eb->SingleBtn->Click();
    Animate();
    // With the key gone the button went back to 300, and exactly that is charged: 400 - 300 = 100.
    EXPECT_EQ(Count("1002"), 100);
    EXPECT_EQ(Events("shop_tower_open").back().params["buy_type"], "diamond");
    // Nothing to pay with: no opening, no tip.
    eb->SingleBtn->Click();
    // 100 diamonds do not cover 300. A levelled box then does nothing at all, whereas a small box
    // shows the tip "SHOPW1001".
    EXPECT_FALSE(Visible(page->TreatureBoxObj));
    EXPECT_EQ(Count("1002"), 100);
    EXPECT_TRUE(tips.empty());
}

TEST_F(ShopPageTest, AnOpeningThatGrantsNothingChargesNothing) {
    StartShop(/*ownTower=*/false);  // no tower owned: the chip draw finds nothing
    // 500 diamonds cover the 150 of RB, so the opening cannot fail for lack of money and must stop
    // at the empty draw.
    Give("1002", 500);
    UIShopPage* page = OpenShop();
    auto* eb = BoxWidget<ShopExpBoxItem>(page, 0);
    auto* rb = BoxWidget<ShopExpBoxItem>(page, 1);
    ASSERT_NE(rb, nullptr);
    rb->SingleBtn->Click();
    Animate();
    // The same for a free opening: its count must still be 1 at the end, or the player would lose
    // it for nothing.
    eb->FreeBtn->Click();
    Animate();
    EXPECT_EQ(Count("1002"), 500);
    EXPECT_EQ(Record().GetFreeOpenCount("EB"), 1);
    EXPECT_EQ(Record().totalLotteryRoleTimes, 0);
    EXPECT_FALSE(Visible(page->TreatureBoxObj));
    EXPECT_EQ(popups, 0);
}

TEST_F(ShopPageTest, SmallBoxesChargeTheirShownPriceAndGrantChips) {
    StartShop();
    UIShopPage* page = OpenShop();
    auto* ne = BoxWidget<ShopBoxItem>(page, 2);
    auto* nr = BoxWidget<ShopBoxItem>(page, 3);
    ASSERT_NE(ne, nullptr);
    ASSERT_NE(nr, nullptr);
    // The shown price is the 60 of the table row, and the later purchase must take the same
    // amount.
    EXPECT_EQ(nr->SingBtnDiamondCountText->text(), "60");
    EXPECT_EQ(nr->SingBtnDiamondCountText->color().g, 0.0f);  // red: unaffordable
    EXPECT_EQ(nr->SafeTip->text(), "Safe_10");
    EXPECT_TRUE(Visible(nr->FreeBuyBtn));
    EXPECT_FALSE(Visible(nr->AdsBtn));
    // Too few diamonds: the tip.
    nr->SingleBuyBtn->Click();
    EXPECT_EQ(tips, std::vector<std::string>{"SHOPW1001"});
    EXPECT_FALSE(Visible(page->TreatureBoxObj));
    // Free: a chip of the drawn quality (3 of "5001"), the free opening used, the day's count raised.
    nr->FreeBuyBtn->Click();
    Animate();
    EXPECT_EQ(Count("5001"), 3);
    EXPECT_EQ(Record().GetFreeOpenCount("NR"), 0);
    // The opening raised the day's count to 1, so 10 - 1 = 9 are left in the tip. The free opening
    // counts here as a paid one would.
    EXPECT_EQ(nr->SafeTip->text(), "Safe_9");
    EXPECT_FALSE(Visible(nr->FreeBuyBtn));
    EXPECT_TRUE(Visible(nr->AdsBtn));
    // Single: what the button shows.
    Give("1002", 100);
    // The colour is updated by the grant alone, without reopening the page.
    EXPECT_EQ(nr->SingBtnDiamondCountText->color().g, 1.0f);
    nr->SingleBuyBtn->Click();
    Animate();
    // 100 - 60 = 40, the price that stood on the button.
    EXPECT_EQ(Count("1002"), 40);
    EXPECT_EQ(Count("5001"), 6);
    // A box whose shown price is 0 opens for nothing.
    ne->SingleBuyBtn->Click();
    Animate();
    // The balance stays at 40 although chips are granted, so a price of 0 is a valid price and not
    // a reason to refuse the opening.
    EXPECT_EQ(Count("1002"), 40);
    EXPECT_EQ(Count("5001"), 9);
    // The chips must also be in the stored account data, not only in memory.
    EXPECT_NE(Stored("AccountData").find("5001"), std::string::npos);
}

TEST_F(ShopPageTest, TheLevelPanelStepsBetweenTheFirstAndLastLevels) {
    StartShop();
    UIShopPage* page = OpenShop();
    EXPECT_FALSE(Visible(page->BoxInfo));
    auto* eb = BoxWidget<ShopExpBoxItem>(page, 0);
    eb->InfoBtn->Click();
    EXPECT_TRUE(Visible(page->BoxInfo));
    struct Step {
        // A pointer to the page's method, so that one table can mix steps forward and back on the
        // same page.
        void (UIShopPage::*move)();
        int level;
        bool pre, next;
        std::string amount;
    };
    EXPECT_EQ(page->infoLevel, 1);
    EXPECT_FALSE(Visible(page->preBtn));
    EXPECT_TRUE(Visible(page->nextBtn));
    // The steps run on from each other, so their order matters. A third step forward stays on
    // level 3 and a third step back stays on level 1, where the button for that direction is
    // hidden; the amount is the level's rewardCount of 2, 3 or 4 with a plus sign.
    for (const Step& s : {Step{&UIShopPage::ShowNextLevel, 2, true, true, "+3"},
                          Step{&UIShopPage::ShowNextLevel, 3, true, false, "+4"},
                          Step{&UIShopPage::ShowNextLevel, 3, true, false, "+4"},
                          Step{&UIShopPage::ShowPreviewLevel, 2, true, true, "+3"},
                          Step{&UIShopPage::ShowPreviewLevel, 1, false, true, "+2"},
                          Step{&UIShopPage::ShowPreviewLevel, 1, false, true, "+2"}}) {
        (page->*s.move)();
        EXPECT_EQ(page->infoLevel, s.level);
        EXPECT_EQ(page->txtLevel->text(), std::to_string(s.level)) << "the level itself";
        EXPECT_EQ(Visible(page->preBtn), s.pre) << s.level;
        EXPECT_EQ(Visible(page->nextBtn), s.next) << s.level;
        // Still one cell after several steps, so each step replaces the cells of the level before
        // instead of adding to them.
        ASSERT_EQ(page->infoLists.size(), 1u);
        EXPECT_EQ(page->infoLists[0].Get()->txtAmount->text(), s.amount);
    }
    // Its cell opens the chip panel of quality 0 when chips of that quality exist; here none.
    page->infoLists[0].Get()->OnClick();
    EXPECT_FALSE(Visible(page->BoxChipInfo));
    // The cell is given quality 1 by hand, for which the tables hold one chip, "5001". The same
    // click that did nothing before now opens the panel with a single entry.
    page->infoLists[0].Get()->InitBoxInfo(1, 2, page);
    page->infoLists[0].Get()->OnClick();
    EXPECT_TRUE(Visible(page->BoxChipInfo));
    EXPECT_EQ(page->chipLists.size(), 1u);
    page->CloseBoxInfo();
    EXPECT_FALSE(Visible(page->BoxInfo));
}

TEST_F(ShopPageTest, APageShownAgainFromItsCacheListsEveryBoxAndRowOnce) {
    // The cache keeps the page object when it is closed, so the second opening runs on widgets and
    // lists that are already filled.
    StartShop(true, /*cache=*/true);
    UIShopPage* page = OpenShop();
    ASSERT_NE(page, nullptr);
    ui->ClosePage(E_UIPageType::UI_ShopPage);
    // A few frames let the closing finish before the page is opened again.
    Frames(2, 0.01f);
    UIShopPage* again = OpenShop();
    // The same object must come back; a newly built page would pass the counts below without
    // testing the reuse.
    ASSERT_EQ(again, page);
    Frames(2, 0.01f);
    EXPECT_EQ(again->BoxWidgets().size(), 4u);
    // BoxWidgets reports what the page keeps in its list, while this loop counts what is really
    // shown under the content node. Widgets left over from the first opening would appear only
    // here. Inactive children and those waiting to be destroyed are not visible boxes and are
    // skipped.
    size_t shown = 0;
    for (engine::Transform* t : again->ShopBoxContent->children())
        if (t->gameObject()->activeSelf() && !t->gameObject()->IsDestroyPending()) ++shown;
    EXPECT_EQ(shown, 4u);
    EXPECT_EQ(Rows(again->m_DailyShop).size(), 4u);
    EXPECT_EQ(again->m_ChapterShopBoxItemLists.size(), 1u);
}

}  // namespace
}  // namespace metapagetest
