// Texts of the application object and the main game window, kept as UTF-8 and
// turned into CP932 with plat::Sjis where they are shown.
#pragma once

namespace res::app {

inline constexpr const char* kTitle = "カヴェル体験版";
inline constexpr const char* kFontGothic = "ＭＳ ゴシック";
inline constexpr const char* kWarningCaption = "警告";
inline constexpr const char* kTooFewColours =
    "現在の環境では色数が少ないため、アプリケーションを実行できません。\nハイカラー以上のモードで実行して下さ"
    "い。";
inline constexpr const char* kNoAdpcm =
    "この環境ではADPCM形式のファイルが使用できないため、音声、効果音が再生できない場合があります。続行します"
    "か？";
inline constexpr const char* kNoDirectSound =
    "この環境ではDirectSoundの使用ができないため、音声、効果音が再生できません。続行しますか？";
// String 30001; %s is the data kind name.
inline constexpr const char* kPackUnusable = "連結ファイル %s が使用できません。";
inline constexpr const char* kKeepAliveFailed = "音楽ファイルの読み込みに失敗しました。";
inline constexpr const char* kQuitQuestion = "ゲームを終了しますか？";

}  // namespace res::app
