// The front end every text of the game goes through: the current language
// system, chosen by the saved language.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "framework/localisation/LanguageSystem.h"
#include "framework/localisation/SystemLanguage.h"

class LanguageUtil {
public:
    // The settings document's selectedLanguage. Throws std::logic_error while
    // the settings document is not loaded.
    static SystemLanguage CurLanguage();
    // Builds the system of `value` (Chinese and ChineseSimplified: ZHCN,
    // ChineseTraditional: ZHHK, every other: EN) and broadcasts LanguageChange.
    // The current system is released first; when the new one cannot be built
    // (tables or number row missing) this throws, the old system stays in
    // place and nothing is broadcast. The caller stores the choice.
    static void SetCurLanguage(SystemLanguage value);

    static std::string GetText(const std::string& key);
    static std::string GetFormatText(const std::string& key, const LangArg& arg1);
    static std::string GetFormatText(const std::string& key, const LangArg& arg1, const LangArg& arg2);
    static std::string GetFormatNum(int num);

    // Whether a language has been chosen (a table-backed system is in place):
    // before that every key answers itself.
    static bool IsChosen();
    static const LanguageSystem& System();
    // Changes whenever the language system is replaced, so a text made with
    // the old one (a formatted number) can be kept until then.
    static uint64_t Generation();
    // Back to the default system (tests).
    static void Reset();
};
