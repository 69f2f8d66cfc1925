// The game mode of everything outside a battle: the two menu bars from which
// the meta-game pages are reached (the top bar and the bottom bar whose tabs
// open the shop, tower, start, talent and collection pages) and the scene
// "MainMenu". The world creates it from its stored template when loading ends
// for a returning player, when a settlement is collected and when the player
// leaves a battle from the settings page; it releases it when a level starts.
// It has no per-frame work.
#pragma once

#include "framework/core/GameModeBase.h"
#include "framework/ui/E_UIPageType.h"

class GameMode_MainMenu : public GameModeBase<GameMode_MainMenu> {
public:
    GameMode_MainMenu() = default;
    GameMode_MainMenu(const GameMode_MainMenu& o) : GameModeBase<GameMode_MainMenu>(o) {}

    EGameModeType GameModeType() const override { return EGameModeType::MainMenu; }
    E_UIPageType PageType() const override { return E_UIPageType::UI_GameMode_MainMenu; }
    // Opens the top bar, then the bottom bar (input blocked while each loads,
    // not awaited), and shows the scene "MainMenu" in place of the current one.
    void InitGameMode() override;
    // Closes the top bar and the bottom bar, then closes and destroys every
    // page of the base layer.
    void ReleaseGameMode() override;
};
