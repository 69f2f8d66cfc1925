/*
 * Parses inline colour, bold, italic and size tags into styled runs, then places those runs as
 * lines inside a box. LayoutText drives the work: ParseRichText splits the text, ResolveFace picks
 * one face for all of it, and the runs are cut into units that are measured, wrapped and joined
 * again into placed pieces. Each unit keeps the index of its run and takes size, weight and colour
 * from there. Widths and line heights come from the measurer passed in, so a layout fits only the
 * measurer it was made with.
 */
#include "engine/render/RichText.h"

#include <cctype>
#include <cstdlib>

#include "engine/core/Utf8.h"

namespace engine {

namespace {

std::string Lower(std::string_view s) {
    std::string r(s);
    // The cast matters because tolower is undefined for negative values other than EOF, which
    // UTF-8 bytes become where char is signed.
    for (auto& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return r;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Characters in these ranges become wrap units of their own in LayoutText, so a line can break
// beside them without a space.
bool IsCjk(char32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x2FFFF);
}

enum class TagKind { None, ColorOpen, ColorClose, BoldOpen, BoldClose, ItalicOpen, ItalicClose, SizeOpen, SizeClose };

struct Tag {
    TagKind kind = TagKind::None;
    Color color;
    float size = 0;
    // Bytes from '<' through '>', or 0 if no tag was recognised.
    size_t length = 0;
};

// Recognises a tag starting at text[pos] == '<'.
Tag ReadTag(std::string_view text, size_t pos) {
    Tag t;
    // The first '>' ends the candidate. In "a < b > c" the body is " b " with its spaces, which
    // matches no tag, so the text stays literal.
    size_t end = text.find('>', pos);
    if (end == std::string_view::npos) return t;
    std::string_view body = text.substr(pos + 1, end - pos - 1);
    t.length = end - pos + 1;
    std::string lower = Lower(body);
    if (lower == "/color") t.kind = TagKind::ColorClose;
    else if (lower == "b") t.kind = TagKind::BoldOpen;
    else if (lower == "/b") t.kind = TagKind::BoldClose;
    else if (lower == "i") t.kind = TagKind::ItalicOpen;
    else if (lower == "/i") t.kind = TagKind::ItalicClose;
    else if (lower == "/size") t.kind = TagKind::SizeClose;
    else if (lower.rfind("color=", 0) == 0) {
        std::string_view v = body.substr(6);
        if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
            v = v.substr(1, v.size() - 2);
        if (auto c = ParseColor(v)) {
            t.kind = TagKind::ColorOpen;
            t.color = *c;
        }
    } else if (lower.rfind("size=", 0) == 0) {
        // strtof needs a terminated string, which a view into the text does not provide.
        std::string v(body.substr(5));
        char* endp = nullptr;
        float s = std::strtof(v.c_str(), &endp);
        // The number must fill the whole value: "24px" leaves endp at the 'p', so the tag is
        // rejected and shows up as plain text.
        if (endp && *endp == '\0' && !v.empty() && s > 0 && s < 10000) {
            t.kind = TagKind::SizeOpen;
            t.size = s;
        }
    }
    if (t.kind == TagKind::None) t.length = 0;
    return t;
}

}  // namespace

std::optional<Color> ParseColor(std::string_view s) {
    if (s.empty()) return std::nullopt;
    if (s[0] == '#') {
        std::string_view h = s.substr(1);
        for (char c : h)
            if (HexDigit(c) < 0) return std::nullopt;
        auto byte = [&](size_t i) { return static_cast<uint8_t>(HexDigit(h[i]) * 16 + HexDigit(h[i + 1])); };
        if (h.size() == 3) {
            // Multiplying by 17 repeats the digit: 8 gives 136, the same as hex 88, and F gives
            // 255.
            auto n = [&](size_t i) { return static_cast<uint8_t>(HexDigit(h[i]) * 17); };
            return Color::FromBytes(n(0), n(1), n(2));
        }
        if (h.size() == 6) return Color::FromBytes(byte(0), byte(2), byte(4));
        if (h.size() == 8) return Color::FromBytes(byte(0), byte(2), byte(4), byte(6));
        return std::nullopt;
    }
    // As in CSS, "green" is the darker 0, 128, 0 and "lime" is the full green.
    static const struct { const char* name; Color c; } kNames[] = {
        {"red", Color::red()}, {"green", Color::FromBytes(0, 128, 0)}, {"lime", Color::green()},
        {"blue", Color::blue()}, {"white", Color::white()}, {"black", Color::black()},
        {"yellow", Color::FromBytes(255, 255, 0)}, {"grey", Color::FromBytes(128, 128, 128)},
        {"gray", Color::FromBytes(128, 128, 128)}, {"orange", Color::FromBytes(255, 165, 0)},
        {"cyan", Color::FromBytes(0, 255, 255)}, {"magenta", Color::FromBytes(255, 0, 255)},
        {"purple", Color::FromBytes(128, 0, 128)}, {"brown", Color::FromBytes(165, 42, 42)},
        {"clear", Color::clear()},
    };
    std::string l = Lower(s);
    for (const auto& n : kNames)
        if (l == n.name) return n.c;
    return std::nullopt;
}

std::vector<TextRun> ParseRichText(std::string_view text, const TextStyle& base) {
    std::vector<TextRun> runs;
    if (!base.richText) {
        // Gives one run even for empty text, whereas the markup path below gives none.
        runs.push_back({std::string(text), base.color, base.fontSize, base.bold});
        return runs;
    }
    // The base style sits at the bottom of both stacks and is not popped, so back() is always
    // valid. A closing tag with nothing to close leaves `used` false and stays visible as text.
    std::vector<Color> colors{base.color};
    std::vector<float> sizes{base.fontSize};
    int bold = base.bold ? 1 : 0;
    std::string current;
    // Has to run before a style changes, because `current` belongs to the style in force until
    // then. A run equal in style to the last one is merged into it, as happens after a tag pair
    // with nothing inside.
    auto flush = [&] {
        if (current.empty()) return;
        TextRun r{current, colors.back(), sizes.back(), bold > 0};
        if (!runs.empty() && runs.back().color == r.color && runs.back().size == r.size && runs.back().bold == r.bold)
            runs.back().text += current;
        else
            runs.push_back(std::move(r));
        current.clear();
    };
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '<') {
            Tag t = ReadTag(text, i);
            bool used = true;
            switch (t.kind) {
                case TagKind::ColorOpen: flush(); colors.push_back(t.color); break;
                case TagKind::ColorClose:
                    if (colors.size() > 1) { flush(); colors.pop_back(); } else used = false;
                    break;
                case TagKind::BoldOpen: flush(); ++bold; break;
                case TagKind::BoldClose:
                    if (bold > (base.bold ? 1 : 0)) { flush(); --bold; } else used = false;
                    break;
                // Italic tags are dropped without effect; with no flush, the text around them
                // stays in one run.
                case TagKind::ItalicOpen: case TagKind::ItalicClose: break;
                case TagKind::SizeOpen: flush(); sizes.push_back(t.size); break;
                case TagKind::SizeClose:
                    if (sizes.size() > 1) { flush(); sizes.pop_back(); } else used = false;
                    break;
                case TagKind::None: used = false; break;
            }
            if (used) {
                i += t.length;
                continue;
            }
        }
        // After a failed tag only the '<' is taken as text and the scan resumes right behind it,
        // so "a<<b>c" keeps one '<' and still turns bold before the c.
        current += text[i];
        ++i;
    }
    flush();
    return runs;
}

