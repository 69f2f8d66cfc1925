// The page manager: layers, z-order, single instances, typed arguments,
// events, pooling, loading and its failures.
#include <algorithm>

#include "UIKitFixture.h"
#include "engine/assets/Assets.h"
#include "engine/core/Log.h"

using T = E_UIPageType;

namespace {

// Shared fixture that can write bus events into the same journal the test pages write their own
// steps to, so a single vector comparison checks the relative order of page steps and events.
class PageManagerTest : public UIKitFixture {
protected:
    // Records the bus events of pages into the journal.
    void ListenToBus() {
        // The delivers are kept in members, so they live as long as the fixture and not just for
        // this call.
        m_open = GameEventDeliver<E_GameEvent::OpenPage>::FromClosure(
            [](E_UIPageType t) { Journal().push_back("OpenPage:" + UIPageTypes::Name(t)); });
        m_close = GameEventDeliver<E_GameEvent::ClosePage>::FromClosure(
            [](E_UIPageType t) { Journal().push_back("ClosePage:" + UIPageTypes::Name(t)); });
        // The tag is a plain string. Closing a page sends "Close_" plus the page name, which
        // reaches the journal as "Tag:Close_UI_StartPage".
        m_tag = GameEventDeliver<E_GameEvent::ScriptEndSuspend>::FromClosure(
            [](std::string tag) { Journal().push_back("Tag:" + tag); });
        // Recording starts here. Pages write to the journal without it, so tests that open pages
        // during setup call this afterwards and then clear the journal.
        EventModule::AddListener<E_GameEvent::OpenPage>(m_open);
        EventModule::AddListener<E_GameEvent::ClosePage>(m_close);
        EventModule::AddListener<E_GameEvent::ScriptEndSuspend>(m_tag);
    }
    GameEventDeliver<E_GameEvent::OpenPage> m_open;
    GameEventDeliver<E_GameEvent::ClosePage> m_close;
    GameEventDeliver<E_GameEvent::ScriptEndSuspend> m_tag;
};

// ---- single-page layers ----

struct LayerCase {
    // Becomes the suffix of the generated test name, so it must be unique within the suite and
    // hold only characters gtest accepts there.
    const char* name;
    std::vector<T> opens;
    // Compared as a whole with OpenTypes, so both the set of surviving pages and their order must
    // match.
    std::vector<T> expectedOpen;
};

// Layer 0 single, 1 multi, 2 multi ignoring lower layers, 3 single.
const std::vector<PageSpec> kLayerPages = {
    {T::UI_StartPage, 0}, {T::UI_ShopPage, 0},        {T::UI_SettingPage, 1}, {T::UI_CardInfoPage, 1},
    {T::UI_CommonTipPage, 2}, {T::UI_TeachTip, 2},    {T::UI_DebugRewardAdPage, 3}, {T::UI_DebugInsertAdPage, 3},
    {T::UI_DailyTaskPage, 1, /*multi*/ false},
};

// Combines the fixture with a parameter, so each case below gets a fresh fixture and module.
class SinglePageLayerTest : public PageManagerTest, public ::testing::WithParamInterface<LayerCase> {};

TEST_P(SinglePageLayerTest, OpeningClosesWhatTheLayersSay) {
    // A layer's position in this list is the index that the page specs refer to. The first flag
    // allows several pages on the layer, the second makes it ignore what opens on lower layers.
    UIModule* ui = MakeModule({Layer("BaseLayer", false), Layer("Pop", true), Layer("Tips", true, true), Layer("Top", false)},
                              kLayerPages);
    // Each page must really open. Otherwise a failed open could look like a page that was closed
    // by a later one.
    for (T t : GetParam().opens) ASSERT_NE(Open(ui, t), nullptr) << UIPageTypes::Name(t);
    EXPECT_EQ(OpenTypes(ui), GetParam().expectedOpen);
}

// Example, HigherLayersCloseUnlessTheyIgnore: pages open on layers 0, 1 and 2, then UI_ShopPage
// opens on layer 0. UI_StartPage goes because layer 0 is single, UI_SettingPage because layer 1
// lies above, and UI_CommonTipPage stays because layer 2 ignores lower layers. In
// LowerLayersStayOpen the second page on layer 3 replaces only the first one there, as opening
// never closes pages on layers below.
INSTANTIATE_TEST_SUITE_P(
    Layers, SinglePageLayerTest,
    ::testing::Values(
        LayerCase{"SameSingleLayerReplaces", {T::UI_StartPage, T::UI_ShopPage}, {T::UI_ShopPage}},
        LayerCase{"HigherLayersCloseUnlessTheyIgnore",
                  {T::UI_StartPage, T::UI_SettingPage, T::UI_CommonTipPage, T::UI_ShopPage},
                  {T::UI_CommonTipPage, T::UI_ShopPage}},
        LayerCase{"MultiLayerKeepsItsPages", {T::UI_SettingPage, T::UI_CardInfoPage}, {T::UI_SettingPage, T::UI_CardInfoPage}},
        LayerCase{"LowerLayersStayOpen",
                  {T::UI_StartPage, T::UI_SettingPage, T::UI_DebugRewardAdPage, T::UI_DebugInsertAdPage},
                  {T::UI_StartPage, T::UI_SettingPage, T::UI_DebugInsertAdPage}},
        LayerCase{"SingleInstancePageOnMultiLayerClosesNothing",
                  {T::UI_SettingPage, T::UI_DailyTaskPage}, {T::UI_SettingPage, T::UI_DailyTaskPage}},
        LayerCase{"TopSingleLayerLeavesIgnoringLayerBelowAlone",
                  {T::UI_TeachTip, T::UI_DebugRewardAdPage}, {T::UI_TeachTip, T::UI_DebugRewardAdPage}}),
    [](const auto& info) { return std::string(info.param.name); });

// Opening UI_ShopPage has to close a page on its own single layer and one on the layer above. The
// journal shows that both are fully closed, events included, before the new page is announced.
TEST_F(PageManagerTest, ClosesOfReplacedPagesAreSentBeforeTheNewOpen) {
    UIModule* ui = MakeModule({Layer("BaseLayer", false), Layer("Pop", true)},
                              {{T::UI_StartPage, 0}, {T::UI_ShopPage, 0}, {T::UI_SettingPage, 1}});
    Open(ui, T::UI_StartPage);
    Open(ui, T::UI_SettingPage);
    // Listening starts after the two setup opens, and the journal is cleared of the steps those
    // pages recorded, so only the third open is compared.
    ListenToBus();
    Journal().clear();
    Open(ui, T::UI_ShopPage);
    // For each closed page the order is hide step, close step, ClosePage event, close tag.
    // UI_SettingPage goes first, although UI_StartPage was opened before it. For the new page the
    // event comes before its open and show steps.
    const std::vector<std::string> expected = {
        "hide:UI_SettingPage", "close:UI_SettingPage", "ClosePage:UI_SettingPage", "Tag:Close_UI_SettingPage",
        "hide:UI_StartPage",   "close:UI_StartPage",   "ClosePage:UI_StartPage",   "Tag:Close_UI_StartPage",
        "OpenPage:UI_ShopPage", "open:UI_ShopPage",    "show:UI_ShopPage"};
    EXPECT_EQ(Journal(), expected);
}

// ---- z-order ----

struct ZCase {
    const char* name;
    std::vector<std::pair<T, int>> pages;  // opened in this order with these z-indices
    // Expected sibling order in the layer, starting at child index 0, which is the lowest page.
    std::vector<T> bottomToTop;
};

class ZOrderTest : public PageManagerTest, public ::testing::WithParamInterface<ZCase> {};

TEST_P(ZOrderTest, PagesSortByZIndexInsideTheirLayer) {
    std::vector<PageSpec> specs;
    // All pages share layer 0 and differ only in the last field, the z-index. The layer allows
    // several pages, so no open closes an earlier one.
    for (auto [t, z] : GetParam().pages) specs.push_back({t, 0, true, false, true, z});
    UIModule* ui = MakeModule({Layer("BaseLayer", true)}, specs);
    for (auto [t, z] : GetParam().pages) ASSERT_NE(Open(ui, t), nullptr);
    engine::Transform* layer = ui->LayerRoots()[0].Get();
    std::vector<T> order;
    // Reads the order from the hierarchy itself, not from the manager's list of opened pages,
    // which need not follow the z-order.
    for (int i = 0; i < layer->childCount(); ++i)
        order.push_back(layer->GetChild(i)->gameObject()->GetComponent<UIModule::Page>()->PageType());
    EXPECT_EQ(order, GetParam().bottomToTop);
}

// MixedLayerOrder step by step: Start(1000) is alone; Shop(500) goes below it; Setting(500) ties
// with Shop and lands just above it; Tower(100) goes to the bottom; Hero(999) fits between Setting
// and Start. The result is Tower, Shop, Setting, Hero, Start.
INSTANTIATE_TEST_SUITE_P(
    ZIndex, ZOrderTest,
    ::testing::Values(
        ZCase{"ThousandAndAboveGoOnTop", {{T::UI_StartPage, 1000}, {T::UI_ShopPage, 1200}}, {T::UI_StartPage, T::UI_ShopPage}},
        ZCase{"LowerGoesBelowHigher", {{T::UI_StartPage, 500}, {T::UI_ShopPage, 100}}, {T::UI_ShopPage, T::UI_StartPage}},
        ZCase{"TiesPutTheLaterOneAbove", {{T::UI_StartPage, 500}, {T::UI_ShopPage, 500}}, {T::UI_StartPage, T::UI_ShopPage}},
        ZCase{"MixedLayerOrder",
              {{T::UI_StartPage, 1000}, {T::UI_ShopPage, 500}, {T::UI_SettingPage, 500}, {T::UI_TowerPage, 100},
               {T::UI_HeroPage, 999}},
              {T::UI_TowerPage, T::UI_ShopPage, T::UI_SettingPage, T::UI_HeroPage, T::UI_StartPage}},
        ZCase{"NineHundredNinetyNineBelowAThousand", {{T::UI_StartPage, 1000}, {T::UI_ShopPage, 999}},
              {T::UI_ShopPage, T::UI_StartPage}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- single instances ----

TEST_F(PageManagerTest, ReopeningASingleInstancePageRunsItsOpenStepAgainOnly) {
    // The third spec field is the multi-instance flag: UI_StartPage is single instance,
    // UI_ShopPage is not. The second page gives the first a neighbour, so a change of place would
    // show in the sibling index.
    UIModule* ui = MakeModule({Layer("BaseLayer", true)},
                              {{T::UI_StartPage, 0, false}, {T::UI_ShopPage, 0, true, false, true, 500}});
    UIModule::Page* first = Open(ui, T::UI_StartPage);
    Open(ui, T::UI_ShopPage);
    engine::Transform* layer = ui->LayerRoots()[0].Get();
    // Taken before the second open, to show later that reopening does not move the page within its
    // layer.
    int sibling = first->transform()->GetSiblingIndex();
    ListenToBus();
    Journal().clear();
    UIModule::Page* second = Open(ui, T::UI_StartPage);
    EXPECT_EQ(second, first);
    // Although the listeners are active, no OpenPage event appears, and no hide or close step
    // either. Reopening runs just the open and show steps on the existing page.
    EXPECT_EQ(Journal(), (std::vector<std::string>{"open:UI_StartPage", "show:UI_StartPage"}));
    EXPECT_EQ(OpenTypes(ui), (std::vector<T>{T::UI_StartPage, T::UI_ShopPage}));
    EXPECT_EQ(first->transform()->GetSiblingIndex(), sibling);
    EXPECT_EQ(layer->childCount(), 2);
}

TEST_F(PageManagerTest, TwoOpensBeforeTheTemplateArrivesGiveOnePage) {
    UIModule* ui = MakeModule({Layer("BaseLayer", true)}, {{T::UI_StartPage, 0, false}});
    // All three calls are made before any frame runs, so the later ones arrive while the first is
    // still waiting for the template. They must join the same page instead of each creating one.
    auto a = ui->OpenPage(T::UI_StartPage, true);
    auto b = ui->OpenPage(T::UI_StartPage, true);
    auto c = ui->OpenPage(T::UI_StartPage, true);
    UIModule::Page* pa = Await(a);
    UIModule::Page* pb = Await(b);
    UIModule::Page* pc = Await(c);
    ASSERT_NE(pa, nullptr);
    EXPECT_EQ(pa, pb);
    EXPECT_EQ(pa, pc);
    EXPECT_EQ(ui->OpenedPages().size(), 1u);
    // Counts the children of the layer as well, so a surplus instance that the manager does not
    // list would still be noticed.
    EXPECT_EQ(ui->LayerRoots()[0].Get()->childCount(), 1);
    // Both opens ran the open step on the one page.
    EXPECT_EQ(std::count(Journal().begin(), Journal().end(), "open:UI_StartPage"), 3);
    // Three overlapping opens must leave no block reason behind once all of them have finished.
    EXPECT_FALSE(TopBlock::IsBlock());
}

// Counterpart of the test above with the multi-instance flag set: the same three waiting calls
// share one template load but must end with three separate pages.
TEST_F(PageManagerTest, OpensOfAMultiInstancePageWaitingForOneTemplateEachGetAPage) {
    UIModule* ui = MakeModule({Layer("Pop", true)}, {{T::UI_CommonTipPage, 0, true}});
    auto a = ui->OpenPage(T::UI_CommonTipPage, true);
    auto b = ui->OpenPage(T::UI_CommonTipPage, true);
    auto c = ui->OpenPage(T::UI_CommonTipPage, true);
    UIModule::Page* pa = Await(a);
    UIModule::Page* pb = Await(b);
    UIModule::Page* pc = Await(c);
    ASSERT_TRUE(pa && pb && pc);
    EXPECT_NE(pa, pb);
    EXPECT_NE(pb, pc);
    // The pointer checks compare neighbours only. The count of three opened pages covers the
    // remaining pair.
    EXPECT_EQ(ui->OpenedPages().size(), 3u);
    EXPECT_FALSE(TopBlock::IsBlock());
}

TEST_F(PageManagerTest, MultiInstancePagesOpenOneInstancePerCall) {
    UIModule* ui = MakeModule({Layer("Pop", true)}, {{T::UI_CommonTipPage, 0, true}});
    UIModule::Page* a = Open(ui, T::UI_CommonTipPage);
    UIModule::Page* b = Open(ui, T::UI_CommonTipPage);
    EXPECT_NE(a, b);
    // With several instances open, the lookup by id returns the one opened last.
    EXPECT_EQ(ui->FindOpenedPage(T::UI_CommonTipPage), b);
    // With true, only the newest instance closes, so a stays. With false, as used further down,
    // every open instance of the id closes: a and the page opened in between both go.
    ui->ClosePage(T::UI_CommonTipPage, true);
    EXPECT_EQ(ui->OpenedPages(), std::vector<UIModule::Page*>{a});
    Open(ui, T::UI_CommonTipPage);
    ui->ClosePage(T::UI_CommonTipPage, false);
    EXPECT_TRUE(ui->OpenedPages().empty());
}

// ---- typed arguments ----

TEST_F(PageManagerTest, TypedArgumentsReachOnlyAPageOfThatArgumentList) {
    // Single instance, not cached, z-index 1000, with IntPage as the page component. Because it is
    // single instance, the three opens below act on the same object and its counters add up.
    UIModule* ui = MakeModule({Layer("Pop", true)}, {{T::UI_NewTowerTip, 0, false, false, true, 1000, "IntPage"}});
    auto withInt = ui->OpenPage<int>(T::UI_NewTowerTip, true, 42);
    // The cast gives null both when the open failed and when the page is of another class, so the
    // assertion below covers both.
    IntPage* page = dynamic_cast<IntPage*>(Await(withInt));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->received, std::vector<int>{42});
    EXPECT_EQ(page->shows, 1);

    // Without arguments: the empty OnOpen() and the show step.
    auto plain = ui->OpenPage(T::UI_NewTowerTip, true);
    // The same page comes back. No value is added to received, while shows goes from 1 to 2.
    EXPECT_EQ(Await(plain), page);
    EXPECT_EQ(page->received, std::vector<int>{42});
    EXPECT_EQ(page->shows, 2);

    // Another argument list: placed and active, but neither opened nor shown; no result.
    auto wrong = ui->OpenPage<std::string>(T::UI_NewTowerTip, true, std::string("x"));
    // A null result does not mean that nothing is on screen: the page is still open and active,
    // but its counters have not changed.
    EXPECT_EQ(Await(wrong), nullptr);
    EXPECT_TRUE(page->gameObject()->activeSelf());
    EXPECT_EQ(page->received, std::vector<int>{42});
    EXPECT_EQ(page->shows, 2);
}

TEST_F(PageManagerTest, AMismatchedFirstOpenLeavesThePagePlacedWithoutItsOpenStep) {
    UIModule* ui = MakeModule({Layer("Pop", true)}, {{T::UI_NewTowerTip, 0, false, false, true, 1000, "IntPage"}});
    ListenToBus();
    // IntPage takes one int, so two ints do not match. The caller gets null, yet the page was
    // created and can be found among the opened pages.
    auto wrong = ui->OpenPage<int, int>(T::UI_NewTowerTip, true, 1, 2);
    EXPECT_EQ(Await(wrong), nullptr);
    auto* page = dynamic_cast<IntPage*>(ui->FindOpenedPage(T::UI_NewTowerTip));
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->received.empty());
    EXPECT_EQ(page->shows, 0);
    // The OpenPage event is sent even though the open step is then skipped, so a listener cannot
    // take the event as proof that the page received its arguments.
    EXPECT_EQ(Journal(), std::vector<std::string>{"OpenPage:UI_NewTowerTip"});
}

// ---- events ----

TEST_F(PageManagerTest, OpenEventComesAfterPlacementAndBeforeOnOpen) {
    UIModule* ui = MakeModule({Layer("BaseLayer", true)}, {{T::UI_StartPage}});
    bool activeAtEvent = false;
    // The closure refers to locals of this test by reference and looks the page up during the
    // event. That works only if the page is already registered as open by then.
    auto l = GameEventDeliver<E_GameEvent::OpenPage>::FromClosure([&](E_UIPageType) {
        UIModule::Page* p = UIModule::Instance()->FindOpenedPage(T::UI_StartPage);
        // The null check turns a page that is not yet registered into false, so the expectation
        // fails instead of the test crashing.
        activeAtEvent = p && p->gameObject()->activeSelf();
        Journal().push_back("event");
    });
    EventModule::AddListener<E_GameEvent::OpenPage>(l);
    Open(ui, T::UI_StartPage);
    EXPECT_TRUE(activeAtEvent);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"event", "open:UI_StartPage", "show:UI_StartPage"}));
}

