// Row kernels of the effects' frames: the same sums in 8- and 16-byte steps.
#include "graphics/PixelMath.h"

#include <cstring>

namespace pixel_math {
namespace {

#define PIXEL_MATH_KERNELS(SUFFIX, LANES, ATTR)                                                      \
    typedef uint8_t Bytes##SUFFIX __attribute__((vector_size(LANES)));                               \
    typedef uint16_t Words##SUFFIX __attribute__((vector_size(LANES * 2)));                          \
    ATTR void CrossfadeRun##SUFFIX(uint8_t* out, const uint8_t* a, const uint8_t* b, int64_t n,      \
                                   uint16_t l) {                                                     \
        for (int64_t i = 0; i + LANES <= n; i += LANES) {                                            \
            Bytes##SUFFIX ba, bb;                                                                    \
            std::memcpy(&ba, a + i, LANES);                                                          \
            std::memcpy(&bb, b + i, LANES);                                                          \
            const Words##SUFFIX wa = __builtin_convertvector(ba, Words##SUFFIX) * l;                 \
            const Words##SUFFIX wb = __builtin_convertvector(bb, Words##SUFFIX) * l;                 \
            const Words##SUFFIX r = __builtin_convertvector(ba, Words##SUFFIX) -                     \
                                    ((wa + 1 + (wa >> 8)) >> 8) + ((wb + 1 + (wb >> 8)) >> 8);       \
            const Bytes##SUFFIX o = __builtin_convertvector(r, Bytes##SUFFIX);                       \
            std::memcpy(out + i, &o, LANES);                                                         \
        }                                                                                            \
    }                                                                                                \
    ATTR void ColourRun##SUFFIX(uint8_t* out, const uint8_t* p, int64_t n, const uint16_t base[4],   \
                                uint16_t w) {                                                        \
        Words##SUFFIX pattern;                                                                       \
        for (int k = 0; k < LANES; ++k) pattern[k] = base[k & 3];                                    \
        for (int64_t i = 0; i + LANES <= n; i += LANES) {                                            \
            Bytes##SUFFIX bp;                                                                        \
            std::memcpy(&bp, p + i, LANES);                                                          \
            const Words##SUFFIX x = pattern + __builtin_convertvector(bp, Words##SUFFIX) * w;        \
            const Bytes##SUFFIX o = __builtin_convertvector((x + 1 + (x >> 8)) >> 8, Bytes##SUFFIX); \
            std::memcpy(out + i, &o, LANES);                                                         \
        }                                                                                            \
    }

PIXEL_MATH_KERNELS(8, 8, )

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define PIXEL_MATH_AVX2 1
// The 32-byte word vectors stay inside these functions; the note on their
// calling convention does not apply.
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
#endif
PIXEL_MATH_KERNELS(16, 16, __attribute__((target("avx2"))))
#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif
bool HasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

}  // namespace

void CrossfadeBytes(uint8_t* out, const uint8_t* a, const uint8_t* b, int64_t count, uint16_t level) {
    int64_t done = count / 8 * 8;
#ifdef PIXEL_MATH_AVX2
    if (HasAvx2()) {
        done = count / 16 * 16;
        CrossfadeRun16(out, a, b, done, level);
    } else
#endif
        CrossfadeRun8(out, a, b, done, level);
    for (int64_t i = done; i < count; ++i)
        out[i] = uint8_t(a[i] - Div255(uint32_t(a[i]) * level) + Div255(uint32_t(b[i]) * level));
}

void ColourBytes(uint8_t* out, const uint8_t* p, int64_t count, const uint16_t base[4], uint16_t weight) {
    int64_t done = count / 8 * 8;
#ifdef PIXEL_MATH_AVX2
    if (HasAvx2()) {
        done = count / 16 * 16;
        ColourRun16(out, p, done, base, weight);
    } else
#endif
        ColourRun8(out, p, done, base, weight);
    for (int64_t i = done; i < count; ++i) out[i] = uint8_t(Div255(uint32_t(base[i & 3]) + p[i] * weight));
}

}  // namespace pixel_math
