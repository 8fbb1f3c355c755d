// Readable message text (UTF-8 with {tags}, docs/asm.md) into the compiled text
// stream that PM, PMP and MPM carry. The compiler writes only what the engine's
// reader (textwnd/TextStream.h) reads back the same way, and refuses the rest.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "textwnd/TextStream.h"

namespace tlasm {

struct CompiledText {
    bool ok = false;
    std::vector<uint8_t> bytes;  // the stream, without the padding byte of PM/PMP
    std::string error;           // what is wrong when !ok
};

CompiledText CompileText(std::string_view utf8, textstream::StreamKind kind);

}  // namespace tlasm
