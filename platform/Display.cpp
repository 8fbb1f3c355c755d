#include "platform/Display.h"

#include <algorithm>
#include <cmath>

#include "platform/WindowSystem.h"

namespace plat {

DesktopMode GetDesktopMode() { return WindowSystem::Get().Backend().Desktop(); }

Letterbox ComputeLetterbox(int windowWidth, int windowHeight, int logicalWidth, int logicalHeight) {
    Letterbox box;
    box.logicalWidth = logicalWidth;
    box.logicalHeight = logicalHeight;
    if (windowWidth <= 0 || windowHeight <= 0 || logicalWidth <= 0 || logicalHeight <= 0) return box;
    // Compare the two aspect ratios exactly in integers: the side that limits the
    // scale gets the whole window.
    if (int64_t(windowWidth) * logicalHeight <= int64_t(windowHeight) * logicalWidth) {
        box.width = windowWidth;
        box.height = int(int64_t(windowWidth) * logicalHeight / logicalWidth);
    } else {
        box.height = windowHeight;
        box.width = int(int64_t(windowHeight) * logicalWidth / logicalHeight);
    }
    box.x = (windowWidth - box.width) / 2;
    box.y = (windowHeight - box.height) / 2;
    return box;
}

namespace {
// floor(a * b / c) for c > 0, also for negative a.
int ScaleFloor(int a, int b, int c) {
    const int64_t n = int64_t(a) * b;
    int64_t q = n / c;
    if ((n % c) != 0 && n < 0) --q;
    return int(q);
}
}  // namespace

POINT Letterbox::ToLogical(int wx, int wy) const {
    if (width <= 0 || height <= 0) return POINT{wx, wy};
    return POINT{ScaleFloor(wx - x, logicalWidth, width), ScaleFloor(wy - y, logicalHeight, height)};
}

POINT Letterbox::ToWindow(int lx, int ly) const {
    if (width <= 0 || height <= 0) return POINT{lx, ly};
    // The centre of the logical pixel, so that a round trip lands on the same one.
    return POINT{x + ScaleFloor(2 * lx + 1, width, 2 * logicalWidth),
                 y + ScaleFloor(2 * ly + 1, height, 2 * logicalHeight)};
}

}  // namespace plat
