// Language systems: each knows which text column to read and how to
// abbreviate large numbers in its language.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <unordered_map>

#include "config/tables/Tables.h"
#include "framework/localisation/TextFormat.h"

class LanguageSystem {
public:
    virtual ~LanguageSystem() = default;
    virtual std::string GetText(const std::string& key) const = 0;
    virtual std::string GetFormatText(const std::string& key, const LangArg& arg1) const = 0;
    virtual std::string GetFormatText(const std::string& key, const LangArg& arg1, const LangArg& arg2) const = 0;
    // Walks the thresholds from the last down; at the first |num| >= threshold
    // writes floor(num / threshold * 10) / 10 and the unit; below them all,
    // floor(num).
    virtual std::string GetFormatNum(float num) const;
    virtual void OnRelease() = 0;

    const std::vector<int>& Numbers() const { return numbers; }
    const std::vector<std::string>& Texts() const { return texts; }

protected:
    std::vector<int> numbers;
    std::vector<std::string> texts;
};

// In place until a language is chosen: every key answers itself.
class DefaultLanguageSystem : public LanguageSystem {
public:
    DefaultLanguageSystem();
    std::string GetText(const std::string& key) const override { return key; }
    std::string GetFormatText(const std::string& key, const LangArg&) const override { return key; }
    std::string GetFormatText(const std::string& key, const LangArg&, const LangArg&) const override { return key; }
    void OnRelease() override {}
};

// A system over one column of the language table. Building one needs the
// tables and the language's number row; without them it throws
// std::runtime_error.
class BaseLanguageSystem : public LanguageSystem {
public:
    std::string GetText(const std::string& key) const override;
    std::string GetFormatText(const std::string& key, const LangArg& arg1) const override;
    std::string GetFormatText(const std::string& key, const LangArg& arg1, const LangArg& arg2) const override;
    void OnRelease() override {}

    using Dictionary = std::unordered_map<std::string, const cfg::LanguageConfig*>;

protected:
    BaseLanguageSystem(const char* numberRow, std::string cfg::LanguageConfig::*column);
    const cfg::LanguageConfig* Find(const std::string& key) const;

    std::shared_ptr<const cfg::Tables> m_tables;  // keeps the map alive
    const Dictionary* dictionary = nullptr;       // TblLanguage.DataMap
    std::string cfg::LanguageConfig::*m_column;
};

class LanguageSystemZHCN : public BaseLanguageSystem {
public:
    LanguageSystemZHCN() : BaseLanguageSystem("ZH_CN", &cfg::LanguageConfig::ZHCN) {}
};
class LanguageSystemZHHK : public BaseLanguageSystem {
public:
    LanguageSystemZHHK() : BaseLanguageSystem("ZH_HK", &cfg::LanguageConfig::ZHHK) {}
};
class LanguageSystemEN : public BaseLanguageSystem {
public:
    LanguageSystemEN() : BaseLanguageSystem("EN", &cfg::LanguageConfig::EN) {}
};
