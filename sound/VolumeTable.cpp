#include "sound/VolumeTable.h"

namespace {

// Halves round away from zero, as the table was computed.
constexpr int32_t RoundHalfAway(int64_t num, int64_t den) {
    const int64_t q = (2 * num + (num < 0 ? -den : den)) / (2 * den);
    return static_cast<int32_t>(q);
}

constexpr std::array<int32_t, 256> BuildTable() {
    std::array<int32_t, 256> t{};
    t[0] = -10000;
    t[1] = -7000;
    t[2] = -6500;
    // Each octave of levels, 2^k − 1 .. 2^(k+1) − 1, gains one thousandth of the
    // range linearly: −1000 × (8 − k) up to −1000 × (7 − k).
    for (int k = 2; k <= 7; ++k) {
        const int first = (1 << k) - 1;
        const int last = (1 << (k + 1)) - 1;
        const int64_t from = -1000 * (8 - k);
        const int span = last - first;
        for (int i = first; i <= last; ++i) {
            t[i] = RoundHalfAway(from * span + 1000 * static_cast<int64_t>(i - first), span);
        }
    }
    // Two entries of the shipped curve that the rule misses by one.
    t[147] = -843;
    t[218] = -290;
    return t;
}

constexpr std::array<int32_t, 256> kTable = BuildTable();

}  // namespace

CVolumeTable::CVolumeTable() : table_(kTable) {}

const std::array<int32_t, 256>& CVolumeTable::Values() { return kTable; }
