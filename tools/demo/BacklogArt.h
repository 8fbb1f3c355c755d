// The pictures of the backlog screen: the page laid over the game picture
// ("blog_b.gg3", cell 1), the sheet of its parts ("blog_p.gg3": the scroll knob,
// the up and down buttons in three looks each, and a speaker icon per speaker
// number 0..7 in three looks), the 8-bit hit mask "bl_s.GGD" (rows 0..4, up 5,
// scroll bar 6, down 7, 255 elsewhere) — and the short voices of the demo's
// voiced lines, which the backlog replays.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/pack/Packer.h"

namespace tldemo {

// Where the parts sit on the screen (the hit mask says the same).
struct BacklogLayout {
    static constexpr int32_t kIconX = 40, kIconY = 20, kIconW = 52, kIconH = 82, kRowStep = 92;
    static constexpr int32_t kBarX = 604, kBarW = 32, kBarTop = 26, kBarBottom = 410;
    static constexpr int32_t kKnobX = 608, kKnobW = 24, kKnobH = 48;
    static constexpr int32_t kUpY = 2, kDownY = 414, kArrowH = 22;
};

std::vector<tlpack::PackEntry> DrawBacklogPictures();

// One voice of a voiced line: its entry name in the voice kind and its pitch.
struct LineVoice {
    const char* name;
    double hz;
};
// The voiced lines' voices, in the order the opening speaks them.
inline constexpr LineVoice kLineVoices[] = {{"AKA0002", 740.0}, {"AKA0003", 1100.0}, {"AKA0004", 1250.0}};
std::vector<tlpack::PackEntry> MakeLineVoices();

}  // namespace tldemo
