// Plain types shared by every drawing backend: vertices, text styles,
// sorting layers and sprite facts. Pixel space throughout this header:
// origin at the top-left of the output, x right, y down.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

// One vertex of a textured, coloured triangle mesh. `uv` is normalised (0..1)
// over the whole sprite image; untextured meshes ignore it.
struct Vertex {
    Vector2 position;
    Color color;
    Vector2 uv;
};

// Text anchoring inside its box, named like the UI toolkit's alignments.
enum class TextAnchor : uint8_t {
    UpperLeft, UpperCenter, UpperRight,
    MiddleLeft, MiddleCenter, MiddleRight,
    LowerLeft, LowerCenter, LowerRight,
};
const char* ToString(TextAnchor a);

// Which face draws a text. `Auto` picks the CJK face when the text holds any
// character outside Latin-1, otherwise the Latin face.
enum class FontFace : uint8_t { Auto, Latin, CJK };
const char* ToString(FontFace f);

// The face a language's texts use: Chinese languages get the CJK face.
FontFace FontFaceForLanguage(std::string_view language);

struct TextStyle {
    float fontSize = 24.0f;  // pixels
    Color color = Color::white();
    TextAnchor anchor = TextAnchor::UpperLeft;
    FontFace face = FontFace::Auto;
    bool bold = false;
    bool richText = true;  // <color=...>, <b>, <size=...> tags are markup
    bool wrap = true;      // wrap at the box width
    float lineSpacing = 1.0f;
    bool operator==(const TextStyle&) const = default;
};

// Named sorting layers; a higher index draws above a lower one. "Default" is
// always present at index 0. Layers are registered by the game at start-up.
class SortingLayers {
public:
    static SortingLayers& Instance();
    static void ResetInstance();

    // Adds a layer above all existing ones (no-op if present); returns its index.
    int Add(const std::string& name);
    // Index of a layer; unknown names sort as "Default" (0).
    int IndexOf(std::string_view name) const;
    const std::vector<std::string>& Names() const { return names_; }

private:
    SortingLayers() { names_.push_back("Default"); }
    std::vector<std::string> names_;
};

// Facts about a sprite image that layout and meshes need, known without a GPU.
struct SpriteInfo {
    std::string address;
    int width = 0;   // pixels
    int height = 0;  // pixels
    Vector4 border;  // slice border in pixels: x left, y bottom, z right, w top
    float pixelsPerUnit = 100.0f;
    bool fromFile = false;  // false: the procedural placeholder stands in
    bool hasBorder() const { return border.x > 0 || border.y > 0 || border.z > 0 || border.w > 0; }
};

// "#RRGGBBAA" with upper-case hex, for records and logs.
std::string ColorToHex(Color c);

}  // namespace engine
