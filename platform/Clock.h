// The clock of everything: unsigned 32-bit milliseconds that wrap. Compare two
// times only through TimeDiff (a signed difference), never with < or >.
#pragma once

#include <cstdint>

namespace plat {

uint32_t NowMs();
void SleepMs(uint32_t ms);

// a − b as a signed number of milliseconds; correct across the u32 wrap.
constexpr int32_t TimeDiff(uint32_t a, uint32_t b) { return static_cast<int32_t>(a - b); }

// True while a ManualClock is installed.
bool IsManualClockActive();

// A clock that tests set by hand. While one is installed NowMs answers its time
// and SleepMs advances it instead of sleeping.
class ManualClock {
public:
    explicit ManualClock(uint32_t start = 0);
    ~ManualClock();
    ManualClock(const ManualClock&) = delete;
    ManualClock& operator=(const ManualClock&) = delete;

    uint32_t Now() const;
    void Set(uint32_t ms);
    void Advance(uint32_t ms);
};

}  // namespace plat
