/*
 * Keeps the language rows and the saved language in one process-wide store, which the setters fill
 * and the getters read.
 */
#include "framework/localisation/LocalisationStandIns.h"

namespace {
struct Store {
    std::shared_ptr<const LanguageDataMap> texts;
    std::vector<LangNumConfig> rows;
    std::optional<SystemLanguage> language;
};
Store& TheStore() {
    static Store s;
    return s;
}
}  // namespace

std::shared_ptr<const LanguageDataMap> LanguageTables::Dictionary() { return TheStore().texts; }

// The result points into the stored rows, so it must not be kept across Set or Reset.
const LangNumConfig* LanguageTables::NumberRow(std::string_view lang) {
    if (!TheStore().texts) return nullptr;
    for (const LangNumConfig& r : TheStore().rows)
        if (r.Lang == lang) return &r;
    return nullptr;
}

void LanguageTables::Set(LanguageDataMap texts, std::vector<LangNumConfig> numberRows) {
    // Makes a new map instead of changing the old one, so callers still holding the earlier
    // dictionary can go on reading it.
    TheStore().texts = std::make_shared<const LanguageDataMap>(std::move(texts));
    TheStore().rows = std::move(numberRows);
}

// Clears the tables only; the saved language stays.
void LanguageTables::Reset() {
    TheStore().texts.reset();
    TheStore().rows.clear();
}

std::optional<SystemLanguage> LanguageSettings::SelectedLanguage() { return TheStore().language; }
void LanguageSettings::Set(std::optional<SystemLanguage> language) { TheStore().language = language; }
