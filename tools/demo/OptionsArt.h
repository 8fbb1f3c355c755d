// The pictures of the options screen: the page ("op_h.gg1": cell 1 the page,
// cell 12 its empty explanation box, the other cells 2..19 the disabled looks),
// the sheet of the controls' faces, slider tracks, fills and knob ("op_p.gg3"),
// the explanation lines ("set_txt.gg1", cells 1..32) and the 8-bit hit mask
// "op_s.GGD" whose pixels are the control numbers (255 elsewhere) — and the
// sounds its two test buttons play.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/pack/Packer.h"

namespace tldemo {

std::vector<tlpack::PackEntry> DrawOptionsPictures();

}  // namespace tldemo
