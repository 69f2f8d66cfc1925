/*
 * Evaluates growth formulas in arbitrary-precision integers: the floats are first turned into
 * whole ten-thousandths, so the arithmetic after that is exact. Recompute stores its result
 * whenever a setter runs, while ConsumeCost is worked out on demand from the same fields.
 */
#include "foundation_extras/patterns/GrowthProperty.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace Quarn {

const mpz_class GrowthProperty::PowerBase = 1000;

namespace {
mpz_class Pow(const mpz_class& base, long exponent) {
    if (exponent < 0) throw std::out_of_range("exponent");
    mpz_class r;
    mpz_pow_ui(r.get_mpz_t(), base.get_mpz_t(), static_cast<unsigned long>(exponent));
    return r;
}
}  // namespace

int32_t GrowthProperty::FloatToBigInt(float v) {
    const float scaled = std::floor(v * 10000.0f);
    if (std::isnan(scaled)) return 0;
    // As a float this bound is 2 to the power 31, so whatever passes both tests fits the cast.
    if (scaled >= 2147483647.0f) return std::numeric_limits<int32_t>::max();
    if (scaled <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(scaled);
}

void GrowthProperty::Recompute() {
    m_Value = Pow(PowerBase, m_power) * FloatToBigInt(m_baseValue) +
              Pow(PowerBase, m_growthPower) * FloatToBigInt(m_growth) * (static_cast<long>(m_level) - 1);
}

mpz_class GrowthProperty::ConsumeCost() const {
    const long steps = static_cast<long>(m_level) - m_baseLevel;
    mpz_class num = Pow(PowerBase, m_power) * FloatToBigInt(m_baseValue) * Pow(FloatToBigInt(m_growth), steps);
    // Each growth factor carries a scale of 10000, removed here; the scale of the base stays. Base
    // 2, growth 1.5, two steps and power 0 give 20000 * 15000^2 / 10000^2 = 45000.
    mpz_class den = Pow(10000, steps);
    mpz_class q;
    mpz_tdiv_q(q.get_mpz_t(), num.get_mpz_t(), den.get_mpz_t());
    return q;
}

}  // namespace Quarn
