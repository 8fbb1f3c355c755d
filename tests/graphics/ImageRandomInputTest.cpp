// Every decoder against random and mutated input: nothing may read or write
// outside its buffers (run under the sanitizers) and every surface returned must
// be whole. The seed is fixed, so a failure reproduces.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "graphics/ImageReader.h"
#include "graphics/Surface.h"
#include "platform/Random.h"
#include "tools/picenc/PicEnc.h"

namespace {

using picenc::Bytes;

uint32_t Rand32() { return uint32_t(plat::Random()) << 15 ^ uint32_t(plat::Random()); }

Bytes Mutate(const Bytes& seed) {
    Bytes b = seed;
    const int edits = 1 + plat::Random() % 4;
    for (int e = 0; e < edits && !b.empty(); ++e) {
        const size_t at = Rand32() % b.size();
        switch (plat::Random() % 5) {
            case 0: b[at] = uint8_t(plat::Random()); break;
            case 1: b[at] ^= uint8_t(1u << (plat::Random() % 8)); break;
            case 2:
                b.resize(at);  // truncated
                break;
            case 3: b.insert(b.begin() + std::ptrdiff_t(at), uint8_t(plat::Random())); break;
            default:
                b[at] = uint8_t(plat::Random() % 2 ? 0xFF : 0x00);  // extreme sizes and counts
                break;
        }
    }
    return b;
}

Bytes RandomBytes() {
    Bytes b(size_t(plat::Random() % 300));
    for (uint8_t& v : b) v = uint8_t(plat::Random());
    // Half of them start with a real tag, so the decoders behind it are reached.
    static const Bytes tags[] = {picenc::Tag("256G"), picenc::Tag("FULL"), {'G', 'A', 'D', ' '}};
    if (b.size() >= 4 && plat::Random() % 2) {
        const Bytes& tag = tags[plat::Random() % 3];
        std::copy(tag.begin(), tag.end(), b.begin());
    }
    return b;
}

void CheckWhole(const CSurface* s) {
    if (!s) return;
    const CSurfaceSize size = s->GetSize();
    ASSERT_GT(size.cx, 0);
    ASSERT_GT(size.cy, 0);
    // Touch the last pixel: a surface smaller than it claims faults here.
    volatile uint8_t last = s->GetBits()[int64_t(size.cy - 1) * s->GetStride() + (size.cx - 1)];
    (void)last;
}

void DecodeEveryWay(const Bytes& input) {
    CImageReader reader;
    CAnimSlot table[kAnimTableSize];
    {
        MemoryImageStream s(input);
        std::unique_ptr<CSurface> p(reader.ReadTaggedImage(s));
        CheckWhole(p.get());
    }
    {
        MemoryImageStream s(input);
        std::unique_ptr<CSurface> p(reader.Read256GRaw(s));
        CheckWhole(p.get());
    }
    {
        MemoryImageStream s(input);
        std::unique_ptr<CSurface> p(reader.ReadRle32(s));
        CheckWhole(p.get());
    }
    {
        MemoryImageStream s(input);
        std::unique_ptr<CSurface> p(reader.ReadGad(s, table, 3));
        CheckWhole(p.get());
    }
}

TEST(ImageRandomInput, MutatedEncoderOutputAndRandomBytes) {
    plat::SeedRandom(20240611);
    const std::vector<Bytes> seeds = picenc::SamplePictures();
    for (const Bytes& seed : seeds) DecodeEveryWay(seed);
    // Four decoders per input: a million decodes in all.
    for (int i = 0; i < 250000; ++i) {
        const Bytes input = i % 4 == 3 ? RandomBytes() : Mutate(seeds[size_t(i) % seeds.size()]);
        DecodeEveryWay(input);
        if (HasFatalFailure()) FAIL() << "input " << i;
    }
}

}  // namespace
