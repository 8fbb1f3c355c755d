// Texts of the packed-file reader and the save file, kept as UTF-8 and turned into
// CP932 with plat::Sjis where they are shown.
#pragma once

namespace res::data {

// String 30002; %s is the requested entry name.
inline constexpr const char* kCannotOpen = "%s がオープンできません。";

}  // namespace res::data
