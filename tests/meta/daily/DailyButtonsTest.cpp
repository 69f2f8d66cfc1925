// The start page gets the sign-in, rewards-wall and online-rewards buttons
// when it opens, once (the top bar none), and each opens what it should.
#include "meta/online/BtnOnlineRewards.h"
#include "meta/rewardwall/RewardWall.h"
#include "meta/signin/SignIn.h"
#include "tests/meta/daily/DailyPagesFixture.h"

namespace dailytest {
namespace {

class DailyButtonsTest : public DailyPagesFixture {
protected:
    void TearDown() override {
        BtnOnlineRewards::ResetForTests();
        DailyPagesFixture::TearDown();
    }
};

TEST_F(DailyButtonsTest, TheStartPageGetsTheThreeButtonsOnceAndTheyOpenTheirPages) {
    MetaDaily::Install();
    Begin();
    UIModule::Page* bar = Open<UIModule::Page>(E_UIPageType::UI_MainTopMenu);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->gameObject()->GetComponentInChildren<SignInBtn>(true), nullptr) << "the top bar spans every tab";
    UIModule::Page* start = Open<UIModule::Page>(E_UIPageType::UI_StartPage);
    ASSERT_NE(start, nullptr);
    engine::GameObject* root = start->gameObject();
    EXPECT_EQ(root->GetComponentsInChildren<SignInBtn>(true).size(), 1u);
    EXPECT_EQ(root->GetComponentsInChildren<UI_RewardWallBtn>(true).size(), 1u);
    ASSERT_EQ(root->GetComponentsInChildren<BtnOnlineRewards>(true).size(), 1u);
    EXPECT_TRUE(MetaDaily::AttachButtons());
    EXPECT_EQ(root->GetComponentsInChildren<SignInBtn>(true).size(), 1u) << "not added twice";

    root->GetComponentInChildren<SignInBtn>(true)->Click();
    Frames(5, 1.0f / 60.0f);
    EXPECT_NE(ui->FindOpenedPage(E_UIPageType::UI_SignInPage), nullptr);
    root->GetComponentInChildren<UI_RewardWallBtn>(true)->Click();
    Frames(5, 1.0f / 60.0f);
    EXPECT_NE(ui->FindOpenedPage(E_UIPageType::UI_RewardWallPage), nullptr);

    // The online button of a new record is ready: its dot shows, its timer is empty.
    BtnOnlineRewards* online = root->GetComponentInChildren<BtnOnlineRewards>(true);
    Frames(40, 1.0f / 60.0f);
    ASSERT_NE(online->redDot, nullptr);
    EXPECT_TRUE(online->redDot->activeSelf());
    EXPECT_EQ(online->timer->text(), "");
}

}  // namespace
}  // namespace dailytest
