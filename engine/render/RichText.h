// Rich-text markup and text layout, independent of any font backend.
// Markup: <color=#RRGGBB[AA]> or <color=name> ... </color>, <b> ... </b>,
// <i> ... </i> (accepted, drawn upright), <size=N> ... </size>. A tag that is
// not one of these, or a closing tag with nothing open, stays literal text.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/RenderTypes.h"

namespace engine {

struct TextRun {
    std::string text;  // UTF-8, may hold '\n'
    Color color;
    float size = 0.0f;
    bool bold = false;
    bool operator==(const TextRun&) const = default;
};

// Splits `text` into runs of one style. With `richText` false the whole text
// is one run in the base style.
std::vector<TextRun> ParseRichText(std::string_view text, const TextStyle& base);

// Text without its markup (what a reader sees).
std::string StripRichText(std::string_view text);

// "#RGB", "#RRGGBB", "#RRGGBBAA" or a colour name (red, green, blue, white,
// black, yellow, grey/gray, orange, cyan, magenta, purple, brown, clear).
std::optional<Color> ParseColor(std::string_view s);

// Decodes UTF-8; invalid bytes become U+FFFD one byte at a time.
std::u32string DecodeUtf8(std::string_view s);
std::string EncodeUtf8(std::u32string_view s);

// The face a text is drawn with when its style says `Auto`.
FontFace ResolveFace(std::string_view text, FontFace requested);

// Measures text in one face; the SDL backend measures with the real fonts,
// tests and the headless backend with the fixed approximation below.
class TextMeasurer {
public:
    virtual ~TextMeasurer() = default;
    virtual float Width(std::string_view utf8, FontFace face, float size, bool bold) = 0;
    virtual float LineHeight(FontFace face, float size) = 0;
};

// Deterministic approximation: CJK characters are one em wide, others 0.55 em
// (bold 0.6); lines are 1.2 em high.
class ApproxTextMeasurer final : public TextMeasurer {
public:
    float Width(std::string_view utf8, FontFace face, float size, bool bold) override;
    float LineHeight(FontFace face, float size) override;
};

struct PlacedRun {
    std::string text;  // one line's piece of one run, no '\n'
    Vector2 position;  // top-left, pixels
    Color color;
    float size = 0.0f;
    bool bold = false;
    float width = 0.0f;
};

struct TextLayout {
    FontFace face = FontFace::Latin;
    std::vector<PlacedRun> runs;
    Vector2 size;  // extent of the laid-out text
    int lineCount = 0;
};

// Lays out `text` inside `box`: explicit line breaks, greedy wrapping at the
// box width when `style.wrap` (between words, or between CJK characters), then
// anchoring of each line and of the block.
TextLayout LayoutText(std::string_view text, Rect box, const TextStyle& style, TextMeasurer& measurer);

}  // namespace engine
