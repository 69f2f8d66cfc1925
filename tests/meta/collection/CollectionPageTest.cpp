// The collection over its shipped template: cards and relics grouped by race
// (the excluded cards left out), ordered by unlock level from a copy, the
// unlock line and lock mark, the tabs, a card opening its information page,
// a cached reopening listing once, and the main menu's tabs leading here.
#include <fstream>

#include "tests/meta/talent/MetaPageFixture.h"

namespace metatest {
namespace {

// Each race is a single bit, so a tag can join several: mage and demon give 64 | 128 = 192, and
// all three give 224.
constexpr int kHuman = 32, kMage = 64, kDemon = 128;

// Feeds the collection page small card and relic tables whose rows each stand for one rule, then
// reads back what the page lists. StartWith has to come first, as it fills the tables and
// configures the pages; OpenPage then opens the collection, and Ids turns a group's children into
// a list of ids to compare. Values that the cards read, such as the player level, are set between
// the two. The menu test at the end stands apart: it uses no fixture and reads the shipped JSON
// directly.
class CollectionPageTest : public MetaPageFixture {
protected:
    void StartWith(bool cache = false) {
        // The rows are out of order on purpose: 1001 needs level 5 but stands before 1002 and
        // 1003, which need level 1, so a missing sort would show. Card 4001 has a tag with none of
        // the three race bits.
        nlohmann::json cards = ledgertest::Rows(
            "tbl_tblcard", {{{"id", 1001}, {"tag", kHuman}, {"unlockLv", 5}, {"name", "C1001"}, {"image", "Card_1001"}},
                            {{"id", 1000}, {"tag", kHuman}, {"unlockLv", 1}, {"name", "C1000"}},
                            {{"id", 2001}, {"tag", kMage}, {"unlockLv", 1}, {"name", "C2001"}},
                            {{"id", 2000}, {"tag", kMage}, {"unlockLv", 1}, {"name", "C2000"}},
                            {{"id", 3001}, {"tag", kDemon}, {"unlockLv", 2}, {"name", "C3001"}},
                            {{"id", 3000}, {"tag", kDemon}, {"unlockLv", 1}, {"name", "C3000"}},
                            {{"id", 3102}, {"tag", kDemon}, {"unlockLv", 1}, {"name", "C3102"}},
                            {{"id", 1002}, {"tag", kHuman}, {"unlockLv", 1}, {"name", "C1002"}},
                            {{"id", 1003}, {"tag", kHuman}, {"unlockLv", 1}, {"name", "C1003"}},
                            {{"id", 4001}, {"tag", 4096}, {"unlockLv", 1}, {"name", "C4001"}}});
        // The tags cover each way of grouping: one race (5001), two (5002), all three (5004) and
        // none (5009).
        nlohmann::json relics = ledgertest::Rows(
            "tbl_tblrelic", {{{"id", 5001}, {"tag", kHuman}, {"unlockLv", 3}, {"name", "R5001"}, {"desc", "D5001"}},
                             {{"id", 5004}, {"tag", kHuman | kMage | kDemon}, {"unlockLv", 1}, {"name", "R5004"}},
                             {{"id", 5002}, {"tag", kMage | kDemon}, {"unlockLv", 1}, {"name", "R5002"}},
                             {{"id", 5009}, {"tag", 0}, {"unlockLv", 1}, {"name", "R5009"}}});
        // Only the collection page takes the cache flag. The card information page is configured
        // too, because tapping a card opens it.
        StartPages({{"tbl_tblcard", cards}, {"tbl_tblrelic", relics}}, nlohmann::json::object(),
                   {{E_UIPageType::UI_CollectionPage, "UI/Pages/Meta/UI_CollectionPage", cache},
                    {E_UIPageType::UI_CardInfoPage, "UI/Pages/Meta/UI_CardInfoPage"}});
    }
    ManualPage* OpenPage() {
        auto* page = Open<ManualPage>(E_UIPageType::UI_CollectionPage);
        // One more frame runs after the opening, before a test looks at the lists.
        Frames(1, 1.0f / 60.0f);
        return page;
    }
    // Child order is the order on screen, so the result checks the sorting as well as the
    // membership.
    template <class Card>
    static std::vector<int> Ids(engine::Transform* group) {
        std::vector<int> ids;
        for (int i = 0; i < group->childCount(); ++i) {
            engine::GameObject* go = group->GetChild(i)->gameObject();
            // Inactive children are not seen by the player and do not count; active ones without a
            // Card component are passed over too.
            if (go->activeSelf())
                if (auto* c = go->GetComponent<Card>()) ids.push_back(c->config->Id);
        }
        return ids;
    }
};

TEST_F(CollectionPageTest, CardsAndRelicsAreGroupedByRaceInUnlockOrder) {
    StartWith();
    // Level 4 lies between the 5 of card 1001 and the 3 of relic 5001, so one is locked and the
    // other open. It is set before the page opens, so that the cards are built with it.
    Game().playerLevel = 4;
    ManualPage* page = OpenPage();
    ASSERT_NE(page, nullptr);
    CharaRefresh* cards = page->charaRefresh;
    // Stable by unlock level; 1000, 2000, 3000, 3102 and the raceless card are left out.
    EXPECT_EQ(Ids<CharaCard>(cards->suquarePos), (std::vector<int>{1002, 1003, 1001}));
    EXPECT_EQ(Ids<CharaCard>(cards->triangularPos), (std::vector<int>{2001}));
    EXPECT_EQ(Ids<CharaCard>(cards->circularPos), (std::vector<int>{3001}));
    ItemRefresh* relics = page->itemRefresh;
    // Relic 5009 has tag 0 and appears in none of the four groups.
    EXPECT_EQ(Ids<ItemCard>(relics->suquarePos), (std::vector<int>{5001}));
    EXPECT_EQ(Ids<ItemCard>(relics->triangularPos), (std::vector<int>{5002})) << "the first race decides";
    // Relic 5002 also carries the demon bit, but it is already placed under mage and must not be
    // listed twice.
    EXPECT_EQ(Ids<ItemCard>(relics->circularPos), (std::vector<int>{}));
    // Tag 224 holds all three bits, which sends the relic to the general group and not to that of
    // its first race.
    EXPECT_EQ(Ids<ItemCard>(relics->generalPos), (std::vector<int>{5004}));
    // The tables keep their own order.
    EXPECT_EQ(DataTableModule::Tables()->TblCard.DataList()[0].Id, 1001);
    EXPECT_EQ(DataTableModule::Tables()->TblRelic.DataList()[0].Id, 5001);

    // Backgrounds by race, the fourth for all three races; unlock line and lock mark.
    CharaCard* locked = cards->cards.back();
    // The list runs over all races by unlock level, so the only card at level 5 comes last. The
    // checks below depend on having this card.
    ASSERT_EQ(locked->config->Id, 1001);
    EXPECT_EQ(locked->unlockConditions->text(), "LV.5 " + LanguageUtil::GetText("UI_100007"));
    EXPECT_TRUE(locked->isLocked->activeSelf()) << "level 4 is below 5";
    EXPECT_EQ(locked->cardBg->sprite, locked->cardBgList[0]);
    EXPECT_EQ(locked->nameText->text(), "C1001");
    // The first card needs level 1, which level 4 meets, so it has no lock mark.
    EXPECT_FALSE(cards->cards.front()->isLocked->activeSelf());
    ItemCard* general = relics->items[0];
    // 5004 is the first row among the relics of level 1, and a stable order keeps it in front.
    ASSERT_EQ(general->config->Id, 5004);
    // Index 3 is the background for all three races; a human relic takes index 0, as checked
    // below.
    EXPECT_EQ(general->IconBg->sprite, general->bgSprites[3]);
    ItemCard* human = relics->items.back();
    ASSERT_EQ(human->config->Id, 5001);
    EXPECT_EQ(human->IconBg->sprite, human->bgSprites[0]);
    EXPECT_EQ(human->itemDes->text(), "D5001");
    // Level 4 is enough for an unlock level of 3.
    EXPECT_FALSE(human->isLocked->activeSelf());
}

TEST_F(CollectionPageTest, TheCardTabShowsFirstAndTheTabsSwitch) {
    StartWith();
    ManualPage* page = OpenPage();
    BtnImageChage* tabs = page->btnImageChage;
    ASSERT_NE(tabs, nullptr);
    // Checked before use, because the views are references that the template has to fill.
    ASSERT_NE(tabs->charaView, nullptr);
    EXPECT_TRUE(tabs->charaView->activeSelf());
    EXPECT_FALSE(tabs->itemView->activeSelf());
    // In each button's sprite list, index 0 is the selected look and index 1 the unselected one.
    EXPECT_EQ(tabs->charaBtnImg->sprite, tabs->charaBtnImgs[0]);
    EXPECT_TRUE(tabs->clickTextLeft->activeSelf());
    EXPECT_FALSE(tabs->unClickTextLeft->activeSelf());
    tabs->itemBtn->Click();
    // No frame runs after the click, so the switch has to happen within the click itself.
    EXPECT_TRUE(tabs->itemView->activeSelf());
    EXPECT_FALSE(tabs->charaView->activeSelf());
    EXPECT_EQ(tabs->itemBtnImg->sprite, tabs->itemBtnImgs[0]);
    // The tab that was left has to change as well: its sprite goes to index 1 and its unselected
    // text comes back.
    EXPECT_EQ(tabs->charaBtnImg->sprite, tabs->charaBtnImgs[1]);
    EXPECT_TRUE(tabs->clickTextRight->activeSelf());
    EXPECT_TRUE(tabs->unClickTextLeft->activeSelf());
}

TEST_F(CollectionPageTest, ACardOpensItsInformationPage) {
    StartWith();
    ManualPage* page = OpenPage();
    CharaCard* card = page->charaRefresh->cards.front();
    ASSERT_NE(card->infoBtn, nullptr);
    card->infoBtn->Click();
    // The click only starts the opening, so a few frames pass before the page is looked up.
    Frames(5, 1.0f / 60.0f);
    auto* info = dynamic_cast<CardInfoPage*>(ui->FindOpenedPage(E_UIPageType::UI_CardInfoPage));
    ASSERT_NE(info, nullptr);
    // Compares pointers: the information page has to show the very row the card holds, not one
    // that merely looks the same.
    EXPECT_EQ(info->shown, card->config);
    EXPECT_EQ(info->cardName->text(), card->config->Name);
    info->closeBtn->Click();
    Frames(2, 1.0f / 60.0f);
    EXPECT_EQ(ui->FindOpenedPage(E_UIPageType::UI_CardInfoPage), nullptr);
}

TEST_F(CollectionPageTest, AReopenedCachedPageListsEveryCardOnce) {
    StartWith(/*cache=*/true);
    ManualPage* page = OpenPage();
    // Closing a cached page keeps the object for the next opening; the ASSERT_EQ below makes sure
    // that the same one came back, since a new page would prove nothing.
    ui->ClosePage(E_UIPageType::UI_CollectionPage, false);
    Frames(2, 1.0f / 60.0f);
    ManualPage* again = OpenPage();
    ASSERT_EQ(again, page);
    Frames(1, 1.0f / 60.0f);
    // If the second opening added to the old list, the ids 1002, 1003, 1001 would appear twice.
    EXPECT_EQ(Ids<CharaCard>(again->charaRefresh->suquarePos), (std::vector<int>{1002, 1003, 1001}));
    EXPECT_EQ(Ids<ItemCard>(again->itemRefresh->generalPos), (std::vector<int>{5004}));
}

TEST_F(CollectionPageTest, ThePlayerInformationPageShowsTheFixedName) {
    StartWith();
    engine::GameObject* go = engine::GameObject::Create("PlayerInfo");
    engine::GameObject* name = engine::GameObject::Create("PlayerName", go->transform());
    auto* text = name->AddComponent<engine::Text>();
    // No field is set on the page, so it has to find the Text among its children itself.
    auto* page = go->AddComponent<PlayerInfoPage>();
    // Called directly, without the page manager, since just the text it sets is of interest.
    page->OnOpen();
    EXPECT_EQ(text->text(), LanguageUtil::GetText("UserName"));
    // The page reports the id of the top menu and has none of its own.
    EXPECT_EQ(page->PageType(), E_UIPageType::UI_MainTopMenu);
}

// The main menu's talent and collection tabs open the real pages.
TEST(MainMenuTabsTest, TheTalentAndCollectionTabsLeadToTheirPages) {
    std::ifstream in(std::string(GAME_DATA_DIR) + "/UI/Pages/UIMainBottomMenuPage.prefab.json");
    // Parsed without the flag that turns exceptions off, so an absent or broken file ends the test
    // with a parse error.
    nlohmann::json menu = nlohmann::json::parse(in);
    std::vector<std::string> paths;
    for (const auto& c : menu["components"])
        if (c["type"] == "UIMainBottomMenuPage") paths = c["pagePaths"].get<std::vector<std::string>>();
    // Guards the fixed indexes 3 and 4 below.
    ASSERT_EQ(paths.size(), 5u);
    EXPECT_EQ(paths[3], "UI_TalentPage");
    EXPECT_EQ(paths[4], "UI_CollectionPage");
    std::ifstream cfgIn(std::string(GAME_DATA_DIR) + "/UI/UIConfig.json");
    nlohmann::json cfg = nlohmann::json::parse(cfgIn);
    std::map<std::string, std::string> refs;
    // Maps each page id to its template reference, so the loop below follows the same path from id
    // to file as the configuration gives.
    for (const auto& e : cfg["m_configs"]) refs[e["m_uiPageType"]] = e["m_pageReference"];
    const std::pair<const char*, const char*> pages[] = {{"UI_TalentPage", "UITalentPage"},
                                                         {"UI_RollTalentPage", "UIRollTalentPage"},
                                                         {"UI_CollectionPage", "ManualPage"},
                                                         {"UI_CardInfoPage", "CardInfoPage"}};
    // Goes beyond the two tabs: the roll and card information pages are checked for a configured
    // template with the right class too.
    for (auto [type, cls] : pages) {
        SCOPED_TRACE(type);
        // Checked first because the subscript operator would add an empty entry for an absent id,
        // and the path below would then lead nowhere.
        ASSERT_TRUE(refs.count(type));
        std::ifstream t(std::string(GAME_DATA_DIR) + "/" + refs[type] + ".prefab.json");
        nlohmann::json tmpl = nlohmann::json::parse(t);
        bool found = false;
        // The class may stand anywhere in the list of components, so all of them are looked at.
        for (const auto& c : tmpl["components"]) found = found || c["type"] == cls;
        EXPECT_TRUE(found) << refs[type];
    }
}

}  // namespace
}  // namespace metatest
