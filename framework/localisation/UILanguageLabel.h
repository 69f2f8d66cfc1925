// Keeps the text label on its scene object in the current language: refreshed
// when switched on and at every language change.
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

// A text label of another kind than the UI toolkit's text and the world's text
// renderer (both of which the label writes to directly) implements this to be
// kept in the current language.
class ILanguageTextLabel {
public:
    virtual ~ILanguageTextLabel() = default;
    virtual void SetLabelText(const std::string& text) = 0;
};

class UILanguageLabel : public engine::Component {
public:
    UILanguageLabel() = default;
    UILanguageLabel(const UILanguageLabel& o)
        : engine::Component(o), key(o.key), keepUntilChosen(o.keepUntilChosen) {}

    // Designer field: the language key to show.
    std::string key;
    // Designer field: while no language is chosen yet (the loading page,
    // before the settings are read) the label keeps the text it was given
    // instead of showing the bare key.
    bool keepUntilChosen = false;

    void ReadFields(engine::FieldReader& reader) override;
    void OnEnable() override;
    void OnDisable() override;
    void Refresh();

    // Puts a label for `key` on the text's object (or sets the key of the one
    // there) and shows the key's text at once. For pages built in code.
    static UILanguageLabel* Bind(engine::GameObject* textObject, const std::string& key);

private:
    engine::WeakRef<engine::Component> m_labelComponent;
    ILanguageTextLabel* _tmp = nullptr;
};

namespace LocalisationStartup {
// Component types of localisation by name, for templates and scenes; also
// hooks LanguageUtil::Reset into engine::ResetForTests().
void RegisterComponents();
}
