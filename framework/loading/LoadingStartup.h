// The framework's start-up above the runtime: the asset and platform
// libraries, the loading mode (registered under the game-mode template's
// component name "GameMode_Loading"), the stand-in modes, the table-list asset
// kind and Logo_Switch. The game calls Install once before start-up.
//
// framework/loading is the top of the framework: it orchestrates the data, so
// it alone of the framework links the configuration tables.
#pragma once

namespace LoadingStartup {
void Install();
}
