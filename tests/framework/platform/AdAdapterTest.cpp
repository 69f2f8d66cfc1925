// The advertisement adapters: one finish per shown advertisement, the debug
// page's countdown and buttons, the time-out adapter and the debug interstitial.
#include "../loading/UpperFixture.h"

#include <unistd.h>

#include "engine/core/Time.h"
#include "engine/assets/Template.h"
#include "framework/ui/UIModule.h"

using namespace Quarn::Channel;

namespace {

class AdAdapterTest : public UpperFixture {
protected:
    void Use(E_PlatformType type) {
        auto cfg = std::make_shared<ChannelConfig>();
        cfg->platformType = type;
        ChannelConfig::SetInstanceForTests(cfg);
        Platform::InitPlatform(nullptr);
        ASSERT_NE(Platform::Current(), nullptr);
        reward = Platform::Current()->RewardAd();
        reward->onShowFinish.Add([this] { journal.push_back("finish"); });
        reward->onLoadFail.Add([this] { journal.push_back("loadFail"); });
        reward->InitRewardAd({"test"});
    }
    void Show() {
        reward->ShowRewardAd("test", [this] { journal.push_back("reward"); }, [this] { journal.push_back("fail"); });
    }
    static UIDebugRewardAdPage* RewardPage() {
        engine::GameObject* go = engine::GameObject::Find("UIDebugRewardAdPage");
        return go ? go->GetComponent<UIDebugRewardAdPage>() : nullptr;
    }