TEST_F(PageManagerTest, CloseEventsFollowTheCloseStepAndCarryTheCloseTag) {
    UIModule* ui = MakeModule({Layer("BaseLayer", true)}, {{T::UI_StartPage}});
    UIModule::Page* page = Open(ui, T::UI_StartPage);
    bool inactiveAtEvent = false;
    // Samples the active flag at the moment of the event, which shows that the page object is
    // already switched off when listeners hear about the close.
    auto l = GameEventDeliver<E_GameEvent::ClosePage>::FromClosure(
        [&](E_UIPageType) { inactiveAtEvent = !page->gameObject()->activeSelf(); });
    EventModule::AddListener<E_GameEvent::ClosePage>(l);
    ListenToBus();
    Journal().clear();
    ui->ClosePage(page);
    EXPECT_TRUE(inactiveAtEvent);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"hide:UI_StartPage", "close:UI_StartPage", "ClosePage:UI_StartPage",
                                                   "Tag:Close_UI_StartPage"}));
    EXPECT_TRUE(ui->OpenedPages().empty());
}

TEST_F(PageManagerTest, AHideClipDelaysTheFinalCloseButNotTheEvents) {
    // Multi-instance and cached, with a hide clip added. Caching matters here, since the end of
    // the delayed close is observed through the pool.
    PageSpec spec{T::UI_StartPage, 0, true, true};
    spec.hideClip = "anim_hide";
    UIModule* ui = MakeModule({Layer("BaseLayer", true)}, {spec});
    UIModule::Page* page = Open(ui, T::UI_StartPage);
    ListenToBus();
    Journal().clear();
    ui->ClosePage(page);
    // The hide step and both events come at once, but "close:UI_StartPage" is missing: that step
    // waits for the clip. Until then the object stays active and is not in the pool.
    EXPECT_EQ(Journal(), (std::vector<std::string>{"hide:UI_StartPage", "ClosePage:UI_StartPage", "Tag:Close_UI_StartPage"}));
    EXPECT_TRUE(page->gameObject()->activeSelf());
    EXPECT_TRUE(ui->PooledPages().empty());
    // An open meanwhile takes another instance.
    UIModule::Page* other = Open(ui, T::UI_StartPage);
    // The closing page is neither open nor pooled yet, so it cannot be reused and a new instance
    // is created.
    EXPECT_NE(other, page);
    // Runs enough frames for the clip to end. Only then does the page take its close step, become
    // inactive and enter the pool.
    Frame(40);
    EXPECT_FALSE(page->gameObject()->activeSelf());
    EXPECT_EQ(ui->PooledPages(), std::vector<UIModule::Page*>{page});
    // One close step in total: the first page's. The second instance is still open.
    EXPECT_EQ(std::count(Journal().begin(), Journal().end(), "close:UI_StartPage"), 1);
}

