// Grid view fills, the AABB tree and the virtual layout.
#include "UIKitFixture.h"
#include "engine/core/Log.h"
#include "framework/ui/GridView.h"
#include "framework/ui/VirtualLayout.h"

namespace {

// Exercises grid fills, a bounding-box tree and a scrolling layout that asks such a tree which
// keys are visible. Grid fills create their first items inside the call and continue as a
// coroutine, which the tests advance with Frame while the update callback marks each Item. Tree
// tests turn rectangles into leaves, sort them where needed and build the tree from the sorted
// array. The layout tests feed a tree of rows through a query object, move the visible rectangle
// and read a log of initialised keys.
class Item : public engine::Component {
public:
    Item() = default;
    // A copy takes over only the base part; shown and inits begin at their defaults whatever the
    // source holds.
    Item(const Item& o) : engine::Component(o) {}
    int shown = -1;
    int inits = 0;
};

class ListWidgetsTest : public UIKitFixture {
protected:
    void SetUp() override {
        UIKitFixture::SetUp();
        engine::GameObject* go = engine::GameObject::Create("Grid");
        go->AddComponent<engine::RectTransform>();
        grid = go->AddComponent<GridView>();
        engine::GameObject* content = engine::GameObject::Create("Content", go->transform());
        grid->GridContentTrans = content->AddComponent<engine::RectTransform>();
        engine::GameObject* t = engine::GameObject::Create("ItemTemplate");
        t->SetActive(false);
        itemTemplate = t->AddComponent<Item>();
        // The template is left inactive in the end, so an item that ActiveCount counts has been
        // switched on by the grid.
        t->SetActive(true);
        t->SetActive(false);
    }
    static std::vector<int> Range(int n) {
        std::vector<int> v(n);
        for (int i = 0; i < n; ++i) v[i] = i;
        return v;
    }
    // Counts hidden items as well as visible ones, which is how reuse is told apart from
    // destruction.
    int Count() const { return static_cast<int>(grid->ElementInstances().size()); }
    int ActiveCount() const {
        int n = 0;
        // An entry is a handle whose Get may give null, so it is tested before the object is
        // touched.
        for (auto& w : grid->ElementInstances()) n += w.Get() && w.Get()->gameObject()->activeSelf();
        return n;
    }
    std::function<void(const int&, Item*)> update = [](const int& v, Item* item) { item->shown = v; };
    GridView* grid = nullptr;
    Item* itemTemplate = nullptr;
};

TEST_F(ListWidgetsTest, AnImmediateFillCreatesOneItemPerFrameAndNamesThem) {
    grid->InitGridView<int, Item>(itemTemplate, Range(5), update);
    // The first item appears within the call and one more follows per frame, so four frames
    // complete the five.
    EXPECT_EQ(Count(), 1);
    Frame(4);
    ASSERT_EQ(Count(), 5);
    for (int i = 0; i < 5; ++i) {
        Item* item = static_cast<Item*>(grid->ElementInstances()[i].Get());
        EXPECT_EQ(item->gameObject()->name(), "CommonIcon" + std::to_string(i));
        EXPECT_EQ(item->shown, i);
    }
}

TEST_F(ListWidgetsTest, AShorterFillHidesTheSurplusAndUpdatesReusedItemsAtOnce) {
    grid->InitGridViewDelay<int, Item>(itemTemplate, Range(10), update);
    Frame(3);
    ASSERT_EQ(Count(), 10);
    // These values differ from the 0, 1, 2 shown before, so seeing 9 in the third item without
    // running a frame proves that reused items are updated inside the call.
    std::vector<int> three = {7, 8, 9};
    grid->InitGridView<int, Item>(itemTemplate, three, update);
    // Surplus items are hidden and kept: ten still exist and three are active.
    EXPECT_EQ(Count(), 10);
    EXPECT_EQ(ActiveCount(), 3);
    EXPECT_EQ(static_cast<Item*>(grid->ElementInstances()[2].Get())->shown, 9);
    // An empty list hides everything and leaves no coroutine running.
    grid->InitGridViewDelay<int, Item>(itemTemplate, {}, update);
    EXPECT_EQ(ActiveCount(), 0);
    EXPECT_FALSE(grid->Coroutine());
}

TEST_F(ListWidgetsTest, ADelayedFillCreatesSevenItemsPerFrameAndKeepsTheCountForTheNextFill) {
    grid->InitGridViewDelay<int, Item>(itemTemplate, Range(20), update);
    // Seven items are made in the call, seven in the next frame and the remaining six in the one
    // after.
    EXPECT_EQ(Count(), 7);
    Frame();
    EXPECT_EQ(Count(), 14);
    Frame();
    EXPECT_EQ(Count(), 20);
    // The value fits a count down from 7 for each frame's share: the last frame made 6 items and 1
    // is left over, and it stays there after the fill has ended.
    EXPECT_EQ(grid->num, 1);
    EXPECT_FALSE(grid->Coroutine());
}

TEST_F(ListWidgetsTest, WithDelayEveryItemPausesAndChosenOnesLonger) {
    grid->IsDelay = true;
    // The last argument picks the elements that pause longer, here only the one with value 1.
    grid->InitGridViewDelay<int, Item>(itemTemplate, Range(4), update, [](const int& v) { return v == 1; });
    EXPECT_EQ(Count(), 1);
    Frame(5, 0.01f);  // element 0's pause of 0.03 s is over
    EXPECT_EQ(Count(), 2);
    // Element 1 holds the fill up for this further 0.25 s. Ordinary pauses of 0.03 s would have
    // let both remaining items appear by now.
    Frame(25, 0.01f);
    EXPECT_EQ(Count(), 2);
    Frame(20, 0.01f);  // then 0.03 s per element again
    EXPECT_EQ(Count(), 4);
}

TEST_F(ListWidgetsTest, AnUpdateThatThrowsIsLoggedAndTheFillGoesOn) {
    engine::LogCapture capture;
    auto throwing = [](const int& v, Item* item) {
        if (v == 4) throw std::runtime_error("bad element");
        item->shown = v;
    };
    grid->InitGridViewDelay<int, Item>(itemTemplate, Range(7), throwing);
    // The item exists before its update runs, so the failing element still takes a place in the
    // list.
    EXPECT_EQ(Count(), 7);
    // No frame has run, so the elements after the failing one were handled in the same pass.
    EXPECT_EQ(static_cast<Item*>(grid->ElementInstances()[6].Get())->shown, 6);
    EXPECT_EQ(grid->num, 1);  // the item whose update threw does not count
    int errors = 0;
    for (const auto& e : capture.entries())
        errors += e.text.find("InitGridViewCoroutine 异常: bad element") != std::string::npos;
    EXPECT_EQ(errors, 1);
}

TEST_F(ListWidgetsTest, AnInactiveGridViewDoesNotFill) {
    // Not even the first item, which an active grid creates inside the call, may appear.
    grid->gameObject()->SetActive(false);
    grid->InitGridView<int, Item>(itemTemplate, Range(3), update);
    Frame(3);
    EXPECT_EQ(Count(), 0);
}

// ---- AABB tree ----

using Node = AABBTreeNode<int>;

// Each leaf's value is its position in the input, so a test can still identify it after sorting
// has moved it.
std::vector<Node::Ptr> Leaves(const std::vector<engine::Rect>& rects) {
    std::vector<Node::Ptr> v;
    for (size_t i = 0; i < rects.size(); ++i) v.push_back(std::make_shared<Node>(rects[i], static_cast<int>(i)));
    return v;
}

TEST(AABBTreeTest, BuildsABalancedTreeWithOneChildParentsForOddNodes) {
    // No leaves give a null root, and a single leaf is its own root without a parent around it.
    std::vector<Node::Ptr> none;
    EXPECT_EQ(AABBTreeNodeEx::SortedNodeArrayToTree<int>(none), nullptr);
    auto one = Leaves({{0, 0, 1, 1}});
    Node::Ptr leaf = one[0];
    EXPECT_EQ(AABBTreeNodeEx::SortedNodeArrayToTree<int>(one), leaf);
    // Neighbours are paired level by level: 0 with 1, then 2 alone under a parent with only a left
    // child. That parent has the same box as its child, and leaf 2 stays at the same depth as the
    // others.
    auto three = Leaves({{0, 0, 10, 10}, {10, 0, 10, 10}, {20, 0, 10, 10}});
    auto root = AABBTreeNodeEx::SortedNodeArrayToTree<int>(three);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->AABB(), (engine::Rect{0, 0, 30, 10}));
    EXPECT_EQ(root->LeftNode()->LeftNode()->Value(), 0);
    EXPECT_EQ(root->LeftNode()->RightNode()->Value(), 1);
    EXPECT_EQ(root->RightNode()->LeftNode()->Value(), 2);
    EXPECT_EQ(root->RightNode()->RightNode(), nullptr);
    EXPECT_EQ(root->RightNode()->AABB(), (engine::Rect{20, 0, 10, 10}));
}

