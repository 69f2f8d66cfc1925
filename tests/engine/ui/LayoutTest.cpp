/*
 * Checks where the UI layout puts rectangles by building small object trees, ticking a frame and
 * comparing the results with rectangles worked out by hand. The early tests cover scaling,
 * anchors, screen-point conversion and layout groups. The last two check kept state: layout that
 * skips unmarked subtrees, and the remembered root of a nested canvas. Both compare the engine's
 * answer with one computed afresh after a change. Positions have their origin at the bottom left
 * with y upwards, and reference units become pixels through the canvas scale factor.
 */
#include "UIFixture.h"

#include <functional>

#include "engine/ui/LayoutGroup.h"

using namespace uitest;

namespace {

// Uses EXPECT rather than ASSERT, so one wrong rectangle reports its wrong components and the
// caller's loop goes on. `what` is the only thing that tells which case and child failed.
void ExpectRect(Rect actual, Rect expected, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, 0.01f) << what;
    EXPECT_NEAR(actual.y, expected.y, 0.01f) << what;
    EXPECT_NEAR(actual.width, expected.width, 0.01f) << what;
    EXPECT_NEAR(actual.height, expected.height, 0.01f) << what;
}

struct ScalerCase {
    const char* name;
    Vector2 reference;
    // 0 takes the width ratio and 1 the height ratio. On 540 x 960 with a 720 x 1440 reference, 1
    // gives 960 / 1440 = 0.667, where 0 would give 540 / 720 = 0.75.
    float match;
    float scale;  // expected scale factor on a 540 x 960 screen
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ScalerCase. Without it a failure prints the raw bytes of the parameter.
void PrintTo(const ScalerCase& c, std::ostream* os) { *os << c.name; }

class AnchoringTest : public UITest, public ::testing::WithParamInterface<ScalerCase> {};

// The same layout under two reference resolutions lands where the scale factor says.
TEST_P(AnchoringTest, AnchorsFollowTheScaledCanvas) {
    const ScalerCase& c = GetParam();
    GameObject* canvas = MakeCanvas(c.reference, c.match);
    // Read before the first Frame(), so the factor must already be right once MakeCanvas returns.
    EXPECT_NEAR(canvas->GetComponent<Canvas>()->scaleFactor(), c.scale, 1e-4);
    const float s = c.scale;
    // `size` is a size delta: the full size where the anchors meet, and an amount added to the
    // anchored span where they are apart. `screen` is in pixels.
    struct Child { const char* name; Vector2 amin, amax, pivot, size, pos; Rect screen; };
    // At s = 0.5, topRight has its pivot 10 units in from the corner, so its right edge is at 535,
    // its left at 540 - 55 = 485 and its bottom at 960 - 30 = 930. The -20 delta of stretch leaves
    // a margin of 10 units on each side. The pivot of centre is at 270 + 25 = 295, and half of its
    // 100 pixel width puts the left edge at 245.
    const Child kids[] = {
        {"topRight", {1, 1}, {1, 1}, {1, 1}, {100, 50}, {-10, -10}, {540 - 110 * s, 960 - 60 * s, 100 * s, 50 * s}},
        {"stretch", {0, 0}, {1, 1}, {0.5f, 0.5f}, {-20, -20}, {0, 0}, {10 * s, 10 * s, 540 - 20 * s, 960 - 20 * s}},
        {"bottomBar", {0, 0}, {1, 0}, {0.5f, 0}, {0, 80}, {0, 0}, {0, 0, 540, 80 * s}},
        {"centre", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {200, 100}, {50, 0}, {270 - 50 * s, 480 - 50 * s, 200 * s, 100 * s}},
    };
    std::vector<RectTransform*> rts;
    for (const auto& k : kids) rts.push_back(MakeRect(k.name, canvas, k.amin, k.amax, k.pivot, k.size, k.pos));
    Frame();
    for (size_t i = 0; i < rts.size(); ++i) ExpectRect(rts[i]->worldRect(), kids[i].screen, std::string(c.name) + "/" + kids[i].name);

    // A child of the stretched rectangle follows it when the screen changes size.
    RectTransform* inner = MakeRect("inner", rts[1]->gameObject(), {0, 1}, {0, 1}, {0, 1}, {40, 40}, {0, 0});
    // Doubling both sides doubles the width and height ratios alike, so the factor doubles
    // whatever the match value is.
    Screen::SetSize(1080, 1920);
    Frame();
    float s2 = canvas->GetComponent<Canvas>()->scaleFactor();
    EXPECT_NEAR(s2, 2 * s, 1e-4);
    // With s2 = 1 this is x 10, y 1920 - 10 - 40 = 1870 and size 40 x 40: the top-left corner of
    // the stretched parent, inside its margin of 10.
    ExpectRect(inner->worldRect(), {10 * s2, 1920 - 10 * s2 - 40 * s2, 40 * s2, 40 * s2}, std::string(c.name) + "/inner");
}

// The names become part of the test names, so they must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(TwoResolutions, AnchoringTest,
                         ::testing::Values(ScalerCase{"ref1080x1920", {1080, 1920}, 0.5f, 0.5f},
                                           ScalerCase{"ref720x1280w", {720, 1280}, 0.0f, 0.75f},
                                           ScalerCase{"ref720x1440h", {720, 1440}, 1.0f, 960.0f / 1440.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UITest, ScalerModes) {
    CanvasScaler s;
    s.uiScaleMode = CanvasScaler::ScaleMode::ScaleWithScreenSize;
    s.referenceResolution = {1080, 1920};
    // A wider screen: width ratio 1, height ratio 0.5.
    s.matchWidthOrHeight = 0;
    EXPECT_NEAR(s.ComputeScaleFactor({1080, 960}), 1.0f, 1e-5);
    s.matchWidthOrHeight = 1;
    EXPECT_NEAR(s.ComputeScaleFactor({1080, 960}), 0.5f, 1e-5);
    // The blend is geometric: sqrt(1 * 0.5) = 0.707, not the arithmetic mean 0.75.
    s.matchWidthOrHeight = 0.5f;
    EXPECT_NEAR(s.ComputeScaleFactor({1080, 960}), std::sqrt(0.5f), 1e-5);
    // Expand takes the smaller ratio and Shrink the larger. The match value is still 0.5 here and
    // must have no effect on either.
    s.screenMatchMode = CanvasScaler::ScreenMatchMode::Expand;
    EXPECT_NEAR(s.ComputeScaleFactor({1080, 960}), 0.5f, 1e-5);
    s.screenMatchMode = CanvasScaler::ScreenMatchMode::Shrink;
    EXPECT_NEAR(s.ComputeScaleFactor({1080, 960}), 1.0f, 1e-5);
    s.uiScaleMode = CanvasScaler::ScaleMode::ConstantPixelSize;
    s.scaleFactor = 2;
    EXPECT_EQ(s.ComputeScaleFactor({1, 1}), 2.0f);
    // `scaleFactor` is still 2 from the constant mode, so a result of 1 shows that the fallback
    // does not borrow it.
    s.uiScaleMode = CanvasScaler::ScaleMode::ScaleWithScreenSize;
    s.referenceResolution = {0, 0};
    EXPECT_EQ(s.ComputeScaleFactor({1080, 960}), 1.0f);  // a bad reference never divides by zero
}

TEST_F(UITest, RectTransformFollowsDirectLocalMovesAndOffsets) {
    GameObject* canvas = MakeCanvas();
    RectTransform* rt = MakeRect("a", canvas, {0, 0}, {0, 0}, {0, 0}, {100, 100}, {10, 20});
    EXPECT_EQ(rt->anchoredPosition(), (Vector2{10, 20}));
    // A tween moving the local position directly keeps the anchored position in step.
    Vector3 lp = rt->localPosition();
    // Adds to the local position instead of writing 15, because the local position is measured
    // from the parent's pivot and the anchored one from the anchors. Only the difference of 5
    // carries over: 10 + 5 = 15.
    rt->SetLocalPosition({lp.x + 5, lp.y, lp.z});
    EXPECT_NEAR(rt->anchoredPosition().x, 15, 1e-4);
    rt->SetOffsetMin({0, 0});
    // The size delta is the max offset minus the min offset. The anchors coincide, so it is also
    // the size of the rectangle.
    rt->SetOffsetMax({50, 60});
    EXPECT_EQ(rt->sizeDelta(), (Vector2{50, 60}));
    EXPECT_NEAR(rt->rect().width, 50, 1e-4);
}

TEST_F(UITest, ScreenPointsInRectanglesWithAndWithoutACamera) {
    GameObject* canvas = MakeCanvas({1080, 1920}, 0.5f);  // scale 0.5
    // On screen the centre is at 270 + 100 * 0.5 = 320, 480 and the half size is 50 x 25, so the
    // top-right corner is the point 370, 505 used below.
    RectTransform* rt = MakeRect("a", canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {200, 100}, {100, 0});
    Frame();
    Vector2 local;
    ASSERT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(rt, {320, 480}, nullptr, local));
    EXPECT_NEAR(local.x, 0, 1e-3);
    EXPECT_NEAR(local.y, 0, 1e-3);
    ASSERT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(rt, {370, 505}, nullptr, local));
    EXPECT_NEAR(local.x, 100, 1e-3);  // 50 screen pixels = 100 canvas units
    EXPECT_NEAR(local.y, 50, 1e-3);
    // A point exactly on the corner counts as inside; one pixel further right does not.
    EXPECT_TRUE(RectTransformUtility::RectangleContainsScreenPoint(rt, {370, 505}));
    EXPECT_FALSE(RectTransformUtility::RectangleContainsScreenPoint(rt, {371, 505}));

