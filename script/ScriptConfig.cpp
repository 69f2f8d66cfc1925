/*
 * Compiles line-oriented script text into a name, a condition and a flat instruction list, and
 * keeps the results in one shared registry. The first two valid lines become name and condition;
 * the rest are checked for block nesting, rewritten into numbered jumps and only then parsed into
 * expressions. That order matters, because the rewrites rely on the nesting check and the jump
 * targets they append are parsed like ordinary arguments. Compile errors are thrown with a text
 * line, gain the asset name when a list is compiled, and end in a log entry and a callback during
 * loading.
 */
#include "script/ScriptConfig.h"

#include <set>

#include "foundation/LogSystem.h"
#include "framework/assets/GameModule_Asset.h"
#include "framework/loading/TextAssetList.h"

// The base class is initialised before the members, so what() is built from message while it is
// still intact; only afterwards is it moved into m_message.
ScriptCompileError::ScriptCompileError(std::string message, int32_t line)
    : std::runtime_error(line > 0 ? "line " + std::to_string(line) + ": " + message : message),
      m_message(std::move(message)),
      m_line(line) {}

// ---- lines ---------------------------------------------------------------------

std::string_view ScriptUtil::Trim(std::string_view line) {
    constexpr std::string_view kSpace = " \t\r\n\v\f";
    const size_t first = line.find_first_not_of(kSpace);
    // For a blank line first is npos, and substr would throw std::out_of_range.
    if (first == std::string_view::npos) return {};
    const size_t last = line.find_last_not_of(kSpace);
    return line.substr(first, last - first + 1);
}

// The views point into the caller's text, which must outlive them. Empty lines are kept, so index
// + 1 is the text line number: "a\n\nb" gives "a", "" and "b". An empty text gives one empty line.
std::vector<std::string_view> ScriptUtil::SplitLines(std::string_view code) {
    if (code.substr(0, 3) == "\xEF\xBB\xBF") code.remove_prefix(3);
    std::vector<std::string_view> lines;
    size_t from = 0;
    for (;;) {
        const size_t nl = code.find('\n', from);
        if (nl == std::string_view::npos) {
            lines.push_back(code.substr(from));
            return lines;
        }
        lines.push_back(code.substr(from, nl - from));
        from = nl + 1;
    }
}

bool ScriptUtil::TrimLineIsValid(std::string_view line) { return !line.empty() && line.front() != '#'; }

// On success i is one past the returned line, so the next call carries on from there and i - 1 is
// the index of the line just returned.
std::optional<std::string_view> ScriptUtil::GetNextValidLine(const std::vector<std::string_view>& lines, size_t& i) {
    while (i < lines.size()) {
        std::string_view line = Trim(lines[i]);
        ++i;
        if (TrimLineIsValid(line)) return line;
    }
    return std::nullopt;
}

std::string ScriptUtil::GetPageCloseTag(E_UIPageType page) { return UIPageTypes::CloseTag(page); }

// ---- instruction lines -------------------------------------------------------------

