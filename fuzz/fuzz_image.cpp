// The picture decoders: the input goes through the tagged reader ("256G", "FULL",
// untagged pictures), the raw 8-bit reader, the untagged 32-bit reader and the
// animation ("GAD ") reader. Every surface returned must be as large as it says.
#include <cstdlib>
#include <memory>

#include "graphics/ImageReader.h"
#include "graphics/Surface.h"

namespace {

void CheckWhole(const CSurface* s) {
    if (!s) return;
    const CSurfaceSize size = s->GetSize();
    if (size.cx <= 0 || size.cy <= 0) std::abort();
    // Touch the last byte of the last row: a surface smaller than it claims faults here.
    const int64_t rowBytes = int64_t(size.cx) * s->GetBitsPerPixel() / 8;
    volatile uint8_t last = s->GetBits()[int64_t(size.cy - 1) * s->GetStride() + rowBytes - 1];
    (void)last;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CImageReader reader;
    {
        MemoryImageStream s(data, size);
        std::unique_ptr<CSurface> p(reader.ReadTaggedImage(s));
        CheckWhole(p.get());
    }
    {
        MemoryImageStream s(data, size);
        std::unique_ptr<CSurface> p(reader.Read256GRaw(s));
        CheckWhole(p.get());
    }
    {
        MemoryImageStream s(data, size);
        std::unique_ptr<CSurface> p(reader.ReadRle32(s));
        CheckWhole(p.get());
    }
    {
        CAnimSlot table[kAnimTableSize];
        MemoryImageStream s(data, size);
        std::unique_ptr<CSurface> p(reader.ReadGad(s, table, 3));
        CheckWhole(p.get());
    }
    return 0;
}