    // A camera canvas: the same layout seen through an orthographic camera.
    GameObject* camGo = GameObject::Create("Cam");
    // The camera stands away from the origin, so the screen positions below come out right only if
    // the canvas follows it.
    camGo->transform()->SetPosition({3, 4, -10});
    auto* cam = camGo->AddComponent<Camera>();
    cam->orthographicSize = 4.8f;
    auto* c = canvas->GetComponent<Canvas>();
    c->renderMode = Canvas::RenderMode::ScreenSpaceCamera;
    c->worldCamera = cam;
    c->planeDistance = 10;
    Frame();
    EXPECT_NEAR(c->WorldToScreenPoint(rt->position()).x, 320, 1e-2);
    EXPECT_NEAR(c->WorldToScreenPoint(rt->position()).y, 480, 1e-2);
    // These points keep a pixel or more away from the edge at 370, since rounding in the camera
    // projection could tip a point on the edge either way.
    EXPECT_TRUE(RectTransformUtility::RectangleContainsScreenPoint(rt, {369, 504}, cam));
    EXPECT_FALSE(RectTransformUtility::RectangleContainsScreenPoint(rt, {372, 504}, cam));
    // Clicks reach graphics on camera canvases too.
    MakeEventSystem();
    rt->gameObject()->AddComponent<Image>();
    rt->gameObject()->AddComponent<ClickProbe>();
    Pointer(0, PointerPhase::Down, {360, 500});
    Pointer(0, PointerPhase::Up, {360, 500});
    Frame();
    EXPECT_EQ(Joined(), "a.click");
}

