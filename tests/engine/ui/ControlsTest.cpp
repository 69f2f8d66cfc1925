#include "UIFixture.h"

#include "engine/ui/LayoutGroup.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"

using namespace uitest;

namespace {

class ControlsTest : public UITest {
protected:
    void SetUp() override {
        UITest::SetUp();
        es = MakeEventSystem();
        canvas = MakeCanvas();
    }
    void Tap(Vector2 p) {
        Pointer(0, PointerPhase::Down, p);
        Pointer(0, PointerPhase::Up, p);
        Frame();
    }
    EventSystem* es = nullptr;
    GameObject* canvas = nullptr;
};

TEST_F(ControlsTest, ButtonClicksOnlyWhenInteractableAndTintsWhilePressed) {
    Image* img = MakeImage("Btn", canvas, {100, 50}, {0, 0});
    auto* b = img->gameObject()->AddComponent<Button>();
    int clicks = 0;
    auto h = b->onClick.AddListener([&] { ++clicks; });
    Frame();
    Tap({270, 480});
    EXPECT_EQ(clicks, 1);

    Pointer(0, PointerPhase::Down, {270, 480});
    Frame();
    EXPECT_TRUE(b->isPressed());
    EXPECT_EQ(img->transitionTint(), b->colors.pressedColor);
    Pointer(0, PointerPhase::Up, {270, 480});
    Frame();
    EXPECT_EQ(clicks, 2);

    b->SetInteractable(false);
    EXPECT_EQ(img->transitionTint(), b->colors.disabledColor);
    Tap({270, 480});
    EXPECT_EQ(clicks, 2);
    b->SetInteractable(true);
    // A canvas group that is not interactable disables the controls below it.
    auto* group = canvas->AddComponent<CanvasGroup>();
    group->interactable = false;
    Tap({270, 480});
    EXPECT_EQ(clicks, 2);
    group->interactable = true;
    b->onClick.RemoveListener(h);
    Tap({270, 480});
    EXPECT_EQ(clicks, 2);
}

TEST_F(ControlsTest, ListenersRemovedDuringAnInvocationAreNotCalled) {
    UIEvent<> ev;
    std::vector<int> calls;
    UIEvent<>::Handle second = 0;
    ev.AddListener([&] {
        calls.push_back(1);
        ev.RemoveListener(second);
        ev.AddListener([&] { calls.push_back(3); });
    });
    second = ev.AddListener([&] { calls.push_back(2); });
    ev.Invoke();
    EXPECT_EQ(calls, (std::vector<int>{1}));
    ev.Invoke();
    EXPECT_EQ(calls, (std::vector<int>{1, 1, 3}));
}

TEST_F(ControlsTest, TogglesInAGroupKeepOneOn) {
    auto* groupGo = MakeRect("Group", canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {300, 100}, {0, 0})->gameObject();
    auto* group = groupGo->AddComponent<ToggleGroup>();
    std::vector<Toggle*> toggles;
    for (int i = 0; i < 3; ++i) {
        Image* bg = MakeImage("T" + std::to_string(i), groupGo, {80, 80}, {-100.0f + 100 * i, 0});
        Image* check = MakeImage("Check", bg->gameObject(), {40, 40}, {0, 0});
        check->raycastTarget = false;
        auto* t = bg->gameObject()->AddComponent<Toggle>();
        t->graphic = check;
        t->SetGroup(group);
        t->onValueChanged.AddListener([i](bool on) { Events().push_back("T" + std::to_string(i) + (on ? ":on" : ":off")); });
        toggles.push_back(t);
    }
    Frame();
    Tap({170, 480});  // T0
    Tap({370, 480});  // T2: T0 goes off
    EXPECT_EQ(Joined(), "T0:on T0:off T2:on");
    EXPECT_FALSE(toggles[0]->isOn());
    EXPECT_TRUE(toggles[2]->isOn());
    EXPECT_FALSE(toggles[0]->graphic.Get()->gameObject()->activeSelf());
    EXPECT_TRUE(toggles[2]->graphic.Get()->gameObject()->activeSelf());
    // The only toggle on cannot be switched off when the group forbids it.
    Tap({370, 480});
    EXPECT_TRUE(toggles[2]->isOn());
    group->allowSwitchOff = true;
    Tap({370, 480});
    EXPECT_FALSE(group->AnyTogglesOn());

    // A copied tab bar has its own group; a toggle copied alone joins the original group.
    GameObject* copy = GameObject::Instantiate(*groupGo, canvas->transform());
    auto* copyGroup = copy->GetComponent<ToggleGroup>();
    auto copyToggles = copy->GetComponentsInChildren<Toggle>();
    ASSERT_EQ(copyToggles.size(), 3u);
    for (Toggle* t : copyToggles) EXPECT_EQ(t->group(), copyGroup);
    GameObject* single = GameObject::Instantiate(*toggles[1]->gameObject(), groupGo->transform());
    EXPECT_EQ(single->GetComponent<Toggle>()->group(), group);
    EXPECT_EQ(single->GetComponent<Toggle>()->graphic.Get()->gameObject()->transform()->parent(), single->transform());
}

TEST_F(ControlsTest, ScrollRectDragsClampsAndReportsItsPosition) {
    RectTransform* view = MakeRect("View", canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {200, 300}, {0, 0});
    view->gameObject()->AddComponent<EmptyGraphic>();  // catches the drag over empty space
    view->gameObject()->AddComponent<RectMask2D>();
    RectTransform* content = MakeRect("Content", view->gameObject(), {0, 1}, {1, 1}, {0.5f, 1}, {0, 900}, {0, 0});
    auto* sr = view->gameObject()->AddComponent<ScrollRect>();
    sr->content = content;
    sr->horizontal = false;
    sr->movementType = ScrollRect::MovementType::Clamped;
    sr->inertia = false;
    std::vector<float> reported;
    sr->onValueChanged.AddListener([&](Vector2 p) { reported.push_back(p.y); });
    // A button in the list: a drag that starts on it scrolls the list and does not click it.
    Image* item = MakeImage("Item", content->gameObject(), {180, 60}, {0, 0});
    item->rectTransform()->SetAnchors({0.5f, 1}, {0.5f, 1});
    item->rectTransform()->SetAnchoredPosition({0, -50});
    auto* btn = item->gameObject()->AddComponent<Button>();
    int clicks = 0;
    btn->onClick.AddListener([&] { ++clicks; });
    Frame();
    EXPECT_NEAR(sr->verticalNormalizedPosition(), 1.0f, 1e-4);  // at the top

    // Drag upwards starting on the button: the drag begins 12 px up (past the
    // threshold) and the content follows the pointer's 200 px from there.
    Vector2 start{270, 480 + 150 - 50};
    Pointer(0, PointerPhase::Down, start);
    Pointer(0, PointerPhase::Move, start + Vector2{0, 12});
    Pointer(0, PointerPhase::Move, start + Vector2{0, 112});
    Pointer(0, PointerPhase::Move, start + Vector2{0, 212});
    Pointer(0, PointerPhase::Up, start + Vector2{0, 212});
    Frame();
    EXPECT_EQ(clicks, 0);
    EXPECT_NEAR(content->anchoredPosition().y, 200, 1e-3);
    EXPECT_NEAR(sr->verticalNormalizedPosition(), 1.0f - 200.0f / 600.0f, 1e-4);
    ASSERT_FALSE(reported.empty());
    EXPECT_NEAR(reported.back(), 1.0f - 200.0f / 600.0f, 1e-4);
    // The item now lies above the view: the mask keeps the pointer from it.
    EXPECT_NE(es->RaycastTop({270, 600}), nullptr);
    EXPECT_EQ(es->RaycastTop({270, 780}), nullptr);

    // Clamped: dragging far past the end stops at the bottom.
    Pointer(0, PointerPhase::Down, {270, 400});
    Pointer(0, PointerPhase::Move, {270, 420});
    Pointer(0, PointerPhase::Move, {270, 1400});
    Pointer(0, PointerPhase::Up, {270, 1400});
    Frame();
    EXPECT_NEAR(content->anchoredPosition().y, 600, 1e-3);
    EXPECT_NEAR(sr->verticalNormalizedPosition(), 0.0f, 1e-4);

    sr->SetVerticalNormalizedPosition(1.0f);
    EXPECT_NEAR(content->anchoredPosition().y, 0, 1e-3);
}

}  // namespace
