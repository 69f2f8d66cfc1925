// Prime sizes of the hashed containers: a table of 72 primes, then a search
// for primes p with (p - 1) not a multiple of 101.
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>

namespace QuarnCommon {

class PrimeHelper {
public:
    static const std::array<int32_t, 72> Primes;
    static constexpr int32_t MaxPrimeArrayLength = 2146435069;

    // Trial division by odd numbers; an odd candidate whose root is below 3
    // (1, 3, 5, 7 and negative odd numbers) counts as prime.
    static bool IsPrime(int32_t candidate);
    // The smallest table prime >= min, else the search; min < 0 throws
    // std::invalid_argument "min < 0".
    static int32_t GetPrime(int32_t min);
    // GetPrime(2 * oldSize), capped at MaxPrimeArrayLength; a doubling past
    // int32 wraps negative and GetPrime refuses it.
    static int32_t ExpandPrime(int32_t oldSize);
};

}  // namespace QuarnCommon