struct LayoutCase {
    const char* name;
    int kind;  // 0 horizontal, 1 vertical, 2 grid
    std::vector<Rect> expected;  // child rectangles in the group's local space (group 300 x 200, pivot at centre)
};

TEST_F(UITest, LayoutGroupsPlaceChildren) {
    GameObject* canvas = MakeCanvas();
    // Builds one group, lets a frame arrange it, reads the children back and destroys the group,
    // so that the next kind starts from an empty canvas.
    auto build = [&](int kind) {
        RectTransform* group = MakeRect("group", canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {300, 200}, {0, 0});
        std::vector<RectTransform*> kids;
        for (int i = 0; i < 5; ++i) {
            RectTransform* k = MakeRect("c" + std::to_string(i), group->gameObject(), {0.5f, 0.5f}, {0.5f, 0.5f},
                                        {0.5f, 0.5f}, {40.0f + 10 * (i % 2), 30}, {0, 0});
            kids.push_back(k);
        }
        kids[4]->gameObject()->SetActive(false);  // inactive children take no place
        if (kind == 0) {
            auto* h = group->gameObject()->AddComponent<HorizontalLayoutGroup>();
            // With 5 on the left and 10 at the top, the first child starts at x = -150 + 5 = -145
            // and y = 100 - 10 - 30 = 60. The next ones follow at -145 + 40 + 10 = -95, then -95 +
            // 50 + 10 = -35.
            h->padding = {5, 5, 10, 10};
            h->spacing = 10;
            h->childForceExpandWidth = false;
            h->childForceExpandHeight = false;
            h->childAlignment = TextAnchor::UpperLeft;
        } else if (kind == 1) {
            auto* v = group->gameObject()->AddComponent<VerticalLayoutGroup>();
            v->spacing = 5;
            // Control together with forced expansion widens each child to the full 300. Heights
            // stay 30, so the bottoms step down by 35: 70, 35, 0, -35.
            v->childControlWidth = true;
            v->childForceExpandWidth = true;
            v->childForceExpandHeight = false;
            v->childAlignment = TextAnchor::UpperCenter;
        } else {
            auto* g = group->gameObject()->AddComponent<GridLayoutGroup>();
            g->cellSize = {100, 50};
            g->spacing = {10, 10};
            g->constraint = GridLayoutGroup::Constraint::FixedColumnCount;
            // Two columns start at -150 and -150 + 100 + 10 = -40. The rows have their bottoms at
            // 100 - 50 = 50 and 50 - 60 = -10.
            g->constraintCount = 2;
        }
        Frame();
        std::vector<Rect> out;
        for (int i = 0; i < 4; ++i) {
            Vector3 lp = kids[i]->localPosition();
            Rect r = kids[i]->rect();
            // rect() is relative to the child's own pivot and the local position places that pivot
            // in the group, so the sum is the bottom-left corner in group space. For the first
            // horizontal child that is -125 - 20 = -145.
            out.push_back({lp.x + r.x, lp.y + r.y, r.width, r.height});
        }
        DestroyImmediate(group->gameObject());
        return out;
    };
    // Group local space: x from -150 to 150, y from -100 (bottom) to 100 (top).
    const LayoutCase cases[] = {
        {"horizontal", 0, {{-145, 60, 40, 30}, {-95, 60, 50, 30}, {-35, 60, 40, 30}, {15, 60, 50, 30}}},
        {"vertical", 1, {{-150, 70, 300, 30}, {-150, 35, 300, 30}, {-150, 0, 300, 30}, {-150, -35, 300, 30}}},
        {"grid", 2, {{-150, 50, 100, 50}, {-40, 50, 100, 50}, {-150, -10, 100, 50}, {-40, -10, 100, 50}}},
    };
    for (const auto& c : cases) {
        auto got = build(c.kind);
        for (size_t i = 0; i < got.size(); ++i) ExpectRect(got[i], c.expected[i], std::string(c.name) + " child " + std::to_string(i));
    }
}

