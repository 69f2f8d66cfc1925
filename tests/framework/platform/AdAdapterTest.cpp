// The advertisement adapters: one finish per shown advertisement, the debug
// page's countdown and buttons, the time-out adapter and the debug interstitial.
#include "../loading/UpperFixture.h"

#include <unistd.h>

#include "engine/core/Time.h"
#include "engine/assets/Template.h"
#include "framework/platform/DebugShareAdapter.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "framework/ui/UIButtons.h"
#include "framework/ui/UIClickBlock.h"
#include "framework/ui/UIModule.h"

using namespace Quarn::Channel;

namespace {

// Records the advertisement callbacks in one journal in the order they arrive. Comparing the whole
// journal checks the outcome, its place before the finish, and that neither came twice.
class AdAdapterTest : public UpperFixture {
protected:
    // Call this before Show, which uses the adapter fetched here. The configuration must be in
    // place before InitPlatform, since the platform type decides which adapters are created.
    void Use(E_PlatformType type) {
        auto cfg = std::make_shared<ChannelConfig>();
        cfg->platformType = type;
        ChannelConfig::SetInstanceForTests(cfg);
        Platform::InitPlatform(nullptr);
        ASSERT_NE(Platform::Current(), nullptr);
        reward = Platform::Current()->RewardAd();
        // The finish and load-fail listeners are added once and serve every later show, unlike the
        // reward and fail callbacks, which Show passes anew each time.
        reward->onShowFinish.Add([this] { journal.push_back("finish"); });
        reward->onLoadFail.Add([this] { journal.push_back("loadFail"); });
        reward->InitRewardAd({"test"});
    }
    void Show() {
        reward->ShowRewardAd("test", [this] { journal.push_back("reward"); }, [this] { journal.push_back("fail"); });
    }
    // Finds the page by object name, for tests without a UI root. The result is null once the page
    // has gone, so it also serves as the test for "still open".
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
    // No frame has been stepped, so the whole show ran inside the call.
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
    EXPECT_EQ(page->TipsText(), "Debug RewardAd Playing\nAuto Success After 3s");
    // At 60 frames a second this allows four seconds for a three-second countdown. The limit ends
    // the loop even if the page never closes.
    for (int f = 0; f < 60 * 4 && RewardPage(); ++f) {
        Frame();
        // The page is looked up again because the frame just stepped may have destroyed it. A
        // value is noted only when it differs from the last one.
        if (UIDebugRewardAdPage* p = RewardPage(); p && p->Counter() != shown.back()) shown.push_back(p->Counter());
    }
    // Zero is never seen, because the page closes when the count runs out.
    EXPECT_EQ(shown, (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(RewardPage(), nullptr) << "the page closed itself";
    EXPECT_EQ(journal, (std::vector<std::string>{"reward", "finish"}));
    // Two more seconds show that nothing is left running to report a second result.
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
    // One platform serves both cases, so the first show must leave the adapter ready for the next.
    Use(E_PlatformType::Debug);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        journal.clear();
        Show();
        // Half a second is well inside the countdown, so the button decides and not the clock.
        Frame(30);
        UIDebugRewardAdPage* page = RewardPage();
        ASSERT_NE(page, nullptr);
        if (c.success) page->OnSuccessButton();
        else page->OnFailButton();
        EXPECT_EQ(journal, c.expected);
        // Four more seconds would have carried the old countdown past its end.
        Frame(60 * 4);
        EXPECT_EQ(journal, c.expected) << "the countdown stopped with the page";
    }
}

TEST_F(AdAdapterTest, ScaledTimeDrivesTheDebugCountdown) {
    Use(E_PlatformType::Debug);
    Show();
    // With the scale at zero, five seconds of frames add nothing to the countdown.
    engine::Time::SetTimeScale(0.0f);
    Frame(60 * 5);
    EXPECT_TRUE(journal.empty());
    engine::Time::SetTimeScale(1.0f);
    // Three seconds is 180 frames; the five extra leave room for rounding in the summed frame
    // times.
    Frame(60 * 3 + 5);
    EXPECT_EQ(journal, (std::vector<std::string>{"reward", "finish"}));
}

// An SDK that needs a load before a show.
class FakeTimeOutAdapter : public RewardTimeOutAdapter {
public:
    // Set by the test. It decides whether a show starts at once or has to ask for a load first.
    bool ready = false;
    std::vector<std::string> calls;
    bool CheckRewardAdIsReady(const std::string&) override { return ready; }
    void ProtectedLoadRewardAd(const std::string& id) override { calls.push_back("load:" + id); }
    // Plays a whole advertisement within the call. The reward must come before the finish, since a
    // reward after the finish reaches nobody.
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
    // A ready advertisement is shown without a load, and it is destroyed once the show has
    // finished.
    EXPECT_EQ(ad.calls, (std::vector<std::string>{"show:a", "destroy"}));

