// The mini-game return rewards: each granted once per its rule, its record
// saved with the grant, across restarts and new days.
#include <gtest/gtest.h>

#include "foundation/LogLineCapture.h"
#include "engine/ui/Canvas.h"
#include "engine/core/Transform.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "framework/core/GameSystemModule.h"
#include "framework/ui/UIConfig.h"
#include "framework/ui/UIKit.h"
#include "framework/ui/UIModule.h"
#include "player/widgets/ItemWidgets.h"
#include "framework/platform/ChannelConfig.h"
#include "framework/ui/UIButtons.h"
#include "services/publisher/SideBars.h"
#include "tests/player/ledger/LedgerFixture.h"

using namespace Quarn::Telvane;
using Quarn::Channel::ChannelConfig;
using Quarn::Channel::E_PlatformType;

namespace {

// Boots the game's save and ledger modules on a test store, grants mini-game return rewards and
// checks the item counts, the saved text and the buttons shown. Boot loads the channel and temp
// data and then zeroes the write counters, so a test can tell that a grant and its record went out
// together. Restart boots again on the same store and NextDay moves the clock and runs the daily
// check, which separates what is kept for good from what is cleared each day. Later tests check
// button visibility per platform and drive the real page templates from opening to click.
class SideBarTest : public ledgertest::LedgerFixture {
protected:
    void SetUp() override {
        LedgerFixture::SetUp();
        SideBarHooks::Reset();
        SideBarHooks::Get().showDictTips = [this](const std::string& k, float) { tips.push_back(k); };
        GameSystem_GetReward::OpenRewardPanel = [this] { ++popups; };
        Boot();
    }
    void TearDown() override {
        // The tips hook captures this fixture, so it is dropped here before the fixture is
        // destroyed.
        SideBarHooks::Reset();
        ChannelConfig::ResetForTests();
        BtnByteRankList::ResetForTests();
        LedgerFixture::TearDown();
    }
    void Boot() {
        nlohmann::json global = {{"gameSystemRefreshDate", 5}};
        // Each reward is an item id with its amount. The rank-list test relies on the second pair:
        // one grant raises "1001" by 2000.
        global["RankListRewards"] = nlohmann::json::array({nlohmann::json::array({"1002", 100}),
                                                            nlohmann::json::array({"1001", 2000})});
        // The ledger fixture's items and the two the pages show.
        nlohmann::json items = ledgertest::Items();
        // Appended behind the ledger's own rows, so these are the last rows of types 1 and 2. The
        // page test expects the first reward slot to show IN00001.
        items.push_back(ledgertest::Row("tbl_tblitem", {{"id", "IN00001"}, {"itemType", 1}}, 6));
        items.push_back(ledgertest::Row("tbl_tblitem", {{"id", "IN00002"}, {"itemType", 2}}, 7));
        Start({{"tbl_tblitem", items}}, global);
        module->channelStrategy.LoadData();
        module->tempStrategy.LoadData();
        // Last, so that writes made while booting are not counted: a later Writes() of 1 means one
        // write since this boot.
        LedgerSaves::ResetCounters();
    }
    // A process end and a new start on the same store.
    void Restart() {
        // The reward system is released while the module is still there, and only then is the
        // module stopped. Boot also zeroes the write counters, so counts from before a restart are
        // gone.
        if (reward) reward->ReleaseSystem();
        reward.reset();
        StopModule();
        Boot();
    }
    // The next game day at 10:00, and the daily check.
    void NextDay() {
        clock->Advance(Quarn::TimeSpan::FromHours(24));
        // The check is called directly, so the new day takes effect without running a frame.
        engine::GameObject::Create("GameSystemModule")->AddComponent<GameSystemModule>()->CheckResetNewDay();
    }
    // A plain text search in the stored document: the expected text must match the serialised form
    // exactly, with its quotes and no space after the colon.
    bool Has(const std::string& doc, const std::string& text) { return Stored(doc).find(text) != std::string::npos; }

