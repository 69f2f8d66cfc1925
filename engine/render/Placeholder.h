// Procedural stand-in images for sprite addresses that have no image file.
// By default everything is derived from the address alone (FNV-1a hash), so
// the same address looks the same on every run and every machine: a shape
// and a colour, no text. A style table (data, see PlaceholderStyles) gives
// chosen addresses a shape, colours, a frame and a glyph a player can read;
// the address itself is printed only under a debug switch.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

enum class PlaceholderShape : uint8_t { Circle, RoundedSquare, Diamond, Hexagon, Triangle, Star };
const char* ToString(PlaceholderShape s);
std::optional<PlaceholderShape> ParsePlaceholderShape(std::string_view name);

struct PlaceholderLook {
    PlaceholderShape shape = PlaceholderShape::Circle;
    Color fill;
    Color outline;            // the frame around the shape
    float outlineWidth = 0.06f;  // frame width as a share of the shape's radius
    Color labelColor;         // glyph colour: black or white, whichever reads better on `fill`, unless styled
    std::string label;        // the glyph; under the debug switch the address's last segment instead
    bool labelIsAddress = false;
};

uint32_t HashAddress(std::string_view address);

// Glob match of a whole address: '*' any run of characters (slashes too), '?' one byte.
bool MatchAddressPattern(std::string_view pattern, std::string_view address);

// The placeholder style table: rules mapping address patterns to looks.
//
//   {"styles": {"gold": {"fill": "#F2C94C", "frame": "#8A6A10"}},
//    "rules": [{"match": ["UI/Coin", "Icons/Coin_*"], "use": ["gold"], "shape": "circle", "glyph": "金"}]}
//
// Fields (rules and styles alike): "shape" (circle, rounded-square, diamond,
// hexagon, triangle, star), "fill", "frame", "glyph-color" (colours as
// "#RRGGBB" or "#RRGGBBAA"), "frame-width" (0.02 to 0.4 of the radius),
// "glyph" (at most 4 characters). Every rule whose pattern matches an address
// contributes the fields still unset, first its own, then those of its "use"
// styles in order; rules are read top to bottom, so a specific rule placed
// first wins over a general one below it.
class PlaceholderStyles {
public:
    struct Look {
        std::optional<PlaceholderShape> shape;
        std::optional<Color> fill, frame, glyphColor;
        std::optional<float> frameWidth;
        std::optional<std::string> glyph;
    };
    struct Rule {
        std::vector<std::string> patterns;
        Look look;                   // its own fields, "use" styles folded in
    };

    // Parses the table; `source` names it in errors. A rule or style with a
    // bad field is left out (the rest is kept) and each fault is added to
    // `errors` as "<source>: <where>: <what>". Text that is not a JSON object
    // gives an empty table and one error.
    static PlaceholderStyles Parse(std::string_view text, std::string_view source, std::vector<std::string>& errors);

    bool empty() const { return rules_.empty(); }
    size_t ruleCount() const { return rules_.size(); }
    // Fills the fields the matching rules set into `look`; true when any rule matched.
    bool Apply(std::string_view address, PlaceholderLook& look) const;

private:
    std::vector<Rule> rules_;
};

// The look from the address alone: hashed shape and colour, no label.
PlaceholderLook PlaceholderLookFor(std::string_view address);
// The look with the style table applied; `showAddress` (the debug switch)
// prints the address's last segment (at most 10 characters) instead of the glyph.
PlaceholderLook PlaceholderLookFor(std::string_view address, const PlaceholderStyles& styles, bool showAddress);

// Default pixel size of a placeholder image.
constexpr int kPlaceholderSize = 128;

// RGBA8 pixels (row-major, top row first, bytes r,g,b,a) of the placeholder's
// shape with an anti-aliased edge and frame; transparent around it. The
// label is drawn on top by a backend that has fonts.
std::vector<uint8_t> RasterizePlaceholder(const PlaceholderLook& look, int width, int height);
std::vector<uint8_t> RasterizePlaceholder(std::string_view address, int width, int height);

}  // namespace engine