// ---- pooling ----

TEST_F(PageManagerTest, ACachedPageIsPooledAndReusedWithoutANewCreation) {
    // The fourth spec field is the cache flag. UI_StartPage sets it, UI_ShopPage leaves it at the
    // default, so one module shows both outcomes of a close.
    UIModule* ui = MakeModule({Layer("BaseLayer", true)}, {{T::UI_StartPage, 0, true, true}, {T::UI_ShopPage, 0}});
    auto* page = dynamic_cast<JournalPage*>(Open(ui, T::UI_StartPage));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->awakes, 1);
    ui->ClosePage(page);
    EXPECT_EQ(ui->PooledPages(), std::vector<UIModule::Page*>{page});
    EXPECT_FALSE(page->gameObject()->activeSelf());
    EXPECT_EQ(page->resets, 1);
    // The same object returns and awakes stays at 1, which shows that it was taken from the pool
    // and not created again.
    EXPECT_EQ(Open(ui, T::UI_StartPage), page);
    EXPECT_EQ(page->awakes, 1);
    EXPECT_TRUE(ui->PooledPages().empty());

    // An entry without cache is destroyed at the end of the frame.
    UIModule::Page* shop = Open(ui, T::UI_ShopPage);
    // A weak reference lets the test see the destruction without keeping the page alive or
    // touching a dead pointer.
    engine::WeakRef<UIModule::Page> weak = shop;
    ui->ClosePage(shop);
    Frame();
    EXPECT_EQ(weak.Get(), nullptr);
}

