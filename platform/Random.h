// The engine's random generator: the classic linear congruential generator with
// a 15-bit result, seeded once at start-up; tests set the seed.
#pragma once

#include <cstdint>

namespace plat {

inline constexpr int kRandMax = 0x7FFF;

void SeedRandom(uint32_t seed);
// 0..kRandMax.
int Random();

}  // namespace plat
