/*
 * Builds the console window for one ImGui frame and hands clicks back to GMRuntime, which decides
 * whether they take effect. It keeps no state of its own: visibility, pause count and both
 * elements are read from gm.
 */
#include "services/console/GMPanel.h"

#include <imgui.h>

#include <string>

#include "engine/core/Input.h"
#include "services/console/GMElements.h"
#include "services/console/GMRuntime.h"

namespace Quarn::GM {

void DrawGMPanel(GMRuntime& gm) {
    if (!gm.IsShowHide()) return;
    const float w = static_cast<float>(engine::Screen::width());
    const float h = static_cast<float>(engine::Screen::height());
    const float margin = GMElement::marginPixel;
    ImGui::SetNextWindowPos(ImVec2(margin, margin), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(w - 2 * margin, h * 0.62f), ImGuiCond_FirstUseEver);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(GMElement::paddingPixel, GMElement::paddingPixel));
    const bool open = ImGui::Begin("开发者控制台 GM###GMConsole", nullptr, ImGuiWindowFlags_NoCollapse);
    ImGui::PopStyleVar();
    // Begin returns false when nothing of the window is visible, yet ImGui still needs the
    // matching End.
    if (!open) {
        ImGui::End();
        return;
    }
    // Title row: two half-width buttons.
    const float half = (ImGui::GetContentRegionAvail().x - ImGui::GetStyle().ItemSpacing.x) * 0.5f;
    if (ImGui::Button("GM", ImVec2(half, 30))) gm.OnClickGMShowHide();
    ImGui::SameLine();
    // The part from ### on is the id, so the button stays the same one while its label goes from
    // "Pause" to "Pause (1)".
    const std::string pauseLabel = gm.HeldPauses() > 0 ? "Pause (" + std::to_string(gm.HeldPauses()) + ")###Pause"
                                                        : std::string("Pause###Pause");
    if (ImGui::Button(pauseLabel.c_str(), ImVec2(half, 30))) gm.OnClickPauseBtn();
    // The panel below the title row: the frame-time label, then the command panel.
    gm.fpsElement.Draw();
    gm.gameElement.Draw(gm);
    ImGui::End();
}

}  // namespace Quarn::GM