TEST_F(PageManagerTest, LoadPageAsyncWithAutoInstancePoolsOneInstanceOfACachedEntry) {
    UIModule* ui = MakeModule({Layer("BaseLayer", true)}, {{T::UI_StartPage, 0, true, true}});
    // The second argument asks for an instance to be made ahead of time. It goes into the pool
    // inactive and is not opened.
    auto t = ui->LoadPageAsync(T::UI_StartPage, true);
    // The wait is limited to five frames, so a load that never completes fails at the assertion
    // below instead of hanging the test run.
    for (int i = 0; i < 5 && !t.IsCompleted(); ++i) Frame();
    ASSERT_EQ(ui->PooledPages().size(), 1u);
    UIModule::Page* pooled = ui->PooledPages()[0];
    EXPECT_FALSE(pooled->gameObject()->activeSelf());
    EXPECT_EQ(Open(ui, T::UI_StartPage), pooled);
}

// ---- loading ----

TEST_F(PageManagerTest, TheTopBlockHoldsThePageNameWhileItsTemplateLoads) {
    UIModule* ui = MakeModule({Layer("BaseLayer", true)}, {{T::UI_StartPage}});
    // While it exists, the gate holds template loads back until they are released by address, so
    // the loading state can be examined for as long as needed.
    auto gate = std::make_unique<engine::AssetLoadGate>();
    auto task = ui->OpenPage(T::UI_StartPage, true);
    // However long the template takes, the blocker holds the page's name.
    Frame(30);
    EXPECT_FALSE(task.IsCompleted());
    EXPECT_EQ(gate->HeldAddresses(), std::vector<std::string>{Address(T::UI_StartPage)});
    EXPECT_TRUE(TopBlock::BlockReasonSet().count(BlockReason("UI_StartPage")));
    // Closing by id while it loads finds nothing open; the page then opens.
    ui->ClosePage(T::UI_StartPage, false);
    EXPECT_TRUE(gate->Release(Address(T::UI_StartPage)));
    EXPECT_NE(Await(task), nullptr);
    EXPECT_FALSE(TopBlock::IsBlock());
    EXPECT_EQ(OpenTypes(ui), std::vector<T>{T::UI_StartPage});
    // A second open uses the loaded template: no blocker, no wait for a load.
    ui->ClosePage(T::UI_StartPage, false);
    auto again = ui->OpenPage(T::UI_StartPage, true);
    // The task is complete without a single frame having run, so an open with a loaded template
    // finishes inside the call.
    EXPECT_TRUE(again.IsCompleted());
    EXPECT_FALSE(TopBlock::IsBlock());
}

