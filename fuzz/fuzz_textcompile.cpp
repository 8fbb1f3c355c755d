// The assembler's message text compiler on arbitrary text. Input: one byte choosing
// the stream kind, then the text. What it accepts must read back to the end.
#include <cstdlib>
#include <string_view>

#include "textwnd/TextStream.h"
#include "tools/asm/TextCompiler.h"

using textstream::ItemKind;
using textstream::StreamKind;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const StreamKind kind = static_cast<StreamKind>(data[0] % 3);
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    const tlasm::CompiledText compiled = tlasm::CompileText(text, kind);
    if (!compiled.ok) return 0;
    textstream::TextStreamReader reader(compiled.bytes.data(), compiled.bytes.size(), kind);
    for (size_t steps = 0; steps <= 2 * compiled.bytes.size() + 2; ++steps) {
        const textstream::TextItem item = reader.Next();
        if (item.kind == ItemKind::Skipped) std::abort();  // the compiler writes only codes the kind knows
        if (item.kind == ItemKind::End) {
            if (reader.Offset() != compiled.bytes.size()) std::abort();  // an operand cut short
            return 0;
        }
    }
    std::abort();
}
