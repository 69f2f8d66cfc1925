/*
 * Connects small widgets to the settings record, the language events and the page system. The
 * toggle reads its switch from the record each time it is enabled and writes a change straight
 * back, so it keeps no copy of the setting. The label takes its text when enabled and listens for
 * language changes only until it is disabled.
 */
#include "meta/settings/SettingsWidgets.h"

#include "engine/assets/FieldReader.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Graphic.h"
#include "framework/core/World.h"
#include "framework/events/EventModule.h"
#include "framework/localisation/LanguageUtil.h"
#include "framework/ui/UIButtons.h"
#include "framework/ui/UIModule.h"
#include "meta/settings/LangSettingView.h"
#include "meta/settings/UIDropdown.h"
#include "meta/settings/UISettingPage.h"
#include "player/save/SaveDataModule.h"

void SettingBtn::Start() {
    btnSetting = gameObject()->GetComponent<UITweenButton>();
    if (btnSetting == nullptr) return;
    btnSetting->onClick().RemoveAllListeners();
    btnSetting->onClick().AddListener([this] { OpenSettings().Forget(); });
}

engine::Task<void> SettingBtn::OpenSettings() {
    UIModule* ui = UIModule::Instance();
    if (ui == nullptr) co_return;
    // The battle waits while the page loads; the page then holds its own pause.
    const bool paused = SettingsGame::PauseBattle();
    co_await ui->OpenPage(E_UIPageType::UI_SettingPage, true);
    // Resumes only if this call did the pausing, and only after the page is open, so the battle
    // does not run in the gap between the two pauses.
    if (paused) SettingsGame::ResumeBattle();
}

void SettingView::ReadFields(engine::FieldReader& reader) {
    int t = static_cast<int>(u_type);
    reader.Read("u_type", t);
    // Only 0 to 2 name a type; a value such as 3 leaves u_type as it was.
    if (t >= 0 && t <= 2) u_type = static_cast<Type>(t);
}

void SettingView::OnEnable() {
    // Looked up here as well as in Start(), so neither method depends on the other having run
    // first.
    if (u_toggle == nullptr) u_toggle = gameObject()->GetComponent<engine::Toggle>();
    const SettingSaveData* s = SaveDataModule::SettingSave();
    if (u_toggle == nullptr || s == nullptr) return;
    bool on = u_type == Type::Music ? s->enableMusic : u_type == Type::Sound ? s->enableSound : s->enableVibrate;
    // No notification, or showing the stored value would run OnToggle() and write the record
    // again.
    u_toggle->SetIsOnWithoutNotify(on);
}

void SettingView::Start() {
    if (u_toggle == nullptr) u_toggle = gameObject()->GetComponent<engine::Toggle>();
    if (u_toggle == nullptr || m_bound) return;
    // Keeps a repeated Start() from adding a second listener. The copy constructor does not carry
    // the flag over, so a cloned widget binds its own toggle.
    m_bound = true;
    u_toggle->onValueChanged.AddListener([this](bool on) { OnToggle(on); });
}

void SettingView::OnToggle(bool on) {
    SettingSaveData* s = SaveDataModule::SettingSave();
    if (s == nullptr) return;
    switch (u_type) {
        case Type::Vibrate: s->enableVibrate = on; break;
        case Type::Sound: s->enableSound = on; break;
        case Type::Music: s->enableMusic = on; break;
    }
    // Applies the sound switches and writes the record at once.
    s->SaveData();
}

void UILangText::ReadFields(engine::FieldReader& reader) { reader.Read("key", key); }

void UILangText::OnEnable() {
    // Refreshed before listening, because the language may have changed while the label was
    // disabled.
    Refresh();
    EventModule::AddListener<E_GameEvent::LanguageChange, &UILangText::Refresh>(this);
}

void UILangText::OnDisable() { EventModule::RemoveListener<E_GameEvent::LanguageChange, &UILangText::Refresh>(this); }

void UILangText::Refresh() {
    if (auto* t = gameObject()->GetComponent<engine::Text>()) t->SetText(LanguageUtil::GetText(key));
}

void MetaSettings::RegisterComponents() {
    engine::RegisterComponentType<UISettingPage>("UISettingPage");
    engine::RegisterComponentType<SettingBtn>("SettingBtn");
    engine::RegisterComponentType<SettingView>("SettingView");
    engine::RegisterComponentType<LangSettingView>("LangSettingView");
    engine::RegisterComponentType<UIDropdown>("UIDropdown");
    engine::RegisterComponentType<UILangText>("UILangText");
}
