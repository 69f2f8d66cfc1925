// The daily rewards of the main menu: the sign-in, the rewards wall and the
// online rewards. Install registers their components, binds the online count
// to the main save record, and puts their three buttons on the start page
// (the main menu's home tab) when it opens ("UI/Pages/Meta/MainMenuDailyButtons",
// added under the page unless its own template already holds a sign-in
// button). The other tabs' pages fill the whole width, so the buttons live
// only where the layout leaves them room.
#pragma once

#include <string>

namespace MetaDaily {
inline constexpr const char* kButtonsAddress = "UI/Pages/Meta/MainMenuDailyButtons";
void RegisterComponents();
void Install();
// Adds the buttons to the open start page now; false when there is no start
// page or its buttons could not be made (logged).
bool AttachButtons();
}  // namespace MetaDaily
