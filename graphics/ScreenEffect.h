// A screen effect that runs frame by frame: started by a VRAM operation, stepped
// by the manager's TickEffects on each pass of the game loop, and ended by its
// last frame, a skip or a forced finish. Every frame is drawn for the time it is
// asked for (read from the clock), never from how many frames came before, and
// the last frame leaves exactly the picture the effect ends on.
#pragma once

#include <cstdint>

#include "platform/Clock.h"

enum class EffectKind : uint8_t {
    kNone = 0,
    kColourFade,
    kTransition,
    kRuleTransition,
    kCrossfade,
    kScrollView,
    kQuake,
};

class CScreenEffect {
public:
    virtual ~CScreenEffect() = default;
    virtual EffectKind Kind() const = 0;
    // Draws and presents the frame for `now`; true once the final picture is in
    // place and the effect is over.
    virtual bool Tick(uint32_t now) = 0;
    // Ends at once on the final picture (for the scroll view: where it stands).
    virtual void Finish() = 0;
    // The player's skip; true when the effect is over (a chain of crossfades
    // only moves on to its next stage).
    virtual bool Skip(uint32_t now) {
        (void)now;
        Finish();
        return true;
    }
    // Whether the player's skip (Ctrl, Shift, a click or Return) may end it.
    virtual bool Skippable() const { return true; }
};

namespace effect_time {

// Milliseconds from `start` to `now`, wrap-safe; 0 while `now` lies before it.
inline uint32_t Elapsed(uint32_t now, uint32_t start) {
    const int32_t d = plat::TimeDiff(now, start);
    return d < 0 ? 0u : uint32_t(d);
}

// True once `now` has reached `deadline` (wrap-safe).
inline bool Reached(uint32_t now, uint32_t deadline) { return plat::TimeDiff(now, deadline) >= 0; }

}  // namespace effect_time