TEST_F(PageManagerTest, AFailedTemplateLoadFailsEveryOpenAndReleasesTheBlocker) {
    UIModule* ui = MakeModule({Layer("BaseLayer", true)}, {{T::UI_StartPage}, {T::UI_ShopPage}});
    // Entry 0 belongs to UI_StartPage, the first spec above. InitConfigDic is called again after
    // the entry has been edited.
    ui->GetUIConfig()->m_configs[0].m_pageReference = "Test/Pages/Missing";
    ui->GetUIConfig()->InitConfigDic();
    // A page that is already open shows that the failing opens leave the rest of the state alone.
    Open(ui, T::UI_ShopPage);
    engine::LogCapture capture;
    // The second round checks that the failure repeats: a later open must also end faulted and
    // must not wait forever or leave the blocker on.
    for (int round = 0; round < 2; ++round) {
        auto task = ui->OpenPage(T::UI_StartPage, true);
        for (int i = 0; i < 5 && !task.IsCompleted(); ++i) Frame();
        ASSERT_TRUE(task.IsCompleted());
        EXPECT_TRUE(task.IsFaulted());
        EXPECT_FALSE(TopBlock::IsBlock());
    }
    EXPECT_EQ(OpenTypes(ui), std::vector<T>{T::UI_ShopPage});
}

