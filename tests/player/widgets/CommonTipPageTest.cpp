// The item tip page on its shipped template, opened through the page manager:
// it shows the name and the description, its arrow lands on the top edge of
// the pointed rectangle, the box stays on screen near the edges, and a tap
// anywhere closes it. An item cell's click opens it over the cell.
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "framework/ui/PageLookup.h"
#include "player/widgets/ItemWidgets.h"
#include "tests/player/widgets/WidgetPageFixture.h"

namespace ledgertest {
namespace {

// Drives the tip page through the page manager and compares positions in one coordinate space. The
// base SetUp calls Page() to configure the manager, and the canvas is looked up after that because
// the helpers and tests measure against it. Target places a rectangle on the canvas, OpenAt hands
// it to the page and steps frames until the page is open, and InCanvas turns points of the target,
// the arrow and the box into canvas units. The last test goes another way in and lets an item
// cell's click start the opening.
class CommonTipPageTest : public WidgetPageFixture {
protected:
    UIConfigInfo Page() const override {
        UIConfigInfo info;
        info.m_uiPageType = E_UIPageType::UI_CommonTipPage;
        info.m_pageReference = "UI/Pages/Meta/UI_CommonTipPage";
        return info;
    }
    void SetUp() override {
        WidgetPageFixture::SetUp();
        canvas = engine::GameObject::Find("MenuCanvas")->GetComponent<engine::RectTransform>();
        Frames(1, 0.01f);
    }

    // A 200 x 120 rectangle centred at (x, y) of the canvas.
    engine::RectTransform* Target(float x, float y) {
        auto* go = engine::GameObject::Create("Target", canvas->transform());
        auto* rt = go->AddComponent<engine::RectTransform>();
        rt->SetSizeDelta({200, 120});
        rt->SetAnchoredPosition({x, y});
        return rt;
    }
    // The open call is started and its result dropped, so the page is awaited by polling, for up
    // to 30 frames of 0.01 seconds. A timeout is recorded as a failure and gives null, so callers
    // assert the result before they use it.
    UICommonTipPage* OpenAt(engine::RectTransform* target, const std::string& name, const std::string& desc) {
        OpenTipPageArgs args;
        args.pointTrans = target;
        args.NameText = name;
        args.DescText = desc;
        ui->OpenPage<OpenTipPageArgs>(E_UIPageType::UI_CommonTipPage, true, args).Forget();
        auto* page = WaitOpened<UICommonTipPage>(E_UIPageType::UI_CommonTipPage, 0.01f);
        if (!page) ADD_FAILURE() << "the tip did not open";
        return page;
    }
    // A point of a rectangle in canvas units (its centre, or its edge by `dy` halves).
    engine::Vector3 InCanvas(engine::RectTransform* rt, float dy = 0.0f) const {
        // The offset runs from the rectangle's local origin, which is its centre when the pivot is
        // in the middle. For a target 120 high at y = -200, dy = 1 adds 60 and gives the top edge
        // at -140, and dy = -1 gives the bottom edge at -260.
        return canvas->InverseTransformPoint(rt->TransformPoint({0, rt->rect().height * 0.5f * dy, 0}));
    }

