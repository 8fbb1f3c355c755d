// Messages of the system-setting opcodes and the persistent flag and variable
// areas, as UTF-8; shown through plat::Sjis.
#pragma once

namespace res::system {

inline constexpr const char* kFlagSaveFailed = "フラグの保存に失敗しました。";
inline constexpr const char* kAreaReserveFailed = "保存領域の確保に失敗しました。";
inline constexpr const char* kAreaSaveFailed = "フラグ・変数の保存に失敗しました。";
inline constexpr const char* kAreaLoadFailed = "フラグ・変数のロードに失敗しました。";

}  // namespace res::system
