/*
 * Turns an object's named children into a drop-down whose option buttons are cloned from a
 * template on opening and destroyed on closing. A click on the caption runs Toggle, which calls
 * Show or Hide; a click on an option closes the list and goes through SetValue to Set, which
 * updates the caption and raises the event. While the list is open, m_items runs parallel to
 * m_options, so an index means the same option in both. Awake has to run first, since it finds the
 * label, template and list.
 */
#include "meta/settings/UIDropdown.h"

#include "engine/core/Transform.h"
#include "framework/ui/UIButtons.h"

namespace {
// Searches direct children and returns the first with that name. A null root gives null, so
// lookups can be chained without checks.
engine::GameObject* Child(engine::GameObject* root, const std::string& name) {
    if (root == nullptr) return nullptr;
    engine::Transform* t = root->transform();
    for (int i = 0; i < t->childCount(); ++i)
        if (engine::GameObject* c = t->GetChild(i)->gameObject(); c->name() == name) return c;
    return nullptr;
}
engine::Text* LabelOf(engine::GameObject* go) {
    engine::GameObject* label = Child(go, "Label");
    return label ? label->GetComponent<engine::Text>() : nullptr;
}
}  // namespace

void UIDropdown::Awake() {
    m_label = LabelOf(gameObject());
    m_template = Child(gameObject(), "Template");
    m_list = Child(gameObject(), "List");
    if (m_template) m_template->SetActive(false);
    if (m_list) m_list->SetActive(false);
    if (auto* btn = gameObject()->GetComponent<UITweenButton>()) {
        btn->onClick().RemoveAllListeners();
        btn->onClick().AddListener([this] { Toggle(); });
    }
}

void UIDropdown::AddOptions(const std::vector<std::string>& texts) {
    m_options.insert(m_options.end(), texts.begin(), texts.end());
    // Show starts by closing the list, so calling it while open rebuilds the buttons with the new
    // options included.
    if (m_expanded) Show();
    RefreshCaption();
}

void UIDropdown::ClearOptions() {
    Hide();
    m_options.clear();
    m_value = 0;
    RefreshCaption();
}

void UIDropdown::SetOptionText(int index, const std::string& text) {
    if (index < 0 || index >= static_cast<int>(m_options.size())) return;
    m_options[index] = text;
    // m_items is empty while the list is closed, so this updates a button just when one exists;
    // the next Show reads the new text from m_options.
    if (index < static_cast<int>(m_items.size()))
        if (engine::GameObject* item = m_items[index].Get())
            if (engine::Text* t = LabelOf(item)) t->SetText(text);
    RefreshCaption();
}

void UIDropdown::SetValue(int index) { Set(index, true); }
void UIDropdown::SetValueWithoutNotify(int index) { Set(index, false); }

void UIDropdown::Set(int index, bool notify) {
    if (m_options.empty()) return;
    // Out-of-range indices are clamped: with 3 options, 7 becomes 2 and -4 becomes 0.
    if (index < 0) index = 0;
    if (index >= static_cast<int>(m_options.size())) index = static_cast<int>(m_options.size()) - 1;
    // Compared before m_value is overwritten; the caption is then refreshed ahead of the event, so
    // listeners find both up to date.
    bool changed = index != m_value;
    m_value = index;
    RefreshCaption();
    if (changed && notify) onValueChanged.Invoke(index);
}

void UIDropdown::RefreshCaption() {
    if (m_label == nullptr) return;
    m_label->SetText(m_value < static_cast<int>(m_options.size()) ? m_options[m_value] : std::string());
}

void UIDropdown::Toggle() {
    if (m_expanded) Hide();
    else Show();
}

void UIDropdown::Show() {
    Hide();
    if (m_template == nullptr || m_list == nullptr) return;
    for (int i = 0; i < static_cast<int>(m_options.size()); ++i) {
        engine::GameObject* item = engine::GameObject::Instantiate(*m_template, m_list->transform());
        // The template was switched off in Awake, so its clone has to be switched on.
        item->SetActive(true);
        if (engine::Text* t = LabelOf(item)) t->SetText(m_options[i]);
        if (auto* btn = item->GetComponent<UITweenButton>()) {
            btn->onClick().RemoveAllListeners();
            btn->onClick().AddListener([this, i] {
                Hide();
                SetValue(i);
            });
        }
        m_items.emplace_back(item);
    }
    m_list->SetActive(true);
    m_expanded = true;
}

void UIDropdown::Hide() {
    for (auto& item : m_items)
        if (engine::GameObject* go = item.Get()) {
            go->SetActive(false);  // gone from the list at once, destroyed at the frame's end
            engine::Destroy(go);
        }
    m_items.clear();
    if (m_list) m_list->SetActive(false);
    m_expanded = false;
}

std::vector<UITweenButton*> UIDropdown::OptionButtons() const {
    std::vector<UITweenButton*> out;
    // Items without a button are skipped, so a position here equals the option index just when all
    // items have one.
    for (const auto& item : m_items)
        if (engine::GameObject* go = item.Get())
            if (auto* b = go->GetComponent<UITweenButton>()) out.push_back(b);
    return out;
}
