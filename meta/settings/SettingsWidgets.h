// The small settings widgets: the settings button (opens page 103 with the
// battle held while the page opens), the toggle of one setting, and a text
// label kept in the current language.
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Task.h"
#include "engine/ui/Selectable.h"

class UITweenButton;

class SettingBtn : public engine::Component {
public:
    SettingBtn() = default;
    SettingBtn(const SettingBtn& o) : engine::Component(o) {}
    UITweenButton* btnSetting = nullptr;
    void Start() override;
    // Pauses a running battle, opens the settings page, waits until it is
    // open, then removes its own pause (the page holds one of its own).
    engine::Task<void> OpenSettings();
};

class SettingView : public engine::Component {
public:
    enum class Type : int { Music = 0, Sound = 1, Vibrate = 2 };
    SettingView() = default;
    SettingView(const SettingView& o) : engine::Component(o), u_type(o.u_type) {}
    engine::Toggle* u_toggle = nullptr;
    Type u_type = Type::Music;
    void Start() override;
    void OnEnable() override;
    void ReadFields(engine::FieldReader& reader) override;
    void OnToggle(bool on);

private:
    bool m_bound = false;
};

// The text of a language key on the object's text component, refreshed when
// enabled and at every language change.
class UILangText : public engine::Component {
public:
    UILangText() = default;
    UILangText(const UILangText& o) : engine::Component(o), key(o.key) {}
    std::string key;
    void OnEnable() override;
    void OnDisable() override;
    void Refresh();
    void ReadFields(engine::FieldReader& reader) override;
};

namespace MetaSettings {
// Component types of the settings page and its widgets, for templates.
void RegisterComponents();
}  // namespace MetaSettings
