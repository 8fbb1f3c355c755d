// The demo game's movie "STARFALL.AVI": three seconds of falling stars over the
// hill, drawn in code and written through FFmpeg's encoders (tools/movie). Each
// second has its own sky and its own chime; the tests read them back from here.
#pragma once

#include <string>

#include "tools/movie/MovieWriter.h"

namespace tldemo {

inline constexpr const char kMovieName[] = "STARFALL.AVI";
// Where the sky shows its second's colour unbroken, as a share of the picture.
inline constexpr double kMovieSkyX = 0.1, kMovieSkyY = 0.66;

tlmovie::MovieSpec StarfallMovie();
// Writes the movie into the game folder (the movie folder is the game folder).
// Without movie encoders in this build nothing is written and the scene says
// the movie could not be shown.
bool MakeMovies(const std::string& outDir, std::string& error);

}  // namespace tldemo
