// Messages of saving and loading games, as UTF-8; shown through plat::Sjis.
#pragma once

namespace res {

inline constexpr const char kSaveFailed[] = "セーブに失敗しました。";
inline constexpr const char kSaveDataMissing[] = "セーブデータがありません。";
inline constexpr const char kSaveLoadFailed[] = "セーブデータの読み込みに失敗しました。";

}  // namespace res