    j.clear();
    ad.calls.clear();
    ad.ready = false;
    show("b");
    // Only the load was asked for; the show waits for its result.
    EXPECT_EQ(ad.calls, std::vector<std::string>{"load:b"});
    ad.OnRewardAdLoadSuccess("other");  // another unit: ignored
    engine::Time::SetTimeScale(0.0f);  // the time-out runs on unscaled time
    // Nine seconds stay below the ten-second limit, and the two after them pass it at eleven.
    Frame(60 * 9);
    EXPECT_TRUE(j.empty());
    Frame(60 * 2);
    // A load that times out reports through onLoadFail and still finishes, but the show's own fail
    // callback is not called.
    EXPECT_EQ(j, (std::vector<std::string>{"loadFail", "finish"}));
    // No unit is awaited any more once the time-out has ended the show.
    EXPECT_TRUE(ad.m_showAdId.empty());

    // A load that arrives in time shows the advertisement.
    j.clear();
    engine::Time::SetTimeScale(1.0f);
    // The adapter is still not ready here, so this starts a load and the timer again. It becomes
    // ready only afterwards.
    show("c");
    ad.ready = true;
    ad.OnRewardAdLoadSuccess("c");
    EXPECT_EQ(j, (std::vector<std::string>{"reward", "finish"}));
    // Eleven seconds would have let the ten-second timer fire if it were still running.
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
    // The open page is what makes the adapter busy, so a second interstitial cannot start over the
    // first.
    EXPECT_FALSE(ad->CheckInsertAd());
    // The adapter learns of closing through a broadcast shared by all pages, so it has to compare
    // the page type. The reward page's type must leave it busy.
    EventModule::BroadCast<E_GameEvent::ClosePage>(static_cast<E_UIPageType>(UIDebugRewardAdPage::kPageType));
    EXPECT_EQ(closed, 0) << "another page's close is ignored";
    engine::GameObject* page = engine::GameObject::Find("UIDebugInsertAdPage");
    ASSERT_NE(page, nullptr);
    // There is no UI root in this test, so the page is an object found by name and its button
    // handler is called directly.
    page->GetComponent<UIDebugInsertAdPage>()->OnCloseButton();
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(ad->CheckInsertAd());
}

}  // namespace

namespace {

// With the UI root loaded the debug pages open through the page manager.
class AdPagesThroughUIModuleTest : public AdAdapterTest {
protected:
    // The base set-up clears everything and so must run first. The module gets its configuration
    // before it is activated, and it is initialised before the canvas that brings the layers is
    // created.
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
        // Without layer roots the pages would have nowhere to open, so the set-up stops here and
        // not later with a confusing failure.
        ASSERT_FALSE(ui->LayerRoots().empty());
    }
    // Asks the page manager and not the scene, so a page opened outside UIModule is not found.
    UIDebugRewardAdPage* OpenedRewardPage() const {
        UIModule::Page* p = ui->FindOpenedPage(static_cast<E_UIPageType>(UIDebugRewardAdPage::kPageType));
        return p ? p->gameObject()->GetComponent<UIDebugRewardAdPage>() : nullptr;
    }
    UIModule* ui = nullptr;
};

TEST_F(AdPagesThroughUIModuleTest, TheRewardPageCountsDownOnItsUIPageAndFinishesOnce) {
    Use(E_PlatformType::Debug);
    Show();
    // Opening through the page manager takes a few frames, too few to use up the first second of
    // the countdown.
    Frame(3);
    UIDebugRewardAdPage* page = OpenedRewardPage();
    ASSERT_NE(page, nullptr) << "opened by UIModule on its layer";
    EXPECT_EQ(page->Counter(), 3);
    Frame(60 * 4);
    EXPECT_EQ(OpenedRewardPage(), nullptr) << "the page closed itself";
    EXPECT_EQ(journal, (std::vector<std::string>{"reward", "finish"}));
}

TEST_F(AdPagesThroughUIModuleTest, TheRewardPageShowsItsCountdownAndItsButtonsDecideOnce) {
    struct Case {
        const char* name;
        const char* button;  // "" lets the countdown run out
        std::vector<std::string> expected;
    };
    const Case cases[] = {{"success button", "btnSuccess", {"reward", "finish"}},
                          {"fail button", "btnFail", {"fail", "finish"}},
                          {"countdown", "", {"reward", "finish"}}};
    Use(E_PlatformType::Debug);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        journal.clear();
        Show();
        Frame(3);
        UIDebugRewardAdPage* page = OpenedRewardPage();
        ASSERT_NE(page, nullptr);
        // The template's controls; before a language is chosen the tip reads as the system writes it.
        ASSERT_NE(page->btnSuccess, nullptr);
        ASSERT_NE(page->btnFail, nullptr);
        ASSERT_NE(page->textTips, nullptr);
        ASSERT_NE(page->counterText, nullptr);
        EXPECT_EQ(page->textTips->text(), "Debug RewardAd Playing\nAuto Success After 3s");
        EXPECT_EQ(page->counterText->text(), "3");
        // With the three frames before, 73 frames make about 1.2 seconds, so exactly one second
        // has been counted off and the page shows 2.
        Frame(70);
        // The same page must still be open; a reopened one would have started its count again.
        ASSERT_EQ(OpenedRewardPage(), page);
        EXPECT_EQ(page->counterText->text(), "2");
        EXPECT_NE(page->textTips->text().find("After 2s"), std::string::npos);
        EXPECT_TRUE(journal.empty());
        if (*c.button) {
            // One side is a std::string so that the characters are compared; two plain character
            // pointers would compare addresses.
            auto* button = c.button == std::string("btnSuccess") ? page->btnSuccess : page->btnFail;
            button->Click();
            button->Click();  // a second press in the same frame decides nothing more
            EXPECT_EQ(journal, c.expected);
        }
        // For the button cases this outlasts the old countdown; for the countdown case it lets the
        // remaining time run out.
        Frame(60 * 4);
        EXPECT_EQ(OpenedRewardPage(), nullptr);
        EXPECT_EQ(journal, c.expected);
    }
}

