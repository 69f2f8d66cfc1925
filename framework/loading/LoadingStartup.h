// The framework's start-up above the runtime: the asset and platform
// libraries, the loading mode (registered under the game-mode template's
// component name "GameMode_Loading"), the table-list asset kind and
// Logo_Switch. The main-menu and battle modes live in the battle flow. The game calls Install once before start-up.
//
// framework/loading is the top of the framework: it orchestrates the data, so
// it alone of the framework links the configuration tables.
#pragma once

namespace LoadingStartup {
void Install();
}
