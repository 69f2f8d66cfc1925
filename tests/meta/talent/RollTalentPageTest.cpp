// The talent castle over its shipped template: re-roll prices and the button
// by locks, combo values, buying a floor all or nothing (and written at once),
// re-rolls that keep locked slots, empty slots that cannot be locked, the
// reel landing on the rolled symbol, and a cached reopening.
#include "engine/tween/Tween.h"
#include "framework/localisation/LanguageHelper.h"
#include "player/progression/RollTalentHelper.h"
#include "tests/meta/talent/MetaPageFixture.h"

namespace metatest {
namespace {

class RollTalentPageTest : public MetaPageFixture {
protected:
    void StartWith(bool cache = false) {
        // Three types can be rolled, with weights 30, 20 and 20. Type 10 has weight 0: it has a
        // value to show when a slot already holds it, but it is no symbol on the reels.
        nlohmann::json props = ledgertest::Rows(
            "tbl_tblrolltalentprop",
            {{{"PropertyType", 5}, {"Weight", 30}, {"Value", 5.0}, {"Cost", Costs({{1, 10}})}, {"Desc", "Prop_Attack"}},
             {{"PropertyType", 8}, {"Weight", 20}, {"Value", 4.0}, {"Cost", Costs({{1, 10}})}, {"Desc", "Prop_AttackRate"}},
             {{"PropertyType", 15}, {"Weight", 20}, {"Value", 2.0}, {"Cost", Costs({{1, 10}})}, {"Desc", "Prop_CritRate"}},
             {{"PropertyType", 10}, {"Weight", 0}, {"Value", 1.0}, {"Cost", Costs({{1, 10}})}, {"Desc", "Prop_HealthSteal"}}});
        // The row id is the number of floors already owned. The first floor costs 800 coins, the
        // second 1600, the third 100 coins and 10 tokens; there is no row 3, so the castle ends at
        // three floors.
        nlohmann::json levels = ledgertest::Rows(
            "tbl_tblrolltalentlevel",
            {{{"id", 0}, {"cost", Costs({{1, 800}})}}, {{"id", 1}, {"cost", Costs({{1, 1600}})}},
             {{"id", 2}, {"cost", Costs({{1, 100}, {2, 10}})}}});
        // The pair and three rates multiply the value of equal types on one floor. The digit
        // ending each re-roll key is the number of locked slots it prices, and the last one also
        // applies with three locks.
        nlohmann::json global = {{"talPairRate", 1.5},
                                 {"talThreeRate", 2.0},
                                 {"talRerollCost0", Costs({{1, 100}})},
                                 {"talRerollCost1", Costs({{1, 200}})},
                                 {"talRerollCost2", Costs({{1, 300}, {2, 1}})}};
        StartPages({{"tbl_tblrolltalentprop", props},
                    {"tbl_tblrolltalentlevel", levels},
                    {"tbl_tblcurrency", ledgertest::Rows("tbl_tblcurrency", {{{"type", 0}, {"icon", "Exp"}},
                                                                              {{"type", 1}, {"icon", "Coin"}},
                                                                              {{"type", 2}, {"icon", "Token"}}})}},
                   global, {{E_UIPageType::UI_RollTalentPage, "UI/Pages/Meta/UI_RollTalentPage", cache}});
    }
    // The two extra frames let the page's start run after the open task is done. The expectation
    // does not stop the test, so a null page still comes back and the caller has to check it.
    UIRollTalentPage* OpenStarted() {
        auto* page = Open<UIRollTalentPage>(E_UIPageType::UI_RollTalentPage);
        Frames(2, 1.0f / 60.0f);
        EXPECT_TRUE(page && page->Started());
        return page;
    }
    // Replaces the whole record of floors. Called before the page opens, it decides what the page
    // builds; the page is not told of a later change.
    void SetFloors(std::vector<std::vector<RollTalentSlotData>> floors) { Game().rollTalents = std::move(floors); }
    static RollTalentSlotData S(int type, bool lock = false) { return RollTalentSlotData{type, lock}; }
};

TEST_F(RollTalentPageTest, TheRerollPriceAndButtonFollowTheLocks) {
    StartWith();
    struct Case {
        std::vector<RollTalentSlotData> floor;
        std::vector<cfg::CurrencyStruct> cost;
        bool interactable;
    };
    // One more slot is locked in each case. The fourth keeps the price of the third, since prices
    // stop at two locks, and differs only in the button, which has nothing left to roll.
    const Case cases[] = {
        {{S(5), S(8), S(15)}, {CS(cfg::E_Currency::Coin, 100)}, true},
        {{S(5, true), S(8), S(15)}, {CS(cfg::E_Currency::Coin, 200)}, true},
        {{S(5, true), S(8, true), S(15)}, {CS(cfg::E_Currency::Coin, 300), CS(cfg::E_Currency::Token, 1)}, true},
        {{S(5, true), S(8, true), S(15, true)}, {CS(cfg::E_Currency::Coin, 300), CS(cfg::E_Currency::Token, 1)}, false},
    };
    SetFloors({cases[0].floor});
    UIRollTalentPage* page = OpenStarted();
    ASSERT_NE(page, nullptr);
    UIRollTalentFloor* floor = page->ShownFloor(0);
    ASSERT_NE(floor, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(RollTalentHelper::GetLockCount(0));
        // Changing the record notifies nobody, so the event for floor 0 has to follow it before
        // the price and the button are read.
        Game().rollTalents[0] = c.floor;
        EventModule::BroadCast<E_GameEvent::RefreshTalentRollCost>(0);
        EXPECT_EQ(RollTalentHelper::GetRerollCost(0), c.cost);
        EXPECT_EQ(floor->rollBtn->Interactable(), c.interactable);
        std::vector<cfg::CurrencyStruct> shown;
        // Price views are reused, so one left from a longer price can still be in the list while
        // hidden. Only the active ones count as shown.
        for (CurrencyStructView* v : floor->cost->views)
            if (v->gameObject()->activeSelf()) shown.push_back(v->shown);
        EXPECT_EQ(shown, c.cost);
    }
    // Three locked: a re-roll does nothing and charges nothing.
    Game().currencies = {0, 1000, 5};
    // Called directly, because the button is not interactable here. The 1000 coins and 5 tokens
    // would cover the price of 300 and 1, so the unchanged coins are due to the locks and not to a
    // shortage.
    floor->Reroll();
    EXPECT_EQ(Game().GetCurrency(cfg::E_Currency::Coin), 1000);
}

TEST_F(RollTalentPageTest, EqualTypesOnAFloorRaiseEachOthersValue) {
    StartWith();
    // One floor with three equal types, one with a pair around a single, and one with no match.
    SetFloors({{S(5), S(5), S(5)}, {S(8), S(5), S(8)}, {S(5), S(8), S(15)}});
    UIRollTalentPage* page = OpenStarted();
    ASSERT_NE(page, nullptr);
    struct Case {
        int floor;
        std::vector<std::string> values;
    };
    // Type 5 is worth 5, so three of them show 5 x 2.0 = 10%. The pair of type 8 shows 4 x 1.5 =
    // 6%, while the 5 between them stays at 5%. Without a match the table values stand.
    const Case cases[] = {{0, {"10%", "10%", "10%"}}, {1, {"6%", "5%", "6%"}}, {2, {"5%", "4%", "2%"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.floor);
        // The virtual list makes the floor when it scrolls into view (the top floors show first).
        for (float v = 1.0f; v >= 0.0f && page->ShownFloor(c.floor) == nullptr; v -= 0.25f) {
            // The list is scrolled from top to bottom in quarter steps. Setting the position is
            // followed by RefreshCur so the floor is made at once, without waiting for a frame.
            page->scrollRect->SetVerticalNormalizedPosition(v);
            page->virtualLayout.RefreshCur();
        }
        UIRollTalentFloor* f = page->ShownFloor(c.floor);
        ASSERT_NE(f, nullptr);
        // The slot count is asserted before the loop below indexes the three slots.
        ASSERT_EQ(f->talentSlots.size(), 3u);
        // Floor indices start at 0 and the shown names at 1, so floor 0 reads 1F.
        EXPECT_EQ(f->floorName->text(), std::to_string(c.floor + 1) + "F");
        for (int i = 0; i < 3; ++i) EXPECT_EQ(f->talentSlots[static_cast<size_t>(i)]->value->text(), c.values[static_cast<size_t>(i)]);
    }
}

TEST_F(RollTalentPageTest, BuyingAFloorPaysAllOrNothingAndWritesTheRecord) {
    StartWith();
    // Two floors are owned, so the next price is the row with id 2.
    SetFloors({{S(5), S(8), S(15)}, {S(5), S(8), S(15)}});
    Game().currencies = {0, 500, 3};  // the third floor costs 100 coins and 10 tokens
    UIRollTalentPage* page = OpenStarted();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->upgradeBtn->gameObject()->activeSelf());
    // The coins suffice and the tokens do not (3 of 10). This is the case where paying one
    // currency at a time would take the coins and then fail.
    page->upgradeBtn->Click();
    EXPECT_EQ(Game().rollTalents.size(), 2u);
    EXPECT_EQ(Game().GetCurrency(cfg::E_Currency::Coin), 500) << "nothing paid when one currency is short";
    EXPECT_EQ(Game().GetCurrency(cfg::E_Currency::Token), 3);
    ASSERT_EQ(tips.size(), 1u);
    // The expected text is built with the same helpers as the tip, so the check does not depend on
    // the language in use. It names the token, the currency that is short.
    EXPECT_EQ(tips[0].first, LanguageHelper::GetFormatText(LanguageHelper::Tips_NotEnoughRes,
                                                          LanguageHelper::GetCurrencyName(cfg::E_Currency::Token)));
    EXPECT_FLOAT_EQ(tips[0].second, 3.0f);

    // With 12 tokens both parts can be paid, which leaves 500 - 100 = 400 coins and 12 - 10 = 2
    // tokens.
    Game().SetCurrency(cfg::E_Currency::Token, 12);
    page->upgradeBtn->Click();
    ASSERT_EQ(Game().rollTalents.size(), 3u);
    EXPECT_EQ(Game().GetCurrency(cfg::E_Currency::Coin), 400);
    EXPECT_EQ(Game().GetCurrency(cfg::E_Currency::Token), 2);
    // The store is read straight after the click, with no frame between, so the write has to
    // happen within the purchase itself.
    nlohmann::json stored = StoredGame();
    EXPECT_EQ(stored["rollTalents"].size(), 3u) << "written with the payment";
    EXPECT_EQ(stored["currencies"][1], 400);
    // A new floor: three empty slots without lock tags, which cannot be locked.
    Frames(90, 1.0f / 60.0f);  // the rise ends
    // Input is blocked while the new floor rises. After 90 frames, one and a half seconds, the
    // block must be gone or the page would stay dead to clicks.
    EXPECT_FALSE(TopBlock::IsBlock());
    UIRollTalentFloor* top = page->ShownFloor(2);
    ASSERT_NE(top, nullptr);
    for (UIRollTalentSlot* s : top->talentSlots) {
        EXPECT_FALSE(s->lockTag->gameObject()->activeSelf());
        // The click goes through the real button, and the record is what counts: an empty slot
        // must stay unlocked there as well as on the screen.
        s->lockBtn->Click();
        EXPECT_FALSE(Game().GetTalentSlot(2, s->slot).lock);
    }
    // No price row for three floors: the buy button goes.
    EXPECT_FALSE(page->upgradeBtn->gameObject()->activeSelf());
}

// A castle without floors is not an empty panel: the place of its first
// floor shows, dimmed, with its three slots, until that floor is built.
TEST_F(RollTalentPageTest, AnEmptyCastleShowsWhereItsFirstFloorGoes) {
    StartWith();
    SetFloors({});
    // With no floor owned the price is row 0, 800 coins, which 1000 covers, so the click further
    // down does build the first floor.
    Game().currencies = {0, 1000, 0};
    UIRollTalentPage* page = OpenStarted();
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->emptyFloor, nullptr);
    // Checked through the hierarchy, since the placeholder would also be invisible under an
    // inactive parent.
    EXPECT_TRUE(page->emptyFloor->gameObject()->activeInHierarchy());
    EXPECT_EQ(page->ShownFloor(0), nullptr);
    // It stands where the first floor will, at the first floor's size, inside the castle.
    const engine::Rect first = page->layoutWeight.FloorRect(0);
    // The expected place comes from the page's own layout object, so the placeholder and the floor
    // that later replaces it cannot drift apart unnoticed.
    EXPECT_FLOAT_EQ(page->emptyFloor->anchoredPosition().y, first.y);
    EXPECT_FLOAT_EQ(page->emptyFloor->rect().height, first.height);
    // The castle must reach at least the top edge of the first floor, or the placeholder would
    // stick out of it.
    EXPECT_GE(page->castle->rect().height, first.y + first.height);