TEST_F(AdPagesThroughUIModuleTest, TheDebugPagesButtonsAreAboveTheBlockersAnAdvertisementHolds) {
    // The advertisement facade blocks the game's clicks while it plays: the
    // rewarded one with the loading blocker, the interstitial with the top one.
    if (!engine::EventSystem::current()) engine::GameObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
    Use(E_PlatformType::Debug);
    // The adapters are called directly here, so the test sets the blocks itself.
    LoadingBlock::AddBlock("ad");
    TopBlock::AddBlock("ad");
    // True only if a click at the button's origin would land on the button's own object. The
    // canvases are updated first, because the page has just opened and its positions must be
    // current before they are turned into a screen point.
    auto reachable = [](UITweenButton* b) {
        if (!b) return false;
        engine::Canvas::ForceUpdateCanvases();
        auto* rt = b->gameObject()->GetComponent<engine::RectTransform>();
        engine::Canvas* canvas = b->GetComponent<engine::Image>()->canvas();
        const engine::Vector2 at = canvas->WorldToScreenPoint(rt->TransformPoint({0, 0, 0}));
        return engine::EventSystem::current()->RaycastTop(at) == b->gameObject();
    };
    Show();
    Frame(3);
    // Checks that the blocker is really up; with it inactive the buttons would be reachable for
    // the wrong reason.
    ASSERT_TRUE(LoadingBlock::Instance()->gameObject()->activeInHierarchy());
    UIDebugRewardAdPage* reward = OpenedRewardPage();
    ASSERT_NE(reward, nullptr);
    EXPECT_TRUE(reachable(reward->btnSuccess));
    EXPECT_TRUE(reachable(reward->btnFail));
    // Ends the reward show first, so its page does not lie over the interstitial tested next.
    reward->btnFail->Click();
    Frame(3);
    Platform::Current()->InsertAd()->ShowInsertAd();
    Frame(3);
    auto* insert = dynamic_cast<UIDebugInsertAdPage*>(
        ui->FindOpenedPage(static_cast<E_UIPageType>(UIDebugInsertAdPage::kPageType)));
    ASSERT_NE(insert, nullptr);
    EXPECT_TRUE(reachable(insert->btnClose));
    LoadingBlock::RemoveBlock("ad");
    TopBlock::RemoveBlock("ad");
}

