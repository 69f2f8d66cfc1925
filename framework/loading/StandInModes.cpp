#include "framework/loading/StandInModes.h"

#include "engine/core/RunStatus.h"
#include "foundation/LogSystem.h"
#include "framework/assets/GameModule_Asset.h"
#include "framework/core/World.h"
#include "framework/loading/LoadingPageView.h"
#include "framework/ui/PageOpenFailure.h"
#include "framework/ui/UIModule.h"

namespace {
void ShowScene(const std::string& scene, const std::shared_ptr<bool>& shown) {
    GameModule_Asset* assets = GameModule_Asset::Instance();
    if (!assets) return;
    assets->LoadSceneAndUnloadCurSceneWithBlock(
        scene,
        [shown, scene] {
            *shown = true;
            LogUtil::Info("[GameMode] scene " + scene + " shown");
        },
        // The asset module logs the reason; the first screen without its
        // scene is a start that stopped, which the run reports.
        [](const std::string& resPath, const std::string& error) {
engine::RunStatus::LoadingStopped("scene " + resPath, error);
        });
}

// Opens one of the first screen's pages. A page that cannot be opened (its
// template broken or missing) leaves the screen without it: a start that
// stopped, which the run reports.
void OpenFirstPage(UIModule& ui, E_UIPageType type) {
    auto task = std::make_shared<engine::Task<UIModule::Page*>>(ui.OpenPage(type, true));
    task->OnCompleted([task, type] {
        const std::string why = PageOpenFailure(*task);
        if (!why.empty()) ReportFirstPageFailed("[GameMode]", type, why);
    });
}

// The UI module once its page configuration is loaded, else null.
UIModule* ReadyUI() {
    UIModule* ui = UIModule::Instance();
    return ui && ui->GetUIConfig() ? ui : nullptr;
}
}  // namespace

void GameMode_MainMenu::InitGameMode() {
    // The two menu bars lead to the meta-game pages (the bottom bar's tabs
    // open the shop, tower, start, talent and collection pages). Without a
    // UI root the engine-drawn title stands for the menu.
    if (UIModule* ui = ReadyUI()) {
        LogUtil::Info("[GameMode] main menu");
        OpenFirstPage(*ui, E_UIPageType::UI_MainTopMenu);
        OpenFirstPage(*ui, E_UIPageType::UI_MainBottomMenu);
    } else {
        LogUtil::Info("[GameMode] " + StandInTitles::MainMenu() + " (stand-in screen)");
        LoadingPageView::ShowTitle(StandInTitles::MainMenu());
    }
    ShowScene("MainMenu", m_sceneShown);
}

void GameMode_MainMenu::ReleaseGameMode() {
    LoadingPageView::ShowTitle("");
    UIModule* ui = ReadyUI();
    if (!ui) return;
    ui->ClosePage(E_UIPageType::UI_MainTopMenu);
    // The bottom bar closes too: left open, the next main menu would find it
    // open and never select its default tab, so the start page stayed empty.
    ui->ClosePage(E_UIPageType::UI_MainBottomMenu);
    const int base = ui->GetUIConfig()->GetLayerByName("BaseLayer");
    if (base >= 0) ui->CloseAndDestroyLayerAllPage(base);
}
