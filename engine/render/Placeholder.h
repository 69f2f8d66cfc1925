// Procedural stand-in images for sprite addresses that have no image file.
// Everything is derived from the address alone (FNV-1a hash), so the same
// address looks the same on every run and every machine: a shape, a colour
// and a short label naming the asset.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

enum class PlaceholderShape : uint8_t { Circle, RoundedSquare, Diamond, Hexagon, Triangle, Star };
const char* ToString(PlaceholderShape s);

struct PlaceholderLook {
    PlaceholderShape shape = PlaceholderShape::Circle;
    Color fill;
    Color outline;
    Color labelColor;  // black or white, whichever reads better on `fill`
    std::string label;  // last path segment without extension, at most 10 characters
};

uint32_t HashAddress(std::string_view address);
PlaceholderLook PlaceholderLookFor(std::string_view address);

// Default pixel size of a placeholder image.
constexpr int kPlaceholderSize = 128;

// RGBA8 pixels (row-major, top row first, bytes r,g,b,a) of the placeholder's
// shape with an anti-aliased edge and outline; transparent around it. The
// label is drawn on top by a backend that has fonts.
std::vector<uint8_t> RasterizePlaceholder(std::string_view address, int width, int height);

}  // namespace engine
