// Number conversions of script values. Script values are 32-bit floats; where
// a handler or a built-in needs an integer (a line number, an array index, a
// tutorial state) the float is truncated toward zero, and values an int
// cannot hold are clamped: not-a-number gives 0, +inf and values above the
// range give INT32_MAX, -inf and values below it INT32_MIN.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace ScriptMath {

inline int32_t ToInt(float value) {
    if (std::isnan(value)) return 0;
    // 2^31 is exactly representable as a float; every float below it truncates into range.
    constexpr float kLimit = 2147483648.0f;
    if (value >= kLimit) return std::numeric_limits<int32_t>::max();
    if (value < -kLimit) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);  // truncates toward zero
}

}  // namespace ScriptMath
