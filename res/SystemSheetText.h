// Texts of the system settings sheet and its settings page, as UTF-8; shown through
// plat::Sjis.
#pragma once

namespace res::sheet {

inline constexpr const char kSheetCaption[] = "プロパティ";
// The settings page's tab.
inline constexpr const char kSettingsPageTitle[] = "   ｼｽﾃﾑ設定   ";
inline constexpr const char kMessageMode[] = "Message Mode";
inline constexpr const char kMessageSpeed[] = "Message Speed";
inline constexpr const char kSoundSetting[] = "Sound Setting";
inline constexpr const char kMin[] = "MIN";
inline constexpr const char kMax[] = "MAX";
inline constexpr const char kVoiceOnly[] = "音声";
inline constexpr const char kText[] = "テキスト";
inline constexpr const char kTextAndVoice[] = "テキスト＋音声";
inline constexpr const char kVoice[] = "音声";
inline constexpr const char kEffects[] = "効果音";
inline constexpr const char kMusic[] = "ＢＧＭ";
inline constexpr const char kTest[] = "Test";
inline constexpr const char kEffectTestLoadFailed[] = "効果音用ファイルの読み込みに失敗しました。";
inline constexpr const char kVoiceTestLoadFailed[] = "音声ファイルの読み込みに失敗しました。";
// Entry names in the sound-effect and voice kinds.
inline constexpr const char kEffectTestName[] = "SETEST";
inline constexpr const char kVoiceTestPrefix[] = "VTEST";

}  // namespace res::sheet
