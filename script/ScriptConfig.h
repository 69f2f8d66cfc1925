// Instruction scripts: small line-oriented programs kept as text assets, all
// gathered in the text-asset list "ScriptConfig" and compiled once at loading.
//
// The text: lines separated by "\n", each trimmed (a "\r" disappears); blank
// lines and lines starting with "#" are skipped and take no number. The first
// remaining line is the script's name, the second its start condition (one
// expression), every further one an instruction: a keyword, then after the
// first space the arguments, split at every "," into expressions. The block
// keywords If / Else / EndIf and Loop / EndLoop are rewritten into the jumps
// IfNotGoTo and GoTo, so the runner sees a flat list of lines numbered from 0.
// A block keyword out of place (a second Else, an EndIf or EndLoop without
// its opener, a block never closed, an If or Loop without a condition, a
// condition with a comma) is a compile error naming its line. Unknown
// keywords compile and fail when the runner reaches them.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "framework/ui/E_UIPageType.h"
#include "script/ParseResult.h"

struct NamedTextAsset;

// A compile error: the message as the compiler words it and the line of the
// script text it was found on (counted from 1; 0 when it belongs to no line).
// what() is "line N: message".
class ScriptCompileError : public std::runtime_error {
public:
    ScriptCompileError(std::string message, int32_t line);
    const std::string& Message() const { return m_message; }
    int32_t Line() const { return m_line; }

private:
    std::string m_message;
    int32_t m_line = 0;
};

// One compiled line: its keyword (the name of the handler that runs it) and
// its argument expressions, in order.
class Instruction {
public:
    Instruction(std::string key, std::vector<ParseResult> params, int32_t textLine)
        : key(std::move(key)), params(std::move(params)), textLine(textLine) {}

    const std::string& Key() const { return key; }
    const std::vector<ParseResult>& Params() const { return params; }
    // The line of the script text it came from (from 1), for messages.
    int32_t TextLine() const { return textLine; }

    // The valid lines from `start` on, split, block keywords rewritten and
    // every line compiled. `firstTextLine` is the text line number of
    // lines[0]. Throws ScriptCompileError.
    static std::vector<Instruction> ParseList(const std::vector<std::string_view>& lines, size_t start,
                                              int32_t firstTextLine = 1);
    static std::vector<Instruction> ParseList(std::string_view code);

private:
    std::string key;
    std::vector<ParseResult> params;
    int32_t textLine = 0;
};

class ScriptConfig {
public:
    ScriptConfig() = default;
    // From a name, a condition and the instruction lines as separate texts.
    ScriptConfig(std::string_view name, std::string_view condition, std::string_view instructions);

    const std::string& Key() const { return key; }
    const ParseResult& Condition() const { return cond; }
    const std::vector<Instruction>& Action() const { return act; }

    // Compiles one script text into target (or a new record) and returns it.
    // Throws ScriptCompileError ("脚本一行都没有", "脚本名称文本不合法",
    // "脚本条件文本不合法", the block errors, the expression reader's errors).
    static std::shared_ptr<ScriptConfig> Parse(std::string_view code, std::shared_ptr<ScriptConfig> target = nullptr);

private:
    std::string key;
    ParseResult cond;
    std::vector<Instruction> act;
};

class ScriptUtil {
public:
    static constexpr const char* k_ScriptConfigLabel = "ScriptConfig";

    using Registry = std::map<std::string, std::shared_ptr<const ScriptConfig>>;
    // Compiled scripts by the name of the text asset they came from.
    static Registry& ScriptConfigs();

    // Loads the list "ScriptConfig" and compiles its texts in list order into
    // the registry (emptied first), then onComplete runs. A compile error or
    // a second text of one name stops there: the scripts before it stay in
    // the registry, it and the ones after it are left out, the error is
    // logged and told to onFailed with a text naming the script and line,
    // and onComplete is not called. A list that cannot be loaded is told the
    // same way.
    static void Prewarm(std::function<void()> onComplete, std::function<void(const std::string&)> onFailed = {});

    // Compiles the list in order into `into`; at the first failure throws
    // std::runtime_error with "<name>: line N: message" (or "<name>: two
    // scripts of that name"), the scripts before it added.
    static void CompileInto(const std::vector<NamedTextAsset>& list, Registry& into);
    // The same into a new registry.
    static Registry CompileList(const std::vector<NamedTextAsset>& list);

    static bool TryGetConfig(const std::string& key, std::shared_ptr<const ScriptConfig>& config);
    static std::shared_ptr<const ScriptConfig> GetConfig(const std::string& key);

    // From index i on, trims each line and moves i past it; the first valid
    // line, or nothing when none is left.
    static std::optional<std::string_view> GetNextValidLine(const std::vector<std::string_view>& lines, size_t& i);
    // Not empty and not starting with "#" (the line is trimmed already).
    static bool TrimLineIsValid(std::string_view line);
    // "Close_" followed by the page type's name (its number when it has none).
    static std::string GetPageCloseTag(E_UIPageType page);

    // White space trimmed at both ends.
    static std::string_view Trim(std::string_view line);
    // The text split at every "\n" (a leading byte-order mark dropped).
    static std::vector<std::string_view> SplitLines(std::string_view code);

    // Tests: empty the registry.
    static void Clear() { ScriptConfigs().clear(); }
};
