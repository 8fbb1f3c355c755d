// The eight message windows of the game, numbered 0 to 7, and the one way the rest
// of the game reaches them. The VRAM manager owns the set and forwards to it the
// script's requests, the main window's input, the per-tick update and the compose
// step. Window 0 alone carries the backlog, and its page character count drives
// the interpreter's auto-advance.
//
// A window number outside 0..7, or a window not made, makes an operation do
// nothing (or answer 0, false or null).
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "platform/Types.h"

class CMsgWnd;
class CMsgWndHost;
class CMsgWndTextHost;
class CSurface;
struct CLogEntry;

class CMsgWndSet {
public:
    static constexpr int kWindowCount = 8;

    // Null hosts mean the main game window.
    explicit CMsgWndSet(CMsgWndHost* host = nullptr, CMsgWndTextHost* textHost = nullptr);
    virtual ~CMsgWndSet();
    CMsgWndSet(const CMsgWndSet&) = delete;
    CMsgWndSet& operator=(const CMsgWndSet&) = delete;

    // Replaces any windows with eight new ones; false when one cannot be made.
    bool CreateWindows();
    // Window n, or null.
    CMsgWnd* Window(int32_t n) const;

    // ---- all windows ----
    void UpdateAll();
    // Draws every open window onto `target`, whose top-left shows screen point
    // `origin`, within `rect`'s size; later windows over earlier ones.
    void DrawAll(CSurface* target, plat::POINT origin, const plat::RECT& rect);
    void OnLButtonDown(uint32_t flags, int32_t sx, int32_t sy);
    void OnLButtonUp(uint32_t flags, int32_t sx, int32_t sy);
    void OnMouseMove(uint32_t flags, int32_t sx, int32_t sy);
    bool AnyWaitingClick() const;
    void StopTypingAll();
    bool AnySliding() const;
    void ActivateAll(plat::POINT point);

    // ---- window n ----
    bool LoadParts(int32_t n, const char* frame, const char* part1, const char* hitMask, const char* part2,
                   const char* buttonA, const char* buttonB);
    void SetPosition(int32_t n, int32_t x, int32_t y);
    void SetCharName(int32_t n, int32_t slot, const char* text);
    void SetTextDelay(int32_t n, int32_t ms);
    void SetFontSize(int32_t n, int32_t size);
    void SetFontStyleBits(int32_t n, int32_t bits);
    void SetFontStyle(int32_t n, int32_t which, int32_t value, int32_t rebuild);
    void SetColour(int32_t n, int32_t slot, plat::COLORREF colour);
    void SetMessageRect(int32_t n, int32_t left, int32_t top, int32_t right, int32_t bottom);
    void SetFacePos(int32_t n, int32_t x, int32_t y);
    void OpenText(int32_t n);
    void OpenTextSliding(int32_t n, int32_t duration);
    void CloseText(int32_t n);
    void CloseTextSliding(int32_t n, int32_t duration);
    void SlideShowHide(int32_t n, int32_t hide);
    // 0 not open, 1 open and shown, 2 open and hidden.
    int32_t GetOpenState(int32_t n) const;
    void PutMessage(int32_t n, const uint8_t* stream, int32_t length);
    void StartMultiLine(int32_t n, const uint8_t* stream, int32_t length);
    void SetMultiLineStream(int32_t n, const uint8_t* stream, int32_t length, int32_t line);
    void OpenChoice(int32_t n, int32_t count, int32_t optionBits);
    void CloseChoice(int32_t n);
    void SetChoiceItem(int32_t n, int32_t i, const char* text, int32_t x, int32_t y, int32_t w, int32_t h);
    void ClearChoices(int32_t n);
    void ShuffleChoices(int32_t n);
    void AddLabel(int32_t n, const char* text, int32_t x, int32_t y, int32_t w, int32_t h,
                  plat::COLORREF colour1, plat::COLORREF colour2);
    void ChoiceInput(int32_t n, int32_t variable, int32_t mode);
    void SetChoiceColours(int32_t n, const plat::COLORREF colours[6]);
    CSurface* GetFrameImage(int32_t n) const;

    // ---- the current window (the last to open a choice) ----
    void OnKeyDown(int32_t key);
    void OnKeyUp(int32_t key);
    uint8_t GetCurrentWindow() const { return currentWindow; }

    // ---- window 0 ----
    uint32_t GetPageCharCount() const;
    void SetPageCharCount(uint32_t count);
    void AddVoicePrefix(int32_t character, const char* prefix);
    void SetDefaultSpeaker(int32_t character);
    bool HasBacklog() const;
    void ResetLog();
    void RelayoutLog();
    int32_t GetLogPageCount() const;
    bool GetLogPageVoice(int32_t page, char* buffer) const;
    bool GetLogPageEntry(int32_t page, CLogEntry* entry) const;
    bool DrawLogToScreen(int32_t page, int32_t x, int32_t y, CSurface* surface, plat::RECT* outRect,
                         int32_t size, uint32_t colour, uint32_t shadowColour, int32_t spacing,
                         int32_t extraHeight);
    void SetLogRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
    void SetLogColours(uint32_t colour1, uint32_t colour2);
    void SetPageCounter(const int32_t values[6]);
    void SetLogCharsPerLine(int32_t count);
    void SetLogLineMetrics(int32_t gap, int32_t value);

private:
    CMsgWnd* Window0() const { return windows[0].get(); }

    std::array<std::unique_ptr<CMsgWnd>, kWindowCount> windows;
    uint8_t currentWindow = 0;
    CMsgWndHost* host;
    CMsgWndTextHost* textHost;
};
