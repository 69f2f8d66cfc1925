#include "framework/loading/StandInModes.h"

#include "foundation/LogSystem.h"
#include "framework/assets/GameModule_Asset.h"
#include "framework/loading/LoadingPageView.h"

namespace {
void ShowScene(const std::string& scene, const std::shared_ptr<bool>& shown, const std::string& title) {
    LogUtil::Info("[GameMode] " + title + " (stand-in screen)");
    LoadingPageView::ShowTitle(title);
    GameModule_Asset* assets = GameModule_Asset::Instance();
    if (!assets) return;
    assets->LoadSceneAndUnloadCurSceneWithBlock(scene, [shown, scene] {
        *shown = true;
        LogUtil::Info("[GameMode] scene " + scene + " shown");
    });
}
}  // namespace

void GameMode_MainMenu::InitGameMode() { ShowScene("MainMenu", m_sceneShown, StandInTitles::MainMenu()); }
void GameMode_MainMenu::ReleaseGameMode() { LoadingPageView::ShowTitle(""); }
void GameMode_GamePlay::InitGameMode() { ShowScene("GamePlay", m_sceneShown, StandInTitles::GamePlay()); }
void GameMode_GamePlay::ReleaseGameMode() { LoadingPageView::ShowTitle(""); }
