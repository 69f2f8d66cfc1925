// What localisation reads from its neighbours, in one place:
//  - the language rows: the text table (key -> the three columns) and the
//    number-abbreviation row of a language code;
//  - the language saved in the settings document.
//
// STAND-IN for the configuration tables (TblLanguage / TblLangNum of
// DataTableModule.Tables) and for the settings document of the save module:
// until those land, the rows are handed in with LanguageTables::Set and the
// saved language with LanguageSettings::Set (the loading steps, or a test).
// When they land, these functions read DataTableModule::Tables and
// SaveDataModule::SettingSave instead and nothing else in localisation changes.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <optional>
#include <vector>

#include "framework/localisation/SystemLanguage.h"

struct LanguageConfig {
    std::string Id;
    std::string ZHCN;
    std::string ZHHK;
    std::string EN;
};

struct LangNumConfig {
    std::string Lang;
    std::vector<int> NumList;           // ascending thresholds
    std::vector<std::string> TextList;  // unit text of each threshold
};

using LanguageDataMap = std::unordered_map<std::string, LanguageConfig>;

class LanguageTables {
public:
    // The language map, or null while the tables are not built.
    static std::shared_ptr<const LanguageDataMap> Dictionary();
    // The number row of a language code ("ZH_CN", "ZH_HK", "EN"), or null.
    static const LangNumConfig* NumberRow(std::string_view lang);

    // Publishes the built rows (the tables never change afterwards).
    static void Set(LanguageDataMap texts, std::vector<LangNumConfig> numberRows);
    // Back to "not built" (tests).
    static void Reset();
};

class LanguageSettings {
public:
    // The settings document's selectedLanguage; empty while it is not loaded.
    static std::optional<SystemLanguage> SelectedLanguage();
    static void Set(std::optional<SystemLanguage> language);
};