namespace {

struct SplitLine {
    std::string key;
    std::string args;
    bool hasArgs = false;
    int32_t textLine = 0;
};

// args is taken by value, so callers can build the new text from line.args itself. textLine is
// left alone, so a rewritten line still reports its place in the script.
void SetJump(SplitLine& line, const char* keyword, std::string args) {
    line.key = keyword;
    line.args = std::move(args);
    line.hasArgs = true;
}

// The block keywords must nest: Else and EndIf close the innermost open If,
// EndLoop the innermost open Loop, and every block is closed. Checked before
// the rewrite so that a misplaced keyword never becomes a jump into the
// wrong branch.
void CheckBlocks(const std::vector<SplitLine>& lines) {
    struct Open {
        std::string key;  // "If", "Else" or "Loop"
        int32_t textLine;
    };
    std::vector<Open> open;
    for (const SplitLine& l : lines) {
        const bool opener = l.key == "If" || l.key == "Loop";
        if (opener) {
            if (!l.hasArgs || ScriptUtil::Trim(l.args).empty())
                throw ScriptCompileError("\"" + l.key + "\" without a condition", l.textLine);
            // The rewrite appends "," and the jump target to the condition, and arguments are
            // split at every comma. A comma inside the condition would push the target out of
            // second place.
            if (l.args.find(',') != std::string::npos)
                throw ScriptCompileError("the condition of \"" + l.key + "\" must not contain a \",\"", l.textLine);
            open.push_back({l.key, l.textLine});
        } else if (l.key == "Else") {
            // Tested before the general check below, which would otherwise report the second
            // "Else" as having no open "If".
            if (!open.empty() && open.back().key == "Else")
                throw ScriptCompileError("a second \"Else\" in one \"If\" block (the first is on line " +
                                             std::to_string(open.back().textLine) + ")",
                                         l.textLine);
            if (open.empty() || open.back().key != "If")
                throw ScriptCompileError("\"Else\" without an open \"If\"", l.textLine);
            // The Else replaces its If on the stack instead of being added, so a single EndIf
            // closes the whole block and a second Else can be recognised.
            open.back() = {"Else", l.textLine};
        } else if (l.key == "EndIf") {
            if (open.empty() || (open.back().key != "If" && open.back().key != "Else"))
                throw ScriptCompileError("\"EndIf\" without an open \"If\"", l.textLine);
            open.pop_back();
        } else if (l.key == "EndLoop") {
            if (open.empty() || open.back().key != "Loop")
                throw ScriptCompileError("\"EndLoop\" without an open \"Loop\"", l.textLine);
            open.pop_back();
        }
    }
    // Whatever is left was never closed; the innermost such block is the one reported.
    if (!open.empty()) {
        const Open& o = open.back();
        const bool loop = o.key == "Loop";
        throw ScriptCompileError("\"" + std::string(loop ? "Loop" : "If") + "\" is never closed by \"" +
                                     (loop ? "EndLoop" : "EndIf") + "\"",
                                 o.textLine);
    }
}

// Pass 1: If / Else / EndIf into IfNotGoTo and GoTo.
void RewriteConditionals(std::vector<SplitLine>& lines) {
    std::vector<std::pair<size_t, std::string>> stack;
    for (size_t e = 0; e < lines.size(); ++e) {
        const std::string& key = lines[e].key;
        if (key == "If" || key == "Else") {
            stack.emplace_back(e, key);
            continue;
        }
        if (key != "EndIf") continue;
        size_t target = e;
        // The EndIf turns into a jump to the line after it, which does nothing but keep the
        // numbering. When it is the last line, the target is one past the end of the list.
        SetJump(lines[e], "GoTo", std::to_string(e + 1));
        while (!stack.empty()) {
            auto [s, k] = stack.back();
            stack.pop_back();
            if (k == "Else") {
                // target still equals e only until an Else has been met. From then on it is the
                // Else's index, so a false condition lands on the first line of the Else branch.
                if (target == e) {
                    SetJump(lines[s], "GoTo", std::to_string(e + 1));
                    target = s;
                }
                continue;  // a second Else stays as it is
            }
            if (lines[s].hasArgs) SetJump(lines[s], "IfNotGoTo", lines[s].args + "," + std::to_string(target + 1));
            break;
        }
    }
}

// Pass 2: Loop / EndLoop into IfNotGoTo and GoTo.
void RewriteLoops(std::vector<SplitLine>& lines) {
    std::vector<size_t> stack;
    for (size_t e = 0; e < lines.size(); ++e) {
        if (lines[e].key == "Loop") {
            stack.push_back(e);
            continue;
        }
        if (lines[e].key != "EndLoop" || stack.empty()) continue;
        const size_t l = stack.back();
        stack.pop_back();
        if (!lines[l].hasArgs) continue;
        SetJump(lines[l], "IfNotGoTo", lines[l].args + "," + std::to_string(e + 1));
        SetJump(lines[e], "GoTo", std::to_string(l));
    }
}

// Turns the expression reader's error into a compile error that carries the script line.
ParseResult ParseAt(std::string_view text, int32_t textLine) {
    try {
        return ParseResult::Parse(text);
    } catch (const ScriptParseError& e) {
        throw ScriptCompileError(e.what(), textLine);
    }
}

}  // namespace

