// A meta-game page on its shipped template: the ledger and a real save
// module, the page manager with one configured page, the advertisement facade
// over scripted adapters, a recording analytics sink and the tips captured.
#pragma once

#include "tests/meta/MenuUiRoot.h"

#include <memory>
#include <string>
#include <vector>

#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "framework/platform/ChannelConfig.h"
#include "framework/ui/UIClickBlock.h"
#include "framework/ui/UIConfig.h"
#include "framework/ui/UIKit.h"
#include "framework/ui/UIModule.h"
#include "meta/settings/SettingsWidgets.h"
#include "player/widgets/ItemWidgets.h"
#include "services/ads/AdsStartup.h"
#include "services/ads/AdsUtils.h"
#include "services/ads/ScriptedAdAdapters.h"
#include "tests/player/ledger/LedgerFixture.h"
#include "tests/services/analytics/AnalyticsTestSink.h"

namespace metapagetest {

class MetaPageFixture : public ledgertest::LedgerFixture {
protected:
    void SetUp() override {
        LedgerFixture::SetUp();
        UIModule::ResetInstance();
        UIKit::RegisterComponents();
        MetaWidgets::RegisterComponents();
        MetaSettings::RegisterComponents();  // the language labels of the templates
        analyticstest::Install();
        auto config = std::make_shared<Quarn::Channel::ChannelConfig>();
        config->adConfig.reward = {"unitA"};
        Quarn::Channel::ChannelConfig::SetInstanceForTests(config);
        rewardAd = std::make_unique<Quarn::ScriptedRewardAdAdapter>();
        insertAd = std::make_unique<Quarn::ScriptedInsertAdAdapter>();
        AdsStartup::ResetForTests();
        AdsStartup::Install();
        Quarn::AdsUtils::InitAdsUtil();
        LoadingBlock::ResetReasons();
        TopBlock::ResetReasons();
    }
    void TearDown() override {
        UIModule::ResetInstance();
        AdsStartup::ResetForTests();
        rewardAd.reset();
        insertAd.reset();
        LoadingBlock::ResetReasons();
        TopBlock::ResetReasons();
        Quarn::Channel::ChannelConfig::ResetForTests();
        AnalyticsStartup::ResetForTests();
        GameSystem_GetReward::OpenRewardPanel = nullptr;
        LedgerFixture::TearDown();
    }

    // The page manager over the shipped template of `type` (cached when
    // `cache`), and further pages by their templates.
    void StartUI(E_UIPageType type, const std::string& reference, bool cache = false,
                 const std::vector<std::pair<E_UIPageType, std::string>>& more = {}) {
        std::vector<UIConfigInfo> pages(1);
        pages[0].m_uiPageType = type;
        pages[0].m_pageReference = reference;
        pages[0].m_isPage = true;
        pages[0].m_cache = cache;
        for (const auto& [t, ref] : more) {
            UIConfigInfo other;
            other.m_uiPageType = t;
            other.m_pageReference = ref;
            other.m_isPage = true;
            pages.push_back(other);
        }
        ui = StartMenuUi(std::move(pages));
        GameSystem_GetReward::OpenRewardPanel = [this] { ++popups; };
    }

    template <class P>
    P* Open(E_UIPageType type) {
        auto task = ui->OpenPage(type, true);
        for (int i = 0; i < 30 && ui->FindOpenedPage(type) == nullptr; ++i) Frames(1, 0.001f);
        return dynamic_cast<P*>(ui->FindOpenedPage(type));
    }

    // Answers the waiting advertisement with the outcome its show took from
    // the script (a reward once the script is used up); false when none waits.
    bool DeliverAd() {
        if (!rewardAd->HasPendingShow()) return false;
        rewardAd->Deliver();
        Frames(2, 0.001f);
        return true;
    }

    static bool Visible(const engine::Component* c) { return c != nullptr && c->gameObject()->activeSelf(); }
    static bool Visible(const engine::GameObject* g) { return g != nullptr && g->activeSelf(); }

    std::vector<analyticstest::SentEvent> Events(const std::string& name) const {
        std::vector<analyticstest::SentEvent> out;
        for (auto& e : analyticstest::Sent())
            if (e.name == name) out.push_back(e);
        return out;
    }

    UIModule* ui = nullptr;
    std::unique_ptr<Quarn::ScriptedRewardAdAdapter> rewardAd;
    std::unique_ptr<Quarn::ScriptedInsertAdAdapter> insertAd;
    std::vector<std::string> tips;
    int popups = 0;
};

}  // namespace metapagetest