TEST_F(UITest, GridFlexibleColumnsAndContentSizeFitter) {
    GameObject* canvas = MakeCanvas();
    RectTransform* content = MakeRect("content", canvas, {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 0});
    auto* grid = content->gameObject()->AddComponent<GridLayoutGroup>();
    grid->cellSize = {100, 100};
    grid->spacing = {20, 20};
    auto* fit = content->gameObject()->AddComponent<ContentSizeFitter>();
    // Only the height is fitted. The width still comes from the anchors, so the order is fixed:
    // width gives columns, columns give rows, and rows give the height.
    fit->verticalFit = ContentSizeFitter::FitMode::PreferredSize;
    // The 1 x 1 size differs from the cell size, so the expected height can come only from the
    // grid's cells.
    for (int i = 0; i < 10; ++i) MakeRect("item" + std::to_string(i), content->gameObject(), {0, 0}, {0, 0}, {0.5f, 0.5f}, {1, 1}, {0, 0});
    Frame();
    // 540 wide: (540 + 20) / 120 = 4 columns, so 3 rows.
    EXPECT_EQ(grid->GridSize(10), (Vector2Int{4, 3}));
    EXPECT_NEAR(content->rect().height, 3 * 100 + 2 * 20, 1e-3);
    // The pivot is on the top edge, so the fitted height of 340 moves only the bottom edge, to
    // 620.
    EXPECT_NEAR(content->worldRect().yMax(), 960, 1e-3);  // grows downwards from the top
}

}  // namespace

