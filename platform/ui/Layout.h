// Where the parts of a slider are: the channel, the thumb and the tick marks inside
// the control's rectangle, and the value a point of the channel stands for. Shared by
// the drawing, the mouse handling and the scripted driver.
#pragma once

#include <algorithm>

#include "platform/Types.h"
#include "platform/ui/Control.h"

namespace plat::ui {

inline constexpr int kSliderThumbWidth = 10;
inline constexpr int kSliderThumbHeight = 18;

struct SliderGeometry {
    int left = 0;   // x of the thumb's centre at the minimum
    int right = 0;  // ... at the maximum
    int thumbTop = 0;
    int thumbBottom = 0;
    int channelY = 0;
    int tickTop = 0;
};

inline SliderGeometry SliderGeometryOf(const RECT& r) {
    SliderGeometry g;
    g.left = r.left + kSliderThumbWidth / 2 + 1;
    g.right = std::max(g.left, r.right - kSliderThumbWidth / 2 - 1);
    g.thumbTop = r.top + 1;
    g.thumbBottom = g.thumbTop + std::max(4, std::min(kSliderThumbHeight, r.Height() - 6));
    g.channelY = (g.thumbTop + g.thumbBottom) / 2;
    g.tickTop = g.thumbBottom + 1;
    return g;
}

// The x of value `v` (clamped to the range) in a slider drawn at `r`.
inline int SliderXFor(const Control& c, const RECT& r, int v) {
    const SliderGeometry g = SliderGeometryOf(r);
    const int span = c.RangeMax() - c.RangeMin();
    if (span <= 0) return g.left;
    const long long d = std::clamp(v, c.RangeMin(), c.RangeMax()) - c.RangeMin();
    return g.left + int((d * (g.right - g.left) + span / 2) / span);
}

inline int SliderThumbX(const Control& c, const RECT& r) { return SliderXFor(c, r, c.Pos()); }

// The value nearest to the point x of the channel.
inline int SliderPosAt(const Control& c, const RECT& r, int x) {
    const SliderGeometry g = SliderGeometryOf(r);
    const int span = c.RangeMax() - c.RangeMin();
    const int width = g.right - g.left;
    if (span <= 0 || width <= 0) return c.RangeMin();
    const long long d = std::clamp(x, g.left, g.right) - g.left;
    return c.RangeMin() + int((d * span + width / 2) / width);
}

}  // namespace plat::ui
