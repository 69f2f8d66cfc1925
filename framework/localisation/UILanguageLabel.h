// Keeps the text label on its scene object in the current language: refreshed
// when switched on and at every language change.
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

// What UILanguageLabel writes to: the text label of its scene object.
// STAND-IN for the UI toolkit's text component, which implements this
// interface once it exists (or this label is pointed at it).
class ILanguageTextLabel {
public:
    virtual ~ILanguageTextLabel() = default;
    virtual void SetLabelText(const std::string& text) = 0;
};

class UILanguageLabel : public engine::Component {
public:
    UILanguageLabel() = default;
    UILanguageLabel(const UILanguageLabel& o) : engine::Component(o), key(o.key) {}

    // Designer field: the language key to show.
    std::string key;

    void ReadFields(engine::FieldReader& reader) override;
    void OnEnable() override;
    void OnDisable() override;
    void Refresh();

private:
    engine::WeakRef<engine::Component> m_labelComponent;
    ILanguageTextLabel* _tmp = nullptr;
};

namespace LocalisationStartup {
// Component types of localisation by name, for templates and scenes; also
// hooks LanguageUtil::Reset into engine::ResetForTests().
void RegisterComponents();
}
