/*
 * Looks up texts in one column of the language table and shortens large numbers with a language's
 * own units. The BaseLanguageSystem constructor binds the tables, the column and the number row
 * once, so later lookups only search the map. A key without a row comes back as itself,
 * unformatted.
 */
#include "framework/localisation/LanguageSystem.h"

#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include "framework/core/DataTableModule.h"

std::string LanguageSystem::GetFormatNum(float num) const {
    for (size_t i = numbers.size(); i-- > 0;) {
        float threshold = static_cast<float>(numbers[i]);
        if (std::fabs(num) >= threshold) {
            // Floor cuts to one decimal instead of rounding: with threshold 1000, 1999 becomes
            // 19.99, then 19, then "1.9K". Negative numbers move away from zero, so -1550 gives
            // "-1.6K".
            float value = std::floor(num / threshold * 10.0f) / 10.0f;
            return FloatText(value) + (i < texts.size() ? texts[i] : std::string());
        }
    }
    // With the default thresholds only values between -1 and 1 get here: 0.5 gives "0" and -0.5
    // gives "-1".
    return FloatText(std::floor(num));
}

DefaultLanguageSystem::DefaultLanguageSystem() {
    numbers = {1, 1000, 1000000, 1000000000};
    texts = {"", "K", "M", "B"};
}

BaseLanguageSystem::BaseLanguageSystem(const char* numberRow, std::string cfg::LanguageConfig::*column)
    : m_tables(DataTableModule::TablesShared()), m_column(column) {
    if (!m_tables) throw std::runtime_error("the configuration tables are not loaded: no language table");
    dictionary = &m_tables->TblLanguage.DataMap();
    const cfg::LangNumConfig* row = m_tables->TblLangNum.GetOrDefault(numberRow);
    if (!row) throw std::runtime_error(std::string("tbl_tbllangnum has no row ") + numberRow);
    numbers.assign(row->NumList.begin(), row->NumList.end());
    texts = row->TextList;
}

const cfg::LanguageConfig* BaseLanguageSystem::Find(const std::string& key) const {
    auto it = dictionary->find(key);
    return it == dictionary->end() ? nullptr : it->second;
}

std::string BaseLanguageSystem::GetText(const std::string& key) const {
    const cfg::LanguageConfig* row = Find(key);
    // The member pointer picks this language's column; an empty cell gives empty text, not the
    // key.
    return row ? row->*m_column : key;
}

std::string BaseLanguageSystem::GetFormatText(const std::string& key, const LangArg& arg1) const {
    const cfg::LanguageConfig* row = Find(key);
    return row ? FormatText(row->*m_column, {arg1}) : key;
}

std::string BaseLanguageSystem::GetFormatText(const std::string& key, const LangArg& arg1,
                                              const LangArg& arg2) const {
    const cfg::LanguageConfig* row = Find(key);
    return row ? FormatText(row->*m_column, {arg1, arg2}) : key;
}
