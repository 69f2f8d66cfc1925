/*
 * Picks one of a row's two texts by a language number and turns its written line-break marks into
 * real line breaks.
 */
#include "player/save/LocalizationManager.h"

#include "framework/localisation/SystemLanguage.h"
#include "player/save/PlayerHooks.h"
#include "player/save/SaveDataModule.h"

std::string LocalizationManager::GetTextByLanguage(const cfg::LanguageConfig& config) {
    int language = DeviceLanguageFromLocale();
    if (SaveDataModule::GameSave() && SaveDataModule::SettingSave()) language = SaveDataModule::SettingSave()->selectedLanguage;
    const auto lang = static_cast<SystemLanguage>(language);
    const bool chinese = lang == SystemLanguage::Chinese || lang == SystemLanguage::ChineseSimplified ||
                         lang == SystemLanguage::ChineseTraditional;
    std::string text = chinese ? config.ZHCN : config.EN;
    // The search resumes after each inserted break. Typed as four characters, a\nb comes out as
    // three: a, the break, b.
    for (size_t pos = 0; (pos = text.find("\\n", pos)) != std::string::npos; ++pos) text.replace(pos, 2, "\n");
    return text;
}
