// The two small records every saved game carries besides the stores: the
// game's title and excerpt lines, and the time of the save.
#pragma once

#include <cstdint>

// Title and excerpt of the running game, 160 bytes as stored in a save record:
// each line holds at most 79 bytes of text and the rest zero.
struct GameInfo {
    static constexpr int kLineBytes = 80;
    char title[kLineBytes];
    char excerpt[kLineBytes];
};
static_assert(sizeof(GameInfo) == 160);

// The save time as stored at the start of a save record: eight little-endian
// 16-bit fields in this order.
struct SYSTEMTIME {
    uint16_t wYear;
    uint16_t wMonth;
    uint16_t wDayOfWeek;  // 0 = Sunday
    uint16_t wDay;
    uint16_t wHour;
    uint16_t wMinute;
    uint16_t wSecond;
    uint16_t wMilliseconds;
};
static_assert(sizeof(SYSTEMTIME) == 16);

// The present local time.
SYSTEMTIME GetLocalTime();
