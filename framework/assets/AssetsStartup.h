// Puts the asset, sprite-atlas and sound modules in their start-up slots
// (first, third and seventh) and registers their component types.
#pragma once

namespace AssetsStartup {
void Install();
}
