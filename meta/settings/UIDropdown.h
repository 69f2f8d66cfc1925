// A drop-down list: a caption button showing the chosen option and, while
// open, a list of option buttons made from a template child. Choosing an
// option closes the list, shows it in the caption and reports its index.
//
// Template layout (children by name): "Label" (caption text), "Template"
// (an inactive option: a UITweenButton with a "Label" text below it), and the
// list object "List" holding the options while open.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UIEvent.h"

class UITweenButton;

class UIDropdown : public engine::Component {
public:
    UIDropdown() = default;
    UIDropdown(const UIDropdown& o) : engine::Component(o) {}

    engine::UIEvent<int> onValueChanged;

    void AddOptions(const std::vector<std::string>& texts);
    void ClearOptions();
    const std::vector<std::string>& options() const { return m_options; }
    // Texts of the options in place (a language change), keeping the choice.
    void SetOptionText(int index, const std::string& text);
    int value() const { return m_value; }
    // Sets the choice and the caption; reports it when it changes.
    void SetValue(int index);
    void SetValueWithoutNotify(int index);
    bool IsExpanded() const { return m_expanded; }
    void Show();
    void Hide();
    // The option buttons while the list is open (for tests and the view).
    std::vector<UITweenButton*> OptionButtons() const;

    void Awake() override;

private:
    void Set(int index, bool notify);
    void RefreshCaption();
    void Toggle();
    engine::Text* m_label = nullptr;
    engine::GameObject* m_template = nullptr;
    engine::GameObject* m_list = nullptr;
    std::vector<std::string> m_options;
    std::vector<engine::WeakRef<engine::GameObject>> m_items;
    int m_value = 0;
    bool m_expanded = false;
};
