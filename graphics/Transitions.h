// The transitions of the displayed picture (types 0..27 of the script's picture
// copy) and the crossfades of the system screens, as frame-by-frame effects.
// Each draws into the surface it ends on (the displayed slot, or the screens'
// snapshot) or into an overlay, from the clock, and finishes on the picture the
// instant form would draw.
#pragma once

#include <cstdint>
#include <memory>

#include "graphics/ScreenEffect.h"
#include "platform/Types.h"

class CVramManager;
class CSurface;

namespace effects {

// Transition of `srcRect` of slot `srcIndex` to `dst` of the displayed slot,
// `duration` already scaled by the effect speed. Null when it is over at once
// (the picture is then in place and the window repainted). The caller has
// checked that the slot and the displayed surface exist and the display is on.
std::unique_ptr<CScreenEffect> StartTransition(CVramManager& vram, int32_t srcIndex,
                                               const plat::RECT& srcRect, plat::POINT dst, int32_t duration,
                                               int32_t p1, int32_t p2, int32_t p3, int32_t p4, int32_t type,
                                               uint32_t now);

// Crossfade of `srcRect` of `src` into `target` at `dst`; null when over at once.
std::unique_ptr<CScreenEffect> StartCrossfadeRect(CVramManager& vram, const CSurface& src,
                                                  const plat::RECT& srcRect, plat::POINT dst,
                                                  int32_t duration, uint32_t now);
// A chain of full-screen crossfades into the snapshot; the pictures must live
// until the effect ends. Null when over at once.
std::unique_ptr<CScreenEffect> StartCrossfadeChain(CVramManager& vram, CSurface* const* pictures,
                                                   const int32_t* durations, int32_t count, uint32_t now);

}  // namespace effects