TEST_F(PageManagerTest, ATemplateLoadThatFailsLateFailsTheOpenAndReleasesTheBlocker) {
    UIModule* ui = MakeModule({Layer("BaseLayer", true)}, {{T::UI_StartPage}, {T::UI_ShopPage}});
    Open(ui, T::UI_ShopPage);
    engine::LogCapture capture;
    {
        // The inner scope ends the gate before the later opens, so the outcome of those does not
        // depend on it.
        engine::AssetLoadGate gate;
        auto task = ui->OpenPage(T::UI_StartPage, true);
        Frame(10);
        EXPECT_TRUE(TopBlock::IsBlock());
        // Fails the held load after ten frames, when the open is already waiting. One more frame
        // passes the failure on to the task, and the message is looked for in the log below.
        EXPECT_TRUE(gate.Fail(Address(T::UI_StartPage), "the package is damaged"));
        Frame();
        ASSERT_TRUE(task.IsCompleted());
        EXPECT_TRUE(task.IsFaulted());
        EXPECT_FALSE(TopBlock::IsBlock());
        EXPECT_EQ(OpenTypes(ui), std::vector<T>{T::UI_ShopPage});
    }
    EXPECT_TRUE(capture.Contains(engine::LogLevel::Error, "the package is damaged"));
    // The failed load is not started again: opens fail until the page is released.
    auto again = ui->OpenPage(T::UI_StartPage, true);
    Frame(2);
    ASSERT_TRUE(again.IsCompleted());
    EXPECT_TRUE(again.IsFaulted());
    // Releasing the page clears the remembered failure. Without this call the next open would
    // fault like the one before it.
    ui->ReleasePage(T::UI_StartPage);
    // The release dropped the (test's in-memory) template from the asset cache too.
    engine::Assets::AddCache(Address(T::UI_StartPage),
                             std::make_shared<engine::Template>(Address(T::UI_StartPage), PageTree({T::UI_StartPage})));
    EXPECT_NE(Open(ui, T::UI_StartPage), nullptr);
}

TEST_F(PageManagerTest, ATemplateReportingAnotherIdIsStoredUnderThatIdAndTheOpenFails) {
    UIModule* ui = MakeModule({Layer("BaseLayer", true)}, {{T::UI_StartPage}, {T::UI_ShopPage}});
    // The UI_StartPage entry now points at the template of UI_ShopPage, so the page inside reports
    // an id other than the one requested.
    ui->GetUIConfig()->m_configs[0].m_pageReference = Address(T::UI_ShopPage);
    ui->GetUIConfig()->InitConfigDic();
    engine::LogCapture capture;
    auto task = ui->OpenPage(T::UI_StartPage, true);
    for (int i = 0; i < 5 && !task.IsCompleted(); ++i) Frame();
    EXPECT_TRUE(task.IsFaulted());
    // The template is filed under the id it reports, not the one asked for. The open for
    // UI_StartPage therefore finds nothing under its own id and faults.
    EXPECT_TRUE(ui->IsTemplateLoaded(T::UI_ShopPage));
    EXPECT_TRUE(ui->OpenedPages().empty());
}

TEST_F(PageManagerTest, AnIdWithoutAnEntryOpensNothingAndHoldsNoBlocker) {
    UIModule* ui = MakeModule({Layer("BaseLayer", true)}, {{T::UI_StartPage}});
    auto task = ui->OpenPage(T::UI_HandCardPage, true);
    // An unknown id is not treated as a fault: the task completes within the call with a null
    // result, in contrast to a failed load, which faults.
    ASSERT_TRUE(task.IsCompleted());
    EXPECT_EQ(task.Result(), nullptr);
    EXPECT_FALSE(TopBlock::IsBlock());
}

