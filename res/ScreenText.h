// Texts of the system screens' shared machinery, kept as UTF-8 and turned into
// CP932 with plat::Sjis where they are shown.
#pragma once

namespace res::screen {

// %s is the picture's entry name.
inline constexpr const char* kLoadFailed = "%s のロードに失敗しました。";
inline constexpr const char* kSeLoadFailed = "効果音用ファイルの読み込みに失敗しました。";
inline constexpr const char* kTestLoadFailed = "効果音テスト用ファイルの読み込みに失敗しました。";
// The options screen's question before the return to the title.
inline constexpr const char* kOptionsTitleQuestion = "タイトルに戻ります";

}  // namespace res::screen