struct QueryCase {
    engine::Rect query;
    std::vector<int> expected;
};

TEST(AABBTreeTest, QueriesReturnOverlappingLeavesInSortedOrderAndIgnoreTouchingEdges) {
    // A column of 100 cells, 10 high, given out of order.
    std::vector<engine::Rect> rects;
    // Value v covers y from (99 - v) * 10, so value 97 lies at 20..30 and sorted results count
    // down.
    for (int i = 99; i >= 0; --i) rects.push_back({0, i * 10.0f, 50, 10});
    auto nodes = Leaves(rects);
    // Axis 1 is y. The builder pairs neighbours as they stand, so the order has to be right before
    // it runs.
    AABBTreeNodeEx::SortNodeArray<int>(nodes, 1);
    auto root = AABBTreeNodeEx::SortedNodeArrayToTree<int>(nodes);
    // Overlap is strict, so a shared edge is no hit. The query 985..1085 meets 980..990 (value 1)
    // and 990..1000 (value 0); the last one lies wholly inside 490..500, value 99 - 49 = 50.
    const QueryCase cases[] = {
        {{0, 25, 50, 10}, {97, 96}},         // cells y 20..30 and 30..40 (values count down)
        {{0, 30, 50, 10}, {96}},             // touching edges at 30 and 40 do not count
        {{50, 0, 10, 1000}, {}},             // right of every cell, touching x = 50
        {{-5, 985, 10, 100}, {1, 0}},        // the top two
        {{10, 495, 1, 1}, {50}},
    };
    for (const QueryCase& c : cases) {
        std::vector<int> got;
        for (const auto& n : AABBTreeNodeEx::Overlaps<int>(root, c.query)) got.push_back(n->Value());
        EXPECT_EQ(got, c.expected) << c.query.x << "," << c.query.y;
    }
}

