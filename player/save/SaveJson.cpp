/*
 * Converts single save values, namely floats, strings and dates, to their stored text and back,
 * and reports bad input with its place in the document. Text is written through the Append
 * functions, where the std::string and TextBuffer overloads share one implementation each. On the
 * way back, Parse turns the whole text into a JSON tree, and the SaveJsonReader methods check each
 * value's kind and range before it reaches a member. Every failure leaves as a SaveFormatError;
 * ParseDate's carries no path, so the date reader catches it and adds one.
 */
#include "player/save/SaveJson.h"

#include <cstdio>

namespace savejson {

namespace {

constexpr int64_t kTicksPerSecond = Quarn::TimeSpan::TicksPerSecond;

// Decodes one UTF-8 sequence at s[i]; returns its length, 0 when invalid.
size_t Utf8Length(std::string_view s, size_t i) {
    // The lead byte gives the length and the first payload bits, and each following byte adds six.
    // For E2 82 AC, cp goes 0x2, 0x82, 0x20AC, and the result is 3.
    auto c = static_cast<unsigned char>(s[i]);
    size_t n;
    uint32_t cp;
    if (c < 0x80) return 1;
    if ((c & 0xE0) == 0xC0) n = 2, cp = c & 0x1F;
    else if ((c & 0xF0) == 0xE0) n = 3, cp = c & 0x0F;
    else if ((c & 0xF8) == 0xF0) n = 4, cp = c & 0x07;
    else return 0;
    // Checked before the loop, so a sequence cut off at the end of the text is invalid rather than
    // read past its end.
    if (i + n > s.size()) return 0;
    for (size_t k = 1; k < n; ++k) {
        auto d = static_cast<unsigned char>(s[i + k]);
        if ((d & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (d & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are invalid.
    if ((n == 2 && cp < 0x80) || (n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000)) return 0;
    if (cp >= 0xD800 && cp <= 0xDFFF) return 0;
    if (cp > 0x10FFFF) return 0;
    return n;
}

// Expects 0 to 99; 5 becomes "05".
void Append2(std::string& out, int v) {
    out += static_cast<char>('0' + v / 10);
    out += static_cast<char>('0' + v % 10);
}

}  // namespace

void AppendFloat(std::string& out, float v) {
    // JSON has no literal for these values, so they are written as quoted texts that
    // SaveJsonReader::Read for float turns back.
    if (std::isnan(v)) {
        out += "\"NaN\"";
        return;
    }
    if (std::isinf(v)) {
        out += v > 0 ? "\"Infinity\"" : "\"-Infinity\"";
        return;
    }
    // Shortest round-trip digits, then laid out: plain decimal for decimal
    // exponents from -5 to 14, otherwise d.dddE+XX.
    char buf[48];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    std::string_view sci(buf, static_cast<size_t>(r.ptr - buf));
    bool negative = false;
    if (!sci.empty() && sci[0] == '-') {
        negative = true;
        sci.remove_prefix(1);
    }
    // The exponent mark is present because NaN and the infinities have already returned. 1234.5
    // arrives as "1.2345e+03", giving digits "12345" and exp 3.
    size_t e = sci.find('e');
    std::string digits;
    for (char c : sci.substr(0, e))
        if (c != '.') digits += c;
    int exp = std::atoi(std::string(sci.substr(e + 1)).c_str());
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    if (negative) out += '-';
    if (exp >= -5 && exp < 15) {
        if (exp >= 0) {
            // The number of digits before the point. 100 has digits "1" and exp 2, so two zeros
            // and ".0" are added: "100.0". 1234.5 has exp 3, so its digits split after the fourth.
            size_t intLen = static_cast<size_t>(exp) + 1;
            if (digits.size() <= intLen) {
                out += digits;
                out.append(intLen - digits.size(), '0');
                out += ".0";
            } else {
                out.append(digits, 0, intLen);
                out += '.';
                out.append(digits, intLen, std::string::npos);
            }
        } else {
            out += "0.";
            // 0.05 has digits "5" and exp -2, so one zero goes between the point and the digits.
            out.append(static_cast<size_t>(-exp - 1), '0');
            out += digits;
        }
    } else {
        out += digits[0];
        if (digits.size() > 1) {
            out += '.';
            out.append(digits, 1, std::string::npos);
        }
        out += 'E';
        out += exp < 0 ? '-' : '+';
        int a = exp < 0 ? -exp : exp;
        // The exponent has at least two digits: 1.5e-7 is written "1.5E-07".
        if (a < 10) out += '0';
        out += std::to_string(a);
    }
}

namespace {
// Bytes written as they are: printable ASCII but the quote and the backslash.
constexpr bool PlainByte(unsigned char c) { return c >= 0x20 && c < 0x80 && c != '"' && c != '\\'; }
}  // namespace

void AppendString(TextBuffer& out, std::string_view s) {
    static const char* kHex = "0123456789abcdef";
    out += '"';
    for (size_t i = 0; i < s.size();) {
        // A run of plain bytes (most of every text) in one append.
        size_t end = i;
        while (end < s.size() && PlainByte(static_cast<unsigned char>(s[end]))) ++end;
        if (end > i) {
            out += s.substr(i, end - i);
            i = end;
            // A text ending in plain bytes stops here; the code below reads s[i] and needs one
            // more byte.
            if (i == s.size()) break;
        }
        auto c = static_cast<unsigned char>(s[i]);
        if (c >= 0x80) {
            size_t n = Utf8Length(s, i);
            if (n == 0) {
                out += "\xEF\xBF\xBD";  // U+FFFD
                // Only one byte is skipped, so valid text right after a broken byte survives. A
                // text ending in the cut sequence E2 82 therefore yields two replacement
                // characters.
                ++i;
            } else {
                out += s.substr(i, n);
                i += n;
            }
            continue;
        }
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                out += "\\u00";
                out += kHex[c >> 4];
                out += kHex[c & 15];
        }
        ++i;
    }
    out += '"';
}

void AppendDate(std::string& out, const Quarn::DateTime& d) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "\"%04d-%02d-%02dT%02d:%02d:%02d", d.Year(), d.Month(), d.Day(), d.Hour(),
                  d.Minute(), d.Second());
    out += buf;
    // The part of a second in ticks, kept non-negative by the second modulo. A quarter second is
    // 2500000 ticks, printed as ".2500000" and trimmed to ".25".
    int64_t frac = ((d.Ticks() % kTicksPerSecond) + kTicksPerSecond) % kTicksPerSecond;
    if (frac != 0) {
        std::snprintf(buf, sizeof buf, ".%07lld", static_cast<long long>(frac));
        std::string f(buf);
        while (f.back() == '0') f.pop_back();
        out += f;
    }
    // The suffix carries the kind: Z for UTC, an offset for local, nothing for unspecified.
    // ParseDate restores the kind from it.
    if (d.Kind() == Quarn::DateTimeKind::Utc) {
        out += 'Z';
    } else if (d.Kind() == Quarn::DateTimeKind::Local) {
        const Quarn::IDateClock& clock = Quarn::DateClock::Current();
        // LocalOffset takes a UTC instant, but only the local time is known. The first call treats
        // the local ticks as UTC to get a rough offset; the second asks again at the corrected
        // instant, which matters close to a clock change.
        Quarn::TimeSpan guess = clock.LocalOffset(Quarn::DateTime(d.Ticks(), Quarn::DateTimeKind::Utc));
        Quarn::TimeSpan offset =
            clock.LocalOffset(Quarn::DateTime(d.Ticks() - guess.ticks, Quarn::DateTimeKind::Utc));
        int64_t minutes = offset.ticks / Quarn::TimeSpan::TicksPerMinute;
        // The sign is written before the value is made positive, so -330 minutes becomes "-05:30"
        // and Append2 gets no negative number.
        out += minutes < 0 ? '-' : '+';
        if (minutes < 0) minutes = -minutes;
        Append2(out, static_cast<int>(minutes / 60));
        out += ':';
        Append2(out, static_cast<int>(minutes % 60));
    }
    out += '"';
}

void AppendString(std::string& out, std::string_view s) {
    // The string's storage moves into the buffer and back, so earlier text stays in front. The
    // extra 8 bytes hold the quotes and a few escapes; more escapes make the buffer grow.
    TextBuffer buffer(std::move(out), s.size() + 8);
    AppendString(buffer, s);
    out = buffer.Take();
}

// Floats and dates are short: built in a small string, then copied.
void AppendFloat(TextBuffer& out, float v) {
    std::string text;
    AppendFloat(text, v);
    out += text;
}

void AppendDate(TextBuffer& out, const Quarn::DateTime& d) {
    std::string text;
    AppendDate(text, d);
    out += text;
}

Quarn::DateTime ParseDate(std::string_view s) {
    // Throws on every call; the return type only lets the last line of the function return it.
    auto bad = [&]() -> Quarn::DateTime { throw SaveFormatError("not a date: \"" + std::string(s) + "\""); };
    // Accepts digits only, so signs and spaces inside a field are refused, as is a text that ends
    // too early.
    auto num = [&](size_t pos, size_t len) {
        if (pos + len > s.size()) bad();
        int v = 0;
        for (size_t i = pos; i < pos + len; ++i) {
            if (s[i] < '0' || s[i] > '9') bad();
            v = v * 10 + (s[i] - '0');
        }
        return v;
    };
    auto expect = [&](size_t pos, char c) {
        if (pos >= s.size() || s[pos] != c) bad();
    };
    int year = num(0, 4);
    expect(4, '-');
    int month = num(5, 2);
    expect(7, '-');
    int day = num(8, 2);
    expect(10, 'T');
    int hour = num(11, 2);
    expect(13, ':');
    int minute = num(14, 2);
    expect(16, ':');
    int second = num(17, 2);
    // The month must be in range before it indexes kDays below, and the whole date is checked
    // before FromParts receives it.
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 59)
        bad();
    static const int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // 2000 is a leap year, 1900 is not.
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (day > kDays[month - 1] || (month == 2 && day == 29 && !leap)) bad();
    size_t pos = 19;
    int64_t frac = 0;
    if (pos < s.size() && s[pos] == '.') {
        ++pos;
        size_t start = pos;
        while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') ++pos;
        size_t len = pos - start;
        // Seven digits reach single ticks; a longer fraction is refused rather than rounded.
        if (len == 0 || len > 7) bad();
        frac = num(start, len);
        // Pads on the right to seven digits: ".5" gives 5, then 5000000 ticks.
        for (size_t i = len; i < 7; ++i) frac *= 10;
    }
    Quarn::DateTime base = Quarn::DateTime::FromParts(year, month, day, hour, minute, second);
    int64_t ticks = base.Ticks() + frac;
    if (pos == s.size()) return Quarn::DateTime(ticks, Quarn::DateTimeKind::Unspecified);
    if (s[pos] == 'Z' && pos + 1 == s.size()) return Quarn::DateTime(ticks, Quarn::DateTimeKind::Utc);
    // The length must match exactly, so nothing may follow the offset. 10:00 with +02:00 is 08:00
    // UTC, which is why the offset is subtracted below.
    if ((s[pos] == '+' || s[pos] == '-') && pos + 6 == s.size()) {
        int oh = num(pos + 1, 2);
        expect(pos + 3, ':');
        int om = num(pos + 4, 2);
        if (oh > 14 || om > 59) bad();
        int64_t offset = (oh * 60 + om) * Quarn::TimeSpan::TicksPerMinute;
        if (s[pos] == '-') offset = -offset;
        // The same instant on the device's current local clock.
        Quarn::DateTime utc(ticks - offset, Quarn::DateTimeKind::Utc);
        return Quarn::DateClock::ToLocalTime(utc);
    }
    return bad();
}

nlohmann::ordered_json Parse(std::string_view text, const std::string& document) {
    try {
        // The arguments after the range are no callback, exceptions on and comments not ignored.
        // The ordered JSON type keeps members in text order, which SaveDict's insertion order
        // relies on.
        return nlohmann::ordered_json::parse(text.begin(), text.end(), nullptr, true, false);
    } catch (const nlohmann::json::exception& e) {
        throw SaveFormatError(document + ": not JSON: " + e.what());
    }
}

}  // namespace savejson