    // A page component with its two buttons.
    template <class P>
    P* MakePage(UITweenButton*& a, UITweenButton*& b) {
        // The buttons are handed back instead of being set on the page, because the page types
        // name their second button differently (NavigateBtn, AddCommonUseBtn). The test must wire
        // both before it calls Refresh.
        auto* go = engine::GameObject::Create("Page");
        P* page = go->AddComponent<P>();
        a = engine::GameObject::Create("A", go->transform())->AddComponent<UITweenButton>();
        b = engine::GameObject::Create("B", go->transform())->AddComponent<UITweenButton>();
        return page;
    }

    // The ledger's coins and diamonds (the last item row of each type).
    static int Coins() { return AccountUtil::GetAccountItemCount(cfg::E_ItemType::Coin); }
    static int Diamonds() { return AccountUtil::GetAccountItemCount(cfg::E_ItemType::Diamond); }

    std::vector<std::string> tips;
    // Neither Boot nor Restart clears this, so it counts reward panels over the whole test.
    int popups = 0;
};

TEST_F(SideBarTest, TheByteDanceSideBarGrantsOncePerDayAcrossRestarts) {
    // The local button hides the reward system of the same name that Restart releases; Restart
    // still works on that one.
    UITweenButton *reward = nullptr, *navigate = nullptr;
    auto* page = MakePage<UIByteSideBar>(reward, navigate);
    page->RewardBtn = reward;
    page->NavigateBtn = navigate;
    // The argument says whether the game was launched from the side bar: true offers the reward,
    // false the button that leads there.
    page->Refresh(true);
    EXPECT_TRUE(reward->gameObject()->activeSelf());
    EXPECT_FALSE(navigate->gameObject()->activeSelf());
    page->Refresh(false);
    EXPECT_FALSE(reward->gameObject()->activeSelf());
    EXPECT_TRUE(navigate->gameObject()->activeSelf());

    // Counts are compared with this starting point, so the test does not depend on what the ledger
    // fixture hands out.
    const int coin = Coins(), diamond = Diamonds();
    EXPECT_TRUE(SideBarRewards::GrantByteSideBar());
    EXPECT_EQ(Diamonds(), diamond + 200);
    EXPECT_EQ(Coins(), coin + 10000);
    EXPECT_EQ(LedgerSaves::Writes(), 1) << "the record and the grant in one write";
    EXPECT_TRUE(Has("GameData", "\"ByteRwardRecord\":1"));
    EXPECT_EQ(popups, 1);
    // A second press the same day grants nothing.
    EXPECT_FALSE(SideBarRewards::GrantByteSideBar());
    EXPECT_EQ(Diamonds(), diamond + 200);

    Restart();
    // Read after the restart, so the 1 comes from the store and not from memory left by the grant.
    EXPECT_EQ(SaveDataModule::GameSave()->ByteRwardRecord, 1);
    EXPECT_EQ(Diamonds(), diamond + 200);
    EXPECT_FALSE(SideBarRewards::GrantByteSideBar());

    NextDay();
    // The daily check puts the record back to 0, which opens the next grant: 200 from the first
    // day and 200 from this one make 400.
    EXPECT_EQ(SaveDataModule::GameSave()->ByteRwardRecord, 0);
    EXPECT_TRUE(SideBarRewards::GrantByteSideBar());
    EXPECT_EQ(Diamonds(), diamond + 400);
}

TEST_F(SideBarTest, TheSideBarLaunchScenes) {
    for (const char* s : {"021001", "021036", "101001", "101036"}) EXPECT_TRUE(UIByteSideBar::FromSideBar(s)) << s;
    // Near misses: another scene, a lost leading zero and a trailing space. The whole text has to
    // match, not its number or a prefix.
    for (const char* s : {"", "021002", "21001", "101036 "}) EXPECT_FALSE(UIByteSideBar::FromSideBar(s)) << s;
}

TEST_F(SideBarTest, TheKuaishouCommonUseRewardOncePerDayAndTheShortcutOnceEver) {
    UITweenButton *reward = nullptr, *add = nullptr;
    auto* page = MakePage<UIKuaiShouSideBarPage>(reward, add);
    page->RewardBtn = reward;
    page->AddCommonUseBtn = add;
    ChannelSaveData* channel = SaveDataModule::ChannelSave();
    // The first three fields are the state put in, the last two the buttons expected from it.
    struct Case {
        bool added, taken, success, rewardShown, addShown;
    };
    // The reward shows when the entry was added, the reward is not taken and the call succeeded.
    // The third case shows that success hides the add button even with no entry added; the fourth
    // that a failed call brings it back although one was.
    for (const Case& c : {Case{true, false, true, true, false}, Case{true, true, true, false, false},
                          Case{false, false, true, false, false}, Case{true, false, false, false, true}}) {
        channel->alreadyAddCommonUse = c.added;
        channel->alreadyGetCommonUseReward = c.taken;
        page->Refresh(c.success);
        EXPECT_EQ(reward->gameObject()->activeSelf(), c.rewardShown) << c.added << c.taken << c.success;
        EXPECT_EQ(add->gameObject()->activeSelf(), c.addShown) << c.added << c.taken << c.success;
    }
    // The cases wrote straight into the live save. The flag must be false here, because the grant
    // refuses while it is set.
    channel->alreadyGetCommonUseReward = false;

    const int diamond = Diamonds();
    EXPECT_TRUE(SideBarRewards::GrantKuaiShouCommonUse());
    EXPECT_FALSE(SideBarRewards::GrantKuaiShouCommonUse());
    EXPECT_TRUE(SideBarRewards::GrantShortcut());
    EXPECT_FALSE(SideBarRewards::GrantShortcut());
    // 200 for common use and 300 for the shortcut, each counted once although each was asked for
    // twice.
    EXPECT_EQ(Diamonds(), diamond + 200 + 300);
    EXPECT_TRUE(Has("ChannelData", "\"alreadyGetCommonUseReward\":true"));
    EXPECT_TRUE(Has("ChannelData", "\"alreadyGetShortCutReward\":true"));
    EXPECT_TRUE(Has("ChannelData", "\"alreadyAddShortCut\":true"));

    Restart();
    EXPECT_FALSE(SideBarRewards::GrantKuaiShouCommonUse());
    NextDay();
    // The daily flag is cleared (and saved); the shortcut's is kept for good.
    EXPECT_TRUE(Has("ChannelData", "\"alreadyGetCommonUseReward\":false"));
    // A second restart after the daily reset, so the next grant depends on the cleared flag having
    // reached the store.
    Restart();
    EXPECT_TRUE(SideBarRewards::GrantKuaiShouCommonUse());
    EXPECT_FALSE(SideBarRewards::GrantShortcut());
    // Common use paid on both days and the shortcut on the first: 200 + 300 + 200 = 700.
    EXPECT_EQ(Diamonds(), diamond + 200 + 300 + 200);
}

TEST_F(SideBarTest, TheRankListRewardIsTakenOnceAndAFailedOpenGrantsNothing) {
    // Counted by id, since the configured reward names "1001"; Coins() goes by item type instead.
    const int coin = Count("1001");
    {
        // The capture ends with this block, so it covers the failed open alone.
        Quarn::LogLineCapture log;
        BtnByteRankList::OnOpenRankListCallback(false, "no network");
        EXPECT_TRUE(log.HasError("开启排行榜失败:no network"));
    }
    EXPECT_FALSE(SaveDataModule::TempSave()->isGetRankListRewards);
    BtnByteRankList::OnOpenRankListCallback(true, "");
    EXPECT_EQ(Count("1001"), coin + 2000);
    EXPECT_EQ(popups, 1);
    EXPECT_TRUE(Has("TempData", "\"isGetRankListRewards\":true"));
    // The count runs from Boot, so it also shows that the failed open wrote nothing.
    EXPECT_EQ(LedgerSaves::Writes(), 1);
    BtnByteRankList::OnOpenRankListCallback(true, "");
    EXPECT_EQ(Count("1001"), coin + 2000);
    Restart();
    // Both a restart and a new day have passed by the next call, and neither reopens this reward,
    // unlike the daily ones.
    NextDay();
    BtnByteRankList::OnOpenRankListCallback(true, "");
    EXPECT_EQ(Count("1001"), coin + 2000) << "once ever";
}

TEST_F(SideBarTest, TheButtonsShowOnlyInTheirPlatformsBuilds) {
    for (auto [type, shown] : {std::pair{E_PlatformType::Byte, true}, {E_PlatformType::Editor, false},
                               {E_PlatformType::KuaiShou, false}}) {
        auto c = std::make_shared<ChannelConfig>();
        c->platformType = type;
        // The config is in place before the button exists, so the button sees this platform from
        // its first frame.
        ChannelConfig::SetInstanceForTests(c);
        auto* go = engine::GameObject::Create("BtnByteSideBar");
        go->AddComponent<UITweenButton>();
        go->AddComponent<BtnByteSideBar>();
        // One frame lets the component run before its visibility is read.
        Frames(1, 1.0f / 60.0f);
        EXPECT_EQ(go->activeSelf(), shown) << static_cast<int>(type);
    }
    // The entries on the top bar: the side-bar button in ByteDance builds,
    // the shortcut and common-use pair in Kuaishou builds, nothing elsewhere.
    for (auto [type, names] : {std::pair{E_PlatformType::Byte, std::vector<std::string>{"BtnByteSideBar"}},
                               {E_PlatformType::KuaiShou, std::vector<std::string>{"ShortcutBtn", "CommonUseBtn"}},
                               {E_PlatformType::Editor, std::vector<std::string>{}}}) {
        auto c = std::make_shared<ChannelConfig>();
        c->platformType = type;
        ChannelConfig::SetInstanceForTests(c);
        auto* bar = engine::GameObject::Create("UI_MainTopMenu");
        bar->AddComponent<engine::RectTransform>();
        SideBarStartup::AddEntries(bar);
        // The child count below must still equal the number of names, so a second call may not add
        // a second set.
        SideBarStartup::AddEntries(bar);  // once
        engine::Transform* group = bar->transform()->Find("SideBarEntries");
        ASSERT_EQ(group != nullptr, !names.empty()) << static_cast<int>(type);
        // With no entries for the platform not even the group is made, so there is nothing to look
        // into.
        if (group == nullptr) continue;
        EXPECT_EQ(group->childCount(), static_cast<int>(names.size()));
        for (const std::string& n : names) EXPECT_NE(group->Find(n), nullptr) << n;
    }

    // The rank list's red dot stays hidden once clicked, until a restart.
    auto* btn = engine::GameObject::Create("BtnByteRankList");
    // The dot is a child named RedDot and exists before the rank component is added, which then
    // hides it on a click.
    engine::GameObject* dot = engine::GameObject::Create("RedDot", btn->transform());
    btn->AddComponent<UITweenButton>();
    auto* rank = btn->AddComponent<BtnByteRankList>();
    int opened = 0;
    SideBarHooks::Get().openRankList = [&opened] { ++opened; };
    Frames(1, 1.0f / 60.0f);
    EXPECT_TRUE(dot->activeSelf());
    rank->OnClick();
    EXPECT_FALSE(dot->activeSelf());
    EXPECT_EQ(opened, 1);
}

// The shipped page templates through the page manager: the side-bar page
// launched from the side bar offers its reward, grants it and closes.
TEST_F(SideBarTest, TheShippedSideBarPagesOpenAndGrant) {
    UIModule::ResetInstance();
    // Component types are registered before a page is opened, since the templates bring their
    // components with them.
    UIKit::RegisterComponents();
    MetaWidgets::RegisterComponents();
    SideBarStartup::RegisterComponents();
    auto cfg = std::make_shared<UIConfig>();
    UILayerSetting layer;
    layer.m_layerName = "BaseLayer";
    // The last step opens the Kuaishou page while the side-bar page is still open on this layer.
    layer.m_multiPages = true;
    cfg->m_layerDef = {layer};
    for (auto [type, ref] : {std::pair{E_UIPageType::UI_ByteSideBar, "UI/Pages/Publisher/UI_ByteSideBar"},
                             std::pair{E_UIPageType::UI_KuaiShouSideBar, "UI/Pages/Publisher/UI_KuaiShouSideBar"}}) {
        UIConfigInfo info;
        info.m_uiPageType = type;
        info.m_pageReference = ref;
        info.m_isPage = true;
        cfg->m_configs.push_back(info);
    }
    engine::GameObject* canvas = engine::GameObject::Create("MenuCanvas");
    canvas->AddComponent<engine::RectTransform>();
    canvas->AddComponent<engine::Canvas>();
    auto* rootRect = engine::GameObject::Create("PageRoot", canvas->transform())->AddComponent<engine::RectTransform>();
    engine::GameObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
    UIModule* ui = engine::GameObject::Create("UIModule")->AddComponent<UIModule>();
    ui->SetUIConfig(cfg);
    ui->SetPageRoot(rootRect);
    ui->InitGameModule();
    // One of the scenes FromSideBar accepts, so the page opens with its reward button and not the
    // navigate button.
    SideBarHooks::Get().launchScene = [] { return std::string("021036"); };

    // Opening runs over several frames. After 20 without a result this gives null, so the ASSERT
    // that follows fails instead of the test hanging.
    auto open = [&](E_UIPageType type) {
        auto task = ui->OpenPage(type);
        for (int i = 0; i < 20 && !task.IsCompleted(); ++i) Frames(1, 1.0f / 60.0f);
        return task.IsCompleted() ? task.Result() : nullptr;
    };
    auto* byte = dynamic_cast<UIByteSideBar*>(open(E_UIPageType::UI_ByteSideBar));
    ASSERT_NE(byte, nullptr);
    ASSERT_NE(byte->RewardBtn, nullptr);
    ASSERT_NE(byte->NavigateBtn, nullptr);
    ASSERT_NE(byte->Item1, nullptr);
    EXPECT_TRUE(byte->RewardBtn->gameObject()->activeSelf());
    EXPECT_FALSE(byte->NavigateBtn->gameObject()->activeSelf());
    EXPECT_EQ(byte->Item1->ResId, "IN00001");
    EXPECT_EQ(byte->Item2->AmountCount, 200);
    const int diamond = Diamonds();
    // Goes through the template's own button wiring, unlike the tests above that call the grant
    // directly. The two frames after it let the page close.
    byte->RewardBtn->Click();
    Frames(2, 1.0f / 60.0f);
    EXPECT_EQ(Diamonds(), diamond + 200);
    EXPECT_EQ(ui->FindOpenedPage(E_UIPageType::UI_ByteSideBar), nullptr);

    // Taken today: the page opens again without its reward button.
    byte = dynamic_cast<UIByteSideBar*>(open(E_UIPageType::UI_ByteSideBar));
    ASSERT_NE(byte, nullptr);
    EXPECT_FALSE(byte->RewardBtn->gameObject()->activeSelf());
    // The launch scene still says side bar, so the navigate button stays hidden too: once the
    // reward is taken neither button shows.
    EXPECT_FALSE(byte->NavigateBtn->gameObject()->activeSelf());

    auto* ks = dynamic_cast<UIKuaiShouSideBarPage*>(open(E_UIPageType::UI_KuaiShouSideBar));
    ASSERT_NE(ks, nullptr);
    ASSERT_NE(ks->AddCommonUseBtn, nullptr);
    EXPECT_TRUE(ks->AddCommonUseBtn->gameObject()->activeSelf());  // no common-use entry yet
    // The reward needs an added common-use entry, and this save has none.
    EXPECT_FALSE(ks->RewardBtn->gameObject()->activeSelf());
    // TearDown does not reset the UI module, so the test that created it does.
    UIModule::ResetInstance();
}

}  // namespace
