// Tests and changes of bit masks in 32-bit and 64-bit signed integers.
#pragma once

#include <cstdint>
#include <type_traits>

namespace Quarn {

class BitUtil {
public:
    template <class T>
        requires(std::is_same_v<T, int32_t> || std::is_same_v<T, int64_t>)
    static constexpr bool Any(T value, T mask) {
        // One shared bit is enough; an empty mask gives false, the opposite of All.
        return (value & mask) != 0;
    }
    // Every mask bit set; an empty mask gives true.
    template <class T>
        requires(std::is_same_v<T, int32_t> || std::is_same_v<T, int64_t>)
    static constexpr bool All(T value, T mask) {
        // Keeps the mask bits that value lacks: for value 6 and mask 5, bit 0 remains, so the
        // result is false.
        return (mask & ~value) == 0;
    }
    template <class T>
        requires(std::is_same_v<T, int32_t> || std::is_same_v<T, int64_t>)
    static constexpr T SetMask(T value, T mask, bool set) {
        // Bits outside the mask keep their state either way.
        return set ? (value | mask) : (value & ~mask);
    }
    template <class T>
        requires(std::is_same_v<T, int32_t> || std::is_same_v<T, int64_t>)
    static constexpr void SetMask(T* value, T mask, bool set) {
        *value = SetMask(*value, mask, set);
    }
    static constexpr int64_t ToMaskL(int index) {
        // The index wraps modulo 64, so 64 gives bit 0 and -1 gives bit 63. Shifting an unsigned
        // one lets bit 63 be reached without signed overflow.
        return static_cast<int64_t>(uint64_t{1} << (static_cast<unsigned>(index) & 63u));
    }
    static constexpr int32_t ToMaskI(int index) {
        // Wraps modulo 32: index 33 gives 2, and index 31 gives the negative minimum.
        return static_cast<int32_t>(uint32_t{1} << (static_cast<unsigned>(index) & 31u));
    }
    // For value 5, setting index 1 gives 7 and clearing index 0 gives 4.
    static constexpr int32_t SetIndex(int32_t value, int index, bool set) { return SetMask(value, ToMaskI(index), set); }
    static constexpr int64_t SetIndex(int64_t value, int index, bool set) { return SetMask(value, ToMaskL(index), set); }
    static constexpr void SetIndex(int32_t* value, int index, bool set) { *value = SetIndex(*value, index, set); }
    static constexpr void SetIndex(int64_t* value, int index, bool set) { *value = SetIndex(*value, index, set); }
};

}  // namespace Quarn