namespace {
const char* KindName(const nlohmann::ordered_json& j) {
    switch (j.type()) {
        case nlohmann::json::value_t::null: return "null";
        case nlohmann::json::value_t::object: return "an object";
        case nlohmann::json::value_t::array: return "an array";
        case nlohmann::json::value_t::string: return "a string";
        case nlohmann::json::value_t::boolean: return "a boolean";
        case nlohmann::json::value_t::number_integer:
        case nlohmann::json::value_t::number_unsigned: return "an integer";
        case nlohmann::json::value_t::number_float: return "a number with a fraction";
        default: return "an unsupported value";
    }
}
}  // namespace

std::string SaveJsonReader::PathText() const {
    std::string p;
    for (const std::string& part : m_path) {
        // Index and key parts bring their own brackets and take no dot: "items", "[2]", "count"
        // becomes "items[2].count".
        if (!p.empty() && part[0] != '[') p += '.';
        p += part;
    }
    return p.empty() ? "(document)" : p;
}

// The path is that of the value being read, since parts are popped only after a successful read.
// After a throw it stays as it was and the record may be partly filled, so neither should be used
// for further reading.
void SaveJsonReader::Fail(const std::string& what, const Json& found) const {
    throw SaveFormatError(m_document + ": member " + PathText() + ": " + what + ", found " + KindName(found));
}