    engine::RectTransform* canvas = nullptr;
};

TEST_F(CommonTipPageTest, ShowsTheTextsWithItsArrowOnTheTopEdgeOfTheTarget) {
    engine::RectTransform* target = Target(-100, -200);
    UICommonTipPage* page = OpenAt(target, "金币", "用于购买与升级");
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->nameTxt, nullptr);
    ASSERT_NE(page->desTxt, nullptr);
    ASSERT_NE(page->pinPoint, nullptr);
    EXPECT_EQ(page->nameTxt->text(), "金币");
    EXPECT_EQ(page->desTxt->text(), "用于购买与升级");
    const engine::Vector3 pin = InCanvas(page->pinPoint);
    const engine::Vector3 top = InCanvas(target, 1.0f);
    EXPECT_NEAR(pin.x, top.x, 0.5f);
    EXPECT_NEAR(pin.y, top.y, 0.5f);
    // The box sits above the target.
    auto* box = page->gameObject()->GetComponent<engine::RectTransform>();
    // dy = -1 picks the bottom edge of the box, so the whole box has to be above the target, not
    // just its centre.
    EXPECT_GT(InCanvas(box, -1.0f).y, top.y);
}

TEST_F(CommonTipPageTest, NearAnEdgeTheBoxStaysOnScreenAndTheArrowStillPointsAtTheTarget) {
    const float halfW = canvas->rect().width * 0.5f, halfH = canvas->rect().height * 0.5f;
    struct Case {
        const char* name;
        float x, y;
    };
    // The side targets are 200 wide with their centre 60 inside the edge, so they reach 40 units
    // past it. The top one is 120 high and centred 80 below the edge, which leaves 20 units above
    // it for the box.
    for (const Case& c : {Case{"right edge", halfW - 60, 0}, Case{"left edge", -halfW + 60, 0},
                          Case{"top edge", 0, halfH - 80}}) {
        SCOPED_TRACE(c.name);
        engine::RectTransform* target = Target(c.x, c.y);
        UICommonTipPage* page = OpenAt(target, "n", "d");
        ASSERT_NE(page, nullptr);
        auto* box = page->gameObject()->GetComponent<engine::RectTransform>();
        const engine::Vector3 centre = InCanvas(box);
        // Taking the absolute value of the centre checks both opposite edges with one comparison;
        // half a unit is allowed for rounding.
        EXPECT_LE(std::abs(centre.x) + box->rect().width * 0.5f, halfW + 0.5f);
        EXPECT_LE(std::abs(centre.y) + box->rect().height * 0.5f, halfH + 0.5f);
        EXPECT_NEAR(InCanvas(page->pinPoint).x, InCanvas(target).x, 0.5f);
        // WaitOpened looks for an open page before it steps a frame, so a page left over from this
        // case would be returned for the next one. The target goes last, after the page that was
        // given its pointer has closed.
        ui->ClosePage(E_UIPageType::UI_CommonTipPage, false);
        Frames(2, 0.01f);
        engine::DestroyImmediate(target->gameObject());
    }
}

TEST_F(CommonTipPageTest, ATapAnywhereClosesIt) {
    ASSERT_NE(OpenAt(Target(0, 0), "n", "d"), nullptr);
    Frames(2, 0.01f);  // the close button binds itself on its first frame
    UIModule::Page* page = ui->FindOpenedPage(E_UIPageType::UI_CommonTipPage);
    ASSERT_NE(page, nullptr);
    auto* mask = pagelookup::Find<UITweenButton>(page->gameObject(), "CloseMask");
    ASSERT_NE(mask, nullptr);
    mask->Click();
    Frames(2, 0.01f);
    EXPECT_EQ(ui->FindOpenedPage(E_UIPageType::UI_CommonTipPage), nullptr);
}

TEST_F(CommonTipPageTest, AnItemCellsClickOpensTheTipOverTheCell) {
    auto* go = engine::GameObject::Create("Cell", canvas->transform());
    auto* rt = go->AddComponent<engine::RectTransform>();
    rt->SetSizeDelta({160, 160});
    rt->SetAnchoredPosition({150, 300});
    go->AddComponent<engine::Image>();
    go->AddComponent<UITweenButton>();
    auto* cell = go->AddComponent<UIItem_Small>();
    cell->ShowItem("1002", 3);
    ASSERT_NE(cell->m_ItemConfig, nullptr);
    cell->ItemBtn->Click();
    UICommonTipPage* page = nullptr;
    // The click returns no page, so this polls like WaitOpened, except that it steps a frame
    // before each look.
    for (int i = 0; i < 30 && !page; ++i) {
        Frames(1, 0.01f);
        page = dynamic_cast<UICommonTipPage*>(ui->FindOpenedPage(E_UIPageType::UI_CommonTipPage));
    }
    ASSERT_NE(page, nullptr);
    EXPECT_NEAR(InCanvas(page->pinPoint).x, InCanvas(rt).x, 0.5f);
    // The cell is 160 high and centred at y = 300, so the arrow is expected at 380.
    EXPECT_NEAR(InCanvas(page->pinPoint).y, InCanvas(rt, 1.0f).y, 0.5f);
}

}  // namespace
}  // namespace ledgertest
