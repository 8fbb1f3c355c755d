// One backlog line of message window 0. The text is Shift-JIS with style escapes:
// a tab, two digits of the font size and one digit for italic. Every line's text
// begins with an escape and has another wherever size or italic change. The
// backlog screen copies whole entries.
#pragma once

#include <cstdint>
#include <string>

struct CLogEntry {
    static constexpr int kVoiceNameSize = 13;  // 12 bytes and the terminator
    static constexpr int32_t kDefaultFontSize = 14;

    // Back to the state of an empty line (speaker, character and voice stay).
    void Reset();
    bool BeginsPage() const { return pageStart != 0 || pageStartRequested != 0; }
    // Bytes of text without the escapes.
    size_t TextLength() const;

    uint8_t pageStart = 0;
    uint8_t pageStartRequested = 0;
    int32_t fontSize = kDefaultFontSize;
    std::string text;
    uint8_t italic = 0;
    int32_t speakerId = -1;
    uint8_t charIndex = 0;
    char voiceName[kVoiceNameSize] = {};
};
