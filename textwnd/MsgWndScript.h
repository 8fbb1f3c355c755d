// What a message window and its button panel ask of the interpreter: the skip and
// auto modes, the click wait, the end of the waiting instruction, the save-slot
// title and excerpt, variables and already-read bits, and the voice of a message.
// The choices write their pick into a variable, and a sliding window pauses the
// interpreter. The game answers it from its interpreter (game/GameHosts.h); with no
// interpreter every answer is "no", zero or nothing.
#pragma once

#include <cstdint>

class CMsgWndScript {
public:
    virtual ~CMsgWndScript() = default;

    // The message skip (with the Ctrl key unless `ignoreKey`), the already-read
    // skip as it runs now, the Ctrl and Shift skips, the auto mode.
    virtual bool IsSkipping(bool ignoreKey) const = 0;
    virtual bool IsReadSkipActive() const = 0;
    virtual bool IsKeySkip() const = 0;
    virtual bool IsShiftSkip() const = 0;
    virtual bool IsAutoMode() const = 0;
    // Bit 0: the text shown now was read before; bit 1: the already-read skip is on.
    virtual int GetSkipModeBits() const = 0;
    virtual void SetSkipModeBits(int bits) = 0;

    // The instruction in progress is the click wait.
    virtual bool IsWaitingForClick() const = 0;
    // Ends the instruction that waits for the window.
    virtual void EndOp() = 0;
    // The title and excerpt the next save slot shows (CP932).
    virtual void SetGameInfoTitle(const char* text) = 0;
    virtual void SetGameInfoExcerpt(const char* text) = 0;

    // A variable's value; the value of an operand word (a number or a variable).
    virtual int32_t GetVariable(int32_t index) const = 0;
    virtual int32_t ResolveOperand(uint32_t valueWord) const = 0;
    virtual void SetVariable(int32_t index, int32_t value) = 0;
    // Off while a window slides: the interpreter runs no instruction meanwhile.
    virtual void SetRunEnabled(bool on) = 0;
    // The already-read bit of message `k`, and setting it.
    virtual bool IsRead(int32_t k) const = 0;
    virtual void MarkRead(int32_t k) = 0;

    // The voice of a message: stops the one playing, loads one (false when it
    // cannot be loaded) and plays the loaded one without waiting for it.
    virtual void StopVoice() = 0;
    virtual bool LoadVoice(const char* name) = 0;
    virtual void PlayVoice() = 0;
};