    RewardAdAdapter* reward = nullptr;
    std::vector<std::string> journal;
};

TEST_F(AdAdapterTest, TestPlatformGrantsThenFinishesBeforeTheCallReturns) {
    Use(E_PlatformType::Test);
    Show();
    EXPECT_EQ(journal, (std::vector<std::string>{"reward", "finish"}));
    // A late reward after the finish reaches nobody.
    reward->OnReward();
    EXPECT_EQ(journal.size(), 2u);
}

TEST_F(AdAdapterTest, DebugPageCountsDownAndGrantsOnceAfterThreeSeconds) {
    Use(E_PlatformType::Debug);
    Show();
    UIDebugRewardAdPage* page = RewardPage();
    ASSERT_NE(page, nullptr);
    std::vector<int> shown{page->Counter()};
    EXPECT_EQ(page->textTips, "Debug RewardAd Playing\nAuto Success After 3s");
    for (int f = 0; f < 60 * 4 && RewardPage(); ++f) {
        Frame();
        if (UIDebugRewardAdPage* p = RewardPage(); p && p->Counter() != shown.back()) shown.push_back(p->Counter());
    }
    EXPECT_EQ(shown, (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(RewardPage(), nullptr) << "the page closed itself";
    EXPECT_EQ(journal, (std::vector<std::string>{"reward", "finish"}));
    Frame(120);
    EXPECT_EQ(journal.size(), 2u);
}

TEST_F(AdAdapterTest, DebugPageButtonsEndTheShowExactlyOnce) {
    struct Case {
        const char* name;
        bool success;
        std::vector<std::string> expected;
    };
    const Case cases[] = {{"fail button", false, {"fail", "finish"}}, {"success button", true, {"reward", "finish"}}};
    Use(E_PlatformType::Debug);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        journal.clear();
        Show();
        Frame(30);
        UIDebugRewardAdPage* page = RewardPage();
        ASSERT_NE(page, nullptr);
        if (c.success) page->OnSuccessButton();
        else page->OnFailButton();
        EXPECT_EQ(journal, c.expected);
        Frame(60 * 4);
        EXPECT_EQ(journal, c.expected) << "the countdown stopped with the page";
    }
}

TEST_F(AdAdapterTest, ScaledTimeDrivesTheDebugCountdown) {
    Use(E_PlatformType::Debug);
    Show();
    engine::Time::SetTimeScale(0.0f);
    Frame(60 * 5);
    EXPECT_TRUE(journal.empty());
    engine::Time::SetTimeScale(1.0f);
    Frame(60 * 3 + 5);
    EXPECT_EQ(journal, (std::vector<std::string>{"reward", "finish"}));
}

// An SDK that needs a load before a show.
class FakeTimeOutAdapter : public RewardTimeOutAdapter {
public:
    bool ready = false;
    std::vector<std::string> calls;
    bool CheckRewardAdIsReady(const std::string&) override { return ready; }
    void ProtectedLoadRewardAd(const std::string& id) override { calls.push_back("load:" + id); }
    void ProtectedShowRewardAd(const std::string& id) override {
        calls.push_back("show:" + id);
        OnReward();
        ShowRewardAdFinish();
    }
    void ProtectedDestroyRewardAd() override { calls.push_back("destroy"); }
    void InitRewardAd(const std::vector<std::string>&) override {}
};

TEST_F(AdAdapterTest, TimeOutAdapterShowsWhenReadyAndFailsTheLoadAfterTenSeconds) {
    FakeTimeOutAdapter ad;
    std::vector<std::string> j;
    ad.onShowFinish.Add([&] { j.push_back("finish"); });
    ad.onLoadFail.Add([&] { j.push_back("loadFail"); });
    auto show = [&](const std::string& id) {
        ad.ShowRewardAd(id, [&] { j.push_back("reward"); }, [&] { j.push_back("fail"); });
    };

    ad.ready = true;
    show("a");
    EXPECT_EQ(j, (std::vector<std::string>{"reward", "finish"}));
    EXPECT_EQ(ad.calls, (std::vector<std::string>{"show:a", "destroy"}));

    j.clear();
    ad.calls.clear();
    ad.ready = false;
    show("b");
    EXPECT_EQ(ad.calls, std::vector<std::string>{"load:b"});
    ad.OnRewardAdLoadSuccess("other");  // another unit: ignored
    engine::Time::SetTimeScale(0.0f);  // the time-out runs on unscaled time
    Frame(60 * 9);
    EXPECT_TRUE(j.empty());
    Frame(60 * 2);
    EXPECT_EQ(j, (std::vector<std::string>{"loadFail", "finish"}));
    EXPECT_TRUE(ad.m_showAdId.empty());

    // A load that arrives in time shows the advertisement.
    j.clear();
    engine::Time::SetTimeScale(1.0f);
    show("c");
    ad.ready = true;
    ad.OnRewardAdLoadSuccess("c");
    EXPECT_EQ(j, (std::vector<std::string>{"reward", "finish"}));
    Frame(60 * 11);
    EXPECT_EQ(j.size(), 2u) << "the timer was stopped";
}

TEST_F(AdAdapterTest, DebugInterstitialIsBusyWhileItsPageIsOpen) {
    Use(E_PlatformType::Debug);
    InsertAdAdapter* ad = Platform::Current()->InsertAd();
    int opened = 0, closed = 0;
    ad->onOpen.Add([&] { ++opened; });
    ad->onClose.Add([&] { ++closed; });
    ad->InitInsertAd("test");
    ASSERT_TRUE(ad->CheckInsertAd());
    ad->ShowInsertAd();
    EXPECT_EQ(opened, 1);
    EXPECT_FALSE(ad->CheckInsertAd());
    EventModule::BroadCast<E_GameEvent::ClosePage>(static_cast<E_UIPageType>(UIDebugRewardAdPage::kPageType));
    EXPECT_EQ(closed, 0) << "another page's close is ignored";
    engine::GameObject* page = engine::GameObject::Find("UIDebugInsertAdPage");
    ASSERT_NE(page, nullptr);
    page->GetComponent<UIDebugInsertAdPage>()->OnCloseButton();
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(ad->CheckInsertAd());
}

}  // namespace

namespace {

// With the UI root loaded the debug pages open through the page manager.
class AdPagesThroughUIModuleTest : public AdAdapterTest {
protected:
    void SetUp() override {
        AdAdapterTest::SetUp();
        engine::GameObject* go = engine::GameObject::CreateUnactivated("UIModule");
        ui = go->AddComponent<UIModule>();
        ui->SetUIConfig(UIConfig::Load("UI/UIConfig"));
        go->FinishCreation();
        ui->InitGameModule();
        auto root = engine::Assets::LoadNow<engine::Template>("MenuCanvas");
        ASSERT_NE(root, nullptr);
        root->InstantiateOrThrow();
        Frame();
        ASSERT_FALSE(ui->LayerRoots().empty());
    }
    UIDebugRewardAdPage* OpenedRewardPage() const {
        UIModule::Page* p = ui->FindOpenedPage(static_cast<E_UIPageType>(UIDebugRewardAdPage::kPageType));
        return p ? p->gameObject()->GetComponent<UIDebugRewardAdPage>() : nullptr;
    }
    UIModule* ui = nullptr;
};

TEST_F(AdPagesThroughUIModuleTest, TheRewardPageCountsDownOnItsUIPageAndFinishesOnce) {
    Use(E_PlatformType::Debug);
    Show();
    Frame(3);
    UIDebugRewardAdPage* page = OpenedRewardPage();
    ASSERT_NE(page, nullptr) << "opened by UIModule on its layer";
    EXPECT_EQ(page->Counter(), 3);
    Frame(60 * 4);
    EXPECT_EQ(OpenedRewardPage(), nullptr) << "the page closed itself";
    EXPECT_EQ(journal, (std::vector<std::string>{"reward", "finish"}));
}

TEST_F(AdPagesThroughUIModuleTest, ClosingTheRewardPageEarlyFailsTheShowOnce) {
    Use(E_PlatformType::Debug);
    Show();
    Frame(3);
    ASSERT_NE(OpenedRewardPage(), nullptr);
    ui->ClosePage(static_cast<E_UIPageType>(UIDebugRewardAdPage::kPageType));  // its own close button
    Frame(60 * 4);
    EXPECT_EQ(OpenedRewardPage(), nullptr);
    EXPECT_EQ(journal, (std::vector<std::string>{"fail", "finish"}));
}

TEST_F(AdPagesThroughUIModuleTest, TheInterstitialPageOpensAndClosesThroughUIModule) {
    Use(E_PlatformType::Debug);
    const auto type = static_cast<E_UIPageType>(UIDebugInsertAdPage::kPageType);
    auto& open = PlatformPageServices::Get().openPage;
    auto task = std::make_shared<engine::Task<bool>>(open(type, true));
    Frame(3);
    ASSERT_TRUE(task->IsCompleted());
    EXPECT_TRUE(task->Result());
    UIModule::Page* page = ui->FindOpenedPage(type);
    ASSERT_NE(page, nullptr);
    EXPECT_NE(page->gameObject()->GetComponent<UIDebugInsertAdPage>(), nullptr);
    page->gameObject()->GetComponent<UIDebugInsertAdPage>()->OnCloseButton();
    Frame(3);
    EXPECT_EQ(ui->FindOpenedPage(type), nullptr);
}

}  // namespace