    page->upgradeBtn->Click();
    ASSERT_EQ(Game().rollTalents.size(), 1u);
    // The placeholder goes with the click, before the rise has played, so it is never seen
    // together with the finished floor.
    EXPECT_FALSE(page->emptyFloor->gameObject()->activeSelf());
    Frames(90, 1.0f / 60.0f);
    EXPECT_NE(page->ShownFloor(0), nullptr);
}

TEST_F(RollTalentPageTest, ARerollPaysKeepsLockedSlotsAndLandsTheReels) {
    StartWith();
    // Slot 0 holds the type that cannot be rolled and is locked. If it still has type 10 after the
    // roll, it was really kept, because no roll could have given it back by chance.
    SetFloors({{S(10, true), S(5), S(8)}});
    Game().currencies = {0, 1000, 0};
    UIRollTalentPage* page = OpenStarted();
    UIRollTalentFloor* floor = page->ShownFloor(0);
    ASSERT_NE(floor, nullptr);
    EXPECT_EQ(floor->talentSlots[0]->value->text(), "1%") << "a type without weight keeps its row's value";
    // Locking through the slot's button switches the price at once.
    floor->talentSlots[1]->lockBtn->Click();
    EXPECT_TRUE(Game().GetTalentSlot(0, 1).lock);
    // Two locks cost 300 coins and a token; view 0 is the coin part. Unlocking the slot again
    // brings back the one-lock price of 200, which the roll below pays.
    EXPECT_EQ(floor->cost->views[0]->shown.Count, 300);
    floor->talentSlots[1]->lockBtn->Click();
    EXPECT_EQ(floor->cost->views[0]->shown.Count, 200);

    // The fixed seed makes the roll repeatable. The checks below still read the rolled types from
    // the record, so they hold for whatever this seed gives.
    engine::Random::InitState(7);
    floor->rollBtn->Click();
    // One lock, so 1000 - 200 = 800.
    EXPECT_EQ(Game().GetCurrency(cfg::E_Currency::Coin), 800);
    EXPECT_EQ(Game().GetTalentSlot(0, 0).type, 10) << "the locked slot keeps its type";
    EXPECT_TRUE(StoredGame()["rollTalents"][0][0]["lock"].get<bool>());
    EXPECT_EQ(StoredGame()["currencies"][1], 800);
    EXPECT_TRUE(TopBlock::IsBlock()) << "the reels spin";
    // The value is hidden while the reel turns, although the record already holds the new type.
    EXPECT_FALSE(floor->talentSlots[1]->value->gameObject()->activeSelf());
    Frames(60, 1.0f / 60.0f);
    EXPECT_FALSE(TopBlock::IsBlock());
    // From here on S is the number of symbols and hides the slot helper of the same name.
    const int S = static_cast<int>(UIRollTalentSlot::allTalentProp().size());
    // The list starts with an entry 0, so type 5 has index 1, type 8 index 2 and type 15 index 3.
    EXPECT_EQ(UIRollTalentSlot::allTalentProp(), (std::vector<int>{0, 5, 8, 15})) << "weight 0 is no symbol";
    // Starts at slot 1: slot 0 is locked and did not turn, and its type has no index in the symbol
    // list.
    for (int i = 1; i < 3; ++i) {
        UIRollTalentSlot* slot = floor->talentSlots[static_cast<size_t>(i)];
        const int k = UIRollTalentSlot::IndexOf(Game().GetTalentSlot(0, i).type);
        EXPECT_EQ(slot->Symbol1(), k) << i;
        // After the turns the index must be k itself and not k plus four times the list length,
        // and the icon must rest at height 0.
        EXPECT_FLOAT_EQ(slot->iconIndex, static_cast<float>(k)) << "four full turns land on the symbol";
        EXPECT_NEAR(slot->icon1->rectTransform()->anchoredPosition().y, 0.0f, 1e-3f);
        EXPECT_TRUE(slot->value->gameObject()->activeSelf());
        EXPECT_LT(k, S);
    }
    // Too few coins: the tip, nothing paid, nothing rolled.
    Game().SetCurrency(cfg::E_Currency::Coin, 50);
    const auto before = Game().rollTalents;
    floor->rollBtn->Click();
    EXPECT_EQ(Game().rollTalents, before);
    EXPECT_EQ(Game().GetCurrency(cfg::E_Currency::Coin), 50);
    ASSERT_EQ(tips.size(), 1u);
}

TEST_F(RollTalentPageTest, ACachedReopeningRebuildsOnlyForANewFloor) {
    StartWith(/*cache=*/true);
    SetFloors({{S(5), S(8), S(15)}});
    UIRollTalentPage* page = OpenStarted();
    ASSERT_NE(page, nullptr);
    // prevLevel holds the number of floors the page last showed, which is what a reopening can be
    // compared with.
    EXPECT_EQ(page->prevLevel, 1);
    ui->ClosePage(E_UIPageType::UI_RollTalentPage, false);
    Frames(2, 1.0f / 60.0f);
    // The floor is added to the record while the page is closed, so the page can only learn of it
    // when it opens again.
    Game().AddTalentCount(1);  // bought elsewhere
    UIRollTalentPage* again = OpenStarted();
    // The same pointer shows that the page came from the cache; a newly made page would pass the
    // other checks without testing the rebuild.
    ASSERT_EQ(again, page);
    EXPECT_EQ(again->prevLevel, 2);
    ASSERT_NE(again->ShownFloor(1), nullptr);
    // Counted on the list's children themselves, because a floor left over from the first opening
    // would not show up in ShownFloor. Inactive children are reused rows and do not count.
    int floors = 0;
    engine::Transform* content = again->scrollRect->content.Get();
    for (int i = 0; i < content->childCount(); ++i) {
        engine::GameObject* go = content->GetChild(i)->gameObject();
        if (go->activeSelf() && go->GetComponent<UIRollTalentFloor>()) ++floors;
    }
    EXPECT_EQ(floors, 2) << "each floor shown once";
}

TEST(BottomToTopWeightTest, FloorsStackFromTheBottom) {
    BottomToTopWeight w;
    w.size = {1080, 300};
    // The gap between floors and the space below the first are both 30, so a floor starts 330
    // above the one under it.
    w.spaceY = w.paddingBottom = 30;
    w.paddingTop = 130;
    // Three floors have two gaps between them: 30 + 130 + 60 + 900 = 1120.
    EXPECT_FLOAT_EQ(w.Height(3), 30 + 130 + 30 * 2 + 900);
    EXPECT_EQ(w.FloorRect(0), (engine::Rect{0, 30, 1080, 300}));
    // Two steps of 330 above the bottom padding put the third floor at 690.
    EXPECT_EQ(w.FloorRect(2), (engine::Rect{0, 30 + 660, 1080, 300}));
}

}  // namespace
}  // namespace metatest
