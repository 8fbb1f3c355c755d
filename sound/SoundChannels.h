// The numbers of the 42 sound channels, defined once for the whole game: the
// channel manager, the interpreter's sound state, the screens and the main window
// all name a channel by these.
#pragma once

namespace sound_channel {

inline constexpr int kCount = 42;
// 0..31: the sound effects the script loads by number.
inline constexpr int kFirstEffect = 0;
inline constexpr int kEffectCount = 32;
inline constexpr int kVoice = 32;
// The streamed background music.
inline constexpr int kMusic = 33;
// The settings page's sound-effect test.
inline constexpr int kSettingsEffectTest = 34;
// 35 and up: the screens' system sounds.
inline constexpr int kFirstSystem = 35;
// The options screen's sound-effect and voice tests.
inline constexpr int kScreenEffectTest = 39;
inline constexpr int kScreenVoiceTest = 40;
// The silent loop that keeps the output device running.
inline constexpr int kKeepAlive = 41;

}  // namespace sound_channel
