// The map scene's files: the map picture with its three places, the hit map that
// makes the river clickable, the command window's frame sheet ("GGD"), and the
// game's own star cursor ("DATA").
#pragma once

#include <vector>

#include "tools/pack/Packer.h"

namespace tldemo {

void AddMapScene(std::vector<tlpack::PackEntry>& pictures, std::vector<tlpack::PackEntry>& data);

}  // namespace tldemo
