// Binds the save module's documents to the start-up loading steps: which
// documents have loaded, waiting for them, the user group of the channel
// record, the highest unlocked level, the selected language, the carried
// towers and the run record of a new player's first level.
#pragma once

namespace PlayerLoadingBinding {
// Fills the loading steps' document slots; the game calls it once before start-up.
void Install();
}
