// Byte arithmetic of the effects' frames over whole rows. v x w / 255 is exact
// for v, w <= 255 as (x + 1 + (x >> 8)) >> 8 in 16 bits (exact for x <= 65534),
// which runs in vector registers: 16 bytes a step where the processor has AVX2
// (chosen once at run time), 8 elsewhere.
#pragma once

#include <cstdint>

namespace pixel_math {

inline uint16_t Div255(uint32_t x) {
    return uint16_t((x + 1 + (x >> 8)) >> 8);
}

// out[i] = a[i] - a[i] x level / 255 + b[i] x level / 255, for `count` bytes.
void CrossfadeBytes(uint8_t* out, const uint8_t* a, const uint8_t* b, int64_t count, uint16_t level);

// out[i] = (base[i mod 4] + p[i] x weight) / 255, for `count` bytes; base[k] is
// the colour's share of byte k of a pixel (at most 255 x (255 - weight)).
void ColourBytes(uint8_t* out, const uint8_t* p, int64_t count, const uint16_t base[4], uint16_t weight);

}  // namespace pixel_math
