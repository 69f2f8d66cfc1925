// Comparisons with a tolerance and texture mip counts.
#pragma once

#include <algorithm>
#include <cmath>

#include "engine/core/Math.h"

namespace QuarnCommon {

class QuarnUtility {
public:
    static bool CompareFloat(float f1, float f2, float delta = 0.00001f) { return std::fabs(f1 - f2) < delta; }
    // Red, green and blue within `delta`; alpha is not compared.
    static bool CompareColor(const engine::Color& c1, const engine::Color& c2, float delta = 0.00001f) {
        return std::fabs(c1.r - c2.r) < delta && std::fabs(c1.g - c2.g) < delta && std::fabs(c1.b - c2.b) < delta;
    }
    // log2(width) + 1 clamped to 0..13 and truncated; 0 for a width of 0 or less.
    static int CalculateTextureMipMapCount(int width) { return CalculateTextureMipMapCount(static_cast<float>(width)); }
    static int CalculateTextureMipMapCount(float width) {
        if (!(width > 0.0f)) return 0;
        const double v = std::clamp(std::log2(static_cast<double>(width)) + 1.0, 0.0, 13.0);
        return static_cast<int>(v);
    }
};

}  // namespace QuarnCommon
