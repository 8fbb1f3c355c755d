// The message windows as the VRAM manager sees them: eight numbered windows drawn
// over the picture, fed the script's requests and the main window's input, and
// stepped once a pass. The manager owns one and forwards to it; the message-window
// set (textwnd/MsgWndSet.h) is the game's, and the game hands it to the manager at
// start-up, so graphics/ knows the windows only through this.
//
// A window number outside 0..7, or a window not made, makes an operation do
// nothing (or answer 0, false or null).
#pragma once

#include <cstdint>

#include "platform/Types.h"

class CSurface;
struct CLogEntry;

class CMsgWndOverlay {
public:
    static constexpr int kWindowCount = 8;

    virtual ~CMsgWndOverlay() = default;

    // Replaces any windows with eight new ones; false when one cannot be made.
    virtual bool CreateWindows() = 0;
    // Window n exists.
    virtual bool HasWindow(int32_t n) const = 0;

    // ---- all windows ----
    virtual void UpdateAll() = 0;
    // How many ms from now the next UpdateAll is needed; UINT32_MAX when only input
    // or the script moves the windows on.
    virtual uint32_t UpdateWakeDelay() const = 0;
    // Draws every open window onto `target`, whose top-left shows screen point
    // `origin`, within `rect`'s size; later windows over earlier ones.
    virtual void DrawAll(CSurface* target, plat::POINT origin, const plat::RECT& rect) = 0;
    virtual void OnLButtonDown(uint32_t flags, int32_t sx, int32_t sy) = 0;
    virtual void OnLButtonUp(uint32_t flags, int32_t sx, int32_t sy) = 0;
    virtual void OnMouseMove(uint32_t flags, int32_t sx, int32_t sy) = 0;
    virtual bool AnyWaitingClick() const = 0;
    virtual void StopTypingAll() = 0;
    virtual bool AnySliding() const = 0;
    virtual void ActivateAll(plat::POINT point) = 0;

    // ---- window n ----
    virtual bool LoadParts(int32_t n, const char* frame, const char* part1, const char* hitMask,
                           const char* part2, const char* buttonA, const char* buttonB) = 0;
    virtual void SetPosition(int32_t n, int32_t x, int32_t y) = 0;
    virtual void SetCharName(int32_t n, int32_t slot, const char* text) = 0;
    virtual void SetTextDelay(int32_t n, int32_t ms) = 0;
    virtual void SetFontSize(int32_t n, int32_t size) = 0;
    virtual void SetFontStyleBits(int32_t n, int32_t bits) = 0;
    virtual void SetFontStyle(int32_t n, int32_t which, int32_t value, int32_t rebuild) = 0;
    virtual void SetColour(int32_t n, int32_t slot, plat::COLORREF colour) = 0;
    virtual void SetMessageRect(int32_t n, int32_t left, int32_t top, int32_t right, int32_t bottom) = 0;
    virtual void SetFacePos(int32_t n, int32_t x, int32_t y) = 0;
    virtual void OpenText(int32_t n) = 0;
    virtual void OpenTextSliding(int32_t n, int32_t duration) = 0;
    virtual void CloseText(int32_t n) = 0;
    virtual void CloseTextSliding(int32_t n, int32_t duration) = 0;
    virtual void SlideShowHide(int32_t n, int32_t hide) = 0;
    // 0 not open, 1 open and shown, 2 open and hidden.
    virtual int32_t GetOpenState(int32_t n) const = 0;
    virtual void PutMessage(int32_t n, const uint8_t* stream, int32_t length) = 0;
    virtual void StartMultiLine(int32_t n, const uint8_t* stream, int32_t length) = 0;
    virtual void SetMultiLineStream(int32_t n, const uint8_t* stream, int32_t length, int32_t line) = 0;
    virtual void OpenChoice(int32_t n, int32_t count, int32_t optionBits) = 0;
    virtual void CloseChoice(int32_t n) = 0;
    virtual void SetChoiceItem(int32_t n, int32_t i, const char* text, int32_t x, int32_t y, int32_t w,
                               int32_t h) = 0;
    virtual void ClearChoices(int32_t n) = 0;
    virtual void ShuffleChoices(int32_t n) = 0;
    virtual void AddLabel(int32_t n, const char* text, int32_t x, int32_t y, int32_t w, int32_t h,
                          plat::COLORREF colour1, plat::COLORREF colour2) = 0;
    virtual void ChoiceInput(int32_t n, int32_t variable, int32_t mode) = 0;
    virtual void SetChoiceColours(int32_t n, const plat::COLORREF colours[6]) = 0;
    virtual CSurface* GetFrameImage(int32_t n) const = 0;

    // ---- the current window (the last to open a choice) ----
    virtual void OnKeyDown(int32_t key) = 0;
    virtual void OnKeyUp(int32_t key) = 0;

    // ---- window 0, which alone keeps the backlog ----
    virtual uint32_t GetPageCharCount() const = 0;
    virtual void SetPageCharCount(uint32_t count) = 0;
    virtual void AddVoicePrefix(int32_t character, const char* prefix) = 0;
    virtual void SetDefaultSpeaker(int32_t character) = 0;
    virtual bool HasBacklog() const = 0;
    virtual void ResetLog() = 0;
    virtual void RelayoutLog() = 0;
    virtual int32_t GetLogPageCount() const = 0;
    virtual bool GetLogPageVoice(int32_t page, char* buffer) const = 0;
    // `entry` is the backlog's own record type, passed through untouched.
    virtual bool GetLogPageEntry(int32_t page, CLogEntry* entry) const = 0;
    // The speaker id of a shown page's first line; -1 for no speaker or no such page.
    virtual int32_t GetLogPageSpeaker(int32_t page) const = 0;
    virtual bool DrawLogToScreen(int32_t page, int32_t x, int32_t y, CSurface* surface, plat::RECT* outRect,
                                 int32_t size, plat::COLORREF colour, plat::COLORREF shadowColour,
                                 int32_t spacing, int32_t extraHeight) = 0;
    virtual void SetLogRect(int32_t left, int32_t top, int32_t right, int32_t bottom) = 0;
    virtual void SetLogColours(plat::COLORREF colour1, plat::COLORREF colour2) = 0;
    virtual void SetPageCounter(const int32_t values[6]) = 0;
    virtual void SetLogCharsPerLine(int32_t count) = 0;
    virtual void SetLogLineMetrics(int32_t gap, int32_t value) = 0;
};
