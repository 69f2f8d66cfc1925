// Puts the developer console into the game: its component type, the
// "UIDocument" child with the console under the game instance once that
// exists, the gift-code page's check of the developer code, and the ImGui
// overlay that draws the panel (only where frames are drawn through SDL).
#pragma once

namespace Quarn::GM::ConsoleStartup {
void RegisterComponents();
// Everything above; `drawPanel` false leaves the ImGui overlay out.
void Install(bool drawPanel = true);
// Tests: undo Install's bindings.
void Uninstall();
}  // namespace Quarn::GM::ConsoleStartup
