// A window that paints all it is asked to in one colour: what a box, dialog or
// sheet over the game covers, and what comes back when it goes, is easy to see.
#pragma once

#include <cstdint>

#include "platform/Window.h"

namespace test {

class SolidWindow : public plat::Window {
public:
    explicit SolidWindow(uint32_t colour) : colour_(colour) {}
    void OnPaint(const plat::RECT& r) override {
        plat::WindowImage img = Image();
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) img.pixels[y * img.stride + x] = colour_;
    }

private:
    uint32_t colour_;
};

}  // namespace test
