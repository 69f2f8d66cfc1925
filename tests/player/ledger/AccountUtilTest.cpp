/*
 * Checks what one change to a player's item count sets off: the new count, the two item events,
 * the stored document, and the analytics record. The fixture's SetUp registers listeners that
 * write a journal, and each test then calls Start to load tables and saves before it touches the
 * ledger. Most items end as entries in the ledger document, while experience goes to the player
 * record and a tower item unlocks matching towers, neither leaving a ledger entry. The tests then
 * compare the journal, the write counter and the sent analytics, which Start resets, so the
 * numbers belong to the test's own calls.
 */
#include <vector>

#include "framework/events/EventModule.h"
#include "tests/player/ledger/LedgerFixture.h"

namespace ledgertest {
namespace {

class AccountUtilTest : public LedgerFixture {
protected:
    // The listeners are in place before a test calls Start, so the exact journal comparisons also
    // show that loading raises neither event.
    void SetUp() override {
        LedgerFixture::SetUp();
        // ItemUpdate brings no arguments, so the listener reads the count of 1002 whatever item
        // changed. That is why a change of experience is journaled as "ItemUpdate:0".
        EventModule::AddListener<E_GameEvent::ItemUpdate>(GameEventDeliver<E_GameEvent::ItemUpdate>::FromClosure([this] {
            journal.push_back("ItemUpdate:" + std::to_string(Count("1002")));
        }));
        // Here the event names the item type and the amount passed in, not the resulting balance:
        // 250 experience gives "WithParam:4:250" although 100 of it is spent on a level.
        EventModule::AddListener<E_GameEvent::ItemUpdateWithParam>(
            GameEventDeliver<E_GameEvent::ItemUpdateWithParam>::FromClosure([this](cfg::E_ItemType t, int c) {
                journal.push_back("WithParam:" + std::to_string(static_cast<int>(t)) + ":" + std::to_string(c));
            }));
    }
    std::vector<std::string> journal;
};

TEST_F(AccountUtilTest, ChangeIsAnnouncedSavedAndReported) {
    Start();
    EXPECT_TRUE(AccountUtil::ModifyAccountItemCount("1002", 5, "task"));
    EXPECT_EQ(Count("1002"), 5);
    // Listeners ran inside the change and saw the new count.
    EXPECT_EQ(journal, (std::vector<std::string>{"ItemUpdate:5", "WithParam:2:5"}));
    EXPECT_EQ(StoredCount("1002"), 5);
    // Start resets the counter after loading, so this single write belongs to the change above.
    EXPECT_EQ(LedgerSaves::Writes(), 1);
    ASSERT_EQ(analyticstest::Sent().size(), 1u);
    const auto e = analyticstest::Sent()[0];
    EXPECT_EQ(e.name, "modify_account_res");
    EXPECT_EQ(e.params["res_id"], "1002");
    EXPECT_EQ(e.params["count"], 5);
    EXPECT_EQ(e.params["reason"], "task");
    EXPECT_TRUE(e.params.contains("login_day"));
    // The report carries the diamond balance after the change, here 0 + 5.
    EXPECT_EQ(e.params["diamond_count"], 5);

    // By type, with the events suppressed: still saved and reported.
    journal.clear();
    // Diamond resolves to id 1002 through the item table, and the last argument silences both
    // events. The count goes from 5 to 3.
    EXPECT_TRUE(AccountUtil::ModifyAccountItemCount(cfg::E_ItemType::Diamond, -2, "shopbox", true));
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(StoredCount("1002"), 3);
    EXPECT_EQ(analyticstest::Sent().size(), 2u);
    // The reported count is the signed change, not the 3 that remain.
    EXPECT_EQ(analyticstest::Sent()[1].params["count"], -2);
}

TEST_F(AccountUtilTest, ExperienceGoesToThePlayerRecordAndRaisesItsLevel) {
    nlohmann::json items = Items();
    // The base list has six rows with sample indexes 0 to 5, so the added experience item takes
    // index 6. Passing this table to Start replaces the default one.
    items.push_back(Row("tbl_tblitem", {{"id", "1004"}, {"itemType", 4}}, 6));
    Start({{"tbl_tblitem", items},
           {"tbl_tblplayerlevel", Rows("tbl_tblplayerlevel", {{{"id", 1}, {"exp", 0}},
                                                              {{"id", 2}, {"exp", 100}},
                                                              {{"id", 3}, {"exp", 200}}})}});
    GameSaveData& game = *SaveDataModule::GameSave();
    ASSERT_EQ(game.playerLevel, 1);
    const int start = game.GetCurrency(cfg::E_Currency::Exp);  // the starting currencies' experience
    // The worked numbers need this bound: start + 250 pays the 100 for level 2 and leaves start +
    // 150, which must stay below the 200 for level 3.
    ASSERT_LT(start, 50);
    EXPECT_TRUE(AccountUtil::ModifyAccountItemCount("1004", 250, "level_settle"));
    EXPECT_EQ(game.playerLevel, 2);
    EXPECT_EQ(game.GetCurrency(cfg::E_Currency::Exp), start + 150) << "100 paid for level 2";
    EXPECT_EQ(StoredCount("1004"), std::nullopt) << "no ledger entry of experience";
    // Parsing without exceptions lets an unwritten document, which reads as "<absent>", fail the
    // assertion below instead of throwing.
    const nlohmann::json stored = nlohmann::json::parse(Stored("GameData"), nullptr, false);
    ASSERT_FALSE(stored.is_discarded());
    EXPECT_EQ(stored["playerLevel"], 2) << "the player record is saved at once";
    // Index 0 of the stored balances is experience.
    EXPECT_EQ(stored["currencies"][0], start + 150);
    EXPECT_EQ(journal, (std::vector<std::string>{"ItemUpdate:0", "WithParam:4:250"}));
    ASSERT_EQ(analyticstest::Sent().size(), 1u);
    EXPECT_EQ(analyticstest::Sent()[0].params["res_id"], "1004");
    EXPECT_EQ(analyticstest::Sent()[0].params["count"], 250);
    // By type as well.
    EXPECT_TRUE(AccountUtil::ModifyAccountItemCount(cfg::E_ItemType::Exp, 50, "gm", false));
    // The balance start + 150 + 50 covers the 200 for level 3 and leaves start, so a level is paid
    // for out of the balance rather than reached by a running total.
    EXPECT_EQ(game.playerLevel, 3);
    EXPECT_EQ(game.GetCurrency(cfg::E_Currency::Exp), start);
}

TEST_F(AccountUtilTest, CountsMayGoNegativeAndEntriesStayAtZero) {
    Start();
    AccountUtil::ModifyAccountItemCount("1003", -5, "x");
    EXPECT_EQ(Count("1003"), -5);
    EXPECT_EQ(StoredCount("1003"), -5);
    AccountUtil::ModifyAccountItemCount("1003", 5, "x");
    EXPECT_EQ(Count("1003"), 0);
    EXPECT_EQ(StoredCount("1003"), 0);  // the entry stays
    // No wrap-around at the 32-bit edge.
    AccountUtil::ModifyAccountItemCount("1003", INT32_MAX, "x");
    // The count already stands at INT32_MAX, because the steps before had brought it back to 0.
    // Adding 10 is held at that limit.
    AccountUtil::ModifyAccountItemCount("1003", 10, "x");
    EXPECT_EQ(Count("1003"), INT32_MAX);
}

TEST_F(AccountUtilTest, UnknownIdsAndTypesChangeNothing) {
    // A table with a coin row alone leaves Gem without an id; the default items would supply 1003
    // and the change by type would succeed.
    Start({{"tbl_tblitem", Rows("tbl_tblitem", {{{"id", "1001"}, {"itemType", 1}}})}});
    savetest::LogLines log;
    EXPECT_FALSE(AccountUtil::ModifyAccountItemCount("9999", 3, "x"));
    EXPECT_TRUE(log.HasError("资源不存在,id = 9999"));
    EXPECT_FALSE(AccountUtil::ModifyAccountItemCount(cfg::E_ItemType::Gem, 3, "x", false));
    EXPECT_TRUE(log.HasError("当前类型没有对应资源id，E_ItemType：Gem"));
    // Reading an unknown id gives 0, so a caller can't tell it from an item with an empty count.
    EXPECT_EQ(AccountUtil::GetAccountItemCountById("9999"), 0);
    EXPECT_TRUE(journal.empty());
    EXPECT_TRUE(analyticstest::Sent().empty());
    EXPECT_EQ(LedgerSaves::Writes(), 0);
}

TEST_F(AccountUtilTest, ClearAndSetByTypeNeitherSaveNorReport) {
    Start();
    AccountUtil::ModifyAccountItemCount("1002", 4, "x");
    journal.clear();
    // This resets the write counter but not the captured analytics, so the report of the first
    // change still counts at the end of the ledger checks.
    LedgerSaves::ResetCounters();
    // Clearing works on the loaded ledger and raises no event, so the store still holds 4 while
    // the count reads 0.
    AccountUtil::ClearAccountItem(cfg::E_ItemType::Diamond);
    EXPECT_EQ(Count("1002"), 0);
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(StoredCount("1002"), 4);  // left to the next save
    AccountUtil::SetAccountItemData(cfg::E_ItemType::Diamond, 9);
    EXPECT_EQ(Count("1002"), 9);
    // Setting differs from clearing in that it raises both events, yet it writes nothing either.
    EXPECT_EQ(journal, (std::vector<std::string>{"ItemUpdate:9", "WithParam:2:9"}));
    EXPECT_EQ(LedgerSaves::Writes(), 0);
    EXPECT_EQ(analyticstest::Sent().size(), 1u);  // only the first change

    std::vector<AccountItemData> fresh;
    // This overload fills the caller's own list instead of the ledger. The first call creates the
    // entry for 1001 and the second adds to it: 100 + 5 = 105.
    AccountUtil::SetAccountItemData(fresh, cfg::E_ItemType::Coin, 100);
    AccountUtil::SetAccountItemData(fresh, cfg::E_ItemType::Coin, 5);
    EXPECT_EQ(fresh, (std::vector<AccountItemData>{{"1001", 105}}));
}

TowerData Tower(int id, bool locked, cfg::E_UnlockType unlock) {
    TowerData d;
    d.TowerId = id;
    d.TowerLevel = 1;
    d.UnlockType = unlock;
    d.IsBagDisplay = true;
    // An unlocked tower keeps the lock type that a new TowerData starts with.
    if (locked) d.SetTowerType(E_TowerLockType::Lock);
    return d;
}

TEST_F(AccountUtilTest, TowerItemUnlocksTheTowerInBagOrCarriedList) {
    Start();
    TowerSaveData* towers = SaveDataModule::TowerSave();
    ASSERT_NE(towers, nullptr);
    // The four bag entries separate the two conditions for unlocking: the tower id must be 7 and
    // the unlock type must be Active. Tower 8 fails the first and the level-locked copy of 7 fails
    // the second.
    towers->BagTowerDatas = {Tower(7, true, cfg::E_UnlockType::Active), Tower(7, true, cfg::E_UnlockType::Active),
                             Tower(8, true, cfg::E_UnlockType::Active), Tower(7, true, cfg::E_UnlockType::Level)};
    towers->CarryTowerDatas = {Tower(7, true, cfg::E_UnlockType::Active)};
    std::vector<int> unlocked;
    EventModule::AddListener<E_GameEvent::TowerLockTypeChanged>(
        GameEventDeliver<E_GameEvent::TowerLockTypeChanged>::FromClosure([&](E_TowerLockType t, int id) {
            if (t == E_TowerLockType::Unlock) unlocked.push_back(id);
        }));

    EXPECT_TRUE(AccountUtil::ModifyAccountItemCount("2007", 3, "task"));
    EXPECT_EQ(towers->BagTowerDatas[0].TowerType(), E_TowerLockType::Unlock);
    EXPECT_EQ(towers->BagTowerDatas[1].TowerType(), E_TowerLockType::Unlock);
    EXPECT_EQ(towers->BagTowerDatas[2].TowerType(), E_TowerLockType::Lock);  // another tower
    EXPECT_EQ(towers->BagTowerDatas[3].TowerType(), E_TowerLockType::Lock);  // level-locked
    EXPECT_EQ(towers->CarryTowerDatas[0].TowerType(), E_TowerLockType::Unlock);
    // One announcement for each record that was unlocked: the first two in the bag and the carried
    // one.
    EXPECT_EQ(unlocked, (std::vector<int>{7, 7, 7}));
    // The count is not stored; events, saves and analytics run as for any item.
    EXPECT_EQ(StoredCount("2007"), std::nullopt);
    EXPECT_EQ(journal.back(), "WithParam:13:3");
    nlohmann::json stored = nlohmann::json::parse(Stored("TowerData"));
    // In the stored document 0 stands for an unlocked tower and 1 for a locked one, as the
    // untouched tower 8 shows.
    EXPECT_EQ(stored["CarryTowerDatas"][0]["TowerType"], 0);
    EXPECT_EQ(stored["BagTowerDatas"][0]["TowerType"], 0);
    EXPECT_EQ(stored["BagTowerDatas"][2]["TowerType"], 1);
    EXPECT_EQ(analyticstest::Sent().back().params["count"], 3);
    // The reward sub-system queued the unlocked towers for the new-tower tip.
    EXPECT_EQ(reward->UnlockReward.size(), 3u);
}

TEST_F(AccountUtilTest, ChangesInATransactionAreWrittenTogether) {
    Start();
    {
        // While the transaction is open the changes don't reach the store; Commit writes them. The
        // game document is added by hand, since changing diamonds doesn't bring it in here.
        SaveTransaction t;
        AccountUtil::ModifyAccountItemCount("1002", 1, "x");
        AccountUtil::ModifyAccountItemCount("1002", 1, "x");
        EXPECT_EQ(LedgerSaves::Writes(), 0);
        EXPECT_EQ(StoredCount("1002"), std::nullopt);
        t.Add(LedgerDoc::Game);
        EXPECT_TRUE(t.Commit());
    }
    // Two documents were stored but the counter reads 1, so it counts the joint write and not the
    // documents in it.
    EXPECT_EQ(LedgerSaves::Writes(), 1);
    EXPECT_EQ(StoredCount("1002"), 2);
    EXPECT_NE(Stored("GameData"), "<absent>");
}

}  // namespace
}  // namespace ledgertest
