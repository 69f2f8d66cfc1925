// Composite formatting of designer texts: "{0}", "{1}" ... are replaced by the
// argument texts, "{{" and "}}" stand for single braces. Never throws: a
// placeholder without a matching argument, or a malformed one, is left as
// written and the text is logged once.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>

// The general text of a float: up to seven significant digits, no trailing zeros.
std::string FloatText(float value);

// One format argument turned into its text.
class LangArg {
public:
    LangArg(std::string text) : m_text(std::move(text)) {}  // NOLINT: implicit by design
    LangArg(std::string_view text) : m_text(text) {}         // NOLINT
    LangArg(const char* text) : m_text(text ? text : "") {}  // NOLINT
    LangArg(bool v) : m_text(v ? "True" : "False") {}        // NOLINT
    LangArg(float v) : m_text(FloatText(v)) {}               // NOLINT
    LangArg(double v) : m_text(FloatText(static_cast<float>(v))) {}  // NOLINT
    template <class I, std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, bool>, int> = 0>
    LangArg(I v) : m_text(std::to_string(v)) {}  // NOLINT
    const std::string& Text() const { return m_text; }

private:
    std::string m_text;
};

std::string FormatText(std::string_view format, std::initializer_list<LangArg> args);
