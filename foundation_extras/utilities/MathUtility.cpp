/*
 * Works on plain values and keeps no state beyond two constant direction tables. The integer
 * divisions widen to 64 bits before adding, so the sum cannot wrap, and narrow afterwards. The
 * disc and square mappings undo each other up to float rounding, and both snapping methods share
 * one dot-product search over a table.
 */
#include "foundation_extras/utilities/MathUtility.h"

#include <cmath>

namespace QuarnCommon {

int32_t MathUtility::DivideRoundUp(int32_t x, int32_t y) {
    if (y == 0) throw DivideByZeroError("DivideRoundUp");
    const int64_t q = (static_cast<int64_t>(x) + y - 1) / y;
    // A quotient below 1 becomes 1: x = 0, y = 3 gives 2 / 3 = 0, hence 1. The upper clamp catches
    // x = -2147483648, y = -1, whose quotient is 2147483650.
    if (q < 1) return 1;
    return q > INT32_MAX ? INT32_MAX : static_cast<int32_t>(q);
}

uint32_t MathUtility::DivideRoundUp(uint32_t x, uint32_t y) {
    if (y == 0) throw DivideByZeroError("DivideRoundUp");
    // There is no minimum of 1 here, so x = 0 gives 0. The quotient never exceeds x, so narrowing
    // loses nothing.
    return static_cast<uint32_t>((static_cast<uint64_t>(x) + y - 1) / y);
}

bool MathUtility::InRange(double value, double center, double upperBound, double lowerBound) {
    // The bounds are distances: center 10, upperBound 2 and lowerBound 1 accept 9 to 12. Testing
    // equality first lets the center pass even with negative bounds.
    if (value == center) return true;
    if (value > center) return value - center <= upperBound;
    return center - value <= lowerBound;
}

namespace {
float SignOf(float v) { return v >= 0.0f ? 1.0f : -1.0f; }
}  // namespace

// The length r becomes the dominant component and the other keeps its ratio to it: (0.6, 0.8) has
// r = 1 and maps to (0.75, 1). The origin returns early because the ratio would be 0 / 0.
engine::Vector2 MathUtility::Disk2SquareMapping(float x, float y) {
    if (x == 0.0f && y == 0.0f) return {0.0f, 0.0f};
    const float a = x * x, b = y * y;
    const float r = std::sqrt(a + b);
    if (a >= b) return {SignOf(x) * r, SignOf(x) * (y / x) * r};
    return {SignOf(y) * (x / y) * r, SignOf(y) * r};
}

// The inverse: (0.75, 1) has r = 1.25 and goes back to (0.6, 0.8).
engine::Vector2 MathUtility::Square2DiskMapping(float x, float y) {
    if (x == 0.0f && y == 0.0f) return {0.0f, 0.0f};
    const float a = x * x, b = y * y;
    const float r = std::sqrt(a + b);
    if (a >= b) return {SignOf(x) * a / r, SignOf(x) * x * y / r};
    return {SignOf(y) * x * y / r, SignOf(y) * b / r};
}

namespace {
int32_t RoundToInt32(float v) {
    const double r = std::nearbyint(static_cast<double>(v));  // default mode: half to even
    if (!(r >= -2147483648.0 && r <= 2147483647.0)) throw std::overflow_error("Value was either too large or too small for an Int32.");
    return static_cast<int32_t>(r);
}
}  // namespace

engine::Vector2Int MathUtility::ToVec2Int(engine::Vector2 vec2) { return {RoundToInt32(vec2.x), RoundToInt32(vec2.y)}; }

const std::array<engine::Vector2, 4> Vector2Extensions::s_Vectors_WSAD{
    engine::Vector2{1, 0}, engine::Vector2{0, 1}, engine::Vector2{-1, 0}, engine::Vector2{0, -1}};
// Diagonals must have unit length too, otherwise Snap would favour them with larger dot products.
const std::array<engine::Vector2, 8> Vector2Extensions::s_Vectors_WSADDiagonal{
    engine::Vector2{1, 0},           engine::Vector2{0.70710677f, 0.70710677f},
    engine::Vector2{0, 1},           engine::Vector2{-0.70710677f, 0.70710677f},
    engine::Vector2{-1, 0},          engine::Vector2{-0.70710677f, -0.70710677f},
    engine::Vector2{0, -1},          engine::Vector2{0.70710677f, -0.70710677f}};

engine::Vector2 Vector2Extensions::Rotate(engine::Vector2 vec, float angle) {
    const float a = angle * 0.017453292f;
    const float c = std::cos(a), s = std::sin(a);
    return {vec.x * c + vec.y * s, vec.y * c - vec.x * s};
}

void Vector2Extensions::SelfRotate(engine::Vector2& vec, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    vec = {vec.x * c + vec.y * s, vec.y * c - vec.x * s};
}

namespace {
template <size_t N>
engine::Vector2 Snap(const std::array<engine::Vector2, N>& table, engine::Vector2 vec) {
    size_t best = 0;
    float bestDot = 0.0f;
    for (size_t i = 0; i < N; ++i) {
        // Only a strictly larger positive dot wins, so ties keep the earlier entry and a zero
        // vector yields table[0].
        const float d = engine::Vector2::Dot(table[i], vec);
        if (d > bestDot) {
            bestDot = d;
            best = i;
        }
    }
    return table[best];
}
}  // namespace

engine::Vector2 Vector2Extensions::Snap2WSAD(engine::Vector2 vec) { return Snap(s_Vectors_WSAD, vec); }
engine::Vector2 Vector2Extensions::Snap2WSADDiagonal(engine::Vector2 vec) { return Snap(s_Vectors_WSADDiagonal, vec); }

}  // namespace QuarnCommon