void SaveJsonReader::Fail(const std::string& what) const {
    throw SaveFormatError(m_document + ": member " + PathText() + ": " + what);
}

int64_t SaveJsonReader::ReadInteger(const Json& j, int64_t min, int64_t max) {
    // is_number_integer is also true for unsigned values, so these are excluded here and handled
    // below without a cast that could overflow.
    if (j.is_number_integer() && !j.is_number_unsigned()) {
        int64_t v = j.get<int64_t>();
        if (v < min || v > max) Fail("integer " + std::to_string(v) + " out of range");
        return v;
    }
    if (j.is_number_unsigned()) {
        uint64_t v = j.get<uint64_t>();
        // No check against min is needed: the value is not negative, and the callers pass minimums
        // of zero or less.
        if (v > static_cast<uint64_t>(max)) Fail("integer " + std::to_string(v) + " out of range");
        return static_cast<int64_t>(v);
    }
    // The 9.0e15 limit keeps to whole numbers a double holds exactly, and also guards the cast,
    // because INT64_MAX rounds up when converted to double.
    if (j.is_number_float()) {
        double d = j.get<double>();
        // A whole number written with a fraction part (3.0) is accepted.
        if (std::isfinite(d) && std::trunc(d) == d && d >= static_cast<double>(min) &&
            d <= static_cast<double>(max) && std::fabs(d) < 9.0e15)
            return static_cast<int64_t>(d);
        // A whole number too large for the member (1e30) is out of range, not a fraction.
        if (std::isfinite(d) && std::trunc(d) == d) Fail("integer " + j.dump() + " out of range");
        Fail("expected an integer", j);
    }
    Fail("expected an integer", j);
}

