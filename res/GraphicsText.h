// Messages of the graphics opcodes, as UTF-8; shown through plat::Sjis.
#pragma once

namespace res {

inline constexpr const char kVramSetupFailed[] = "VRAM のセットアップに失敗しました。";
// %s: the picture's name.
inline constexpr const char kImageLoadFailed[] = "%s の読み込みに失敗しました。";

}  // namespace res