namespace {
void MarkAll(Transform* t) {
    t->MarkLayoutDirty();
    for (Transform* c : t->children()) MarkAll(c);
}
// Parents come before children in child order, so two snapshots of an unchanged tree can be
// compared index by index. Inactive objects are collected too, and a plain Transform is passed
// over while its children are still visited.
void CollectRects(Transform* t, std::vector<std::pair<std::string, Rect>>& out) {
    if (auto* rt = dynamic_cast<RectTransform*>(t)) out.emplace_back(rt->gameObject()->name(), rt->worldRect());
    for (Transform* c : t->children()) CollectRects(c, out);
}
}  // namespace

// The walk leaves alone the subtrees nothing marked since their last walk.
// After each change and a frame, every rectangle stands where a walk of the
// whole tree (every node marked) puts it.
TEST_F(UITest, LayoutWalkLeavesNothingStaleAfterAChange) {
    struct Tree {
        GameObject* canvas;
        RectTransform *panel, *stretch, *corner, *hidden, *group;
        HorizontalLayoutGroup* layout;
    };
    auto build = [&] {
        Tree t{};
        t.canvas = MakeCanvas();
        t.panel = MakeRect("panel", t.canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {300, 200}, {10, 0});
        t.stretch = MakeRect("stretch", t.panel->gameObject(), {0, 0}, {1, 1}, {0.5f, 0.5f}, {-20, -20}, {0, 0});
        // Two levels below the panel, so a change of the panel's size has to pass through
        // `stretch` to reach it.
        t.corner = MakeRect("corner", t.stretch->gameObject(), {0, 1}, {0, 1}, {0, 1}, {40, 40}, {5, -5});
        t.hidden = MakeRect("hidden", t.stretch->gameObject(), {1, 0}, {1, 0}, {1, 0}, {30, 30}, {0, 0});
        t.group = MakeRect("group", t.canvas, {0, 0}, {1, 0}, {0.5f, 0}, {0, 80}, {0, 0});
        for (int i = 0; i < 3; ++i)
            MakeRect("cell" + std::to_string(i), t.group->gameObject(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f},
                     {50, 50}, {0, 0});
        t.layout = t.group->gameObject()->AddComponent<HorizontalLayoutGroup>();
        t.layout->childForceExpandWidth = false;
        t.layout->childAlignment = TextAnchor::UpperLeft;
        return t;
    };
    struct Case {
        const char* name;
        std::function<void(Tree&)> change;
    } cases[] = {
        {"grandparent resized", [](Tree& t) { t.panel->SetSizeDelta({400, 260}); }},
        {"anchors of the middle node", [](Tree& t) { t.stretch->SetAnchors({0.25f, 0}, {1, 0.75f}); }},
        {"activated after its parent was resized",
         [](Tree& t) {
             // The parent changes and a frame passes while this node is inactive. Once active
             // again, it must catch up with a resize that happened earlier.
             t.hidden->gameObject()->SetActive(false);
             t.panel->SetSizeDelta({200, 120});
             Engine::Tick(1.0f / 60.0f);
             t.hidden->gameObject()->SetActive(true);
         }},
        {"moved to another parent", [](Tree& t) { t.corner->SetParent(t.group, false); }},
        {"a layout group's own setting", [](Tree& t) { t.layout->spacing = 12; }},
        {"screen size", [](Tree&) { Screen::SetSize(1080, 1920); }},
        {"only moved", [](Tree& t) { t.corner->SetLocalPosition({-120, 60, 0}); }},
    };
    for (const Case& c : cases) {
        // The screen size case leaves 1080 x 1920 behind, so each case sets the size again before
        // it builds.
        Screen::SetSize(540, 960);
        Tree t = build();
        // Two frames use up the marks left by building the tree and by the first layout. What the
        // third frame updates is then due to the change alone.
        Frame();
        Frame();
        c.change(t);
        Frame();
        std::vector<std::pair<std::string, Rect>> walked, whole;
        // This snapshot must be taken before MarkAll, because the full walk would repair the stale
        // rectangles the test looks for.
        CollectRects(t.canvas->transform(), walked);
        MarkAll(t.canvas->transform());
        Frame();
        CollectRects(t.canvas->transform(), whole);
        // Stops the test on a mismatch, since the loop below indexes both lists with one counter.
        ASSERT_EQ(walked.size(), whole.size()) << c.name;
        for (size_t i = 0; i < walked.size(); ++i)
            ExpectRect(walked[i].second, whole[i].second, std::string(c.name) + ": " + walked[i].first);
        DestroyImmediate(t.canvas);
    }
}

