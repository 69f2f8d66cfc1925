#include "UIFixture.h"

using namespace uitest;

namespace {

// Lets clicks through a hole (like a tutorial mask): valid only outside `hole`.
class HoleFilter : public Component, public ICanvasRaycastFilter {
public:
    Rect hole;
    bool IsRaycastLocationValid(Vector2 p, const Camera*) override { return !enabled() || !hole.Contains(p); }
};

class EventRoutingTest : public UITest {
protected:
    void SetUp() override {
        UITest::SetUp();
        es = MakeEventSystem();
        canvas = MakeCanvas();
        // back: 200 x 200 at the centre; front: 100 x 100 overlapping its right half.
        back = MakeImage("back", canvas, {200, 200}, {0, 0});
        back->gameObject()->AddComponent<Probe>();
        front = MakeImage("front", canvas, {100, 100}, {60, 0});
        front->gameObject()->AddComponent<Probe>();
        Frame();
        Events().clear();
    }
    void Click(Vector2 p) {
        Pointer(0, PointerPhase::Down, p);
        Pointer(0, PointerPhase::Up, p);
        Frame();
    }
    EventSystem* es = nullptr;
    GameObject* canvas = nullptr;
    Image* back = nullptr;
    Image* front = nullptr;
};

TEST_F(EventRoutingTest, TopmostGraphicTakesThePress) {
    struct Case { const char* name; Vector2 at; const char* expected; } cases[] = {
        {"overlap goes to the later sibling", {300, 480}, "front.enter front.down front.up front.click front.exit"},
        {"back only", {200, 480}, "back.enter back.down back.up back.click back.exit"},
        {"front's own part", {355, 480}, "front.enter front.down front.up front.click front.exit"},
        {"nothing", {10, 10}, ""},
    };
    for (const auto& c : cases) {
        Events().clear();
        Click(c.at);
        EXPECT_EQ(Joined(), c.expected) << c.name;
    }
}

TEST_F(EventRoutingTest, RaycastFiltersAndTargets) {
    // Not a raycast target: the press falls through to the graphic below.
    front->raycastTarget = false;
    Click({300, 480});
    EXPECT_EQ(Joined(), "back.enter back.down back.up back.click back.exit");
    front->raycastTarget = true;

    // A filter with a hole: inside the hole the click passes, outside it is caught.
    auto* filter = front->gameObject()->AddComponent<HoleFilter>();
    filter->hole = {290, 470, 20, 20};
    Events().clear();
    Click({300, 480});
    EXPECT_EQ(Events().size(), 5u);
    EXPECT_EQ(Events()[1], "back.down");
    Events().clear();
    Click({320, 500});
    EXPECT_EQ(Events()[1], "front.down");

    // A filter on a parent applies to the graphics below it.
    DestroyImmediate(filter);
    auto* group = canvas->AddComponent<CanvasGroup>();
    group->blocksRaycasts = false;
    Events().clear();
    Click({300, 480});
    EXPECT_EQ(Joined(), "");
    group->blocksRaycasts = true;

    // A higher-sorted canvas wins although created later... and an earlier one stays below.
    GameObject* top = MakeCanvas({540, 960}, 0.5f, 10, "TopCanvas");
    Image* cover = MakeImage("cover", top, {50, 50}, {60, 0});
    cover->gameObject()->AddComponent<ClickProbe>();
    canvas->GetComponent<Canvas>()->sortingOrder = 20;  // now the first canvas is above again
    Frame();
    Events().clear();
    Click({330, 480});
    EXPECT_EQ(Events()[1], "front.down");
    canvas->GetComponent<Canvas>()->sortingOrder = 0;
    Events().clear();
    Click({330, 480});
    EXPECT_EQ(Joined(), "cover.click");
    EXPECT_EQ(es->RaycastAll({330, 480}).size(), 3u);
    EXPECT_EQ(es->RaycastTop({330, 480}), cover->gameObject());
}

TEST_F(EventRoutingTest, DragStartsPastTheThreshold) {
    Pointer(0, PointerPhase::Down, {200, 480});
    Frame();
    Pointer(0, PointerPhase::Move, {205, 480});  // 5 px: below the 10 px threshold
    Frame();
    EXPECT_EQ(Joined(), "back.enter back.down");
    Pointer(0, PointerPhase::Move, {212, 480});  // 12 px
    Frame();
    Pointer(0, PointerPhase::Move, {220, 480});
    Frame();
    Pointer(0, PointerPhase::Up, {220, 480});
    Frame();
    // One object takes both press and drag: it keeps its click, and the release ends the drag.
    EXPECT_EQ(Joined(), "back.enter back.down back.beginDrag back.drag back.drag back.up back.click back.endDrag back.exit");
}

TEST_F(EventRoutingTest, AReleaseFarFromThePressWithNoMoveBetweenIsADrag) {
    // A quick flick: the only position after the press comes with the release.
    Pointer(0, PointerPhase::Down, {200, 480});
    Frame();
    Pointer(0, PointerPhase::Up, {260, 480});
    Frame();
    EXPECT_EQ(Joined(), "back.enter back.down back.beginDrag back.drag back.up back.click back.endDrag back.exit");
    // Released where it was pressed, it stays a plain click.
    Events().clear();
    Pointer(0, PointerPhase::Down, {200, 480});
    Pointer(0, PointerPhase::Up, {200, 480});
    Frame();
    EXPECT_EQ(Joined(), "back.enter back.down back.up back.click back.exit");
}

TEST_F(EventRoutingTest, ADragOfAnotherObjectTakesTheGestureFromThePress) {
    // A click-only child on the draggable back: the drag begins on the back and the child loses its click.
    Image* chip = MakeImage("chip", back->gameObject(), {40, 40}, {-60, 0});
    chip->gameObject()->AddComponent<ClickProbe>();
    struct Downer : Component, IPointerDownHandler, IPointerUpHandler {
        void OnPointerDown(PointerEventData&) override { Events().push_back("chip.down"); }
        void OnPointerUp(PointerEventData&) override { Events().push_back("chip.up"); }
    };
    chip->gameObject()->AddComponent<Downer>();
    Frame();
    Events().clear();
    Pointer(0, PointerPhase::Down, {210, 480});
    Pointer(0, PointerPhase::Move, {240, 480});
    Pointer(0, PointerPhase::Up, {240, 480});
    Frame();
    EXPECT_EQ(Joined(), "back.enter chip.down back.beginDrag chip.up back.drag back.drop back.endDrag back.exit");
}

TEST_F(EventRoutingTest, PressThatLeavesDoesNotClick) {
    Pointer(0, PointerPhase::Down, {200, 480});
    Pointer(0, PointerPhase::Move, {10, 10});  // far away: a drag begins too (back is draggable)
    Pointer(0, PointerPhase::Up, {10, 10});
    Frame();
    std::string s = Joined();
    EXPECT_EQ(s.find("back.click"), std::string::npos) << s;
    EXPECT_NE(s.find("back.exit"), std::string::npos) << s;
    EXPECT_NE(s.find("back.up"), std::string::npos) << s;
}

TEST_F(EventRoutingTest, CancelAllTouchesEndsTheGestureWithoutEffects) {
    Pointer(0, PointerPhase::Down, {200, 480});
    Pointer(0, PointerPhase::Move, {230, 480});
    Frame();
    EXPECT_EQ(Joined(), "back.enter back.down back.beginDrag back.drag");
    Events().clear();
    es->CancelAllTouches();
    EXPECT_EQ(Joined(), "back.cancel back.exit");
    // The finger's later moves and release do nothing.
    Events().clear();
    Pointer(0, PointerPhase::Move, {240, 480});
    Pointer(0, PointerPhase::Up, {240, 480});
    Frame();
    EXPECT_EQ(Joined(), "");
    EXPECT_EQ(es->GetPointerData(0), nullptr);

    // The platform's cancel (every pressed pointer) routes the same way.
    Pointer(1, PointerPhase::Down, {200, 480});
    Frame();
    Events().clear();
    Input::CancelAllPointers();
    Frame();
    EXPECT_EQ(Joined(), "back.cancel back.exit");
}

// One mouse: a press while its button is already down stands for a release
// that was lost. The drag under way is cancelled (no drop, no end of drag,
// no click) and the new press starts a gesture of its own.
TEST_F(EventRoutingTest, APressWhileTheMouseIsDownCancelsTheDragUnderWay) {
    Pointer(-1, PointerPhase::Down, {200, 480});
    Pointer(-1, PointerPhase::Move, {230, 480});
    Frame();
    EXPECT_EQ(Joined(), "back.enter back.down back.beginDrag back.drag");
    Events().clear();
    Pointer(-1, PointerPhase::Down, {355, 480});
    Pointer(-1, PointerPhase::Up, {355, 480});
    Frame();
    const std::string s = Joined();
    EXPECT_EQ(s.rfind("back.cancel", 0), 0u) << s;
    EXPECT_NE(s.find("front.down front.up front.click"), std::string::npos) << s;
    for (const char* never : {"back.drop", "back.endDrag", "back.click", "back.up"})
        EXPECT_EQ(s.find(never), std::string::npos) << never << " in " << s;
    // The old drag's later moves and release reach nothing.
    Events().clear();
    Pointer(-1, PointerPhase::Move, {240, 480});
    Pointer(-1, PointerPhase::Up, {240, 480});
    Frame();
    EXPECT_EQ(Joined().find("back.drag"), std::string::npos) << Joined();
    EXPECT_EQ(Joined().find("back.endDrag"), std::string::npos) << Joined();
}

TEST_F(EventRoutingTest, TwoFingersAreRoutedApart) {
    Pointer(0, PointerPhase::Down, {200, 480});
    Pointer(1, PointerPhase::Down, {355, 480});
    Pointer(1, PointerPhase::Up, {355, 480});
    Pointer(0, PointerPhase::Up, {200, 480});
    Frame();
    EXPECT_EQ(Joined(), "back.enter back.down front.enter front.down front.up front.click front.exit back.up back.click back.exit");
}

TEST_F(EventRoutingTest, DestroyingTheTargetMidGestureIsSafe) {
    Pointer(0, PointerPhase::Down, {375, 480});
    Frame();
    DestroyImmediate(front->gameObject());
    Pointer(0, PointerPhase::Move, {376, 470});
    Pointer(0, PointerPhase::Up, {376, 470});
    Frame();
    EXPECT_EQ(Joined(), "front.enter front.down");
}

}  // namespace
