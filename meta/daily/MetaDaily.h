// The daily rewards of the main menu: the sign-in, the rewards wall and the
// online rewards. Install registers their components, binds the online count
// to the main save record, and puts their three buttons on the main menu's
// top bar when it opens ("UI/Pages/Meta/MainMenuDailyButtons", added under
// the bar unless its own template already holds a sign-in button).
#pragma once

#include <string>

namespace MetaDaily {
inline constexpr const char* kButtonsAddress = "UI/Pages/Meta/MainMenuDailyButtons";
void RegisterComponents();
void Install();
// Adds the buttons to the open top bar now; false when there is no top bar
// or its buttons could not be made (logged).
bool AttachButtons();
}  // namespace MetaDaily
