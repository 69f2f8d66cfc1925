// STAND-IN for the main-menu game mode of the battle-flow subsystem: it
// switches the shown scene ("MainMenu") behind the loading blocker, opens its
// two menu bars (the top bar and the bottom bar with the meta-game pages) and
// closes the base layer's pages when it ends. The battle mode itself is
// battle/flow's GameMode_GamePlay.
#pragma once

#include <memory>
#include <string>

#include "framework/core/GameModeBase.h"

class StandInScreen;

class GameMode_MainMenu : public GameModeBase<GameMode_MainMenu> {
public:
    static constexpr int kPageType = 6010;
    GameMode_MainMenu() = default;
    GameMode_MainMenu(const GameMode_MainMenu& o) : GameModeBase<GameMode_MainMenu>(o) {}
    EGameModeType GameModeType() const override { return EGameModeType::MainMenu; }
    E_UIPageType PageType() const override { return static_cast<E_UIPageType>(kPageType); }
    void InitGameMode() override;
    void ReleaseGameMode() override;
    bool SceneShown() const { return *m_sceneShown; }

private:
    std::shared_ptr<bool> m_sceneShown = std::make_shared<bool>(false);
};

// The stand-in screen's title texts (Chinese and English), for views and tests.
struct StandInTitles {
    static std::string MainMenu() { return "主菜单 Main Menu"; }
    static std::string ToMainMenu() { return "返回主菜单 Main Menu"; }
};
