// Dialog units: the layouts of dialogs are given in units of the dialog font, a
// quarter of its average character width across and an eighth of its height down.
// Our dialogs use one font, the 8-point "ＭＳ ゴシック" of the dialog templates, whose
// base units are 6 x 12 pixels here: one unit is 1.5 pixels either way. Conversion
// rounds like the system's MulDiv (halves away from zero).
#pragma once

#include "platform/Types.h"

namespace plat::ui {

struct DialogUnits {
    int baseX = 6;   // average character width, pixels
    int baseY = 12;  // character height, pixels

    static constexpr int MulDiv(int value, int num, int den) {
        const long long p = static_cast<long long>(value) * num;
        const long long half = den / 2;
        return static_cast<int>(p >= 0 ? (p + half) / den : -((-p + half) / den));
    }
    constexpr int X(int du) const { return MulDiv(du, baseX, 4); }
    constexpr int Y(int du) const { return MulDiv(du, baseY, 8); }
    // Converts each edge on its own, as MapDialogRect does.
    constexpr RECT Map(const RECT& du) const {
        return RECT{X(du.left), Y(du.top), X(du.right), Y(du.bottom)};
    }
};

}  // namespace plat::ui
