// Numeric and 2D-vector helpers: safe and rounding-up division, disc and
// square mappings, rounding to integer vectors, rotations and snapping to
// four or eight directions. Integer divisions by zero are refused with a
// DivideByZeroError naming the helper.
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "engine/core/Math.h"

namespace QuarnCommon {

class DivideByZeroError : public std::domain_error {
public:
    explicit DivideByZeroError(const std::string& helper) : std::domain_error(helper + ": division by zero") {}
};

class MathUtility {
public:
    static float Divide(float x, float y) { return y == 0.0f ? 0.0f : x / y; }
    static engine::Vector2 VectorDivide(engine::Vector2 vec, float div) {
        return div == 0.0f ? engine::Vector2{0.0f, 0.0f} : engine::Vector2{vec.x / div, vec.y / div};
    }
    // (x + y - 1) / y truncated, at least 1; computed wide so it cannot overflow.
    static int32_t DivideRoundUp(int32_t x, int32_t y);
    // (x + y - 1) / y; computed wide so a large x does not wrap.
    static uint32_t DivideRoundUp(uint32_t x, uint32_t y);
    static bool InRange(double value, double center, double upperBound, double lowerBound);

    static engine::Vector2 Disk2SquareMapping(engine::Vector2 vec) { return Disk2SquareMapping(vec.x, vec.y); }
    static engine::Vector2 Disk2SquareMapping(float x, float y);
    static engine::Vector2 Square2DiskMapping(engine::Vector2 vec) { return Square2DiskMapping(vec.x, vec.y); }
    static engine::Vector2 Square2DiskMapping(float x, float y);

    // Rounds each component half to even; a component outside int32 (or NaN)
    // throws std::overflow_error.
    static engine::Vector2Int ToVec2Int(engine::Vector2 vec2);
    static engine::Vector2Int SacleVec2ToInt(float x, float y, float scale) { return ToVec2Int({x * scale, y * scale}); }
    static engine::Vector2Int SacleVec2ToInt(engine::Vector2 vec2, float scale) { return SacleVec2ToInt(vec2.x, vec2.y, scale); }
    static engine::Vector2 ToVec2(engine::Vector2Int v) { return {static_cast<float>(v.x), static_cast<float>(v.y)}; }
    static engine::Vector3 ToVec3(engine::Vector2Int v) {
        return {static_cast<float>(v.x), static_cast<float>(v.y), 0.0f};
    }
    // The perpendicular of `forward` whose y is never negative.
    static engine::Vector2 Forward2Up(engine::Vector2 forward) {
        engine::Vector2 up{-forward.y, forward.x};
        return forward.x < 0.0f ? engine::Vector2{-up.x, -up.y} : up;
    }
    static engine::Vector2 GetUpVector(engine::Vector2 vec) { return vec.y < 0.0f ? engine::Vector2{-vec.x, -vec.y} : vec; }
};

class Vector2Extensions {
public:
    static const std::array<engine::Vector2, 4> s_Vectors_WSAD;
    static const std::array<engine::Vector2, 8> s_Vectors_WSADDiagonal;

    static void SelfMultiply(engine::Vector2& vec, float mult) {
        vec.x *= mult;
        vec.y *= mult;
    }
    static void SelfDivide(engine::Vector2& vec, float div) { vec = MathUtility::VectorDivide(vec, div); }
    static engine::Vector2 Divide(engine::Vector2 vec, float div) { return MathUtility::VectorDivide(vec, div); }
    // `angle` in degrees; turns clockwise for a positive angle.
    static engine::Vector2 Rotate(engine::Vector2 vec, float angle);
    // The same formula with `angle` in radians, in place.
    static void SelfRotate(engine::Vector2& vec, float angle);
    static void SelfScaleX(engine::Vector2& vec, float scale) { vec.x *= scale; }
    static engine::Vector2 ScaleX(engine::Vector2 vec, float scale) { return {vec.x * scale, vec.y}; }
    static engine::Vector2 Snap2WSAD(engine::Vector2 vec);
    static engine::Vector2 Snap2WSADDiagonal(engine::Vector2 vec);
    static engine::Vector2 Disc2SquareMapping(engine::Vector2 vec) { return MathUtility::Disk2SquareMapping(vec); }
};

}  // namespace QuarnCommon
