// The developer console drawn with Dear ImGui: one window with the title row
// ("GM", "Pause"), the frame-time label, the "GM OnOff" toggle, the bullet
// count and a row per command of the table (its fields, then its button).
// Drawn only while the console is shown.
#pragma once

namespace Quarn::GM {
class GMRuntime;
// Draws the window for `gm` (inside an ImGui frame).
void DrawGMPanel(GMRuntime& gm);
}  // namespace Quarn::GM
