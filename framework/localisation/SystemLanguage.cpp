/*
 * Gives a language value its name by using the value as an index into a fixed table.
 */
#include "framework/localisation/SystemLanguage.h"

#include <array>

std::string_view SystemLanguageName(SystemLanguage language) {
    // The order must match the enumeration's values: 10 gives "English" and 40 gives
    // "ChineseSimplified".
    static constexpr std::array<std::string_view, 43> kNames = {
        "Afrikaans", "Arabic", "Basque", "Belarusian", "Bulgarian", "Catalan", "Chinese", "Czech",
        "Danish", "Dutch", "English", "Estonian", "Faroese", "Finnish", "French", "German", "Greek",
        "Hebrew", "Hungarian", "Icelandic", "Indonesian", "Italian", "Japanese", "Korean", "Latvian",
        "Lithuanian", "Norwegian", "Polish", "Portuguese", "Romanian", "Russian", "SerboCroatian",
        "Slovak", "Slovenian", "Spanish", "Swedish", "Thai", "Turkish", "Ukrainian", "Vietnamese",
        "ChineseSimplified", "ChineseTraditional", "Unknown"};
    auto i = static_cast<int>(language);
    // The check is done on a signed int, so negative values are caught before the cast to size_t.
    if (i < 0 || i >= static_cast<int>(kNames.size())) return "Unknown";
    return kNames[static_cast<size_t>(i)];
}
