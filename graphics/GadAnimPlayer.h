// The GAD animation player, embedded in the virtual VRAM: the definitions of the
// open ".GAD" file and 16 animation slots that the script starts, stops and moves.
//
// This is the player's interface only. Until its frame loop is built no file can
// be opened, so no slot is ever defined or running: every operation acts on empty
// tables and answers as for them (no file, no slot, nothing running).
#pragma once

#include <array>
#include <cstdint>

#include "graphics/AnimSlot.h"

class CSurface;

class CGadAnimPlayer {
public:
    bool IsOpen() const { return open != 0; }
    // The frame sheet of the file for `vramSlot`, owned by the caller; null when
    // the file cannot be had.
    CSurface* OpenGad(int32_t vramSlot, const char* name);
    void CloseGad();
    bool LoadSlot(int32_t slot, int32_t definition, int32_t startFrame, int32_t variable);
    void StartRange(int32_t first, int32_t last);
    void ResumeRange(int32_t first, int32_t last);
    void StopRange(int32_t keepFrame, int32_t first, int32_t last);
    void SetLoop(int32_t slot, int32_t value);
    void SetSlotPos(int32_t slot, int32_t x, int32_t y);
    void TickAll(int32_t ticks);
    bool AnyRunning() const;
    bool UsesVramSlot(int32_t vramSlot) const;
    void ReleaseVramSlot(int32_t vramSlot);

    uint8_t open = 0;
    std::array<CAnimSlot, kAnimTableSize> slots{};
    std::array<CAnimSlot, kAnimTableSize> definitions{};
};
