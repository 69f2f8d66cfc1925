#include "framework/localisation/UILanguageLabel.h"

#include "engine/assets/FieldReader.h"
#include "framework/events/EventModule.h"
#include "framework/localisation/LanguageUtil.h"

void UILanguageLabel::ReadFields(engine::FieldReader& reader) { reader.Read("key", key); }

void UILanguageLabel::OnEnable() {
    Refresh();
    EventModule::AddListener<E_GameEvent::LanguageChange, &UILanguageLabel::Refresh>(this);
}

void UILanguageLabel::OnDisable() {
    EventModule::RemoveListener<E_GameEvent::LanguageChange, &UILanguageLabel::Refresh>(this);
}

void UILanguageLabel::Refresh() {
    if (!m_labelComponent) {
        _tmp = nullptr;
        for (engine::Component* c : gameObject()->components()) {
            if (auto* label = dynamic_cast<ILanguageTextLabel*>(c); label && !c->IsDestroyed()) {
                m_labelComponent = c;
                _tmp = label;
                break;
            }
        }
    }
    if (m_labelComponent && _tmp) _tmp->SetLabelText(LanguageUtil::GetText(key));
}

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Engine.h"

void LocalisationStartup::RegisterComponents() {
    static bool hooked = false;
    if (!hooked) {
        hooked = true;
        // engine::ResetForTests() puts the default language system back too.
        engine::Engine::AddResetHook("localisation", [] { LanguageUtil::Reset(); });
    }
    engine::RegisterComponentType<UILanguageLabel>("UILanguageLabel");
}
