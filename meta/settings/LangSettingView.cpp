/*
 * Keeps a drop-down and the current language in step. The position in the languages list is the
 * link between them: options are added, selected and re-texted by that index, and a choice is
 * turned back into a language with it. Choosing stores the language first and then switches to it,
 * while the LanguageChange event brings new option texts.
 */
#include "meta/settings/LangSettingView.h"

#include <algorithm>
#include <stdexcept>

#include "engine/core/GameObject.h"
#include "framework/events/EventModule.h"
#include "framework/localisation/LanguageHelper.h"
#include "framework/localisation/LanguageUtil.h"
#include "meta/settings/UIDropdown.h"
#include "player/save/SaveDataModule.h"

void LangSettingView::Start() {
    dropdownLang = gameObject()->GetComponentInChildren<UIDropdown>(true);
    if (dropdownLang == nullptr) return;
    std::vector<std::string> texts;
    for (SystemLanguage l : languages) texts.push_back(LanguageUtil::GetText(LanguageHelper::GetLangKey(l)));
    dropdownLang->AddOptions(texts);
    try {
        auto it = std::find(languages.begin(), languages.end(), LanguageUtil::CurLanguage());
        // Set without notifying, so showing the stored choice does not save it again. A language
        // outside the list leaves the selection alone.
        if (it != languages.end()) dropdownLang->SetValueWithoutNotify(static_cast<int>(it - languages.begin()));
    } catch (const std::logic_error&) {
        // No settings record yet: the first option stays shown.
    }
    dropdownLang->onValueChanged.RemoveAllListeners();
    dropdownLang->onValueChanged.AddListener([this](int index) { OnSelect(index); });
    EventModule::AddListener<E_GameEvent::LanguageChange, &LangSettingView::Retext>(this);
}

// Pairs with the registration in Start(), so the event no longer reaches a destroyed view.
void LangSettingView::OnDestroy() { EventModule::RemoveListener<E_GameEvent::LanguageChange, &LangSettingView::Retext>(this); }

void LangSettingView::OnSelect(int index) {
    if (index < 0 || index >= static_cast<int>(languages.size())) return;
    SystemLanguage chosen = languages[index];
    // Without a settings record the language still changes, but the choice is not stored.
    if (SettingSaveData* s = SaveDataModule::SettingSave()) {
        s->selectedLanguage = static_cast<int32_t>(chosen);
        s->SaveData();
    }
    LanguageUtil::SetCurLanguage(chosen);
}

void LangSettingView::Retext() {
    if (dropdownLang == nullptr) return;
    for (int i = 0; i < static_cast<int>(languages.size()); ++i)
        dropdownLang->SetOptionText(i, LanguageUtil::GetText(LanguageHelper::GetLangKey(languages[i])));
}
