/*
 * Turns the text enums and colours into strings, picks a font face from a language name or code,
 * and keeps the process-wide list of sorting layers. The list is built on first use and lives
 * until it is reset, after which layers have to be added again.
 */
#include "engine/render/RenderTypes.h"

#include <cstdio>
#include <memory>

namespace engine {

const char* ToString(TextAnchor a) {
    static const char* kNames[] = {"UpperLeft", "UpperCenter", "UpperRight", "MiddleLeft", "MiddleCenter",
                                   "MiddleRight", "LowerLeft", "LowerCenter", "LowerRight"};
    // The table is indexed by enumerator value, so it must keep the order of TextAnchor.
    return kNames[static_cast<int>(a)];
}

const char* ToString(FontFace f) {
    switch (f) {
        case FontFace::Auto: return "Auto";
        case FontFace::Latin: return "Latin";
        case FontFace::CJK: return "CJK";
    }
    return "?";
}

FontFace FontFaceForLanguage(std::string_view language) {
    if (language.starts_with("zh") || language == "Chinese" || language == "ChineseSimplified" ||
        language == "ChineseTraditional" || language.starts_with("ja") || language.starts_with("ko"))
        return FontFace::CJK;
    return FontFace::Latin;
}

namespace {
std::unique_ptr<SortingLayers>& LayersSlot() {
    static std::unique_ptr<SortingLayers> slot;
    return slot;
}
}  // namespace

SortingLayers& SortingLayers::Instance() {
    auto& s = LayersSlot();
    if (!s) s.reset(new SortingLayers());
    return *s;
}

// References taken from Instance() dangle after this; the next call builds a list holding only
// "Default".
void SortingLayers::ResetInstance() { LayersSlot().reset(); }

int SortingLayers::Add(const std::string& name) {
    for (size_t i = 0; i < names_.size(); ++i)
        if (names_[i] == name) return static_cast<int>(i);
    names_.push_back(name);
    return static_cast<int>(names_.size() - 1);
}

int SortingLayers::IndexOf(std::string_view name) const {
    for (size_t i = 0; i < names_.size(); ++i)
        if (names_[i] == name) return static_cast<int>(i);
    return 0;
}

std::string ColorToHex(Color c) {
    auto b = [](float v) {
        // Clamping holds each channel to two hex digits. For 0.5 the product is 127.5, which
        // lround takes to 128, printed as 80.
        v = std::clamp(v, 0.0f, 1.0f);
        return static_cast<unsigned>(std::lround(v * 255.0f));
    };
    char buf[16];
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X%02X", b(c.r), b(c.g), b(c.b), b(c.a));
    return buf;
}

}  // namespace engine
