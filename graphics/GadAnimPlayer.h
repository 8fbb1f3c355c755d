// The GAD animation player, embedded in the virtual VRAM: the definitions of the
// open ".GAD" file and 16 animation slots that the script starts, stops and moves.
// The main window's 17 ms tick advances the running slots; each frame change
// draws the frame into the displayed slot and hands the frame number to the
// script variable of the slot (through the variable sink the owner installs).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <utility>

#include "graphics/AnimSlot.h"

class CSurface;
class CVramManager;

class CGadAnimPlayer {
public:
    static constexpr int32_t kTickMs = 17;
    // Receives (variable number, value) when a slot publishes its frame.
    using VariableSink = std::function<void(int32_t variable, int32_t value)>;

    // The manager the frames are drawn into and the sheets come from.
    void Attach(CVramManager* vram) { vram_ = vram; }
    void SetVariableSink(VariableSink sink) { sink_ = std::move(sink); }

    bool IsOpen() const { return open != 0; }
    // The frame sheet of the file for `vramSlot`, owned by the caller; null when
    // the file cannot be had, when another file is open (refused, nothing
    // changes) or for VRAM slot 0 (which only closes).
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

private:
    // Ranges are walked only with the file closed and first <= last < 16.
    bool RangeOk(int32_t first, int32_t last) const;
    void NewDuration(CAnimSlot& s);
    void Publish(const CAnimSlot& s);
    void Draw(CAnimSlot& s);
    void Capture(CAnimSlot& s);
    // Frames of a slot whose definition has none never run.
    static bool Playable(const CAnimSlot& s) { return s.defined && s.frameCount > 0; }

    CVramManager* vram_ = nullptr;
    VariableSink sink_;
};