std::string StripRichText(std::string_view text) {
    std::string out;
    // Unknown tags and surplus closing tags count as text and remain in the result.
    for (const auto& r : ParseRichText(text, TextStyle{})) out += r.text;
    return out;
}

std::u32string DecodeUtf8(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        char32_t cp = 0;
        // An undecodable sequence becomes U+FFFD. The loop relies on Next moving `i` forward even
        // when it fails.
        out.push_back(utf8::Next(s, i, cp) ? cp : U'\uFFFD');
    }
    return out;
}

std::string EncodeUtf8(std::u32string_view s) {
    std::string out;
    for (char32_t c : s) utf8::Append(out, c);
    return out;
}

FontFace ResolveFace(std::string_view text, FontFace requested) {
    if (requested != FontFace::Auto) return requested;
    // One character above U+024F switches the whole text: an accented é (U+00E9) stays Latin, but
    // an em dash (U+2014) selects the CJK face.
    for (char32_t c : DecodeUtf8(text))
        if (c > 0x24F) return FontFace::CJK;
    return FontFace::Latin;
}

float ApproxTextMeasurer::Width(std::string_view utf8, FontFace, float size, bool bold) {
    float w = 0;
    // At size 20, "ab" plus one CJK character measures 11 + 11 + 20 = 42 in regular weight.
    for (char32_t c : DecodeUtf8(utf8)) w += IsCjk(c) ? size : size * (bold ? 0.6f : 0.55f);
    return w;
}

float ApproxTextMeasurer::LineHeight(FontFace, float size) { return size * 1.2f; }

