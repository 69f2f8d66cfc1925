// The tutorial's part of the start-up: the pages' component types, the
// loading step that adds the tutorial module, and the forced-tutorial
// question the saved-battle resume asks.
#pragma once

namespace TeachStartup {
void Install();
}  // namespace TeachStartup
