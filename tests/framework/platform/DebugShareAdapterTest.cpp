// The debug share: the page's countdown and buttons decide the pending
// share, once; hiding the page reports nothing.
#include "../loading/UpperFixture.h"

#include "framework/platform/DebugShareAdapter.h"

using namespace Quarn::Channel;

namespace {

class DebugShareTest : public UpperFixture {
protected:
    // Made after the fixture's reset of the event bus, which it subscribes to.
    void SetUp() override {
        UpperFixture::SetUp();
        adapterHolder = std::make_unique<DebugShareAdapter>();
    }
    void TearDown() override {
        adapterHolder.reset();
        UpperFixture::TearDown();
    }
    static UIDebugSharePage* Page() {
        engine::GameObject* go = engine::GameObject::Find("UIDebugSharePage");
        return go ? go->GetComponent<UIDebugSharePage>() : nullptr;
    }
    void Share() {
        adapterHolder->ShareNoServer([this] { journal.push_back("ok"); }, [this] { journal.push_back("fail"); });
    }
    std::unique_ptr<DebugShareAdapter> adapterHolder;
    std::vector<std::string> journal;
};

TEST_F(DebugShareTest, CountdownSucceedsAfterThreeSeconds) {
    EXPECT_EQ(ShareAdapter::Instance(), adapterHolder.get());
    Share();
    UIDebugSharePage* page = Page();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->TipsText(), "Debug Sharing\nAuto Success After 3s");
    Frame(70, 1.0f / 30.0f);  // a little over two seconds
    ASSERT_NE(Page(), nullptr);
    EXPECT_EQ(Page()->TipsText(), "Debug Sharing\nAuto Success After 1s");
    EXPECT_TRUE(journal.empty());
    Frame(40, 1.0f / 30.0f);
    EXPECT_EQ(Page(), nullptr);
    EXPECT_EQ(journal, (std::vector<std::string>{"ok"}));
    EventModule::BroadCast<E_GameEvent::DebugShareSuccess>();  // a second report finds no callback
    EXPECT_EQ(journal.size(), 1u);
}

TEST_F(DebugShareTest, ButtonsDecideAtOnce) {
    Share();
    Page()->OnFailButton();
    EXPECT_EQ(Page(), nullptr);
    Share();
    Page()->OnSuccessButton();
    EXPECT_EQ(journal, (std::vector<std::string>{"fail", "ok"}));
}

TEST_F(DebugShareTest, HidingThePageReportsNothing) {
    Share();
    Page()->OnHide();
    Frame(200, 1.0f / 30.0f);
    EXPECT_TRUE(journal.empty());
    EXPECT_TRUE(adapterHolder->IsPending());
    UIDebugSharePage::Close();
    EXPECT_EQ(Page(), nullptr);
    EXPECT_TRUE(journal.empty());
}

}  // namespace
