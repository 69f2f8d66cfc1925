/*
 * Switches the dot child from one key's state. The key setter, OnEnable and the event handler all
 * go through Refresh, which asks the module for the current state.
 */
#include "player/ui/UIRedPoint.h"

#include "engine/assets/FieldReader.h"
#include "framework/events/EventModule.h"
#include "player/progression/GameModule_RedPoint.h"
#include "player/ui/PageWidgets.h"

void UIRedPoint::ReadFields(engine::FieldReader& reader) {
    reader.Read("key", key);
    reader.Read("red", m_redName);
}

void UIRedPoint::Awake() {
    // A dot assigned beforehand is kept; the name is only the fallback.
    if (!red.Get()) red = pagewidgets::FindObject(gameObject(), m_redName);
}

void UIRedPoint::Key(const std::string& value) {
    if (value == key) return;
    key = value;
    Refresh();
}

void UIRedPoint::Refresh() {
    if (key.empty()) return;
    engine::GameObject* dot = red.Get();
    if (dot == nullptr) return;
    GameModule_RedPoint* module = GameModule_RedPoint::Instance();
    // Without a module the dot is hidden.
    dot->SetActive(module != nullptr && module->GetRed(key));
}

void UIRedPoint::OnEnable() {
    // Changes broadcast while disabled were not heard, so the state is fetched again here.
    Refresh();
    if (!m_listening) {
        EventModule::AddListener<E_GameEvent::RefreshRed, &UIRedPoint::OnRefreshRed>(this);
        m_listening = true;
    }
}

void UIRedPoint::OnDisable() {
    if (!m_listening) return;
    EventModule::RemoveListener<E_GameEvent::RefreshRed, &UIRedPoint::OnRefreshRed>(this);
    m_listening = false;
}

void UIRedPoint::OnRefreshRed(const std::string& changedKey) {
    if (changedKey == key) Refresh();
}
