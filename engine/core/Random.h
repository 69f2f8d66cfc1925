// The shared seeded random source. Everything random in the game draws from
// Random::Instance() so a battle replays from its seed. xoshiro128** underneath,
// seeded through splitmix64; identical on every platform.
#pragma once

#include <cstdint>

namespace engine {

class Random {
public:
    static Random& Instance();
    // Re-seeds the shared instance (the default seed is 0).
    static void InitState(uint64_t seed) { Instance().Seed(seed); }
    static void ResetForTests() { Instance().Seed(0); }

    explicit Random(uint64_t seed = 0) { Seed(seed); }
    void Seed(uint64_t seed);
    uint64_t seed() const { return m_seed; }

    // Integer in [min, max); min when max <= min.
    int32_t Range(int32_t min, int32_t max);
    // Float in [min, max], both ends reachable; min when max <= min.
    float Range(float min, float max);
    // Float in [0, 1].
    float value();
    // Next raw 32-bit output.
    uint32_t NextUInt();

    struct State {
        uint32_t s[4];
    };
    State state() const { return {{m_s[0], m_s[1], m_s[2], m_s[3]}}; }
    void SetState(const State& st);

private:
    uint32_t m_s[4];
    uint64_t m_seed = 0;
};

}  // namespace engine
