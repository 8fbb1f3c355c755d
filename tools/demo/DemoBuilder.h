// Builds the demo game folder: the scenario sources of demo/scenario (*.tls, the
// assembler's text form) into "ISF", the pictures drawn in code into "GGD", the
// synthesised sounds into "SE", "VOICE", "WMSC" and "DATA" — each an archive
// made by the packer. Used by the tldemo command and by the end-to-end tests.
#pragma once

#include <string>

namespace tldemo {

// sourceDir: the demo/ folder; outDir: the game folder to fill (created when
// missing; archives already there are replaced). False with the reason.
bool BuildGame(const std::string& sourceDir, const std::string& outDir, std::string& error);

}  // namespace tldemo
