// The eight message windows of the game, numbered 0 to 7, and the one way the rest
// of the game reaches them. The VRAM manager owns the set through its view of it
// (graphics/MsgWndOverlay.h) and forwards to it the script's requests, the main
// window's input, the per-tick update and the compose step. Window 0 alone carries
// the backlog, and its page character count drives the interpreter's auto-advance.
//
// A window number outside 0..7, or a window not made, makes an operation do
// nothing (or answer 0, false or null).
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "graphics/MsgWndOverlay.h"
#include "platform/Types.h"

class CMsgWnd;
class CMsgWndHost;
class CMsgWndTextHost;
class CSurface;
struct CLogEntry;

class CMsgWndSet final : public CMsgWndOverlay {
public:
    // Null hosts mean the main game window.
    CMsgWndSet(CMsgWndHost* host, CMsgWndTextHost* textHost);
    ~CMsgWndSet() override;
    CMsgWndSet(const CMsgWndSet&) = delete;
    CMsgWndSet& operator=(const CMsgWndSet&) = delete;

    // Replaces any windows with eight new ones; false when one cannot be made.
    bool CreateWindows() override;
    // Window n, or null.
    CMsgWnd* Window(int32_t n) const;
    bool HasWindow(int32_t n) const override { return Window(n) != nullptr; }

    // ---- all windows ----
    void UpdateAll() override;
    uint32_t UpdateWakeDelay() const override;
    // Draws every open window onto `target`, whose top-left shows screen point
    // `origin`, within `rect`'s size; later windows over earlier ones.
    void DrawAll(CSurface* target, plat::POINT origin, const plat::RECT& rect) override;
    void OnLButtonDown(uint32_t flags, int32_t sx, int32_t sy) override;
    void OnLButtonUp(uint32_t flags, int32_t sx, int32_t sy) override;
    void OnMouseMove(uint32_t flags, int32_t sx, int32_t sy) override;
    bool AnyWaitingClick() const override;
    void StopTypingAll() override;
    bool AnySliding() const override;
    void ActivateAll(plat::POINT point) override;

    // ---- window n ----
    bool LoadParts(int32_t n, const char* frame, const char* part1, const char* hitMask, const char* part2,
                   const char* buttonA, const char* buttonB) override;
    void SetPosition(int32_t n, int32_t x, int32_t y) override;
    void SetCharName(int32_t n, int32_t slot, const char* text) override;
    void SetTextDelay(int32_t n, int32_t ms) override;
    void SetFontSize(int32_t n, int32_t size) override;
    void SetFontStyleBits(int32_t n, int32_t bits) override;
    void SetFontStyle(int32_t n, int32_t which, int32_t value, int32_t rebuild) override;
    void SetColour(int32_t n, int32_t slot, plat::COLORREF colour) override;
    void SetMessageRect(int32_t n, int32_t left, int32_t top, int32_t right, int32_t bottom) override;
    void SetFacePos(int32_t n, int32_t x, int32_t y) override;
    void OpenText(int32_t n) override;
    void OpenTextSliding(int32_t n, int32_t duration) override;
    void CloseText(int32_t n) override;
    void CloseTextSliding(int32_t n, int32_t duration) override;
    void SlideShowHide(int32_t n, int32_t hide) override;
    // 0 not open, 1 open and shown, 2 open and hidden.
    int32_t GetOpenState(int32_t n) const override;
    void PutMessage(int32_t n, const uint8_t* stream, int32_t length) override;
    void StartMultiLine(int32_t n, const uint8_t* stream, int32_t length) override;
    void SetMultiLineStream(int32_t n, const uint8_t* stream, int32_t length, int32_t line) override;
    void OpenChoice(int32_t n, int32_t count, int32_t optionBits) override;
    void CloseChoice(int32_t n) override;
    void SetChoiceItem(int32_t n, int32_t i, const char* text, int32_t x, int32_t y, int32_t w,
                       int32_t h) override;
    void ClearChoices(int32_t n) override;
    void ShuffleChoices(int32_t n) override;
    void AddLabel(int32_t n, const char* text, int32_t x, int32_t y, int32_t w, int32_t h,
                  plat::COLORREF colour1, plat::COLORREF colour2) override;
    void ChoiceInput(int32_t n, int32_t variable, int32_t mode) override;
    void SetChoiceColours(int32_t n, const plat::COLORREF colours[6]) override;
    CSurface* GetFrameImage(int32_t n) const override;

    // ---- the current window (the last to open a choice) ----
    void OnKeyDown(int32_t key) override;
    void OnKeyUp(int32_t key) override;
    uint8_t GetCurrentWindow() const { return currentWindow; }

    // ---- window 0 ----
    uint32_t GetPageCharCount() const override;
    void SetPageCharCount(uint32_t count) override;
    void AddVoicePrefix(int32_t character, const char* prefix) override;
    void SetDefaultSpeaker(int32_t character) override;
    bool HasBacklog() const override;
    void ResetLog() override;
    void RelayoutLog() override;
    int32_t GetLogPageCount() const override;
    bool GetLogPageVoice(int32_t page, char* buffer) const override;
    bool GetLogPageEntry(int32_t page, CLogEntry* entry) const override;
    int32_t GetLogPageSpeaker(int32_t page) const override;
    bool DrawLogToScreen(int32_t page, int32_t x, int32_t y, CSurface* surface, plat::RECT* outRect,
                         int32_t size, uint32_t colour, uint32_t shadowColour, int32_t spacing,
                         int32_t extraHeight) override;
    void SetLogRect(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
    void SetLogColours(uint32_t colour1, uint32_t colour2) override;
    void SetPageCounter(const int32_t values[6]) override;
    void SetLogCharsPerLine(int32_t count) override;
    void SetLogLineMetrics(int32_t gap, int32_t value) override;

private:
    CMsgWnd* Window0() const { return windows[0].get(); }

    std::array<std::unique_ptr<CMsgWnd>, kWindowCount> windows;
    uint8_t currentWindow = 0;
    CMsgWndHost* host;
    CMsgWndTextHost* textHost;
};
