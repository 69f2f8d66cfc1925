// Half-screen camera, countdowns, level locks, nested scroll drags, safe area.
#include "UIKitFixture.h"
#include "engine/core/Input.h"
#include "framework/ui/SmallComponents.h"

namespace {

// Drives each small component by calling its own entry point (HalfScreen, Step, RefreshUnlock,
// OnBeginDrag, Fit) and reading the result straight after, so exact limits can be tested without
// frame timing. The screen size, safe area source and unlocked level source are shared by the
// whole process and ResetAll does not name them. TearDown therefore puts them back before the base
// fixture runs its own reset.
class SmallComponentsTest : public UIKitFixture {
protected:
    void TearDown() override {
        engine::Screen::ResetForTests();
        SafeAreaSource::Reset();
        // The lock test installs a lambda that holds a reference to its local level, so it must
        // not stay installed after that test body ends.
        UnlockedLevelSource::Get() = nullptr;
        UIKitFixture::TearDown();
    }
};

TEST_F(SmallComponentsTest, HalfScreenRequestsCountAndShapeTheViewport) {
    engine::Screen::SetSize(1080, 1920);
    engine::GameObject* rig = engine::GameObject::CreateUnactivated("Rig");
    engine::GameObject* camGo = engine::GameObject::Create("Main Camera", rig->transform());
    auto* cam = camGo->AddComponent<engine::Camera>();
    cam->orthographicSize = 10;
    auto* handler = rig->AddComponent<CameraHandler>();
    rig->FinishCreation();
    EXPECT_EQ(CameraHandler::Instance(), handler);
    handler->HalfScreen(true);
    handler->HalfScreen(true);
    handler->HalfScreen(false);
    // Two requests less one release leave a count of 1, so the half view still holds.
    EXPECT_TRUE(handler->HalfScreen());
    EXPECT_NEAR(cam->rect.height, 0.5575f, 1e-5);
    // y is 1 - 0.5575 = 0.4425, so y plus height is 1: the viewport keeps the top edge and gives
    // up the bottom.
    EXPECT_NEAR(cam->rect.y, 1 - 0.5575f, 1e-5);
    EXPECT_NEAR(cam->orthographicSize, 6.69f, 1e-4);
    handler->HalfScreen(false);
    handler->HalfScreen(false);  // below zero: stays at zero
    EXPECT_EQ(handler->m_halfScreen, 0);
    EXPECT_FLOAT_EQ(cam->rect.height, 1);
    EXPECT_FLOAT_EQ(cam->orthographicSize, 10);
}

TEST_F(SmallComponentsTest, CountdownsFireAfterMoreThanTheirTimeAndRepeatAtMostOncePerFrame) {
    auto* cd = engine::GameObject::Create("CD")->AddComponent<CountDown>();
    int repeat = 0, once = 0;
    cd->AddCoundDownAuction("r", [&] { ++repeat; }, 1.0f, true);
    cd->AddCoundDownAuction("o", [&] { ++once; }, 0.5f, false);
    cd->Step(1.0f);  // exactly 1 s: not yet
    EXPECT_EQ(repeat, 0);
    // The same step of 1.0 s is past the 0.5 s of "o", which runs and, as it does not repeat, is
    // erased.
    EXPECT_EQ(once, 1);
    EXPECT_EQ(cd->countDownDatas.count("o"), 0u);
    cd->Step(0.25f);
    // 1.0 + 0.25 = 1.25 s is more than 1 s, so it runs and carries 0.25 s over.
    EXPECT_EQ(repeat, 1);
    cd->Step(2.5f);  // one run, 1.75 s gathered... minus one
    EXPECT_EQ(repeat, 2);
    // 0.25 + 2.5 = 2.75 s, less one period, leaves 1.75 s. That is still over the limit, yet no
    // second run happens within the step.
    EXPECT_NEAR(cd->countDownDatas["r"].curCountDownTime, 1.75f, 1e-5);
    cd->AddCoundDownAuction("o", [&] { ++once; }, 0.5f, false);  // the key can be used again
    cd->Step(0.6f);
    EXPECT_EQ(once, 2);
}

TEST_F(SmallComponentsTest, ALevelLockOpensAboveItsLevel) {
    int unlocked = 5;
    UnlockedLevelSource::Get() = [&] { return unlocked; };
    // Created unactivated so that the fields are set before the lock first decides; FinishCreation
    // then applies the state for level 5.
    engine::GameObject* go = engine::GameObject::CreateUnactivated("Lock");
    auto* content = engine::GameObject::Create("Content", go->transform());
    auto* lockBtn = engine::GameObject::Create("Locked", go->transform())->AddComponent<UITweenButton>();
    auto* lock = go->AddComponent<LevelLock>();
    lock->unlock = content;
    lock->lock = lockBtn;
    lock->min = 5;
    go->FinishCreation();
    EXPECT_FALSE(content->activeSelf());
    EXPECT_TRUE(lockBtn->gameObject()->activeSelf());
    unlocked = 6;
    // The limit is strict: level 5 against min 5 stays locked, and 6 opens it.
    lock->RefreshUnlock();
    EXPECT_TRUE(content->activeSelf());
    EXPECT_FALSE(lockBtn->gameObject()->activeSelf());
}

TEST_F(SmallComponentsTest, ADiagonalDragOverAHorizontalListGoesToTheOuterView) {
    auto* item = engine::GameObject::Create("Item")->AddComponent<MultiScrollItem>();
    auto* outer = engine::GameObject::Create("Outer")->AddComponent<engine::ScrollRect>();
    auto* inner = engine::GameObject::Create("Inner")->AddComponent<engine::ScrollRect>();
    item->SupperScrollRect = outer;
    item->RelatedScrollRect = inner;
    engine::PointerEventData e;
    e.delta = {5, 5};
    item->OnBeginDrag(e);
    // Equal movement on both axes is a tie and goes to the outer view; x must be larger than y, as
    // in {6, 5}, for the inner one. Each OnBeginDrag chooses again.
    EXPECT_EQ(item->Target(), outer);
    e.delta = {6, 5};
    item->OnBeginDrag(e);
    EXPECT_EQ(item->Target(), inner);
}

TEST_F(SmallComponentsTest, TheSafeAreaFitterUsesThePlatformRectangles) {
    engine::Screen::SetSize(1080, 1920);
    struct Case {
        engine::Vector2 offset;
        float minLeft;
        engine::Vector2 min, max;
    };
    // In the third case minLeft is 54 units of a 1080 wide screen, so the left anchor moves to 54
    // / 1080 = 0.05 while the maximum stays as in the first case.
    const Case cases[] = {{{1, 1}, 0, {0, 0}, {1, 0.95f}}, {{0, 0}, 0, {0, 0}, {0.9f, 0.9f}}, {{1, 1}, 54, {0.05f, 0}, {1, 0.95f}}};
    for (const Case& c : cases) {
        // A new object per case keeps the anchors of one case out of the next.
        engine::GameObject* go = engine::GameObject::Create("Safe");
        auto* rect = go->AddComponent<engine::RectTransform>();
        auto* fit = go->AddComponent<SaveArea>();
        fit->menuButtonOffset = c.offset;
        fit->minLeft = c.minLeft;
        fit->Fit();
        EXPECT_NEAR(rect->anchorMin().x, c.min.x, 1e-5);
        EXPECT_NEAR(rect->anchorMin().y, c.min.y, 1e-5);
        EXPECT_NEAR(rect->anchorMax().x, c.max.x, 1e-5);
        EXPECT_NEAR(rect->anchorMax().y, c.max.y, 1e-5);
    }
}

}  // namespace
