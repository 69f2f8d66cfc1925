// Binds the platform layer into the start-up: the game instance creates the
// platform through Platform::InitPlatform, the connectivity check reads its
// address from the channel configuration, and the channel component types are
// registered.
#pragma once

namespace PlatformStartup {
void Install();
}