// ---- virtual layout ----

class Widget : public engine::Component {
public:
    Widget() = default;
    Widget(const Widget& o) : engine::Component(o) {}
    int key = -1;
};

// Logs keys in the order they are bound to widgets. A key that stays visible adds no entry, so the
// log also shows which widgets were left alone.
struct Recorder : VirtualLayout<Widget, int>::IInitItem {
    std::vector<int> inits;
    void InitItem(Widget* item, const int& data) override {
        item->key = data;
        inits.push_back(data);
    }
};

class VirtualLayoutTest : public UIKitFixture {
protected:
    void SetUp() override {
        UIKitFixture::SetUp();
        engine::GameObject* go = engine::GameObject::Create("Scroll");
        go->AddComponent<engine::RectTransform>();
        scroll = go->AddComponent<engine::ScrollRect>();
        engine::GameObject* content = engine::GameObject::Create("Content", go->transform());
        scroll->content = content->AddComponent<engine::RectTransform>();
        engine::GameObject* t = engine::GameObject::Create("WidgetTemplate");
        t->AddComponent<engine::RectTransform>();
        widgetTemplate = t->AddComponent<Widget>();
        t->SetActive(false);
        std::vector<engine::Rect> rects;
        // Row i covers y from i * 100 to i * 100 + 100, and its leaf value i is the key the layout
        // uses.
        for (int i = 0; i < 50; ++i) rects.push_back({0, i * 100.0f, 100, 100});
        auto nodes = Leaves(rects);
        AABBTreeNodeEx::SortNodeArray<int>(nodes, 1);
        query.tree = AABBTreeNodeEx::SortedNodeArrayToTree<int>(nodes);
        layout.Init(scroll, widgetTemplate, &query, &recorder);
    }
    engine::ScrollRect* scroll = nullptr;
    Widget* widgetTemplate = nullptr;
    // The layout receives pointers to query and recorder. Both are declared before it and are
    // therefore destroyed after it, and a test can exchange query.tree without another Init.
    VirtualLayoutOverlapsAABBTree<int> query;
    Recorder recorder;
    VirtualLayout<Widget, int> layout;
};

