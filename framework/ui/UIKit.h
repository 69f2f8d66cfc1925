// Registers the UI kit's component types with the engine (templates and scenes
// name them) and puts the page manager into the game instance's start-up slot.
#pragma once

namespace UIKit {
// Idempotent.
void RegisterComponents();
}  // namespace UIKit