TEST_F(PageManagerTest, AnOpenStepThatThrowsIsLoggedAndThePageStaysOpen) {
    UIModule* ui = MakeModule({Layer("BaseLayer", true)}, {{T::UI_StartPage}});
    // Loads only the template, without an instance, so the open below completes at once and its
    // result can be read without waiting.
    ui->LoadPageAsync(T::UI_StartPage, false).Forget();
    Frame(2);
    engine::LogCapture capture;
    auto task = ui->OpenPage(T::UI_StartPage, true);
    // Already loaded: the open completes at once; make the page throw on its next opening.
    auto* page = dynamic_cast<JournalPage*>(task.Result());
    ASSERT_NE(page, nullptr);
    page->throwOnOpen = true;
    Journal().clear();
    // Calls the framework's open step directly on the open page. The exception must be caught
    // inside it, as one that escaped would fail this test.
    page->OpenPage_CallByFramework();
    // The show step is missing, so a throwing open step ends the opening there. The page
    // nevertheless remains in the opened list.
    EXPECT_EQ(Journal(), std::vector<std::string>{"open:UI_StartPage"});
    EXPECT_EQ(ui->FindOpenedPage(T::UI_StartPage), page);
}

// ---- layers, release, queries ----

TEST_F(PageManagerTest, ClearingALayerClosesItsPagesDropsItsPoolAndDestroysEverythingUnderIt) {
    // Setting is multi-instance and not cached, and its hide clip keeps it in the middle of
    // closing when the layer is cleared.
    PageSpec hiding{T::UI_SettingPage, 0, true, false};
    hiding.hideClip = "anim_hide";
    UIModule* ui = MakeModule({Layer("BaseLayer", true), Layer("Pop", true)},
                              {{T::UI_StartPage, 0, true, true}, hiding, {T::UI_CommonTipPage, 1}});
    UIModule::Page* start = Open(ui, T::UI_StartPage);
    ui->ClosePage(start);  // pooled
    UIModule::Page* setting = Open(ui, T::UI_SettingPage);
    ui->ClosePage(setting);  // playing its hide clip
    // Takes the pooled instance back out. When the layer is cleared, it thus holds one open page
    // and one still playing its hide clip, while UI_CommonTipPage on the other layer must survive.
    Open(ui, T::UI_StartPage);
    Open(ui, T::UI_CommonTipPage);
    ListenToBus();
    Journal().clear();
    int base = ui->GetUIConfig()->GetLayerByName("BaseLayer");
    ui->CloseAndDestroyLayerAllPage(base);
    // The open page closed with its events; the page in its hide clip finished its close step.
    EXPECT_EQ(Journal(), (std::vector<std::string>{"hide:UI_StartPage", "close:UI_StartPage", "ClosePage:UI_StartPage",
                                                   "Tag:Close_UI_StartPage", "close:UI_SettingPage"}));
    // Destruction takes effect at the end of the frame, so the layer is checked for children only
    // after one has run.
    Frame();
    EXPECT_EQ(ui->LayerRoots()[0].Get()->childCount(), 0);
    EXPECT_TRUE(ui->PooledPages().empty());
    EXPECT_EQ(OpenTypes(ui), std::vector<T>{T::UI_CommonTipPage});
    // An unknown layer name gives -1, and clearing that index must leave everything as it is.
    ui->CloseAndDestroyLayerAllPage(ui->GetUIConfig()->GetLayerByName("NoSuchLayer"));
    EXPECT_EQ(OpenTypes(ui), std::vector<T>{T::UI_CommonTipPage});
}

TEST_F(PageManagerTest, ReleasingAPageRunsItsCloseStepThenUnloadsTheTemplate) {
    UIModule* ui = MakeModule({Layer("BaseLayer", true)}, {{T::UI_StartPage, 0, true, true}});
    UIModule::Page* page = Open(ui, T::UI_StartPage);
    engine::WeakRef<UIModule::Page> weak = page;
    ListenToBus();
    Journal().clear();
    // The page is cached, but releasing must not leave it in the pool: the instance is destroyed
    // along with the unloading of its template.
    ui->ReleasePage(T::UI_StartPage);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"hide:UI_StartPage", "close:UI_StartPage", "ClosePage:UI_StartPage",
                                                   "Tag:Close_UI_StartPage"}));
    EXPECT_FALSE(ui->IsTemplateLoaded(T::UI_StartPage));
    EXPECT_TRUE(ui->PooledPages().empty());
    Frame();
    EXPECT_EQ(weak.Get(), nullptr);
}

TEST_F(PageManagerTest, CurrentPageIsTheTopmostActivePageThatCountsAsPage) {
    UIModule* ui = MakeModule({Layer("BaseLayer", true), Layer("Pop", true)},
                              {{T::UI_StartPage, 0}, {T::UI_CommonTipPage, 1, true, false, false}, {T::UI_SettingPage, 1}});
    EXPECT_EQ(ui->CurUIPageType(), T::None);  // no page, no world
    Open(ui, T::UI_StartPage);
    EXPECT_EQ(ui->CurUIPageType(), T::UI_StartPage);
    Open(ui, T::UI_CommonTipPage);
    // The tip lies on top but is skipped, so the answer remains the page beneath it.
    EXPECT_EQ(ui->CurUIPageType(), T::UI_StartPage);
    Open(ui, T::UI_SettingPage);
    EXPECT_EQ(ui->CurUIPageType(), T::UI_SettingPage);
    ui->ClosePage(T::UI_SettingPage, true);
    // With UI_SettingPage closed, the search passes the tip again and arrives back at
    // UI_StartPage.
    EXPECT_EQ(ui->CurUIPageType(), T::UI_StartPage);
}