TEST_F(VirtualLayoutTest, OnlyVisibleKeysHaveWidgetsPlacedAtTheirCentres) {
    layout.RefreshVisibleRect({0, 150, 100, 200});  // rows 1, 2, 3
    EXPECT_EQ(recorder.inits, (std::vector<int>{1, 2, 3}));
    Widget* w = nullptr;
    ASSERT_TRUE(layout.TryGetItem(2, w));
    EXPECT_TRUE(w->gameObject()->activeSelf());
    auto* rect = dynamic_cast<engine::RectTransform*>(w->transform());
    // Row 2 spans 0..100 by 200..300, so its centre is (50, 250), with y keeping its positive
    // sign.
    EXPECT_EQ(rect->anchoredPosition(), (engine::Vector2{50, 250}));
    EXPECT_FALSE(layout.TryGetItem(0, w));
    EXPECT_FALSE(layout.TryGetItem(4, w));
}

TEST_F(VirtualLayoutTest, AnEnteringKeyTakesTheWidgetBeforeTheLeavingOneReturnsIt) {
    layout.RefreshVisibleRect({0, 150, 100, 100});  // rows 1, 2
    Widget* leaving = nullptr;
    ASSERT_TRUE(layout.TryGetItem(1, leaving));
    // Key 3 needs a widget while key 1 still holds its own. If leaving keys were returned first,
    // both pointers would be the same.
    layout.RefreshVisibleRect({0, 250, 100, 100});  // rows 2, 3
    Widget* entering = nullptr;
    ASSERT_TRUE(layout.TryGetItem(3, entering));
    EXPECT_NE(entering, leaving);  // the pool was empty: a new clone
    EXPECT_TRUE(entering->gameObject()->activeSelf());
    EXPECT_EQ(entering->key, 3);
    EXPECT_FALSE(leaving->gameObject()->activeSelf());
    EXPECT_EQ(layout.Pool()->Count(), 1);
    // Row 2 stayed: not initialised again.
    EXPECT_EQ(recorder.inits, (std::vector<int>{1, 2, 3}));
    // The next entering key reuses the returned widget.
    layout.RefreshVisibleRect({0, 350, 100, 100});  // rows 3, 4
    Widget* reused = nullptr;
    ASSERT_TRUE(layout.TryGetItem(4, reused));
    // One widget leaves the pool for row 4 and row 2 gives one back, so the pool holds one again.
    EXPECT_TRUE(reused == leaving || layout.Pool()->Count() == 1);
}

TEST_F(VirtualLayoutTest, TheSameRectangleRefreshesOnceUnlessForced) {
    layout.RefreshVisibleRect({0, 150, 100, 100});
    layout.RefreshVisibleRect({0, 150, 100, 100});
    EXPECT_EQ(recorder.inits.size(), 2u);
    // A new tree and a forced refresh with the stored rectangle.
    std::vector<engine::Rect> rects = {{0, 150, 10, 10}};
    auto nodes = Leaves(rects);
    query.tree = AABBTreeNodeEx::SortedNodeArrayToTree<int>(nodes);
    // An unchanged rectangle is not looked up again, so after exchanging the tree the refresh must
    // be forced. The new leaf has value 0 and lies inside the stored rectangle: key 0 enters and
    // key 1 leaves.
    layout.ForecRefreshCur();
    Widget* w = nullptr;
    EXPECT_TRUE(layout.TryGetItem(0, w));
    EXPECT_FALSE(layout.TryGetItem(1, w));
    // No tree: everything goes back to the pool.
    query.tree = nullptr;
    layout.ForecRefreshCur();
    EXPECT_FALSE(layout.TryGetItem(0, w));
}

}  // namespace
