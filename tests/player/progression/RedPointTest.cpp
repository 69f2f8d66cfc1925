/*
 * Checks two kinds of red-point tree, then the dots that the manager derives from game state. In
 * the enum-keyed tree a leaf's state and number are set through the manager, rise to its ancestors
 * and are passed to bound callbacks. In the string-keyed tree a node reports its change to its
 * parent, and the report ends where an ancestor's visible state does not flip. The last fixture
 * starts a ledger, broadcasts that game data is loaded, and then changes items, saves or hooks to
 * see which root dots light up or go out.
 */
#include <utility>

#include "framework/events/EventModule.h"
#include "player/progression/GameModule_RedPoint.h"
#include "player/progression/GameSystem_Tower.h"
#include "player/progression/RedPointMgrSystem.h"
#include "player/progression/TalentTree.h"
#include "tests/player/ledger/LedgerFixture.h"

namespace ledgertest {
namespace {

// Records the callbacks of one binding in order. Callback captures this, so a Seen must stay alive
// and in place while it is bound. Without any call, last gives None and lastData gives -1, values
// that differ from the Hide and 0 of a fresh node.
struct Seen {
    std::vector<std::pair<ERedPointState, int>> calls;
    RedPoint::ShowEvent Callback() {
        return [this](ERedPointState s, int d) { calls.emplace_back(s, d); };
    }
    ERedPointState last() const { return calls.empty() ? ERedPointState::None : calls.back().first; }
    int lastData() const { return calls.empty() ? -1 : calls.back().second; }
};

class RedPointTest : public ::testing::Test {
protected:
    // Builds root -> Daily -> A, B and root -> Weekly -> W. Parents are added before their
    // children. The three leaves share the type Task_Daily_List, so the hashed task id is what
    // tells them apart, while the two groups use the key -1.
    void SetUp() override {
        EventModule::Reset();
        sys.InitSystem();
        sys.AddRoot(E_RedPoint::Task_Root);
        sys.Add(E_RedPoint::Task_Root, E_RedPoint::Task_Daily, E_RedPoint::Task_Root, -1);
        sys.Add(E_RedPoint::Task_Root, E_RedPoint::Task_Weekly, E_RedPoint::Task_Root, -1);
        sys.Add(E_RedPoint::Task_Root, E_RedPoint::Task_Daily_List, E_RedPoint::Task_Daily, A);
        sys.Add(E_RedPoint::Task_Root, E_RedPoint::Task_Daily_List, E_RedPoint::Task_Daily, B);
        sys.Add(E_RedPoint::Task_Root, E_RedPoint::Task_Daily_List, E_RedPoint::Task_Weekly, W);
    }
    void TearDown() override {
        sys.ReleaseSystem();
        EventModule::Reset();
    }
    void Set(int key, ERedPointState s, int data = 0) {
        sys.SetState(E_RedPoint::Task_Root, E_RedPoint::Task_Daily_List, key, s, data);
    }
    const int A = RedPointMgrSystem::HashTaskId("task_a");
    const int B = RedPointMgrSystem::HashTaskId("task_b");
    const int W = RedPointMgrSystem::HashTaskId("task_w");
    RedPointMgrSystem sys;
};

TEST_F(RedPointTest, BindingHearsTheCurrentStateAtOnce) {
    Seen leaf;
    // Bind returns a non-zero handle and calls back before it returns, so a new view needs no
    // separate query for the starting state.
    EXPECT_NE(sys.Bind(E_RedPoint::Task_Root, E_RedPoint::Task_Daily_List, A, leaf.Callback()), 0);
    ASSERT_EQ(leaf.calls.size(), 1u);
    EXPECT_EQ(leaf.calls[0], std::make_pair(ERedPointState::Hide, 0));
}

TEST_F(RedPointTest, AncestorsShowWhileAnyChildShows) {
    Seen group, root;
    sys.Bind(E_RedPoint::Task_Root, E_RedPoint::Task_Daily, -1, group.Callback());
    // The root is found whatever key is passed: 12345 here and -1 in the next test both reach it.
    sys.Bind(E_RedPoint::Task_Root, E_RedPoint::Task_Root, 12345, root.Callback());  // the root's own key
    Set(A, ERedPointState::Show);
    EXPECT_EQ(group.last(), ERedPointState::Show);
    EXPECT_EQ(root.last(), ERedPointState::Show);
    // Setting B to Hide must not overwrite the group with B's own state; the group is worked out
    // from all its children.
    Set(B, ERedPointState::Hide);
    EXPECT_EQ(group.last(), ERedPointState::Show);  // A still shows
    EXPECT_EQ(root.last(), ERedPointState::Show);
    Set(A, ERedPointState::Hide);
    EXPECT_EQ(group.last(), ERedPointState::Hide);
    EXPECT_EQ(root.last(), ERedPointState::Hide);
}

TEST_F(RedPointTest, DataIsSummedUpTheTree) {
    Seen group, root;
    sys.Bind(E_RedPoint::Task_Root, E_RedPoint::Task_Daily, -1, group.Callback());
    sys.Bind(E_RedPoint::Task_Root, E_RedPoint::Task_Root, -1, root.Callback());
    // Daily becomes 2 + 3 = 5, and the root follows. W then adds 4 through Weekly, so the root
    // reaches 9 while Daily has no part in that change.
    Set(A, ERedPointState::Show, 2);
    Set(B, ERedPointState::Show, 3);
    EXPECT_EQ(group.lastData(), 5);
    EXPECT_EQ(root.lastData(), 5);
    Set(W, ERedPointState::Show, 4);
    EXPECT_EQ(root.lastData(), 9);
    EXPECT_EQ(sys.GetRoot(E_RedPoint::Task_Root)->data(), 9);
}

TEST_F(RedPointTest, RootCallbacksRunBeforeTheTargetsAndUnbindStops) {
    std::vector<std::string> order;
    sys.Bind(E_RedPoint::Task_Root, E_RedPoint::Task_Root, -1, [&](ERedPointState, int) { order.push_back("root"); });
    int h = sys.Bind(E_RedPoint::Task_Root, E_RedPoint::Task_Daily_List, A,
                     [&](ERedPointState, int) { order.push_back("leaf"); });
    // Binding already called both callbacks once, so those entries are dropped before the order is
    // checked.
    order.clear();
    Set(A, ERedPointState::Show);
    // One SetState on a leaf calls the root's callback twice, before and after the leaf's own.
    // Root listeners must therefore tolerate repeated calls with the same state.
    EXPECT_EQ(order, (std::vector<std::string>{"root", "leaf", "root"}));
    // UnBind takes the handle that Bind returned; only the leaf's entry disappears from the order,
    // and the root's two calls remain.
    sys.UnBind(E_RedPoint::Task_Root, E_RedPoint::Task_Daily_List, A, h);
    order.clear();
    Set(A, ERedPointState::Hide);
    EXPECT_EQ(order, (std::vector<std::string>{"root", "root"}));
}

TEST_F(RedPointTest, MissingRootsAndNodes) {
    savetest::LogLines log;
    EXPECT_EQ(sys.GetRoot(E_RedPoint::None), nullptr);
    sys.SetState(E_RedPoint::None, E_RedPoint::Task_Daily_List, A, ERedPointState::Show, 0);
    EXPECT_TRUE(log.HasError("The red point root [None] is invalid,please add it first"));
    Set(777, ERedPointState::Show);  // absent node: ignored silently
    // One error in total: the null lookup and the absent node add nothing to the message about the
    // missing root.
    EXPECT_EQ(log.ErrorCount(), 1);
    Seen s;
    // Unlike SetState, Bind reports an absent node: it logs an error, returns the handle 0 and
    // never runs the callback.
    EXPECT_EQ(sys.Bind(E_RedPoint::Task_Root, E_RedPoint::Task_Daily_List, 777, s.Callback()), 0);
    EXPECT_TRUE(log.HasError("The red point node [Task_Daily_List]  [777] is invalid,please add it first"));
    EXPECT_TRUE(s.calls.empty());
}

// ---------------------------------------------------------------- string-keyed red points

class StringRedPointTest : public ::testing::Test {
protected:
    void SetUp() override {
        EventModule::Reset();
        // heard collects the broadcast keys in order, which makes the path of a report up the tree
        // visible.
        EventModule::AddListener<E_GameEvent::RefreshRed>(
            GameEventDeliver<E_GameEvent::RefreshRed>::FromClosure([this](const std::string& k) { heard.push_back(k); }));
    }
    void TearDown() override { EventModule::Reset(); }
    // Empties the list while returning it, so each check sees only what was reported since the
    // previous one.
    std::vector<std::string> Take() { return std::exchange(heard, {}); }
    std::vector<std::string> heard;
};

TEST_F(StringRedPointTest, ChangesAreReportedUpWhileANodeFlips) {
    // R <- A <- G, R <- B
    RedPointNode r("R", nullptr), a("A", &r), g("G", &a), b("B", &r);
    g.SelfActive(true);
    EXPECT_EQ(Take(), (std::vector<std::string>{"G", "A", "R"}));
    EXPECT_TRUE(a.Active());
    EXPECT_TRUE(r.Active());
    b.SelfActive(true);  // R was on already: the report stops there
    EXPECT_EQ(Take(), (std::vector<std::string>{"B"}));
    EXPECT_EQ(r.ChildrenActiveCount(), 2);
    // A's active-child count falls from 1 to 0, so A flips and is reported. R falls from 2 to 1
    // and stays on, so R is missing from the list.
    g.SelfActive(false);
    EXPECT_EQ(Take(), (std::vector<std::string>{"G", "A"}));
    EXPECT_FALSE(a.Active());
    EXPECT_TRUE(r.Active());  // B still on
    g.SelfActive(false);      // the same value: nothing
    EXPECT_TRUE(Take().empty());

    // A self-active ancestor counts the child and stops the report.
    a.SelfActive(true);
    EXPECT_EQ(Take(), (std::vector<std::string>{"A"}));
    g.SelfActive(true);
    EXPECT_EQ(Take(), (std::vector<std::string>{"G"}));
    // The count went up although nothing was reported for A. Without it, clearing A's own flag
    // next would wrongly turn A off.
    EXPECT_EQ(a.ChildrenActiveCount(), 1);
    // A node kept on by an active child only stores its own flag.
    a.SelfActive(false);
    EXPECT_TRUE(Take().empty());
    EXPECT_TRUE(a.Active());
    // A count that would fall below zero stops the report unchanged.
    RedPointNode lone("L", nullptr);
    // Calls Report directly, as no child exists that could have raised the count first.
    RedPointNode::Report(&lone, false);
    EXPECT_EQ(lone.ChildrenActiveCount(), 0);
    EXPECT_TRUE(Take().empty());
}

TEST_F(StringRedPointTest, NodesJoinOnlyBelowAnExistingParentSoTheMapStaysEmpty) {
    RedPointManager m;
    // The map starts empty, so neither parent key is found and both adds are refused. Reading or
    // setting the refused key is harmless and broadcasts nothing.
    EXPECT_FALSE(m.AddRed("a", "", true));
    EXPECT_FALSE(m.AddRed("a", "root", true));
    m.SetRed("a", true);  // absent: ignored
    EXPECT_FALSE(m.GetRed("a"));
    EXPECT_TRUE(Take().empty());
}

// The sub-system's own dots over the ledger, the collection and the talent record.
class RedPointDotsTest : public LedgerFixture {
protected:
    // The red-point system is released first, while the tower and the ledger it draws on still
    // exist. The tower is checked for null because only one test creates it.
    void TearDown() override {
        sys.ReleaseSystem();
        if (tower) tower->ReleaseSystem();
        // The hook is static and outlives the test; it would otherwise keep a reference to that
        // test's local shop flag.
        RedPointMgrSystem::ShopCanGetReward = nullptr;
        LedgerFixture::TearDown();
    }
    RedPointMgrSystem sys;
    std::unique_ptr<GameSystem_Tower> tower;
};

TEST_F(RedPointDotsTest, TowerTalentAndShopDotsFollowTheLedger) {
    // Going up from level 1 costs 5 of item 1001 and 2 of item 3007. Level 2 has no next level and
    // an empty cost, which a plain "can pay" check would count as affordable.
    nlohmann::json ups = Rows("tbl_tbltowerup", {{{"id", 701}, {"towerId", 7}, {"level", 1}, {"nextLevelId", 702},
                                                  {"upgradeCost", {{{"id", "1001"}, {"intValue", 5}}, {{"id", "3007"}, {"intValue", 2}}}}},
                                                 {{"id", 702}, {"towerId", 7}, {"level", 2}, {"nextLevelId", 0},
                                                  {"upgradeCost", nlohmann::json::array()}}});
    nlohmann::json tree = Rows("tbl_tbltalenttree", {{{"id", 1}, {"costKey", "1003"}, {"costValue", 3}}});
    nlohmann::json carnival = Rows("tbl_tblcarnivaldailytaskconfig",
                                   {{{"id", "c1"}, {"refreshDays", 0}}, {{"id", "c2"}, {"refreshDays", 50}}});
    Start({{"tbl_tbltower", Rows("tbl_tbltower", {{{"id", 7}, {"unlockType", 0}, {"IsBagDisplay", true}}})},
           {"tbl_tbltowerup", ups}, {"tbl_tbltalenttree", tree}, {"tbl_tblcarnivaldailytaskconfig", carnival}});
    // The tower data and the shop hook are in place before InitSystem and the GameDataLoaded
    // broadcast, and the dots are read only after both.
    tower = std::make_unique<GameSystem_Tower>();
    tower->InitSystem();
    tower->OnInitTowerDataHandle();
    bool shop = false;
    RedPointMgrSystem::ShopCanGetReward = [&] { return shop; };
    sys.InitSystem();
    EventModule::BroadCast<E_GameEvent::GameDataLoaded>();

    auto state = [&](E_RedPoint root) { return sys.GetRoot(root)->state(); };
    EXPECT_EQ(state(E_RedPoint::Tower_Root), ERedPointState::Hide);
    EXPECT_EQ(state(E_RedPoint::Talent_Root), ERedPointState::Hide);
    AccountUtil::ModifyAccountItemCount("1001", 5, "x");
    EXPECT_EQ(state(E_RedPoint::Tower_Root), ERedPointState::Hide);  // pieces short
    AccountUtil::ModifyAccountItemCount("3007", 2, "x");
    EXPECT_EQ(state(E_RedPoint::Tower_Root), ERedPointState::Show);
    // At the top level (an empty cost) there is nothing to upgrade.
    SaveDataModule::TowerSave()->CarryTowerDatas[0].TowerLevel = 2;
    // The level was written straight into the save, so this ledger change is what gets the dot
    // worked out again. The items held, 6 and 2, would still cover the old cost; the level alone
    // puts the dot out.
    AccountUtil::ModifyAccountItemCount("1001", 1, "x");
    EXPECT_EQ(state(E_RedPoint::Tower_Root), ERedPointState::Hide);
    AccountUtil::ModifyAccountItemCount("1003", 3, "x");
    EXPECT_EQ(state(E_RedPoint::Talent_Root), ERedPointState::Show);
    shop = true;
    // Changing the local flag notifies nobody; the shop hook is asked again when this event is
    // broadcast.
    EventModule::BroadCast<E_GameEvent::SettleLevle>(true, 1);
    EXPECT_EQ(state(E_RedPoint::Shop_Root), ERedPointState::Show);
    // The event day decides which event tasks get nodes.
    RedPoint* carnivalRoot = sys.GetRoot(E_RedPoint::Carnival_Task_Root);
    EXPECT_NE(carnivalRoot->GetChild(E_RedPoint::Carnival_Task_Daily_List, RedPointMgrSystem::HashTaskId("c1")), nullptr);
    EXPECT_EQ(carnivalRoot->GetChild(E_RedPoint::Carnival_Task_Daily_List, RedPointMgrSystem::HashTaskId("c2")), nullptr);
    // A node for c2, whose refreshDays is 50, would make this nine.
    EXPECT_EQ(carnivalRoot->children().size(), 8u);  // seven day tabs and one task
}

TEST_F(RedPointDotsTest, TalentDotFollowsTheNextRowAfterAPurchaseAndHidesWhenAllAreBought) {
    nlohmann::json tree = Rows("tbl_tbltalenttree", {{{"id", 1}, {"costKey", "1003"}, {"costValue", 3}},
                                                     {{"id", 2}, {"costKey", "1003"}, {"costValue", 4}}});
    Start({{"tbl_tbltalenttree", tree}});
    sys.InitSystem();
    EventModule::BroadCast<E_GameEvent::GameDataLoaded>();
    auto talentDot = [&] { return sys.GetRoot(E_RedPoint::Talent_Root)->state(); };
    TalentTreePageModel page;
    page.Build();

    // With 6 held, row 1 (cost 3) is affordable. Buying it leaves 3, below row 2's cost of 4, so
    // the dot goes out until one more arrives.
    AccountUtil::ModifyAccountItemCount("1003", 6, "x");
    EXPECT_EQ(talentDot(), ERedPointState::Show);
    ASSERT_TRUE(page.UnLockTalent());  // 3 left; the next row costs 4
    EXPECT_EQ(talentDot(), ERedPointState::Hide);
    AccountUtil::ModifyAccountItemCount("1003", 1, "x");
    EXPECT_EQ(talentDot(), ERedPointState::Show);
    // The page refuses another purchase until its unlock animation has finished.
    page.FinishAnimation();
    ASSERT_TRUE(page.UnLockTalent());  // every row bought
    // Plenty of currency must not light the dot when no row is left to buy.
    AccountUtil::ModifyAccountItemCount("1003", 100, "x");
    EXPECT_EQ(talentDot(), ERedPointState::Hide);
}

// Buying the last row with gems to spare: the payment's refresh still sees
// that row (and enough gems to pay it again), so a dot left as it was would
// keep pointing at a purchase that no longer exists. It goes out.
TEST_F(RedPointDotsTest, TalentDotGoesOutWhenTheLastRowIsBoughtWithGemsToSpare) {
    Start({{"tbl_tbltalenttree", Rows("tbl_tbltalenttree", {{{"id", 1}, {"costKey", "1003"}, {"costValue", 4}}})}});
    sys.InitSystem();
    EventModule::BroadCast<E_GameEvent::GameDataLoaded>();
    std::vector<ERedPointState> seen;
    // Watches the sequence of states and not just the final one, because the dot passes through
    // Show during the purchase.
    sys.Bind(E_RedPoint::Talent_Root, E_RedPoint::Talent_Root, -1, [&](ERedPointState s, int) { seen.push_back(s); });
    TalentTreePageModel page;
    page.Build();
    AccountUtil::ModifyAccountItemCount("1003", 10, "x");
    ASSERT_EQ(sys.GetRoot(E_RedPoint::Talent_Root)->state(), ERedPointState::Show);
    // Drops the calls made by the binding and by the top-up, so front is the first refresh caused
    // by the purchase.
    seen.clear();
    ASSERT_TRUE(page.UnLockTalent());  // 6 gems left, enough for the row just bought
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), ERedPointState::Show) << "the payment's refresh still sees the bought row";
    EXPECT_EQ(sys.GetRoot(E_RedPoint::Talent_Root)->state(), ERedPointState::Hide);
    // A later ledger change works the dot out again, and must not bring the bought row back.
    AccountUtil::ModifyAccountItemCount("1003", 1, "x");
    EXPECT_EQ(sys.GetRoot(E_RedPoint::Talent_Root)->state(), ERedPointState::Hide);
}