std::vector<Instruction> Instruction::ParseList(const std::vector<std::string_view>& lines, size_t start,
                                                int32_t firstTextLine) {
    std::vector<SplitLine> split;
    size_t i = start;
    for (;;) {
        std::optional<std::string_view> line = ScriptUtil::GetNextValidLine(lines, i);
        if (!line) break;
        // GetNextValidLine stands on the line after the one it returned.
        const size_t index = i - 1;
        SplitLine s;
        s.textLine = firstTextLine + static_cast<int32_t>(index);
        // Only a space ends the keyword; a tab would stay part of it. As the line is trimmed, args
        // is never empty when a space is found.
        const size_t space = line->find(' ');
        if (space == std::string_view::npos) {
            s.key = std::string(*line);
        } else {
            s.key = std::string(line->substr(0, space));
            s.args = std::string(line->substr(space + 1));
            s.hasArgs = true;
        }
        split.push_back(std::move(s));
    }
    // Must run before both rewrites, which pair openers and closers on separate stacks and would
    // not notice an If and a Loop that cross.
    CheckBlocks(split);
    RewriteConditionals(split);
    RewriteLoops(split);

    std::vector<Instruction> out;
    out.reserve(split.size());
    for (SplitLine& s : split) {
        std::vector<ParseResult> params;
        if (s.hasArgs) {
            std::string_view args = s.args;
            size_t from = 0;
            // Cuts at every comma, also inside brackets or quotes. "x,1" gives "x" and "1"; a
            // trailing comma gives a last, empty part that is parsed as well.
            for (;;) {
                const size_t comma = args.find(',', from);
                const std::string_view part =
                    args.substr(from, comma == std::string_view::npos ? std::string_view::npos : comma - from);
                // Block keywords are already rewritten here, so a bad If condition is logged as
                // argument 1 of "IfNotGoTo".
                try {
                    params.push_back(ParseResult::Parse(part));
                } catch (const ScriptParseError& e) {
                    // The reader's message goes on as it is; which argument failed is
                    // told on a line of its own.
                    LogUtil::Error("[Script] line " + std::to_string(s.textLine) + ": argument " +
                                   std::to_string(params.size() + 1) + " of \"" + s.key + "\" cannot be read");
                    throw ScriptCompileError(e.what(), s.textLine);
                }
                if (comma == std::string_view::npos) break;
                from = comma + 1;
            }
        }
        // The key is moved only now because the error message above still needs it.
        out.emplace_back(std::move(s.key), std::move(params), s.textLine);
    }
    return out;
}

std::vector<Instruction> Instruction::ParseList(std::string_view code) {
    return ParseList(ScriptUtil::SplitLines(code), 0, 1);
}

// ---- scripts ----------------------------------------------------------------------

ScriptConfig::ScriptConfig(std::string_view name, std::string_view condition, std::string_view instructions) {
    const std::string_view n = ScriptUtil::Trim(name);
    if (!ScriptUtil::TrimLineIsValid(n)) throw ScriptCompileError("name not valid !!! name is [" + std::string(name) + "]", 0);
    const std::string_view c = ScriptUtil::Trim(condition);
    if (!ScriptUtil::TrimLineIsValid(c))
        throw ScriptCompileError("cond not valid !!! name is [" + std::string(condition) + "]", 0);
    key = std::string(n);
    cond = ParseAt(c, 0);
    act = Instruction::ParseList(instructions);
}

