#include "services/console/GMPanel.h"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <string>

#include "engine/core/Input.h"
#include "services/console/GMCommands.h"
#include "services/console/GMRuntime.h"

namespace Quarn::GM {

void DrawGMPanel(GMRuntime& gm) {
    if (!gm.IsShowHide()) return;
    const float w = static_cast<float>(engine::Screen::width());
    const float h = static_cast<float>(engine::Screen::height());
    ImGui::SetNextWindowPos(ImVec2(8, 8), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(w - 16, h * 0.62f), ImGuiCond_FirstUseEver);
    if (!ImGui::Begin("开发者控制台 GM###GMConsole", nullptr, ImGuiWindowFlags_NoCollapse)) {
        ImGui::End();
        return;
    }
    // Title row: two half-width buttons.
    const float half = (ImGui::GetContentRegionAvail().x - ImGui::GetStyle().ItemSpacing.x) * 0.5f;
    if (ImGui::Button("GM", ImVec2(half, 30))) gm.OnClickGMShowHide();
    ImGui::SameLine();
    const std::string pauseLabel = gm.HeldPauses() > 0 ? "Pause (" + std::to_string(gm.HeldPauses()) + ")###Pause"
                                                        : std::string("Pause###Pause");
    if (ImGui::Button(pauseLabel.c_str(), ImVec2(half, 30))) gm.OnClickPauseBtn();
    ImGui::TextUnformatted(gm.FpsText().c_str());
    if (!gm.GameRunning()) ImGui::TextColored(ImVec4(1, 0.4f, 0.3f, 1), "请运行游戏!");
    ImGui::Checkbox("GM OnOff", &gm.gmOnOff);
    if (gm.gmOnOff) {
        ImGui::SameLine();
        ImGui::TextUnformatted(gm.BulletText().c_str());
        ImGui::Separator();
        ImGui::BeginChild("Commands", ImVec2(0, 0), false);
        for (const GMCommandSpec& c : GMCommandTable()) {
            ImGui::PushID(c.name.c_str());
            std::vector<std::string>& values = gm.FieldValues(c.name);
            bool changed = false;
            const float fieldWidth = c.fields.size() > 1 ? 80.0f : 110.0f;
            for (size_t i = 0; i < c.fields.size() && i < values.size(); ++i) {
                const GMFieldSpec& f = c.fields[i];
                ImGui::PushID(static_cast<int>(i));
                ImGui::SetNextItemWidth(fieldWidth);
                const ImGuiInputTextFlags flags = f.kind == GMFieldKind::Int     ? ImGuiInputTextFlags_CharsDecimal
                                                  : f.kind == GMFieldKind::Float ? ImGuiInputTextFlags_CharsScientific
                                                                                 : 0;
                // The label shows as a hint inside an empty field.
                changed |= ImGui::InputTextWithHint("##field", f.label.c_str(), &values[i], flags);
                if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", f.label.c_str());
                if (values[i].size() > GMArgs::kMaxIntChars) values[i].resize(GMArgs::kMaxIntChars);
                ImGui::PopID();
                ImGui::SameLine();
            }
            if (c.onChange) {
                ImGui::TextUnformatted(c.name.c_str());
                if (changed) RunGMCommand(gm, c.name, values);
            } else if (ImGui::Button(c.name.c_str())) {
                RunGMCommand(gm, c.name, values);
            }
            ImGui::PopID();
        }
        ImGui::EndChild();
    }
    ImGui::End();
}

}  // namespace Quarn::GM
