// Texts of the main window's commands and of the input opcodes, kept as UTF-8 and
// turned into CP932 with plat::Sjis where they are shown.
#pragma once

namespace res::input {

inline constexpr const char* kReturnToTitleQuestion = "タイトルに戻ります。よろしいですか？";
inline constexpr const char* kQuitGameQuestion = "ゲームを終了します。よろしいですか？";
inline constexpr const char* kQuickSaveConfirm = "セーブを行いました。";
inline constexpr const char* kQuickLoadConfirm = "ロードしますか？";
inline constexpr const char* kHitMapLoadFailed = "選択レイアウト画像ロード失敗";
// The script's own scenarios for the LOAD and SAVE commands.
inline constexpr const char* kLoadScenario = "LOADSYS";
inline constexpr const char* kSaveScenario = "SAVESYS";

}  // namespace res::input
