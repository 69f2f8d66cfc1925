// UI rectangles, scroll offsets, 2D point tests and the UI helpers.
#include <gtest/gtest.h>

#include "FoundationTestSupport.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "foundation/UIRectUtil.h"

using namespace foundation_test;
using engine::Rect;
using engine::Vector2;
using namespace Quarn::Engine;

namespace {

// Builds small trees of rectangle nodes and compares the results of the UI geometry helpers with
// values worked out by hand. Node creates an object with a rectangle of a given size, optionally
// under a parent; a test then positions it, attaches a scroll view, image or canvas where needed,
// and calls the helper on it. Helpers that work on bare numbers are tested without the fixture.
// Tests that look for a logged error flush before they search the console.
class UIRectTest : public EngineFixture {
protected:
    // A node without a parent is a root. With the default anchors the size delta is the size
    // itself, so the expected rectangles follow directly from the numbers passed in.
    engine::RectTransform* Node(const char* name, Vector2 size, engine::Transform* parent = nullptr) {
        auto* go = engine::GameObject::Create(name, parent);
        auto* r = go->AddComponent<engine::RectTransform>();
        r->SetSizeDelta(size);
        return r;
    }
};

TEST_F(UIRectTest, WorldRectanglesOfPlainAndRotatedNodes) {
    auto* r = Node("R", {100, 50});
    r->SetAnchoredPosition({10, 20});
    // The node is centred on its position: 10 - 50 = -40 and 20 - 25 = -5, which puts the maximum
    // edges at x 60 and y 45.
    Rect w = RectTransformUtil::GetWorldRect(r);
    EXPECT_FLOAT_EQ(w.x, -40);
    EXPECT_FLOAT_EQ(w.y, -5);
    EXPECT_FLOAT_EQ(w.width, 100);
    EXPECT_FLOAT_EQ(w.height, 50);
    EXPECT_TRUE(RectTransformUtil::ContainWorldPoint(r, {-40, -5}));   // minimum edges inside
    EXPECT_FALSE(RectTransformUtil::ContainWorldPoint(r, {60, 0}));    // maximum edge outside
    EXPECT_FALSE(RectTransformUtil::ContainWorldPoint(r, {0, 45}));
    EXPECT_TRUE(RectTransformUtil::ContainWorldPoint(r, {59.9f, 44.9f}));

    // A quarter turn about the centre swaps width and height. GetWorldRect still returns a proper
    // rectangle with positive sides.
    r->SetLocalRotation(engine::Quaternion::Euler(0, 0, 90));
    Rect rot = RectTransformUtil::GetWorldRect(r);
    EXPECT_NEAR(rot.width, 50, 1e-3);
    EXPECT_NEAR(rot.height, 100, 1e-3);
    EXPECT_NEAR(rot.x + rot.width / 2, 10, 1e-3);  // same centre
    Rect aabb = RectTransformUtil::GetAABBWorldRect(r);  // the two-corner form goes negative
    // The lower left corner turns to (35, -30) and the upper right one to (-15, 70), so
    // subtracting the first from the second gives a width of -50. Callers of this form must not
    // count on positive sizes for rotated nodes.
    EXPECT_LT(aabb.width, 0);

    // Each setter changes one axis and keeps the other, so the second call still finds the width
    // of 30.
    RectTransformUtil::SetSizeX(r, 30);
    EXPECT_EQ(r->sizeDelta(), (Vector2{30, 50}));
    RectTransformUtil::SetSizeY(r, 70);
    EXPECT_EQ(r->sizeDelta(), (Vector2{30, 70}));
}

TEST(RectUtilTest, Arithmetic) {
    Rect r{0, 0, 10, 10};
    // The rectangle grows just enough to take in the point: x then runs from 0 to 15 and y from -5
    // to 10. This overload returns a new rectangle and leaves its argument alone, while the
    // pointer overload below changes it in place.
    EXPECT_EQ(RectUtil::AddPoint(r, {15, -5}), (Rect{0, -5, 15, 15}));
    RectUtil::AddPoint(&r, {-2, 3});
    EXPECT_EQ(r, (Rect{-2, 0, 12, 10}));
    // The result spans both inputs and the gap between them, from 0 to 6 on both axes.
    EXPECT_EQ(RectUtil::AddRect({0, 0, 1, 1}, {5, 5, 1, 1}), (Rect{0, 0, 6, 6}));
    // The position is scaled along with the size, so the rectangle moves as well as grows.
    EXPECT_EQ(RectUtil::MulRate({1, 2, 3, 4}, 2), (Rect{2, 4, 6, 8}));
    // The y axis points up, so the top is y plus height, 2 + 4 = 6, and the bottom is y itself.
    EXPECT_EQ(RectUtil::LeftTop({1, 2, 3, 4}), (Vector2{1, 6}));
    EXPECT_EQ(RectUtil::RightBottom({1, 2, 3, 4}), (Vector2{4, 2}));
    EXPECT_EQ(RectUtil::CenterSizeRect(5, 5, 4, 2), (Rect{3, 4, 4, 2}));
    EXPECT_EQ(RectUtil::CenterSizeRect(Vector2{0, 0}, Vector2{2, 2}), (Rect{-1, -1, 2, 2}));
}

TEST_F(UIRectTest, ScrollOffsets) {
    auto* view = Node("View", {100, 100});
    auto* scroll = view->gameObject()->AddComponent<engine::ScrollRect>();
    auto* content = Node("Content", {100, 300}, view);
    scroll->content = content;
    scroll->viewport = view;
    // The scroll range is the content height less the viewport height, 300 - 100.
    EXPECT_FLOAT_EQ(ScrollRectUitl::GetMaxY(scroll), 200);
    EXPECT_FLOAT_EQ(ScrollRectUitl::SetOffsetY(scroll, 250), 0.5f);
    // The content is now shorter than the viewport, and the range stops at 0 instead of becoming
    // -60.
    content->SetSizeDelta({100, 40});
    EXPECT_EQ(ScrollRectUitl::GetMaxY(scroll), 0);
    EXPECT_EQ(ScrollRectUitl::SetOffsetY(scroll, 10), 0);  // nothing to scroll: no division by zero
}

TEST_F(UIRectTest, CenterPointStaysWithinRange) {
    auto* view = Node("View", {100, 100});
    auto* scroll = view->gameObject()->AddComponent<engine::ScrollRect>();
    auto* content = Node("Content", {400, 400}, view);
    scroll->content = content;
    scroll->viewport = view;
    auto* inside = Node("Inside", {10, 10}, content);
    inside->SetAnchoredPosition({50, -30});
    // Lies far beyond the 400-unit content to the right and below, so an unclamped result would
    // leave the 0 to 1 range on both axes.
    auto* outside = Node("Outside", {10, 10}, content);
    outside->SetAnchoredPosition({5000, -5000});
    for (auto* target : {inside, outside}) {
        Vector2 p = UIUtil::CenterPoint(target, scroll, content);
        EXPECT_GE(p.x, 0);
        EXPECT_LE(p.x, 1);
        EXPECT_GE(p.y, 0);
        EXPECT_LE(p.y, 1);
    }
    Vector2 far = UIUtil::CenterPoint(outside, scroll, content);
    EXPECT_EQ(far.x, 1);
    // 0 is the bottom of the vertical range, so a target too far down ends at 0, while one too far
    // right ends at 1.
    EXPECT_EQ(far.y, 0);
}

TEST(VectorUtilTest, PointTests) {
    std::vector<Vector2> square = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // The same square with its corners in reverse order; PointInPolygon must give the same answer
    // for either winding.
    std::vector<Vector2> clockwise(square.rbegin(), square.rend());
    struct Case {
        Vector2 p;
        bool convex, evenOdd;
    };
    // Corners and edges count as inside for both tests, as the points (0, 0), (0.5, 0) and (1,
    // 0.5) show.
    for (Case c : {Case{{0.5f, 0.5f}, true, true}, Case{{1.5f, 0.5f}, false, false}, Case{{0, 0}, true, true},
                   Case{{0.5f, 0}, true, true}, Case{{1, 0.5f}, true, true}, Case{{-0.1f, 0.5f}, false, false}}) {
        EXPECT_EQ(VectorUtil::PointInPolygon(c.p, square), c.convex) << c.p.x << "," << c.p.y;
        EXPECT_EQ(VectorUtil::PointInPolygon(c.p, clockwise), c.convex) << c.p.x << "," << c.p.y;
        EXPECT_EQ(VectorUtil::InPolygon(c.p, square), c.evenOdd) << c.p.x << "," << c.p.y;
    }
    // With no corners or a single one, PointInPolygon accepts any of these points, however far
    // away. InPolygon rejects a single corner even when the point lies on it, so the two differ
    // for degenerate input.
    EXPECT_TRUE(VectorUtil::PointInPolygon({9, 9}, {}));
    EXPECT_TRUE(VectorUtil::PointInPolygon({9, 9}, {{1, 1}}));
    EXPECT_FALSE(VectorUtil::InPolygon({0, 0}, {{0, 0}}));
    // The slanted side is the line x + y = 1: the first point sums to 0.4 and is inside, the
    // second to 1.6 and is outside.
    EXPECT_TRUE(VectorUtil::PointInTriangle({0.2f, 0.2f}, {0, 0}, {1, 0}, {0, 1}));
    EXPECT_FALSE(VectorUtil::PointInTriangle({0.8f, 0.8f}, {0, 0}, {1, 0}, {0, 1}));
    // A far first vertex is treated like any other.
    std::vector<Vector2> spike = {{100, 0.5f}, {1, 0}, {1, 1}};
    // The triangle narrows from x = 1 towards its tip at x = 100, so (2, 0.5) is inside and (0.5,
    // 0.5) lies to the left of it.
    EXPECT_TRUE(VectorUtil::InPolygon({2, 0.5f}, spike));
    EXPECT_FALSE(VectorUtil::InPolygon({0.5f, 0.5f}, spike));
    // Differences up to a small tolerance count as zero, and 1e-5 still falls within it. SqrDcmp
    // takes squared lengths, so its tolerance is of the order of 1e-10, the square of that.
    EXPECT_EQ(VectorUtil::Dcmp(1e-5f), 0);
    EXPECT_EQ(VectorUtil::Dcmp(-2e-5f), -1);
    EXPECT_EQ(VectorUtil::SqrDcmp(9.9999994e-11f), 0);
    EXPECT_EQ(VectorUtil::SqrDcmp(1e-9f), 1);
    // Positive when the second vector lies counterclockwise from the first.
    EXPECT_FLOAT_EQ(VectorUtil::Cross({1, 0}, {0, 1}), 1);
}

TEST_F(UIRectTest, IconsBordersAndTheirErrors) {
    EXPECT_EQ(UIUtil::GetPropertySpriteIdx(E_PropertyType::HPMax), 1);
    EXPECT_EQ(UIUtil::GetPropertySpriteIdx(E_PropertyType::Attack), 0);
    EXPECT_EQ(UIUtil::GetPropertySpriteIdx(E_PropertyType::AttackRate), 2);
    EXPECT_EQ(UIUtil::GetPropertySpriteIdx(E_PropertyType::CritRate), 3);
    // An unhandled type also gives 0, the same index as Attack, so the returned number cannot
    // reveal the miss. The logged error does, and it must appear exactly once.
    EXPECT_EQ(UIUtil::GetPropertySpriteIdx(E_PropertyType::BaseHp), 0);
    Flush();
    EXPECT_EQ(console.CountContaining("GetPropertySpriteIdx 未处理的类型:BaseHp"), 1u);
    EXPECT_EQ(UIUtil::GetColorGroupBorder(E_CardColorGroup::Red), "CardIcons/yellow.png");
    EXPECT_EQ(UIUtil::GetColorGroupBorder(E_CardColorGroup::Purple), "CardIcons/white.png");
    EXPECT_EQ(UIUtil::GetColorGroupBorder(static_cast<E_CardColorGroup>(4)), "");
    EXPECT_EQ(UIUtil::GetProperty_IconPath(E_PropertyType::AttackRate), "AttackInterval");
    EXPECT_EQ(UIUtil::GetProperty_IconPath(E_PropertyType::HP), "GetProperty_IconPath 未定义图标资源");
}

TEST_F(UIRectTest, GreyImagesAndClampedTips) {
    auto* go = engine::GameObject::Create("Icon");
    go->AddComponent<engine::RectTransform>();
    auto* img = go->AddComponent<engine::Image>();
    UIUtil::SetGrayColor(true, img);
    EXPECT_EQ(img->material, "UIGray");
    UIUtil::SetGrayColor(false, img);
    EXPECT_EQ(img->material, "");
    // A null image is accepted and nothing happens.
    UIUtil::SetGrayColor(true, nullptr);

    auto* canvasNode = Node("MenuCanvas", {1080, 1920});
    auto* canvas = canvasNode->gameObject()->AddComponent<engine::Canvas>();
    // The helper gets a function that returns the canvas, so it asks for the canvas when needed.
    // The function captures a canvas of this test, which is why it is removed again at the end.
    UIUtil::SetUICanvas([canvas] { return canvas; });
    auto* tip = Node("Tip", {200, 100}, canvasNode);
    // The canvas is updated before its rectangle is read, and the limits below come from that
    // rectangle rather than from the size given to the node.
    engine::Canvas::ForceUpdateCanvases();
    Rect c = canvas->rectTransform()->rect();
    tip->SetAnchoredPosition({5000, -5000});
    UIUtil::ClampInScreen(tip);
    // The tip must fit as a whole, so its centre stops half its own size before the edge: 100 on x
    // and 50 on y.
    EXPECT_FLOAT_EQ(tip->anchoredPosition().x, c.width / 2 - 100);
    EXPECT_FLOAT_EQ(tip->anchoredPosition().y, -(c.height / 2 - 50));
    tip->SetAnchoredPosition({10, 20});
    UIUtil::ClampInScreen(tip);
    // A tip that already fits keeps its position exactly.
    EXPECT_EQ(tip->anchoredPosition(), (Vector2{10, 20}));
    EXPECT_EQ(UIUtil::GetUIPositionBy3D({1, 2, 3}, nullptr), (Vector2{0, 0}));
    UIUtil::SetUICanvas(nullptr);
}

}  // namespace