std::shared_ptr<ScriptConfig> ScriptConfig::Parse(std::string_view code, std::shared_ptr<ScriptConfig> target) {
    const std::vector<std::string_view> lines = ScriptUtil::SplitLines(code);
    if (lines.empty()) throw ScriptCompileError("脚本一行都没有", 0);
    size_t i = 0;
    std::optional<std::string_view> name = ScriptUtil::GetNextValidLine(lines, i);
    if (!name) throw ScriptCompileError("脚本名称文本不合法", 0);
    std::optional<std::string_view> condition = ScriptUtil::GetNextValidLine(lines, i);
    if (!condition) throw ScriptCompileError("脚本条件文本不合法", 0);
    const int32_t conditionLine = static_cast<int32_t>(i);  // i stands on the line after it, counted from 0
    ParseResult cond = ParseAt(*condition, conditionLine);
    // i already stands behind the condition, while the 1 belongs to lines[0], so errors are
    // numbered within the whole script text.
    std::vector<Instruction> act = Instruction::ParseList(lines, i, 1);
    // target is touched only after everything has compiled, so a failure leaves a record passed in
    // by the caller unchanged.
    if (!target) target = std::make_shared<ScriptConfig>();
    target->key = std::string(*name);
    target->cond = std::move(cond);
    target->act = std::move(act);
    return target;
}

// ---- the registry -------------------------------------------------------------------

ScriptUtil::Registry& ScriptUtil::ScriptConfigs() {
    static Registry configs;
    return configs;
}

// Entries are keyed by asset name, not by the name line inside the script. Names already in the
// registry count as duplicates too.
void ScriptUtil::CompileInto(const std::vector<NamedTextAsset>& list, Registry& into) {
    for (const NamedTextAsset& text : list) {
        if (into.count(text.name)) throw std::runtime_error(text.name + ": two scripts of that name in the list");
        try {
            into.emplace(text.name, ScriptConfig::Parse(text.text));
        } catch (const ScriptCompileError& e) {
            throw std::runtime_error(text.name + ": " + e.what());
        }
    }
}

// If a script fails, the exception discards the partly filled registry, unlike CompileInto, which
// leaves its entries behind.
ScriptUtil::Registry ScriptUtil::CompileList(const std::vector<NamedTextAsset>& list) {
    Registry out;
    CompileInto(list, out);
    return out;
}

void ScriptUtil::Prewarm(std::function<void()> onComplete, std::function<void(const std::string&)> onFailed) {
    // Holds its own copy of onFailed, and the load callbacks copy this lambda in turn, so neither
    // depends on Prewarm's locals.
    auto fail = [onFailed](const std::string& what) {
        LogUtil::Error("[Script] instruction scripts not compiled: " + what);
        if (onFailed) onFailed(what);
    };
    GameModule_Asset* assets = GameModule_Asset::Instance();
    if (!assets) {
        fail("no GameModule_Asset to load the list \"" + std::string(k_ScriptConfigLabel) + "\"");
        return;
    }
    assets->LoadAsset<TextAssetList>(
        k_ScriptConfigLabel,
        [onComplete, fail](const std::string&, std::shared_ptr<TextAssetList> list) {
            // A pass compiles the whole list afresh (a retry after a failure
            // meets no names of the failed pass).
            ScriptConfigs().clear();
            try {
                CompileInto(list->list, ScriptConfigs());
            } catch (const std::exception& e) {
                fail(std::string("script ") + e.what());
                return;
            }
            // Called outside the try block, so an exception thrown by onComplete is not reported
            // as a script failure.
            if (onComplete) onComplete();
        },
        false,
        [fail](const std::string& address, const std::string& error) {
            fail("the list \"" + address + "\" cannot be loaded (" + error + ")");
        });
}

// config is left as it was when the key is unknown.
bool ScriptUtil::TryGetConfig(const std::string& key, std::shared_ptr<const ScriptConfig>& config) {
    auto it = ScriptConfigs().find(key);
    if (it == ScriptConfigs().end()) return false;
    config = it->second;
    return true;
}

// Returns null for an unknown key. The shared pointer keeps a script alive for its holder even
// after the registry is cleared.
std::shared_ptr<const ScriptConfig> ScriptUtil::GetConfig(const std::string& key) {
    std::shared_ptr<const ScriptConfig> config;
    TryGetConfig(key, config);
    return config;
}
