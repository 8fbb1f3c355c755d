/*
 * Draws a bounded random number from two generator calls in a fixed order; a zero bound uses none.
 */
#include "script/ScriptValue.h"

#include "platform/Random.h"

int32_t RandomBelow(int32_t bound) {
    if (bound == 0) return 0;
    int64_t first = plat::Random();
    int64_t r = first * 32767 + plat::Random();
    if (bound > 0) return static_cast<int32_t>(r % bound);
    int64_t magnitude = -static_cast<int64_t>(bound);
    return static_cast<int32_t>(-(r % magnitude));
}