TEST_F(PageManagerTest, ConfigurationErrorsNameWhatIsWrong) {
    // A page id may be given by name or by number. Parsing accepts this text; the problem is
    // reported only by InitConfigDic.
    auto cfg = UIConfig::FromJson(nlohmann::json::parse(R"({"m_configs":[{"m_uiPageType":"UI_StartPage"},
        {"m_uiPageType":10000}], "m_layerDef":[{"m_layerName":"BaseLayer"},{"m_layerName":"BaseLayer"}]})"),
                                  "UI/UIConfig");
    EXPECT_THROW(cfg->InitConfigDic(), UIConfigError);
    // With a repeated layer name the first one wins, giving index 0. The comparison is
    // case-sensitive, and an unknown name gives -1.
    EXPECT_EQ(cfg->GetLayerByName("BaseLayer"), 0);
    EXPECT_EQ(cfg->GetLayerByName("baselayer"), -1);
    // Caught by hand instead of with EXPECT_THROW, because the message is checked too: it must
    // name the source, the entry index and the field. ADD_FAILURE covers the case that nothing is
    // thrown.
    try {
        UIConfig::FromJson(nlohmann::json::parse(R"({"m_configs":[{"m_uiPageType":"UI_StartPage","m_layer":"x"}]})"),
                           "UI/UIConfig");
        ADD_FAILURE();
    } catch (const UIConfigError& e) {
        EXPECT_NE(std::string(e.what()).find("UI/UIConfig, m_configs[0]: field \"m_layer\""), std::string::npos) << e.what();
    }
}

// Configuration files refer to pages by name or number, so renaming or renumbering an id would
// change what existing files mean. Adding or removing an id requires the count here to be updated.
TEST_F(PageManagerTest, PageIdNamesAndValuesAreFixed) {
    EXPECT_EQ(UIPageTypes::All().size(), 55u);
    EXPECT_EQ(static_cast<int>(T::UI_CommonSystemConfirmPage), 101);
    EXPECT_EQ(static_cast<int>(T::UI_UnitDamagePage), 100000);
    EXPECT_EQ(UIPageTypes::Name(T::UI_GachaPage_ThreeForOne), "UI_GachaPage_ThreeForOne");
    EXPECT_EQ(UIPageTypes::Parse("UI_MainTopMenu"), T::UI_MainTopMenu);
    EXPECT_EQ(UIPageTypes::Parse("Nope"), std::nullopt);
}

}  // namespace

namespace {

TEST_F(PageManagerTest, AnimationEntriesAreFoundByTheirFirstId) {
    UIModule* ui = MakeModule({Layer("BaseLayer", true)}, {});
    // Id 3 appears twice with 4 and 9 frames per sprite, and the lookup must return the first. Id
    // 5 leaves out its other fields to show a default: loop is true.
    ui->SetAnimationConfig(UIAnimationConfig::FromJson(
        nlohmann::json::parse(R"({"Datas":[{"Id":3,"spritePerFrame":4},{"Id":3,"spritePerFrame":9},{"Id":5}]})"), "UI/Anim"));
    ASSERT_NE(ui->GetUIAnimationConfigById(3), nullptr);
    EXPECT_EQ(ui->GetUIAnimationConfigById(3)->spritePerFrame, 4);
    EXPECT_TRUE(ui->GetUIAnimationConfigById(5)->loop);
    EXPECT_EQ(ui->GetUIAnimationConfigById(7), nullptr);
    // Datas must be a list. A number in its place is rejected during parsing and does not pass as
    // an empty configuration.
    EXPECT_THROW(UIAnimationConfig::FromJson(nlohmann::json::parse(R"({"Datas":3})"), "UI/Anim"), std::runtime_error);
}

TEST_F(PageManagerTest, HideLoadingClosesTheNewestPageOfARegisteredHandlerOnly) {
    UIModule* ui = MakeModule({Layer("Pop", true)}, {{E_UIPageType::UI_CommonTipPage, 0}});
    Open(ui, E_UIPageType::UI_CommonTipPage);
    Open(ui, E_UIPageType::UI_CommonTipPage);
    ui->HideLoading(E_UIPageType::UI_CommonTipPage);  // no handler: nothing
    EXPECT_EQ(ui->OpenedPages().size(), 2u);
    // ShowLoading registers the handler that HideLoading needs. The page count then goes from 2 to
    // 1, and a further HideLoading leaves it at 1, so each hide needs its own show.
    ui->ShowLoading(E_UIPageType::UI_CommonTipPage);
    ui->HideLoading(E_UIPageType::UI_CommonTipPage);
    EXPECT_EQ(ui->OpenedPages().size(), 1u);
    ui->HideLoading(E_UIPageType::UI_CommonTipPage);  // forgotten after use
    EXPECT_EQ(ui->OpenedPages().size(), 1u);
}

}  // namespace
