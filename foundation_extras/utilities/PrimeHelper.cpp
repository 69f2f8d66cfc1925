/*
 * Picks sizes from an ascending table and falls back to testing odd numbers one by one once the
 * table is exhausted. ExpandPrime doubles a size and hands it to GetPrime, which relies on IsPrime
 * only beyond the last table entry, 7199369.
 */
#include "foundation_extras/utilities/PrimeHelper.h"

#include <cmath>
#include <limits>

namespace QuarnCommon {

const std::array<int32_t, 72> PrimeHelper::Primes{
    3,       7,       11,      17,      23,      29,      37,      47,      59,      71,      89,      107,
    131,     163,     197,     239,     293,     353,     431,     521,     631,     761,     919,     1103,
    1327,    1597,    1931,    2333,    2801,    3371,    4049,    4861,    5839,    7013,    8419,    10103,
    12143,   14591,   17519,   21023,   25229,   30293,   36353,   43627,   52361,   62851,   75431,   90523,
    108631,  130363,  156437,  187751,  225307,  270371,  324449,  389357,  467237,  560689,  672827,  807403,
    968897,  1162687, 1395263, 1674319, 2009191, 2411033, 2893249, 3471899, 4166287, 4999559, 5999471, 7199369};

bool PrimeHelper::IsPrime(int32_t candidate) {
    if ((candidate & 1) != 0) {
        // Leaves before the square root, which would be NaN for a negative number and could not be
        // converted to an integer.
        if (candidate < 0) return true;
        const int32_t limit = static_cast<int32_t>(std::sqrt(static_cast<double>(candidate)));
        for (int32_t divisor = 3; divisor <= limit; divisor += 2) {
            if (candidate % divisor == 0) return false;
        }
        return true;
    }
    return candidate == 2;
}

int32_t PrimeHelper::GetPrime(int32_t min) {
    if (min < 0) throw std::invalid_argument("min < 0");
    // The first match is the smallest only because the table ascends: min = 12 gives 17.
    for (int32_t p : Primes) {
        if (p >= min) return p;
    }
    // Setting the low bit starts at the first odd number not below min. The 64-bit counter lets
    // the last += 2 pass the int32 limit without overflowing.
    for (int64_t i = min | 1; i < std::numeric_limits<int32_t>::max(); i += 2) {
        const auto c = static_cast<int32_t>(i);
        if (IsPrime(c) && (c - 1) % 101 != 0) return c;
    }
    // Reached when the search finds nothing below the int32 maximum; min is then returned as it
    // is, prime or not.
    return min;
}

int32_t PrimeHelper::ExpandPrime(int32_t oldSize) {
    const int64_t doubled = 2 * static_cast<int64_t>(oldSize);
    // For example, 1073217535 doubles to 2146435070, just above the cap, and gets the cap itself.
    if (doubled > MaxPrimeArrayLength && doubled <= std::numeric_limits<int32_t>::max()) return MaxPrimeArrayLength;
    // Past int32 the doubling wraps as 32-bit arithmetic does.
    const auto newSize = static_cast<int32_t>(static_cast<uint32_t>(doubled & 0xFFFFFFFF));
    return GetPrime(newSize);
}

}  // namespace QuarnCommon
