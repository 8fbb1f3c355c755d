// Messages of the system-setting opcodes and the persistent flag and variable
// areas, as UTF-8; shown through plat::Sjis.
#pragma once

namespace res::system {

inline constexpr const char* kFlagSaveFailed = "フラグの保存に失敗しました。";
inline constexpr const char* kAreaReserveFailed = "保存領域の確保に失敗しました。";
inline constexpr const char* kAreaSaveFailed = "フラグ・変数の保存に失敗しました。";
inline constexpr const char* kAreaLoadFailed = "フラグ・変数のロードに失敗しました。";

// CNF's messages by data kind; %s is the name given.
inline constexpr const char* kScenarioUnusable = "シナリオファイル %s が使用できません。";
inline constexpr const char* kGraphicsUnusable = "グラフィックファイル %s が使用できません。";
inline constexpr const char* kSeUnusable = "効果音ファイル %s が使用できません。";
inline constexpr const char* kMusicUnusable = "音楽ファイル %s が使用できません。";
inline constexpr const char* kVoiceUnusable = "音声ファイル %s が使用できません。";
inline constexpr const char* kDataUnusable = "データファイル %s が使用できません。";

}  // namespace res::system
