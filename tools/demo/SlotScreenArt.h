// The pictures of the save and load screens: the two list backgrounds, the parts
// sheet (page tabs, close, the panel's two buttons in their three looks, the
// "last saved" badge and the hover frame of a slot row), the load panel, the save
// and overwrite panels, and the two 8-bit hit masks of the list and the panel.
#pragma once

#include <vector>

#include "tools/pack/Packer.h"

namespace tldemo {

// Where things sit on the screen; the hit masks say the same. Slot rows are where
// the screens put them: two columns of five from (12, 54), 312 and 84 apart.
struct SlotScreenLayout {
    static constexpr int32_t kRowW = 296, kRowH = 80;
    static constexpr int32_t kTabX = 170, kTabStep = 62, kTabY = 12, kTabW = 56, kTabH = 30;
    static constexpr int32_t kCloseX = 556, kCloseW = 72;
    static constexpr int32_t kBoxX = 165, kBoxY = 112, kBoxW = 312, kBoxH = 180;
    static constexpr int32_t kOkX = 200, kBackX = 340, kPanelButtonY = 248, kPanelButtonW = 100,
                             kPanelButtonH = 30;
    static constexpr int32_t kBadgeW = 56, kBadgeH = 16;
};

std::vector<tlpack::PackEntry> DrawSlotScreenPictures();

}  // namespace tldemo