TEST_F(AdPagesThroughUIModuleTest, TheRewardPageDestroyedWithItsLayerFailsTheShowOnce) {
    Use(E_PlatformType::Debug);
    Show();
    Frame(3);
    ASSERT_NE(OpenedRewardPage(), nullptr);
    // The layer is read from the page's configuration, so the test still holds if the page is
    // moved to another one.
    const int layer = ui->GetUIConfig()->Find(static_cast<E_UIPageType>(UIDebugRewardAdPage::kPageType))->m_layer;
    ui->CloseAndDestroyLayerAllPage(layer);
    Frame(60 * 4);
    EXPECT_EQ(OpenedRewardPage(), nullptr);
    // Being destroyed before a decision counts as a failure, and the finish still follows, so
    // whoever waits for the show is released.
    EXPECT_EQ(journal, (std::vector<std::string>{"fail", "finish"}));
}

TEST_F(AdPagesThroughUIModuleTest, TheSharePageCountsDownOnItsTemplateAndItsButtonsReportOnce) {
    // The share adapter is created here and not taken from the platform. Use is not called, so
    // reward is null and Show must not be used in this test.
    DebugShareAdapter share;
    const auto type = static_cast<E_UIPageType>(UIDebugSharePage::kPageType);
    auto opened = [&] {
        UIModule::Page* p = ui->FindOpenedPage(type);
        return p ? p->gameObject()->GetComponent<UIDebugSharePage>() : nullptr;
    };
    for (const bool success : {true, false}) {
        SCOPED_TRACE(success ? "success" : "fail");
        journal.clear();
        share.ShareNoServer([this] { journal.push_back("ok"); }, [this] { journal.push_back("fail"); });
        Frame(3);
        UIDebugSharePage* page = opened();
        ASSERT_NE(page, nullptr) << "opened by UIModule on its layer";
        ASSERT_NE(page->textTips, nullptr);
        EXPECT_EQ(page->textTips->text(), "Debug Sharing\nAuto Success After 3s");
        ASSERT_NE(success ? page->btnSuccess : page->btnFail, nullptr);
        (success ? page->btnSuccess : page->btnFail)->Click();
        Frame(60 * 4);
        EXPECT_EQ(opened(), nullptr);
        // Sharing reports a single result with no finish after it, and the automatic success does
        // not add one after a press.
        EXPECT_EQ(journal, std::vector<std::string>{success ? "ok" : "fail"});
    }
}

TEST_F(AdPagesThroughUIModuleTest, TheInterstitialPagesCloseButtonEndsTheInterstitial) {
    Use(E_PlatformType::Debug);
    InsertAdAdapter* ad = Platform::Current()->InsertAd();
    int opened = 0, closed = 0;
    ad->onOpen.Add([&] { ++opened; });
    ad->onClose.Add([&] { ++closed; });
    ad->ShowInsertAd();
    Frame(3);
    EXPECT_EQ(opened, 1);
    UIModule::Page* page = ui->FindOpenedPage(static_cast<E_UIPageType>(UIDebugInsertAdPage::kPageType));
    ASSERT_NE(page, nullptr);
    // The opened page must itself be of the template's class, which is what gives access to its
    // button.
    auto* insert = dynamic_cast<UIDebugInsertAdPage*>(page);
    ASSERT_NE(insert, nullptr) << "the page class of its template";
    ASSERT_NE(insert->btnClose, nullptr);
    // Goes through the button's wiring, where the test without a UI root calls the handler
    // directly.
    insert->btnClose->Click();
    Frame(3);
    EXPECT_EQ(ui->FindOpenedPage(static_cast<E_UIPageType>(UIDebugInsertAdPage::kPageType)), nullptr);
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(ad->CheckInsertAd());
}

TEST_F(AdPagesThroughUIModuleTest, ClosingTheRewardPageEarlyFailsTheShowOnce) {
    Use(E_PlatformType::Debug);
    Show();
    Frame(3);
    ASSERT_NE(OpenedRewardPage(), nullptr);
    // The page is closed from outside with no button pressed. The result is the same as for a
    // destroyed layer: one fail, then the finish.
    ui->ClosePage(static_cast<E_UIPageType>(UIDebugRewardAdPage::kPageType));  // its own close button
    Frame(60 * 4);
    EXPECT_EQ(OpenedRewardPage(), nullptr);
    EXPECT_EQ(journal, (std::vector<std::string>{"fail", "finish"}));
}

TEST_F(AdPagesThroughUIModuleTest, TheInterstitialPageOpensAndClosesThroughUIModule) {
    Use(E_PlatformType::Debug);
    const auto type = static_cast<E_UIPageType>(UIDebugInsertAdPage::kPageType);
    // Opens the page through the service, without an adapter show, so this covers the page's own
    // opening and closing.
    auto& open = PlatformPageServices::Get().openPage;
    // The task is kept so that its result can be read after the frames that complete it.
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
