// The reward popup on its shipped template, opened through the page manager.
#include "engine/core/Engine.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "player/widgets/UIRewardGotPage.h"
#include "tests/player/widgets/WidgetPageFixture.h"

namespace ledgertest {
namespace {

class RewardPopupTest : public WidgetPageFixture {
protected:
    UIConfigInfo Page() const override {
        UIConfigInfo info;
        info.m_uiPageType = E_UIPageType::UI_RewardGotPage;
        info.m_pageReference = "UI/Pages/Meta/UI_RewardGotPage";
        info.m_isPage = true;
        info.m_cache = true;  // reopened from the page manager's cache
        return info;
    }
    void SetUp() override {
        WidgetPageFixture::SetUp();
        GameSystem_GetReward::OpenRewardPanel = [this] { ui->OpenPage(E_UIPageType::UI_RewardGotPage, true).Forget(); };
    }
    // Shows the popup and steps frames until it is open.
    UIRewardGotPage* Show() {
        reward->ShowGetRewardPanel();
        auto* page = WaitOpened<UIRewardGotPage>(E_UIPageType::UI_RewardGotPage, 0.001f);
        if (!page) ADD_FAILURE() << "the popup did not open";
        return page;
    }
    static std::vector<std::string> CellTexts(UIRewardGotPage* page) {
        std::vector<std::string> out;
        for (auto& ref : page->RewardItems)
            if (UIItem* c = ref.Get()) out.push_back(c->ResId + " " + (c->Count ? c->Count->text() : "?"));
        return out;
    }
    void Grant(const std::string& id, int n, bool accumulate = false) {
        ASSERT_TRUE(reward->AddReward(id, n, "test", accumulate, E_RewardType::Normal));
    }
};

TEST_F(RewardPopupTest, TenRewardsAppearOneByOneAndCloseAnswersAfterThreeTenths) {
    const char* ids[] = {"1001", "1002", "1003", "3007", "3008"};
    for (int i = 0; i < 10; ++i) Grant(ids[i % 5], i + 1);
    UIRewardGotPage* page = Show();
    ASSERT_NE(page, nullptr);
    // The first cell at once, the close button not yet.
    EXPECT_EQ(page->RewardItems.size(), 1u);
    EXPECT_FALSE(page->CloseEnabled());
    // (elapsed seconds, fewest and most cells shown, close answers): a cell
    // every 0.05 seconds of frame time.
    struct Step {
        float at;
        size_t minCells, maxCells;
        bool closable;
    };
    float t = 0.0f;
    for (Step s : {Step{0.2f, 3, 5, false}, Step{0.32f, 5, 7, true}, Step{0.7f, 10, 10, true}}) {
        while (t < s.at) {
            Frames(1, 0.01f);
            t += 0.01f;
        }
        EXPECT_GE(page->RewardItems.size(), s.minCells) << "at " << s.at;
        EXPECT_LE(page->RewardItems.size(), s.maxCells) << "at " << s.at;
        EXPECT_EQ(page->CloseEnabled(), s.closable) << "at " << s.at;
    }
    std::vector<std::string> cells = CellTexts(page);
    ASSERT_EQ(cells.size(), 10u);
    EXPECT_EQ(cells.front(), "1001 x1");
    EXPECT_EQ(cells.back(), "3008 x10");
    EXPECT_TRUE(reward->RewardDatas.empty());
    // Cells are parented under the content at 0.8 scale.
    UIItem* first = page->RewardItems.front().Get();
    EXPECT_EQ(first->transform()->parent(), page->Content);
    EXPECT_FLOAT_EQ(first->transform()->localScale().x, 0.8f);
}

TEST_F(RewardPopupTest, AnEmptyQueueShowsAPageThatClosesAtOnce) {
    UIRewardGotPage* page = Show();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->CloseEnabled());
    EXPECT_TRUE(page->RewardItems.empty());
    page->btnClose->Click();
    Frames(3, 0.01f);
    EXPECT_EQ(ui->FindOpenedPage(E_UIPageType::UI_RewardGotPage), nullptr);
}

TEST_F(RewardPopupTest, ClosingEmptiesTheQueueAndAReopenedPageShowsOnlyTheNewGrant) {
    for (int i = 0; i < 20; ++i) Grant("3008", 1);
    UIRewardGotPage* page = Show();
    ASSERT_NE(page, nullptr);
    page->btnClose->Click();  // not yet answering: the page stays
    Frames(1, 0.01f);
    EXPECT_NE(ui->FindOpenedPage(E_UIPageType::UI_RewardGotPage), nullptr);
    Frames(35, 0.01f);
    ASSERT_TRUE(page->CloseEnabled());
    std::vector<UIItem*> shown;
    for (auto& r : page->RewardItems) shown.push_back(r.Get());
    EXPECT_LT(shown.size(), 20u);  // some were still waiting
    page->btnClose->Click();
    Frames(3, 0.01f);
    EXPECT_EQ(ui->FindOpenedPage(E_UIPageType::UI_RewardGotPage), nullptr);
    // Unshown rewards leave the display, never the ledger; the cells went back to their pool.
    EXPECT_TRUE(reward->RewardDatas.empty());
    EXPECT_EQ(Count("3008"), 20);
    EXPECT_TRUE(page->RewardItems.empty());
    for (UIItem* c : shown) EXPECT_FALSE(c->gameObject()->activeSelf());

    // The second grant: accumulated into one cell, and an id the item table
    // does not know shows its count alone.
    Grant("1002", 3, true);
    Grant("1002", 4, true);
    reward->RewardDatas.push_back(RewardData{"nope", 2, 99});
    savetest::LogLines log;
    UIRewardGotPage* again = Show();
    ASSERT_NE(again, nullptr);
    Frames(20, 0.01f);
    EXPECT_EQ(CellTexts(again), (std::vector<std::string>{"1002 x7", "nope x2"}));
    EXPECT_TRUE(log.HasError("道具表配置有问题，找策划，对应ItemId = nope"));
}

TEST_F(RewardPopupTest, ThePopupDrawsItsCellsOnTheScreen) {
    ASSERT_TRUE(engine::RenderSystem::Instance().AttachOffscreen(540, 960));
    for (const char* id : {"1001", "1002", "1003", "3007", "3008"}) Grant(id, 120);
    UIRewardGotPage* page = Show();
    ASSERT_NE(page, nullptr);
    Frames(60, 0.01f);
    ASSERT_EQ(page->RewardItems.size(), 5u);
    // Written where the developer can look at it.
    auto file = std::filesystem::temp_directory_path() / "meta_reward_popup.png";
    std::string error;
    ASSERT_TRUE(engine::RenderSystem::Instance().SaveScreenshot(file, &error)) << error;
    EXPECT_GT(std::filesystem::file_size(file), 1000u);
}

}  // namespace
}  // namespace ledgertest
