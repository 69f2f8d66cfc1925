/*
 * Turns numbers into text and fills designer texts with arguments. FloatText tries cheap exact
 * paths first and leaves the rest to snprintf. FormatText scans the format once from left to
 * right, so braces inside an inserted argument are not expanded again. Bad placeholders only set a
 * flag during the scan, and the format goes to ReportOnce afterwards. The set of reported formats
 * is shared by all callers and guarded by a mutex.
 */
#include "framework/localisation/TextFormat.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <set>
#include <vector>

#include "framework/localisation/LocalisationLog.h"

std::string FloatText(float value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    if (value == 0.0f) return "0";  // also -0
    // A whole number of at most seven digits prints as itself under %.7G
    // (health and damage numbers, every frame): no formatting call for it.
    if (std::fabs(value) < 1e7f && value == std::trunc(value)) {
        char buf[16];
        const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, static_cast<int32_t>(value));
        return std::string(buf, end);
    }
    // So do tenths below 8192 (the abbreviated numbers, "1.5K"): there the
    // float lies close enough to its decimal for %.7G to print just that.
    if (std::fabs(value) < 8192.0f) {
        const auto k = static_cast<int32_t>(std::lround(value * 10.0f));
        // Accepts the tenth only if it converts back to the same float: 1.5 gives k = 15 and
        // passes, while 1.25 gives k = 13, and 1.3 differs, so it falls through to snprintf.
        if (static_cast<float>(k) / 10.0f == value) {
            const int32_t whole = (k < 0 ? -k : k) / 10;
            char buf[16];
            char* at = buf;
            // The sign is written separately because whole loses it below one: -0.5 has k = -5 and
            // whole = 0.
            if (k < 0) *at++ = '-';
            at = std::to_chars(at, buf + sizeof buf, whole).ptr;
            *at++ = '.';
            *at++ = static_cast<char>('0' + (k < 0 ? -k : k) % 10);
            return std::string(buf, at);
        }
    }
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.7G", static_cast<double>(value));
    return buf;
}

namespace {

void ReportOnce(std::string_view format) {
    static std::mutex m;
    // The transparent comparator lets find take the string_view without building a string.
    static std::set<std::string, std::less<>> seen;
    std::lock_guard lock(m);
    if (seen.find(format) != seen.end()) return;
    seen.emplace(format);
    LocalisationLog::Error("text format placeholder without argument: \"" + std::string(format) + "\"");
}

}  // namespace

std::string FormatText(std::string_view format, std::initializer_list<LangArg> args) {
    std::vector<const LangArg*> list;
    for (const LangArg& a : args) list.push_back(&a);
    std::string out;
    out.reserve(format.size() + 16);
    bool bad = false;
    for (size_t i = 0; i < format.size();) {
        char c = format[i];
        if (c == '{') {
            if (i + 1 < format.size() && format[i + 1] == '{') {
                out += '{';
                i += 2;
                continue;
            }
            size_t close = format.find('}', i + 1);
            if (close == std::string_view::npos) {
                bad = true;
                out.append(format.substr(i));
                break;
            }
            std::string_view inner = format.substr(i + 1, close - i - 1);
            // index, optionally followed by ",alignment" or ":format" (both ignored)
            size_t n = 0, digits = 0;
            // Six digits at most keep n from overflowing; a seventh digit makes the placeholder
            // malformed.
            while (digits < inner.size() && inner[digits] >= '0' && inner[digits] <= '9' && digits < 6) {
                n = n * 10 + static_cast<size_t>(inner[digits] - '0');
                ++digits;
            }
            bool wellFormed = digits > 0 && (digits == inner.size() || inner[digits] == ',' || inner[digits] == ':');
            if (wellFormed && n < list.size()) {
                out += list[n]->Text();
            } else {
                bad = true;
                out.append(format.substr(i, close - i + 1));
            }
            i = close + 1;
            continue;
        }
        // A single closing brace is copied as it stands and does not count as malformed.
        if (c == '}' && i + 1 < format.size() && format[i + 1] == '}') {
            out += '}';
            i += 2;
            continue;
        }
        out += c;
        ++i;
    }
    if (bad) ReportOnce(format);
    return out;
}