// A canvas's root is kept between frames; every change that can move it is
// seen, and moves elsewhere in the scene (bullets, pop-ups) leave it alone.
TEST_F(UITest, RootCanvasFollowsEveryChangeThatCanMoveIt) {
    struct Tree {
        GameObject *outer, *other, *holder, *plain;
        Canvas *outerCanvas, *otherCanvas, *nested;
    };
    auto build = [&] {
        Tree t{};
        t.outer = MakeCanvas({540, 960}, 0.5f, 0, "outer");
        t.other = MakeCanvas({540, 960}, 0.5f, 1, "other");
        t.outerCanvas = t.outer->GetComponent<Canvas>();
        t.otherCanvas = t.other->GetComponent<Canvas>();
        // outer / holder (no canvas) / nested canvas; plain: an unrelated object.
        t.holder = MakeRect("holder", t.outer, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0})->gameObject();
        GameObject* n = MakeRect("nested", t.holder, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0})->gameObject();
        t.nested = n->AddComponent<Canvas>();
        t.plain = MakeRect("plain", t.outer, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0})->gameObject();
        return t;
    };
    // The root found by walking the parents now.
    auto walked = [](Canvas* c) {
        // Keeps overwriting `root` on the way up, so the outermost enabled canvas wins, not the
        // nearest. Disabled canvases are passed over, and `c` itself is the answer when no
        // ancestor qualifies.
        Canvas* root = c;
        for (Transform* p = c->transform()->parent(); p; p = p->parent())
            if (Canvas* pc = p->gameObject()->GetComponent<Canvas>(); pc && pc->enabled()) root = pc;
        return root;
    };
    struct Case {
        const char* name;
        // The expected root is returned by the change rather than stored in the table, because one
        // case creates that canvas only while it runs.
        std::function<Canvas*(Tree&)> change;  // returns the expected root of nested
    } cases[] = {
        {"unchanged", [](Tree& t) { return t.outerCanvas; }},
        {"an unrelated object moves between canvases",
         [](Tree& t) {
             t.plain->transform()->SetParent(t.other->transform(), false);
             return t.outerCanvas;
         }},
        {"its canvas-less ancestor moves under another canvas",
         [](Tree& t) {
             t.holder->transform()->SetParent(t.other->transform(), false);
             return t.otherCanvas;
         }},
        {"its ancestor moves to the scene root",
         [](Tree& t) {
             t.holder->transform()->SetParent(nullptr, false);
             return t.nested;
         }},
        {"the parent canvas is switched off",
         [](Tree& t) {
             t.outerCanvas->SetEnabled(false);
             return t.nested;
         }},
        {"the parent canvas is switched off and on",
         [](Tree& t) {
             // The root is asked for between the two switches, so that `nested` can be remembered
             // as its own root. Switching the parent on again must then drop that answer.
             t.outerCanvas->SetEnabled(false);
             (void)t.nested->rootCanvas();
             t.outerCanvas->SetEnabled(true);
             return t.outerCanvas;
         }},
        {"a canvas is added on its ancestor",
         [](Tree& t) {
             // The outer canvas is off, so the new canvas on the holder is the outermost enabled
             // one. The query in between lets the older answer be kept first.
             t.outerCanvas->SetEnabled(false);
             (void)t.nested->rootCanvas();
             return t.holder->AddComponent<Canvas>();
         }},
        {"the parent canvas is destroyed",
         [](Tree& t) {
             // Destroys just the Canvas component. Its object stays as a plain ancestor and is
             // removed at the end of the loop.
             DestroyImmediate(t.outerCanvas);
             return t.nested;
         }},
        {"the outer tree moves under another canvas",
         [](Tree& t) {
             // The outer canvas stays enabled and is nearer to `nested`, but the outermost one
             // counts, so the answer changes to the other canvas.
             t.outer->transform()->SetParent(t.other->transform(), false);
             return t.otherCanvas;
         }},
    };
    for (const Case& c : cases) {
        Tree t = build();
        Frame();
        // Also makes the canvas work out its root before the change, so there is an earlier answer
        // that could go stale.
        ASSERT_EQ(t.nested->rootCanvas(), t.outerCanvas) << c.name;
        Canvas* expected = c.change(t);
        // No frame runs between the change and this check: the new root must be right at once, not
        // after the next tick.
        EXPECT_EQ(t.nested->rootCanvas(), walked(t.nested)) << c.name;
        EXPECT_EQ(t.nested->rootCanvas(), expected) << c.name;
        EXPECT_EQ(t.nested->isRootCanvas(), expected == t.nested) << c.name;
        Frame();
        EXPECT_EQ(t.nested->rootCanvas(), expected) << c.name;
        // A holder moved to the scene root is under neither tree.
        if (t.holder->transform()->parent() == nullptr) DestroyImmediate(t.holder);
        // `outer` has to go before `other`. In the last case it is a child of `other`, and
        // destroying that first would take `outer` with it and leave this pointer dangling. The
        // holder is checked even earlier for the same reason.
        DestroyImmediate(t.outer);
        DestroyImmediate(t.other);
    }
    // A copy of a tree holding a nested canvas answers its own root, also
    // once the copy is moved under another canvas.
    Tree t = build();
    GameObject* copy = GameObject::Instantiate(*t.outer);
    Canvas* copyNested = copy->transform()->Find("holder/nested")->gameObject()->GetComponent<Canvas>();
    ASSERT_NE(copyNested, nullptr);
    // The copy must answer with its own canvas, not with the original's root carried over.
    EXPECT_EQ(copyNested->rootCanvas(), copy->GetComponent<Canvas>());
    copy->GetComponent<Canvas>()->SetEnabled(false);
    EXPECT_EQ(copyNested->rootCanvas(), copyNested);
    // The copy's canvas is still disabled here, so the search passes it and ends at the other
    // canvas. The original tree must not notice any of this.
    copy->transform()->SetParent(t.other->transform(), false);
    EXPECT_EQ(copyNested->rootCanvas(), t.otherCanvas);
    EXPECT_EQ(t.nested->rootCanvas(), t.outerCanvas);
}
