// STAND-IN for the loading game mode: the loading issue builds the real one
// with its step tree. This one only reports that the start-up has handed over
// to the loading mode.
#pragma once

#include "framework/core/GameModeBase.h"

class GameMode_LoadingStandIn : public GameModeBase<GameMode_LoadingStandIn> {
public:
    static constexpr int kPageType = 6000;  // UI_GameMode_Loading

    GameMode_LoadingStandIn() = default;
    GameMode_LoadingStandIn(const GameMode_LoadingStandIn& o) : GameModeBase<GameMode_LoadingStandIn>(o) {}

    EGameModeType GameModeType() const override { return EGameModeType::Loading; }
    E_UIPageType PageType() const override { return static_cast<E_UIPageType>(kPageType); }
    void InitGameMode() override;

    static int EnteredCount() { return s_entered; }
    static void ResetEnteredCount() { s_entered = 0; }

private:
    static inline int s_entered = 0;
};
