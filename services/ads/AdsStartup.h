// Opens the advertisement door on AdsUtils, so the game instance initialises
// the facade when the platform is ready and the libraries below reach
// OpenAds and ShowInsertAD. The game calls Install once before start-up.
#pragma once

namespace AdsStartup {
void Install();
// Tests: the door closed and the facade back to its start.
void ResetForTests();
}  // namespace AdsStartup
