#include "battle/flow/GameMode_MainMenu.h"

#include <memory>
#include <string>

#include "engine/core/RunStatus.h"
#include "foundation/LogSystem.h"
#include "framework/assets/GameModule_Asset.h"
#include "framework/ui/PageOpenFailure.h"
#include "framework/ui/UIModule.h"

namespace {
// Opens one of the menu bars. A bar that cannot be opened (its template
// broken or missing) leaves the menu without it: a start that stopped, which
// the run reports.
void OpenBar(UIModule& ui, E_UIPageType type) {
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
    LogUtil::Info("[GameMode_MainMenu] main menu");
    if (UIModule* ui = ReadyUI()) {
        OpenBar(*ui, E_UIPageType::UI_MainTopMenu);
        OpenBar(*ui, E_UIPageType::UI_MainBottomMenu);
    } else {
        LogUtil::Error("[GameMode] main menu without a UI root: its menu bars are not shown");
    }
    GameModule_Asset* assets = GameModule_Asset::Instance();
    if (!assets) return;
    assets->LoadSceneAndUnloadCurSceneWithBlock(
        "MainMenu", nullptr,
        // The asset module logs the reason; a menu without its scene is a
        // start that stopped, which the run reports.
        [](const std::string& resPath, const std::string& error) {
            engine::RunStatus::LoadingStopped("scene " + resPath, error);
        });
}

void GameMode_MainMenu::ReleaseGameMode() {
    UIModule* ui = ReadyUI();
    if (!ui) return;
    ui->ClosePage(E_UIPageType::UI_MainTopMenu);
    // The bottom bar closes too: left open, the next main menu would find it
    // open and never select its default tab, so the start page stayed empty.
    ui->ClosePage(E_UIPageType::UI_MainBottomMenu);
    const int base = ui->GetUIConfig()->GetLayerByName("BaseLayer");
    if (base >= 0) ui->CloseAndDestroyLayerAllPage(base);
}
