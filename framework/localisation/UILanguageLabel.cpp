/*
 * Writes the text of a language key into the text component that shares its object. Enabling
 * refreshes at once and starts listening for LanguageChange, and disabling stops listening, so a
 * label that was off catches up when it is enabled again. These paths and Bind all end in Refresh,
 * which tries the engine's two text kinds before searching for an ILanguageTextLabel and keeping
 * it for later calls.
 */
#include "framework/localisation/UILanguageLabel.h"

#include "engine/assets/FieldReader.h"
#include "engine/render/Renderers.h"
#include "engine/ui/Graphic.h"
#include "framework/events/EventModule.h"
#include "framework/localisation/LanguageUtil.h"

void UILanguageLabel::ReadFields(engine::FieldReader& reader) {
    reader.Read("key", key);
    reader.Read("keepUntilChosen", keepUntilChosen);
}

void UILanguageLabel::OnEnable() {
    Refresh();
    EventModule::AddListener<E_GameEvent::LanguageChange, &UILanguageLabel::Refresh>(this);
}

void UILanguageLabel::OnDisable() {
    EventModule::RemoveListener<E_GameEvent::LanguageChange, &UILanguageLabel::Refresh>(this);
}

void UILanguageLabel::Refresh() {
    if (keepUntilChosen && !LanguageUtil::IsChosen()) return;
    const std::string text = LanguageUtil::GetText(key);
    // The UI toolkit's text and the world's text renderer first, then any
    // other label kind.
    if (auto* t = gameObject()->GetComponent<engine::Text>()) {
        if (t->text() != text) t->SetText(text);
        return;
    }
    if (auto* r = gameObject()->GetComponent<engine::TextRenderer>()) {
        r->text = text;
        return;
    }
    // The weak reference guards the raw interface pointer: when the component is gone, _tmp is
    // dropped and searched for again.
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
    if (m_labelComponent && _tmp) _tmp->SetLabelText(text);
}

UILanguageLabel* UILanguageLabel::Bind(engine::GameObject* textObject, const std::string& key) {
    if (!textObject) return nullptr;
    UILanguageLabel* label = textObject->GetOrAddComponent<UILanguageLabel>();
    label->key = key;
    // A refresh run by enabling inside GetOrAddComponent would have used the earlier key, so the
    // new one needs its own.
    label->Refresh();
    return label;
}

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Engine.h"

void LocalisationStartup::RegisterComponents() {
    // Repeated calls must not add the reset hook twice.
    static bool hooked = false;
    if (!hooked) {
        hooked = true;
        // engine::ResetForTests() puts the default language system back too.
        engine::Engine::AddResetHook("localisation", [] { LanguageUtil::Reset(); });
    }
    engine::RegisterComponentType<UILanguageLabel>("UILanguageLabel");
}
