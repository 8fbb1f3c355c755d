// The backlog layer of a message window: a ring of 512 lines grouped into pages.
// Every window has it; only window 0's is written (by the text engine) and read
// (by the backlog screen, which lays it out into pages and has them drawn).
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "platform/Types.h"
#include "textwnd/LogEntry.h"
#include "textwnd/MsgWndFrame.h"

class CSurface;

class CMsgWndLog : public CMsgWndFrame {
public:
    static constexpr uint32_t kEntryCount = 512;
    static constexpr int32_t kMaxShownPages = 99;

    // The host is never null; it outlives the window.
    explicit CMsgWndLog(CMsgWndHost* host);
    ~CMsgWndLog() override;

    void ResetLog();
    void ResetEntry(CLogEntry* entry);
    // The next line begins a page (and the current one, when it has not begun).
    void SetPageStart();
    // Logs `text` ("\n" ends a line). The size is clamped to 0..99 and italic to 0/1
    // so every escape keeps its three digits; a voice name is cut to 12 bytes at a
    // character boundary.
    void AppendLog(const char* text, int32_t size, uint8_t italicFlag, int32_t speakerId, uint8_t charIndex,
                   const char* voiceName);
    void LayoutLog();
    int32_t GetPageCount() const { return lastShownPage + 1; }
    // The first line of shown page `page` (0 the oldest); false for a page that is
    // not shown.
    bool GetPageEntry(int32_t page, CLogEntry* entry) const;
    // Copies that line's voice name into `buffer` (kVoiceNameSize bytes); false
    // (and an empty name) for a page that is not shown.
    bool GetPageVoice(int32_t page, char* buffer) const;
    // Draws shown page `page` with its speaker's name into `surface`; colours are
    // 0xRRGGBB. The drawn area goes to `outRect` (empty when nothing was drawn).
    bool DrawLogToScreen(int32_t page, int32_t atX, int32_t atY, CSurface* surface, plat::RECT* outRect,
                         int32_t size, uint32_t colour, uint32_t shadowColour, int32_t spacing,
                         int32_t extraHeight);
    // At least two pages with text before the page in progress.
    bool HasBacklog() const;

    // Settings of the backlog opcodes; kept for the script, nothing drawn reads them.
    void SetLogRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
    void SetLogColours(uint32_t first, uint32_t second);
    void SetPageCounter(const int32_t values[6]);
    void SetLogCharsPerLine(int32_t count);
    void SetLogLineMetrics(int32_t gap, int32_t value);

    const CLogEntry& Entry(uint32_t i) const { return entries[i % kEntryCount]; }

    // Fields in their declaration order.
    std::unique_ptr<CLogEntry[]> entries;
    uint32_t charCount = 0;
    uint32_t newest = 0;
    uint32_t oldest = 0;
    uint8_t pageStartPending = 0;
    std::array<uint32_t, kEntryCount> pageTable{};
    int32_t pageCount = 0;
    int32_t firstShownPage = 0;
    int32_t lastShownPage = 0;
    // Backlog settings from the script.
    plat::RECT logRect{};
    std::array<uint32_t, 2> logColours{};
    std::array<int32_t, 6> pageCounter{};
    int32_t logCharsPerLine = 0;
    int32_t logLineGap = 0;
    int32_t logLineValue = 0;

private:
    // The entry at page table [first shown page + page], or null.
    const CLogEntry* PageEntry(int32_t page) const;
    void AppendChar(CLogEntry& entry, const char* p, int length, int32_t size, uint8_t italicFlag);
    void EndLine();
};
