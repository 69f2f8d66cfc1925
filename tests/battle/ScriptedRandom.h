// Scripted draws of the engine's shared random source for the battle tests:
// Script(a, b) sets the source so that its next two uniform draws are a and b
// (each taken to the nearest multiple of 1 / (2^24 - 1), as every draw is). xoshiro128**'s
// output depends only on its second state word, and one step replaces that
// word with s1 ^ s2 ^ s0, so two outputs can be chosen freely.
#pragma once

#include <cmath>
#include <cstdint>

#include "engine/core/Random.h"

namespace battle_test {

inline uint32_t InverseOdd(uint32_t a) {
    uint32_t x = a;  // Newton's iteration doubles the correct low bits
    for (int i = 0; i < 5; ++i) x *= 2u - a * x;
    return x;
}

// The second state word whose output's top 24 bits give `draw`.
inline uint32_t WordFor(float draw) {
    const auto k = static_cast<uint32_t>(std::lround(static_cast<double>(draw) * 16777215.0));
    const uint32_t out = k << 8;
    uint32_t y = out * InverseOdd(9u);
    y = (y >> 7) | (y << 25);  // rotate right by 7
    return y * InverseOdd(5u);
}

// The draw the source gives for `draw`: the nearest multiple of 1 / (2^24 - 1).
inline float Representable(float draw) {
    const auto k = static_cast<uint32_t>(std::lround(static_cast<double>(draw) * 16777215.0));
    return static_cast<float>(k) * (1.0f / 16777215.0f);
}

inline void Script(float first, float second) {
    const uint32_t s0 = 0x9E3779B9u, s1 = WordFor(first), next = WordFor(second);
    engine::Random::Instance().SetState({{s0, s1, next ^ s1 ^ s0, 0x2545F491u}});
}

}  // namespace battle_test
