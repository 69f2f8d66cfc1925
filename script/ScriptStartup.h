// The script library's part of the start-up: the global-variable module in
// the game instance's start-up list, the compiling of the list
// "ScriptConfig" as the loading step that prewarms scripts, and the global
// variables for the UI kit's readers (CardHelper.GetMaxLv).
#pragma once

namespace ScriptStartup {
// The game calls it once before start-up.
void Install();
// The loading step's binding alone (tests that rebuild the loading neighbours).
void BindLoading();
}  // namespace ScriptStartup
