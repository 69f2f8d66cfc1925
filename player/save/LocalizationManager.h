// The text of a language row in the player's language: the settings
// record's selected language once the player and settings records exist,
// else the device's; any Chinese picks the row's ZH_CN text, every other
// language its EN text. A written "\n" (backslash and n) becomes a line break.
#pragma once

#include <string>

#include "config/records/LanguageConfig.h"

class LocalizationManager {
public:
    static std::string GetTextByLanguage(const cfg::LanguageConfig& config);
};
