// The compiled text stream reader. Input: one byte choosing the stream kind
// (message, multi-line preamble, multi-line line), then the stream. Items are read
// to the end, each one peeked first; the reader must always move forward.
#include <cstdlib>
#include <memory>
#include <string>

#include "textwnd/TextStream.h"

using textstream::ItemKind;
using textstream::StreamKind;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const StreamKind kind = static_cast<StreamKind>(data[0] % 3);
    // A block of exactly the stream's size, so any overread is caught.
    const size_t length = size - 1;
    std::unique_ptr<uint8_t[]> exact(new uint8_t[length ? length : 1]);
    std::copy(data + 1, data + size, exact.get());
    textstream::TextStreamReader reader(exact.get(), length, kind);
    // Every byte is read at most once plus the closing items of a run.
    for (size_t steps = 0; steps <= 2 * length + 2; ++steps) {
        const size_t before = reader.Offset();
        const textstream::TextItem peeked = reader.Peek();
        const textstream::TextItem item = reader.Next();
        if (item.kind != peeked.kind || item.code != peeked.code) std::abort();
        if (reader.Offset() > length || reader.Offset() < before) std::abort();
        if (item.kind == ItemKind::Char && (item.length < 1 || item.length > 2)) std::abort();
        if (item.voiceName.size() > 27) std::abort();
        if (item.kind == ItemKind::Code && item.code == 10)
            textstream::FormatTypedNumber(int32_t(item.value), item.width, item.zeroPad);
        if (item.kind == ItemKind::End) return 0;
    }
    std::abort();  // never reached the end
}
