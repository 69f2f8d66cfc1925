/*
 * Makes a placeholder image for an asset address. The address is hashed into a shape and colours,
 * so the same address gets the same look on each run; a style table read by
 * PlaceholderStyles::Parse can then override parts of it through Apply. RasterizePlaceholder
 * evaluates a signed distance to the shape at each pixel and turns it into frame, fill and edge
 * coverage. The label is carried in the look without being drawn into the pixels.
 */
#include "engine/render/Placeholder.h"

#include <array>
#include <cmath>
#include <map>

#include <nlohmann/json.hpp>

#include "engine/render/RichText.h"

namespace engine {

const char* ToString(PlaceholderShape s) {
    switch (s) {
        case PlaceholderShape::Circle: return "circle";
        case PlaceholderShape::RoundedSquare: return "rounded-square";
        case PlaceholderShape::Diamond: return "diamond";
        case PlaceholderShape::Hexagon: return "hexagon";
        case PlaceholderShape::Triangle: return "triangle";
        case PlaceholderShape::Star: return "star";
    }
    return "?";
}

std::optional<PlaceholderShape> ParsePlaceholderShape(std::string_view name) {
    for (auto s : {PlaceholderShape::Circle, PlaceholderShape::RoundedSquare, PlaceholderShape::Diamond,
                   PlaceholderShape::Hexagon, PlaceholderShape::Triangle, PlaceholderShape::Star})
        if (name == ToString(s)) return s;
    return std::nullopt;
}

// 32-bit FNV-1a. Bytes are taken as unsigned so that those above 127 hash alike whether char is
// signed or not; a change here gives addresses new shapes and colours.
uint32_t HashAddress(std::string_view address) {
    uint32_t h = 2166136261u;
    for (unsigned char c : address) {
        h ^= c;
        h *= 16777619u;
    }
    return h;
}

namespace {

// h is in degrees, s and v run from 0 to 1. The hue picks one of six sectors, c is the strongest
// channel before the lift by m, and x the middle one. For h = 120, s = 0.5, v = 0.85: c = 0.425,
// hp = 2, x = 0, m = 0.425, giving (0.425, 0.85, 0.425).
Color FromHsv(float h, float s, float v) {
    float c = v * s;
    float hp = std::fmod(h / 60.0f, 6.0f);
    float x = c * (1 - std::fabs(std::fmod(hp, 2.0f) - 1));
    float r = 0, g = 0, b = 0;
    if (hp < 1) { r = c; g = x; }
    else if (hp < 2) { r = x; g = c; }
    else if (hp < 3) { g = c; b = x; }
    else if (hp < 4) { g = x; b = c; }
    else if (hp < 5) { r = x; b = c; }
    else { r = c; b = x; }
    float m = v - c;
    return {r + m, g + m, b + m, 1.0f};
}

// Signed distance (negative inside) of a point to a convex polygon.
float PolygonDistance(Vector2 p, const std::vector<Vector2>& pts) {
    float d = -1e9f;
    for (size_t i = 0; i < pts.size(); ++i) {
        Vector2 a = pts[i], b = pts[(i + 1) % pts.size()];
        Vector2 e = b - a;
        // Points outward only when the corners run in order of increasing angle, as regular()
        // gives them; the reverse order would swap inside and outside.
        Vector2 n = Vector2{e.y, -e.x}.normalized();
        d = std::max(d, Vector2::Dot(p - a, n));
    }
    return d;
}

// Shape distance in a unit frame centred at 0 with radius ~1; negative inside.
float ShapeDistance(PlaceholderShape shape, Vector2 p) {
    auto regular = [](int n, float rot) {
        std::vector<Vector2> pts;
        for (int i = 0; i < n; ++i) {
            float a = rot + 2 * kPi * i / n;
            pts.push_back({std::cos(a), std::sin(a)});
        }
        return pts;
    };
    switch (shape) {
        case PlaceholderShape::Circle: return p.magnitude() - 1.0f;
        case PlaceholderShape::RoundedSquare: {
            // h is the half side of an inner square that the radius r grows to 0.85. At (0.85, 0),
            // q is (0.3, 0) and the result 0, on the edge; at the centre it is -0.85.
            float r = 0.3f, h = 0.85f - r;
            Vector2 q{std::max(std::fabs(p.x) - h, 0.0f), std::max(std::fabs(p.y) - h, 0.0f)};
            return q.magnitude() - r + std::min(std::max(std::fabs(p.x) - h, std::fabs(p.y) - h), 0.0f);
        }
        case PlaceholderShape::Diamond: return PolygonDistance(p, regular(4, 0));
        case PlaceholderShape::Hexagon: return PolygonDistance(p, regular(6, 0));
        case PlaceholderShape::Triangle: {
            // Point up on screen (screen y grows downwards).
            auto pts = regular(3, -kPi / 2);
            // The corners span y from -1 to 0.5; the shift makes that -0.8 to 0.7, closer to the
            // middle of the image.
            for (auto& v : pts) v.y += 0.2f;
            return PolygonDistance(p, pts);
        }
        case PlaceholderShape::Star: {
            // Union of two triangles: a six-pointed star.
            auto a = regular(3, -kPi / 2), b = regular(3, kPi / 2);
            return std::min(PolygonDistance(p, a), PolygonDistance(p, b));
        }
    }
    return 1.0f;
}

}  // namespace

// Matches from left to right, going back only to the latest '*'. '?' stands for one byte, '*' for
// a run of bytes, slashes included, and the whole address has to match. For "*ab" and "aab" the
// star first takes nothing, fails at the second byte, then takes one "a" and matches.
bool MatchAddressPattern(std::string_view pattern, std::string_view address) {
    size_t p = 0, a = 0;
    size_t starP = std::string_view::npos, starA = 0;
    while (a < address.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == address[a])) {
            ++p;
            ++a;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starA = a;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            a = ++starA;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

namespace {

using Json = nlohmann::json;

// Invalid UTF-8 is replaced, since the default handler would throw while an error message is being
// built.
std::string Show(const Json& v) { return v.dump(-1, ' ', false, Json::error_handler_t::replace); }

// Reads the look fields of one rule or style into `out` (fields already set
// stay). False with `error` on the first bad field.
bool ReadLook(const Json& j, PlaceholderStyles::Look& out, std::string& error) {
    // Rules pass through here too, so "match" and "use" are listed although Parse reads them. A
    // new look field has to be added here, in the reading below, in Fold and in Apply.
    static const char* kKnown[] = {"match", "use", "shape", "fill", "frame", "glyph-color", "frame-width", "glyph"};
    for (auto it = j.begin(); it != j.end(); ++it) {
        bool known = false;
        for (const char* k : kKnown) known = known || it.key() == k;
        if (!known) {
            error = "unknown field \"" + it.key() + "\"";
            return false;
        }
    }
    auto colour = [&](const char* key, std::optional<Color>& slot) {
        if (!j.contains(key)) return true;
        const Json& v = j[key];
        const bool hex = v.is_string() && !v.get_ref<const std::string&>().empty() &&
                         v.get_ref<const std::string&>().front() == '#';
        std::optional<Color> c = hex ? ParseColor(v.get_ref<const std::string&>()) : std::nullopt;
        if (!c) {
            error = std::string(key) + ": " + Show(v) + " is not a colour (#RRGGBB or #RRGGBBAA)";
            return false;
        }
        if (!slot) slot = c;
        return true;
    };
    if (j.contains("shape")) {
        const Json& v = j["shape"];
        auto shape = v.is_string() ? ParsePlaceholderShape(v.get<std::string>()) : std::nullopt;
        if (!shape) {
            error = "shape: " + Show(v) +
                    " is not one of circle, rounded-square, diamond, hexagon, triangle, star";
            return false;
        }
        if (!out.shape) out.shape = shape;
    }
    if (!colour("fill", out.fill) || !colour("frame", out.frame) || !colour("glyph-color", out.glyphColor)) return false;
    if (j.contains("frame-width")) {
        const Json& v = j["frame-width"];
        // Compared as double: 0.4 stored as a float is slightly above 0.4 and would fail its own
        // limit.
        if (!v.is_number() || !(v.get<double>() >= 0.02 && v.get<double>() <= 0.4)) {
            error = "frame-width: " + Show(v) + " is not a number from 0.02 to 0.4";
            return false;
        }
        if (!out.frameWidth) out.frameWidth = static_cast<float>(v.get<double>());
    }
    if (j.contains("glyph")) {
        const Json& v = j["glyph"];
        // The limit counts code points, not bytes. An empty text passes and later clears the
        // label; one with U+FFFD, the usual mark of undecodable bytes, is refused.
        const std::u32string cps = v.is_string() ? DecodeUtf8(v.get_ref<const std::string&>()) : std::u32string();
        if (!v.is_string() || cps.size() > 4 || cps.find(U'\uFFFD') != std::u32string::npos) {
            error = "glyph: " + Show(v) +
                    " is not a text of at most 4 characters";
            return false;
        }
        if (!out.glyph) out.glyph = v.get<std::string>();
    }
    return true;
}

// Fills gaps only, so what is folded in first wins: callers go from the highest priority to the
// lowest.
void Fold(PlaceholderStyles::Look& into, const PlaceholderStyles::Look& from) {
    if (!into.shape) into.shape = from.shape;
    if (!into.fill) into.fill = from.fill;
    if (!into.frame) into.frame = from.frame;
    if (!into.glyphColor) into.glyphColor = from.glyphColor;
    if (!into.frameWidth) into.frameWidth = from.frameWidth;
    if (!into.glyph) into.glyph = from.glyph;
}

// Black on light fills, white on dark ones, by weighted brightness: (0.425, 0.85, 0.425) gives
// about 0.67, so black.
Color ReadableOn(Color fill) {
    float lum = 0.299f * fill.r + 0.587f * fill.g + 0.114f * fill.b;
    return lum > 0.6f ? Color::black() : Color::white();
}

}  // namespace

// Problems are appended to errors and the faulty entry is left out while the rest is kept; text
// that is no JSON object gives an empty table. Styles are read before rules because each use is
// resolved into its rule here, so no style names are needed later.
PlaceholderStyles PlaceholderStyles::Parse(std::string_view text, std::string_view source,
                                           std::vector<std::string>& errors) {
    PlaceholderStyles out;
    const std::string src(source);
    Json doc;
    try {
        doc = Json::parse(text.begin(), text.end());
    } catch (const Json::exception& e) {  // syntax, and numbers out of range
        errors.push_back(src + ": not valid JSON (" + e.what() + ")");
        return out;
    }
    if (!doc.is_object()) {
        errors.push_back(src + ": the table must be an object with \"styles\" and \"rules\"");
        return out;
    }
    for (auto it = doc.begin(); it != doc.end(); ++it)
        if (it.key() != "styles" && it.key() != "rules") errors.push_back(src + ": unknown field \"" + it.key() + "\"");

    std::map<std::string, Look, std::less<>> styles;
    if (doc.contains("styles")) {
        const Json& js = doc["styles"];
        if (!js.is_object()) {
            errors.push_back(src + ": styles: must be an object of named styles");
        } else {
            for (auto it = js.begin(); it != js.end(); ++it) {
                std::string error;
                Look look;
                const std::string where = src + ": styles." + it.key() + ": ";
                // A style that fails is not stored, so a rule using it is reported and dropped as
                // well.
                if (!it.value().is_object()) errors.push_back(where + "must be an object");
                else if (it.value().contains("match") || it.value().contains("use"))
                    errors.push_back(where + "a style has no \"match\" or \"use\"");
                else if (!ReadLook(it.value(), look, error)) errors.push_back(where + error);
                else styles[it.key()] = look;
            }
        }
    }
    if (doc.contains("rules")) {
        const Json& jr = doc["rules"];
        if (!jr.is_array()) {
            errors.push_back(src + ": rules: must be an array");
            return out;
        }
        for (size_t i = 0; i < jr.size(); ++i) {
            const Json& r = jr[i];
            const std::string where = src + ": rules[" + std::to_string(i) + "]: ";
            if (!r.is_object()) {
                errors.push_back(where + "must be an object");
                continue;
            }
            Rule rule;
            const Json* match = r.contains("match") ? &r["match"] : nullptr;
            bool okMatch = match && (match->is_string() || match->is_array());
            if (okMatch && match->is_string()) rule.patterns.push_back(match->get<std::string>());
            if (okMatch && match->is_array()) {
                for (const Json& m : *match) {
                    if (!m.is_string() || m.get<std::string>().empty()) okMatch = false;
                    else rule.patterns.push_back(m.get<std::string>());
                }
            }
            if (!okMatch || rule.patterns.empty() || rule.patterns.front().empty()) {
                errors.push_back(where + "match: needs an address pattern or a list of them");
                continue;
            }
            std::string error;
            // Read before the styles are folded in, so the rule's own fields win over those of its
            // styles.
            if (!ReadLook(r, rule.look, error)) {
                errors.push_back(where + error);
                continue;
            }
            bool usesOk = true;
            if (r.contains("use")) {
                const Json& u = r["use"];
                std::vector<std::string> names;
                if (u.is_string()) names.push_back(u.get<std::string>());
                // A lone name was taken above. Iterating a JSON string would visit it once as a
                // single element and add it again, hence the empty array.
                for (const Json& n : u.is_array() ? u : Json::array()) {
                    if (n.is_string()) names.push_back(n.get<std::string>());
                    else usesOk = false;
                }
                if (!usesOk || (!u.is_string() && !u.is_array())) {
                    errors.push_back(where + "use: needs a style name or a list of them");
                    continue;
                }
                for (const std::string& n : names) {
                    auto st = styles.find(n);
                    if (st == styles.end()) {
                        errors.push_back(where + "use: no style named \"" + n + "\"");
                        usesOk = false;
                        break;
                    }
                    // With several names, the earlier style wins where both set a field.
                    Fold(rule.look, st->second);
                }
            }
            if (usesOk) out.rules_.push_back(std::move(rule));
        }
    }
    return out;
}

// Merges the matching rules in table order, the earlier one winning field by field, and changes
// only the parts of look that follow from the fields set. Without a match look stays as it is and
// the result is false.
bool PlaceholderStyles::Apply(std::string_view address, PlaceholderLook& look) const {
    Look merged;
    bool any = false;
    for (const Rule& r : rules_) {
        for (const std::string& p : r.patterns) {
            if (!MatchAddressPattern(p, address)) continue;
            Fold(merged, r.look);
            any = true;
            break;
        }
    }
    if (!any) return false;
    if (merged.shape) look.shape = *merged.shape;
    if (merged.fill) {
        look.fill = *merged.fill;
        // A new fill also replaces the outline and label colour derived from the old one; frame
        // and glyph-color are applied after this so that they win.
        look.outline = Color{look.fill.r * 0.45f, look.fill.g * 0.45f, look.fill.b * 0.45f, 1.0f};
        look.labelColor = ReadableOn(look.fill);
    }
    if (merged.frame) look.outline = *merged.frame;
    if (merged.frameWidth) look.outlineWidth = *merged.frameWidth;
    if (merged.glyphColor) look.labelColor = *merged.glyphColor;
    if (merged.glyph) look.label = *merged.glyph;
    return true;
}

PlaceholderLook PlaceholderLookFor(std::string_view address) {
    uint32_t h = HashAddress(address);
    PlaceholderLook look;
    // Relies on the enum having six values numbered from 0. Hue and saturation take higher bits of
    // the hash, so addresses of one shape can still differ in colour.
    look.shape = static_cast<PlaceholderShape>(h % 6);
    float hue = static_cast<float>((h >> 8) % 360);
    float sat = 0.45f + 0.3f * static_cast<float>((h >> 17) % 100) / 100.0f;
    look.fill = FromHsv(hue, sat, 0.85f);
    look.outline = FromHsv(hue, std::min(1.0f, sat + 0.2f), 0.4f);
    look.labelColor = ReadableOn(look.fill);
    return look;
}

PlaceholderLook PlaceholderLookFor(std::string_view address, const PlaceholderStyles& styles, bool showAddress) {
    PlaceholderLook look = PlaceholderLookFor(address);
    styles.Apply(address, look);
    if (showAddress) {
        // The label becomes the file name without folders and extension, replacing a glyph from
        // the table: "Icons/sword.png" gives "sword". A dot in first place is kept as part of the
        // name.
        std::string_view name = address;
        if (auto slash = name.find_last_of("/\\"); slash != std::string_view::npos) name = name.substr(slash + 1);
        if (auto dot = name.find_last_of('.'); dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
        std::u32string cps = DecodeUtf8(name);
        if (cps.size() > 10) cps.resize(10);
        look.label = EncodeUtf8(cps);
        look.labelIsAddress = true;
        look.labelColor = ReadableOn(look.fill);
    }
    return look;
}

std::vector<uint8_t> RasterizePlaceholder(std::string_view address, int width, int height) {
    return RasterizePlaceholder(PlaceholderLookFor(address), width, height);
}

std::vector<uint8_t> RasterizePlaceholder(const PlaceholderLook& look, int width, int height) {
    // RGBA rows, four bytes per pixel, zeroed so that pixels skipped below stay transparent; a
    // size of zero or less gives an empty buffer.
    std::vector<uint8_t> px(static_cast<size_t>(std::max(width, 0)) * std::max(height, 0) * 4, 0);
    if (width <= 0 || height <= 0) return px;
    // The shorter side sets the scale, which keeps the shape undistorted: at 64x128, half is 32
    // and pixel 1/32, with empty bands above and below.
    float half = 0.5f * std::min(width, height);
    float pixel = 1.0f / half;  // one pixel in unit-frame distance
    // At least two pixels, so the outline survives at small sizes.
    float outlineWidth = std::max(2.0f * pixel, look.outlineWidth);
    // A wide frame (a quality frame) gets a thin dark seam between it and the fill.
    const bool seam = look.outlineWidth >= 0.1f;
    const float seamWidth = std::max(1.5f * pixel, 0.03f);
    const Color seamColour{look.fill.r * 0.35f, look.fill.g * 0.35f, look.fill.b * 0.35f, 1.0f};
    auto mix = [](Color a, Color b, float t) {
        return Color{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, 1.0f};
    };
    auto byte = [](float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            Vector2 p{(x + 0.5f - width * 0.5f) / half, (y + 0.5f - height * 0.5f) / half};
            p = p * 1.06f;  // margin so the outline is not cut
            float d = ShapeDistance(look.shape, p);
            // A ramp one pixel wide smooths the edge: 0.5 on the edge, 1 from half a pixel inside.
            float coverage = std::clamp(0.5f - d / pixel, 0.0f, 1.0f);
            if (coverage <= 0) continue;
            float inner = std::clamp(0.5f - (d + outlineWidth) / pixel, 0.0f, 1.0f);
            Color c;
            if (seam) {
                // A second ramp, further in by the seam width, starts the fill. At half = 32 with
                // a width of 0.1, d = -0.12 gives inner 1 and core 0, so the seam colour.
                float core = std::clamp(0.5f - (d + outlineWidth + seamWidth) / pixel, 0.0f, 1.0f);
                c = mix(mix(look.outline, seamColour, inner), look.fill, core);
            } else {
                c = mix(look.outline, look.fill, inner);
            }
            // Coverage goes into alpha alone; the colour is not multiplied by it.
            c.a = coverage;
            uint8_t* o = &px[(static_cast<size_t>(y) * width + x) * 4];
            o[0] = byte(c.r); o[1] = byte(c.g); o[2] = byte(c.b); o[3] = byte(c.a);
        }
    }
    return px;
}

}  // namespace engine
