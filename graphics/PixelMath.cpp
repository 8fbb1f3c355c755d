// Row kernels of the effects' frames: the same sums in 8- and 16-byte steps.
#include "graphics/PixelMath.h"

#include <cstring>

namespace pixel_math {
namespace {

#define PIXEL_MATH_KERNELS(SUFFIX, LANES, ATTR)                                                        \
    typedef uint8_t Bytes##SUFFIX __attribute__((vector_size(LANES)));                                 \
    typedef uint16_t Words##SUFFIX __attribute__((vector_size(LANES * 2)));                            \
    ATTR void CrossfadeRun##SUFFIX(uint8_t* out, const uint8_t* a, const uint8_t* b, int64_t n,        \
                                   uint16_t l) {                                                       \
        for (int64_t i = 0; i + LANES <= n; i += LANES) {                                              \
            Bytes##SUFFIX ba, bb;                                                                      \
            std::memcpy(&ba, a + i, LANES);                                                            \
            std::memcpy(&bb, b + i, LANES);                                                            \
            const Words##SUFFIX wa = __builtin_convertvector(ba, Words##SUFFIX) * l;                   \
            const Words##SUFFIX wb = __builtin_convertvector(bb, Words##SUFFIX) * l;                   \
            const Words##SUFFIX r = __builtin_convertvector(ba, Words##SUFFIX) -                       \
                                    ((wa + 1 + (wa >> 8)) >> 8) + ((wb + 1 + (wb >> 8)) >> 8);         \
            const Bytes##SUFFIX o = __builtin_convertvector(r, Bytes##SUFFIX);                         \
            std::memcpy(out + i, &o, LANES);                                                           \
        }                                                                                              \
    }                                                                                                  \
    ATTR void ColourRun##SUFFIX(uint8_t* out, const uint8_t* p, int64_t n, const uint16_t base[4],     \
                                uint16_t w) {                                                          \
        Words##SUFFIX pattern;                                                                         \
        for (int k = 0; k < LANES; ++k) pattern[k] = base[k & 3];                                      \
        for (int64_t i = 0; i + LANES <= n; i += LANES) {                                              \
            Bytes##SUFFIX bp;                                                                          \
            std::memcpy(&bp, p + i, LANES);                                                            \
            const Words##SUFFIX x = pattern + __builtin_convertvector(bp, Words##SUFFIX) * w;          \
            const Bytes##SUFFIX o = __builtin_convertvector((x + 1 + (x >> 8)) >> 8, Bytes##SUFFIX);   \
            std::memcpy(out + i, &o, LANES);                                                           \
        }                                                                                              \
    }                                                                                                  \
    ATTR void MaskedRun##SUFFIX(uint8_t* out, const uint8_t* n, const uint8_t* o, const uint8_t* mask, \
                                int64_t bytes, const uint64_t* scale4, const uint64_t* weight4,        \
                                uint16_t fourth) {                                                     \
        Words##SUFFIX keep;                                                                            \
        for (int k = 0; k < LANES; ++k) keep[k] = (k & 3) == 3 ? fourth : 0xFF;                        \
        for (int64_t i = 0; i + LANES <= bytes; i += LANES) {                                          \
            Words##SUFFIX sv, wv;                                                                      \
            for (int k = 0; k < LANES / 4; ++k) {                                                      \
                const uint8_t m = mask[(i >> 2) + k];                                                  \
                std::memcpy(reinterpret_cast<uint8_t*>(&sv) + 8 * k, &scale4[m], 8);                   \
                std::memcpy(reinterpret_cast<uint8_t*>(&wv) + 8 * k, &weight4[m], 8);                  \
            }                                                                                          \
            Bytes##SUFFIX bn, bo;                                                                      \
            std::memcpy(&bn, n + i, LANES);                                                            \
            std::memcpy(&bo, o + i, LANES);                                                            \
            const Words##SUFFIX vn = __builtin_convertvector(bn, Words##SUFFIX);                       \
            const Words##SUFFIX vo = __builtin_convertvector(bo, Words##SUFFIX);                       \
            const Words##SUFFIX r = ((vo * sv + (vn - vo) * wv) >> 8) & keep;                          \
            const Bytes##SUFFIX b = __builtin_convertvector(r, Bytes##SUFFIX);                         \
            std::memcpy(out + i, &b, LANES);                                                           \
        }                                                                                              \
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

void MaskedMix(uint8_t* out, const uint8_t* n, const uint8_t* o, const uint8_t* mask, int64_t pixels,
               const uint16_t scale[256], const uint16_t weight[256], bool clearFourth) {
    const int64_t bytes = pixels * 4;
    const uint16_t fourth = clearFourth ? 0 : 0xFF;
    // Each value's scale and weight four times, one per byte of a pixel.
    uint64_t scale4[256], weight4[256];
    for (int m = 0; m < 256; ++m) {
        scale4[m] = uint64_t(scale[m]) * 0x0001000100010001ull;
        weight4[m] = uint64_t(weight[m]) * 0x0001000100010001ull;
    }
    int64_t done = bytes / 8 * 8;
#ifdef PIXEL_MATH_AVX2
    if (HasAvx2()) {
        done = bytes / 16 * 16;
        MaskedRun16(out, n, o, mask, done, scale4, weight4, fourth);
    } else
#endif
        MaskedRun8(out, n, o, mask, done, scale4, weight4, fourth);
    for (int64_t i = done; i < bytes; ++i) {
        const uint8_t m = mask[i >> 2];
        const uint16_t r = uint16_t(o[i] * scale[m] + uint16_t(n[i] - o[i]) * weight[m]);
        out[i] = uint8_t((r >> 8) & ((i & 3) == 3 ? fourth : 0xFF));
    }
}

}  // namespace pixel_math
