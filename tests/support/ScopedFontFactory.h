// Installs a test font class as the font factory while it lives, and takes the
// factory away again afterwards.
#pragma once

#include <memory>

#include "platform/gfx/Font.h"

namespace test {

template <class FontT>
class ScopedFontFactory {
public:
    ScopedFontFactory() {
        plat::SetFontFactory([](const plat::FontSpec& spec) { return std::make_unique<FontT>(spec); });
    }
    ~ScopedFontFactory() { plat::SetFontFactory({}); }
    ScopedFontFactory(const ScopedFontFactory&) = delete;
    ScopedFontFactory& operator=(const ScopedFontFactory&) = delete;
};

}  // namespace test
