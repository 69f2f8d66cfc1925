/*
 * Joins "Lang_" and the member name; an out-of-range value gives "Lang_Unknown".
 */
#include "framework/localisation/LanguageHelper.h"

std::string LanguageHelper::GetLangKey(SystemLanguage lang) {
    return "Lang_" + std::string(SystemLanguageName(lang));
}
