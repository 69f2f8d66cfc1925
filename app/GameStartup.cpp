#include "app/GameStartup.h"

#include <filesystem>
#include <memory>
#include <string>

#include "actions/ActionsStartup.h"
#include "actions/battle/ActionsBattleInstall.h"
#include "battle/flow/BattleFlowInstall.h"
#include "engine/core/EngineSettings.h"
#include "framework/core/FrameworkStartup.h"
#include "framework/loading/LoadingStartup.h"
#include "framework/localisation/UILanguageLabel.h"
#include "framework/ui/UIKit.h"
#include "meta/collection/ManualPage.h"
#include "meta/daily/MetaDaily.h"
#include "meta/report/UI_FakeReportPage.h"
#include "meta/settings/SettingsWidgets.h"
#include "meta/shop/GameSystem_Shop.h"
#include "meta/shoppage/UIShopPage.h"
#include "meta/start/UIStartPage.h"
#include "player/widgets/UIStamina.h"
#include "meta/talent/UIRollTalentPage.h"
#include "meta/taskpages/TaskPages.h"
#include "meta/tasks/GameSystem_TaskSystem.h"
#include "player/widgets/ItemWidgets.h"
#include "player/progression/ProgressionInstall.h"
#include "player/save/SaveDataModule.h"
#include "player/startup/PlayerLoadingBinding.h"
#include "player/ui/PlayerPages.h"
#include "script/ScriptStartup.h"
#include "script/battle/ScriptBattleBinding.h"
#include "script/tutorial/TeachStartup.h"
#include "services/ads/AdsStartup.h"
#include "services/analytics/AnalyticsStartup.h"
#include "services/console/ConsoleStartup.h"
#include "services/publisher/SideBars.h"
#include "services/publisher/TelvaneUtil.h"

void GameStartup::InstallLibraries() {
    // The game's component types, so the scenes can name them.
    FrameworkStartup::RegisterComponents();
    LocalisationStartup::RegisterComponents();
    UIKit::RegisterComponents();
    // The asset, platform and loading libraries (the real loading mode).
    LoadingStartup::Install();
    SaveDataModule::Install();
    PlayerLoadingBinding::Install();
    PlayerProgression::Install();
    PlayerPages::Install();  // component types and the tips
    BattleFlowInstall::Install();  // the battle mode, board and units, and the battle snapshot
    ScriptStartup::Install();  // the global variables and the compiling of the scripts
    ActionsStartup::Install();  // the action views' types; the action files load with the skills step
    ActionsBattleInstall::Install();  // the units' action players, the kinds acting on units, monster skills
    // Analytics records go to analytics.jsonl beside the log file (by default the state folder).
    const std::string& logPath = engine::EngineSettings::Instance().logPath;
    AnalyticsStartup::Install(logPath.empty() ? nullptr
                                              : std::make_shared<Quarn::Analytics::JsonLinesSink>(
                                                    (std::filesystem::path(logPath).parent_path() /
                                                     Quarn::Analytics::JsonLinesSink::kFileName)
                                                        .string()));
    AdsStartup::Install();
    MetaStart::Install();  // the stamina widget, the start page, its carousel and chapter boxes, the resume page
    MetaWidgets::RegisterComponents();  // item cells, currency views, the item tip page, the reward popup
    MetaShop::Install();
    MetaTasks::Install();
    MetaShopPage::RegisterComponents();   // the shop page and its boxes
    MetaTaskPages::RegisterComponents();  // the daily task and seven-day pages
    // The settings page and the report form; the publisher's test-mode
    // request (the report button waits for it).
    MetaSettings::RegisterComponents();
    MetaReport::RegisterComponents();
    MetaTalent::RegisterComponents();      // the talent chain and the talent castle
    MetaCollection::RegisterComponents();  // the collection and the card information page
    Quarn::Telvane::TelvaneStartup::RegisterComponents();
    Quarn::Telvane::TelvaneUtil::InitIsTest();
    MetaDaily::Install();  // sign-in, rewards wall and online rewards, their buttons on the top bar
    // The developer console: F1 or ` opens it in the debug and test channels;
    // the mini-game platforms' reward entries on the main menu's top bar.
    Quarn::GM::ConsoleStartup::Install();
    Quarn::Telvane::SideBarStartup::InstallEntries();
    TeachStartup::Install();   // the tutorial pages and module
    ScriptBattleBinding::Install();  // the battle values scripts read; the battle the tutorial pauses and marks
}
