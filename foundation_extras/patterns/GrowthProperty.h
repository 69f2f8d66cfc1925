// A big-number growth formula: Value = 1000^power * scaled(base) +
// 1000^growthPower * scaled(growth) * (level - 1), where scaled(v) is v *
// 10000 rounded down. Arbitrary-precision integers come from GMP.
#pragma once

#include <gmpxx.h>

#include <cstdint>

namespace Quarn {

class GrowthProperty {
public:
    static const mpz_class PowerBase;  // 1000

    // v * 10000 rounded down as a 32-bit integer. Out of range saturates at
    // the int32 bounds and NaN gives 0, instead of an undefined conversion.
    static int32_t FloatToBigInt(float v);

    int Level() const { return m_level; }
    void Level(int v) { m_level = v; Recompute(); }
    float Growth() const { return m_growth; }
    void Growth(float v) { m_growth = v; Recompute(); }
    int GrowthPower() const { return m_growthPower; }
    void GrowthPower(int v) { m_growthPower = v; Recompute(); }
    float BaseValue() const { return m_baseValue; }
    void BaseValue(float v) { m_baseValue = v; Recompute(); }
    int BaseLevel() const { return m_baseLevel; }
    void BaseLevel(int v) { m_baseLevel = v; Recompute(); }
    int Power() const { return m_power; }
    void Power(int v) { m_power = v; Recompute(); }

    const mpz_class& Value() const { return m_Value; }
    // 1000^power * scaled(base) * scaled(growth)^(level - baseLevel) /
    // 10000^(level - baseLevel), integer division. A negative exponent
    // throws std::out_of_range, as a negative power does for Value.
    mpz_class ConsumeCost() const;

private:
    void Recompute();

    int m_level = 0;
    float m_growth = 0.0f;
    int m_growthPower = 0;
    float m_baseValue = 0.0f;
    int m_baseLevel = 0;
    int m_power = 0;
    mpz_class m_Value;
};

}  // namespace Quarn