TEST_F(RedPointDotsTest, TalentDotIsComputedWhenTheTalentRecordArrivesAfterTheTrees) {
    Start({{"tbl_tbltalenttree", Rows("tbl_tbltalenttree", {{{"id", 1}, {"costKey", "1003"}, {"costValue", 3}}})}},
          nlohmann::json::object(), /*loadTalent=*/false);
    AccountUtil::ModifyAccountItemCount("1003", 5, "x");
    sys.InitSystem();
    EventModule::BroadCast<E_GameEvent::GameDataLoaded>();
    EXPECT_EQ(sys.GetRoot(E_RedPoint::Talent_Root)->state(), ERedPointState::Hide);  // no record yet
    module->talentSaveStrategy.LoadData();
    // Loading may need some frames, so up to five are run, ending as soon as the record exists.
    // The ledger is not touched again, so the arrival of the record itself must refresh the dot.
    for (int i = 0; i < 5 && SaveDataModule::TalentSave() == nullptr; ++i) Frames(1, 1.0f / 60.0f);
    ASSERT_NE(SaveDataModule::TalentSave(), nullptr);
    EXPECT_EQ(sys.GetRoot(E_RedPoint::Talent_Root)->state(), ERedPointState::Show);
}

}  // namespace
}  // namespace ledgertest
