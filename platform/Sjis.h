// The one boundary where the engine's texts, kept in res/ as UTF-8, become the
// CP932 bytes the game works in.
#pragma once

#include <string>

namespace plat {

// CP932 form of a UTF-8 text of res/; converted once and kept for the run.
const std::string& Sjis(const char* utf8);

}  // namespace plat