TextLayout LayoutText(std::string_view text, Rect box, const TextStyle& style, TextMeasurer& measurer) {
    TextLayout layout;
    std::vector<TextRun> runs = ParseRichText(text, style);
    std::string plain;
    for (const auto& r : runs) plain += r.text;
    layout.face = ResolveFace(plain, style.face);

    // Break runs into units: a CJK character, a word, a space run, or a line break.
    struct Unit { std::u32string text; size_t run; bool space; bool newline; float width; };
    std::vector<Unit> units;
    for (size_t ri = 0; ri < runs.size(); ++ri) {
        std::u32string cps = DecodeUtf8(runs[ri].text);
        size_t i = 0;
        while (i < cps.size()) {
            char32_t c = cps[i];
            if (c == U'\n') { units.push_back({U"", ri, false, true, 0}); ++i; continue; }
            // Dropping the carriage return makes a CR LF pair count as one line break.
            if (c == U'\r') { ++i; continue; }
            if (IsCjk(c)) { units.push_back({std::u32string(1, c), ri, false, false, 0}); ++i; continue; }
            bool sp = c == U' ' || c == U'\t';
            size_t j = i;
            // A unit ends where spaces and non-spaces meet, at a line break, at a CJK character or
            // at the end of the run. A word with a style change inside is therefore two units,
            // which may wrap apart.
            while (j < cps.size() && cps[j] != U'\n' && cps[j] != U'\r' && !IsCjk(cps[j]) &&
                   ((cps[j] == U' ' || cps[j] == U'\t') == sp))
                ++j;
            units.push_back({cps.substr(i, j - i), ri, sp, false, 0});
            i = j;
        }
    }
    for (auto& u : units)
        if (!u.newline)
            u.width = measurer.Width(EncodeUtf8(u.text), layout.face, runs[u.run].size, runs[u.run].bold);

    // Greedy lines.
    struct Line { std::vector<size_t> units; float width = 0; float height = 0; };
    // Starting with one line gives empty text a line count of 1 and the height of one line.
    std::vector<Line> lines(1);
    const bool wrap = style.wrap && box.width > 0;
    for (size_t k = 0; k < units.size(); ++k) {
        const Unit& u = units[k];
        if (u.newline) { lines.emplace_back(); continue; }
        Line& line = lines.back();
        // In a box 100 wide, a line at 60 has no room for a word of 50. An empty line accepts a
        // unit of any width, so an overlong word sticks out of the box instead of being split. The
        // 0.01 absorbs float rounding.
        if (wrap && !line.units.empty() && line.width + u.width > box.width + 0.01f) {
            if (u.space) continue;  // a space at a wrap point disappears
            lines.emplace_back();
        }
        // With wrapping on, later lines lose their leading spaces, also after an explicit line
        // break; the first line keeps its indentation.
        if (u.space && lines.back().units.empty() && lines.size() > 1 && wrap) continue;
        lines.back().units.push_back(k);
        lines.back().width += u.width;
    }
    // Trailing spaces do not count towards alignment.
    for (auto& line : lines)
        while (!line.units.empty() && units[line.units.back()].space) {
            line.width -= units[line.units.back()].width;
            line.units.pop_back();
        }
    float total = 0, maxWidth = 0;
    for (auto& line : lines) {
        // Starting from the base size gives blank lines a height and keeps smaller runs from
        // shrinking a line; larger runs make it taller.
        float size = style.fontSize;
        for (size_t k : line.units) size = std::max(size, runs[units[k].run].size);
        line.height = measurer.LineHeight(layout.face, size) * style.lineSpacing;
        total += line.height;
        maxWidth = std::max(maxWidth, line.width);
    }
    // The anchors are numbered row by row, three to a row: MiddleRight is 5, giving column 2 and
    // row 1. Reordering TextAnchor would break this.
    int col = static_cast<int>(style.anchor) % 3;
    int row = static_cast<int>(style.anchor) / 3;
    float y = box.y;
    // Text taller than the box spills out evenly: a total of 140 in a height of 100 starts 20
    // above the box.
    if (row == 1) y = box.y + (box.height - total) * 0.5f;
    if (row == 2) y = box.y + box.height - total;
    for (auto& line : lines) {
        float x = box.x;
        if (col == 1) x = box.x + (box.width - line.width) * 0.5f;
        if (col == 2) x = box.x + box.width - line.width;
        // Merge consecutive units of one run into one placed piece.
        for (size_t n = 0; n < line.units.size();) {
            size_t run = units[line.units[n]].run;
            std::u32string piece;
            float w = 0;
            while (n < line.units.size() && units[line.units[n]].run == run) {
                piece += units[line.units[n]].text;
                w += units[line.units[n]].width;
                ++n;
            }
            const TextRun& r = runs[run];
            float lh = measurer.LineHeight(layout.face, r.size) * style.lineSpacing;
            layout.runs.push_back({EncodeUtf8(piece), {x, y + (line.height - lh)}, r.color, r.size, r.bold, w});
            x += w;
        }
        y += line.height;
    }
    // This is the extent of the text itself, which can exceed the box.
    layout.size = {maxWidth, total};
    layout.lineCount = static_cast<int>(lines.size());
    return layout;
}

}  // namespace engine
