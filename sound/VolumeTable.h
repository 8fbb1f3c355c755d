// The one curve from sound levels 0..255 to attenuations in hundredths of a
// decibel (−10000 silent, 0 full), shared by the channel manager and the movie
// player. The values are fixed: scenarios were mixed against them.
#pragma once

#include <array>
#include <cstdint>

class CVolumeTable {
public:
    CVolumeTable();
    int32_t Get(int level) const { return table_[level & 0xFF]; }

    // The same 256 values as a constant, for code that needs no object.
    static const std::array<int32_t, 256>& Values();

private:
    std::array<int32_t, 256> table_;
};
