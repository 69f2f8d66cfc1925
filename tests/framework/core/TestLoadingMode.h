// Test double of the loading game mode (the real one is in the loading
// library, which the framework's core tests do not link): it only counts that
// the start-up has handed over to the loading mode.
#pragma once

#include "framework/core/GameModeBase.h"

class TestLoadingMode : public GameModeBase<TestLoadingMode> {
public:
    static constexpr int kPageType = 6000;  // UI_GameMode_Loading

    TestLoadingMode() = default;
    TestLoadingMode(const TestLoadingMode& o) : GameModeBase<TestLoadingMode>(o) {}

    EGameModeType GameModeType() const override { return EGameModeType::Loading; }
    E_UIPageType PageType() const override { return static_cast<E_UIPageType>(kPageType); }
    void InitGameMode() override { ++s_entered; }

    static int EnteredCount() { return s_entered; }
    static void ResetEnteredCount() { s_entered = 0; }

private:
    static inline int s_entered = 0;
};
