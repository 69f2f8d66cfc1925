/*
 * Turns the per-frame numbers of the game into label texts and draws the command table as rows of
 * input fields. Refresh writes the state and Draw shows it, so Refresh has to run before Draw in a
 * frame for the labels to be current. Typed texts live in m_fields between frames and go to
 * RunGMCommand on a click or an edit.
 */
#include "services/console/GMElements.h"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <cstdio>

#include "services/console/GMCommands.h"

namespace Quarn::GM {

void FpsLableElement::Refresh(float unscaledDelta) {
    // Starting from 0, a steady 0.016 s gives 0.0016 after one frame and 0.00304 after two, so the
    // first labels read too fast ("1.6 ms (625 FPS)") until the average settles.
    deltaTime += (unscaledDelta - deltaTime) * 0.1f;
    char buf[64];
    const float ms = deltaTime * 1000.0f;
    const float fps = deltaTime > 0.0f ? 1.0f / deltaTime : 0.0f;
    std::snprintf(buf, sizeof buf, "%.1f ms (%.0f FPS)", ms, fps);
    fpsTextLabel = buf;
}

void FpsLableElement::Draw() const { ImGui::TextUnformatted(fpsTextLabel.c_str()); }

void GMElement::Refresh(bool gameRunning, int bulletCount) {
    tipShown = !gameRunning;
    // Nothing here switches it back on: once a game runs, the toggle has to be ticked again.
    if (!gameRunning) gmOnOff = false;
    bulletCountLabel = "子弹数量" + std::to_string(bulletCount);
}

// An unknown command gets an empty list, which is stored too. The reference stays valid while
// other commands are added, since map nodes do not move.
std::vector<std::string>& GMElement::FieldValues(const std::string& command) {
    auto it = m_fields.find(command);
    if (it != m_fields.end()) return it->second;
    std::vector<std::string> values;
    if (const GMCommandSpec* spec = FindGMCommand(command))
        for (const GMFieldSpec& f : spec->fields) values.push_back(f.defaultValue);
    return m_fields.emplace(command, std::move(values)).first->second;
}

void GMElement::Draw(GMRuntime& gm) {
    if (tipShown) ImGui::TextColored(ImVec4(1, 0.4f, 0.3f, 1), "%s", kTipText);
    ImGui::Checkbox("GM OnOff", &gmOnOff);
    if (!gmOnOff) return;
    ImGui::SameLine();
    ImGui::TextUnformatted(bulletCountLabel.c_str());
    ImGui::Separator();
    ImGui::BeginChild("Commands", ImVec2(0, 0), false);
    for (const GMCommandSpec& c : GMCommandTable()) {
        ImGui::PushID(c.name.c_str());
        std::vector<std::string>& values = FieldValues(c.name);
        bool changed = false;
        const float fieldWidth = c.fields.size() > 1 ? 80.0f : 110.0f;
        for (size_t i = 0; i < c.fields.size() && i < values.size(); ++i) {
            const GMFieldSpec& f = c.fields[i];
            ImGui::PushID(static_cast<int>(i));
            ImGui::SetNextItemWidth(fieldWidth);
            // The flags only filter keys: CharsDecimal still lets "1.5" through, so GMArgs decides
            // what counts as a number.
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
        // Run with a copy: a command may change the panel's own field texts.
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

}  // namespace Quarn::GM
