// Messages of the sound, music and movie instructions, as UTF-8; shown through plat::Sjis.
#pragma once

namespace res::sound {

inline constexpr const char kMusicLoadFailed[] = "音楽ファイルの読み込みに失敗しました。";
inline constexpr const char kEffectLoadFailed[] = "効果音ファイルの読み込みに失敗しました。";
inline constexpr const char kMovieInitFailed[] = "ムービーの初期化に失敗しました。";
// %s: the movie's path.
inline constexpr const char kMoviePlayFailed[] = "%s の再生に失敗しました。";

}  // namespace res::sound