int64_t SaveJsonReader::ParseIntegerKey(const std::string& text, int64_t min, int64_t max) {
    int64_t v = 0;
    auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    // The whole text must be consumed, so "12a", " 12" and "+12" are refused, as is a number that
    // overflows int64_t.
    if (r.ec != std::errc() || r.ptr != text.data() + text.size() || text.empty() || v < min || v > max)
        Fail("key \"" + text + "\" is not a valid integer key");
    return v;
}

void SaveJsonReader::Read(const Json& j, float& v) {
    if (j.is_number()) {
        double d = j.get<double>();
        // The limit lies slightly above the largest float, so a text that merely rounds to that
        // float is still accepted.
        if (std::isfinite(d) && std::fabs(d) > 3.4028235677973366e38) Fail("number out of float range");
        v = static_cast<float>(d);
        return;
    }
    if (j.is_string()) {
        const std::string& s = j.get_ref<const std::string&>();
        if (s == "NaN") v = std::numeric_limits<float>::quiet_NaN();
        else if (s == "Infinity") v = std::numeric_limits<float>::infinity();
        else if (s == "-Infinity") v = -std::numeric_limits<float>::infinity();
        else Fail("expected a number", j);
        return;
    }
    Fail("expected a number", j);
}

void SaveJsonReader::Read(const Json& j, Quarn::DateTime& v) {
    if (!j.is_string()) Fail("expected a date text", j);
    try {
        v = savejson::ParseDate(j.get_ref<const std::string&>());
    } catch (const SaveFormatError& e) {
        // Throws again with the document and member path, which ParseDate does not know; v keeps
        // its earlier value.
        Fail(e.what());
    }
}
