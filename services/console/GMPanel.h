// The developer console drawn with Dear ImGui: one window with the title row
// ("GM", "Pause") over the panel of its two elements, the frame-time label
// (FpsLableElement) and the command panel (GMElement). Drawn only while the
// console is shown.
#pragma once

namespace Quarn::GM {
class GMRuntime;
// Draws the window for `gm` (inside an ImGui frame).
void DrawGMPanel(GMRuntime& gm);
}  // namespace Quarn::GM
