// Display: the desktop's mode (for the start-up display checks), the letterbox
// mapping between the 640x480 picture and the window's pixels, and the presenting
// rate.
#pragma once

#include <cstdint>

#include "platform/Types.h"

namespace plat {

struct DesktopMode {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;  // 0 when no display could be opened
};
// The desktop (the display the window is on, else the first one).
DesktopMode GetDesktopMode();

// Where the picture lies inside a window of the given pixel size: scaled by the
// largest factor that fits, centred, black bars around.
struct Letterbox {
    int x = 0;  // top-left of the picture in window pixels
    int y = 0;
    int width = 0;  // size of the scaled picture
    int height = 0;
    int logicalWidth = kScreenWidth;  // the picture's own size
    int logicalHeight = kScreenHeight;

    // Window pixel → logical picture coordinate (outside 0..639/0..479 on the bars).
    POINT ToLogical(int wx, int wy) const;
    // Logical coordinate → window pixel.
    POINT ToWindow(int lx, int ly) const;
};
Letterbox ComputeLetterbox(int windowWidth, int windowHeight, int logicalWidth = kScreenWidth,
                           int logicalHeight = kScreenHeight);

// Presents closer together than this are held back and shown by the loop once the
// interval has passed, so effects that present hundreds of times never wait for the
// screen.
inline constexpr uint32_t kMinPresentIntervalMs = 8;
// Shows a held-back present now (the loops call this; so may code that must show
// the last picture at once).
void FlushPresent();

}  // namespace plat
