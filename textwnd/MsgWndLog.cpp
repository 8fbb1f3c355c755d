/*
 * Records displayed text as lines in a ring and later groups them into pages to draw. AppendLog
 * writes into the newest entry, starting a run with a tab escape where size or italic changes, and
 * EndLine moves on, giving up the oldest line when the ring is full. LayoutLog then walks from
 * oldest to newest and fills the page table. PageEntry, and with it the page getters and
 * DrawLogToScreen, relies on that table, so LayoutLog must run again after the log has changed.
 * HasBacklog walks the ring itself and needs no layout.
 */
#include "textwnd/MsgWndLog.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "graphics/Surface.h"
#include "graphics/VramManager.h"
#include "io/FileUtil.h"
#include "platform/gfx/Font.h"
#include "textwnd/MsgWndHost.h"

namespace {

constexpr int32_t kMaxEscapeSize = 99;
// Run sizes are scaled against this: a run logged at 20 is drawn at exactly the size the caller
// asks for.
constexpr int32_t kDrawBaseSize = 20;
constexpr int32_t kSupersampleAbove = 18;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Copies at most `size` - 1 bytes of `from`, never splitting a character.
void CopyWhole(char* to, size_t size, const char* from) {
    // The size must be at least 1, for the terminator. With size 13 and 11 bytes taken, a two-byte
    // character would make 13, more than 12, so the copy stops at 11. A null source gives an empty
    // string.
    size_t used = 0;
    if (from) {
        while (from[used] != '\0') {
            const size_t n = size_t(CharLengthSjis(from + used));
            if (used + n > size - 1) break;
            used += n;
        }
        std::memcpy(to, from, used);
    }
    to[used] = '\0';
}

void Grow(plat::RECT* out, const plat::RECT& r) {
    // Empty rectangles are left out; one at (0, 0) would otherwise stretch the result to the
    // corner of the surface.
    if (r.IsEmpty()) return;
    if (out->IsEmpty()) {
        *out = r;
        return;
    }
    out->left = std::min(out->left, r.left);
    out->top = std::min(out->top, r.top);
    out->right = std::max(out->right, r.right);
    out->bottom = std::max(out->bottom, r.bottom);
}

}  // namespace

CMsgWndLog::CMsgWndLog(CMsgWndHost* host) : CMsgWndFrame(host), entries(new CLogEntry[kEntryCount]) {
    ResetLog();
}

CMsgWndLog::~CMsgWndLog() = default;

// ---- writing ----

void CMsgWndLog::ResetEntry(CLogEntry* entry) { entry->Reset(); }

void CMsgWndLog::ResetLog() {
    // Equal indices mean a ring of one line, the one being written; there is no state with no line
    // at all.
    charCount = newest = oldest = 0;
    pageStartPending = 0;
    for (uint32_t i = 0; i < kEntryCount; ++i) ResetEntry(&entries[i]);
}

void CMsgWndLog::SetPageStart() {
    // Stays set across EndLine until AppendLog starts a line and takes it over.
    pageStartPending = 1;
    entries[newest].pageStartRequested = 1;
}

void CMsgWndLog::EndLine() {
    // With oldest 0 and newest 511, newest wraps to 0 and oldest moves to 1, so the ring keeps 512
    // lines including the new one. The indices can meet here in no other way, because newest has
    // just advanced.
    newest = (newest + 1) % kEntryCount;
    // The ring is full: the oldest line makes room for the new one.
    if (newest == oldest) oldest = (oldest + 1) % kEntryCount;
    ResetEntry(&entries[newest]);
    charCount = 0;
}

void CMsgWndLog::AppendChar(CLogEntry& entry, const char* p, int length, int32_t size, uint8_t italicFlag) {
    // AppendLog has already stored the size in a new line, so the test for empty text is what
    // forces the first escape. Size 20 without italic writes a tab and "200"; a change to 16 in
    // italic writes a tab and "161". The clamped values keep an escape at four bytes.
    if (entry.text.empty() || size != entry.fontSize || italicFlag != entry.italic) {
        char escape[8];
        std::snprintf(escape, sizeof escape, "\t%02d%01d", int(size), int(italicFlag));
        entry.text += escape;
        entry.fontSize = size;
        entry.italic = italicFlag;
    }
    entry.text.append(p, size_t(length));
    // Counts character bytes and not escapes; 0 tells AppendLog that the line has no text yet.
    charCount += uint32_t(length);
}

void CMsgWndLog::AppendLog(const char* text, int32_t size, uint8_t italicFlag, int32_t speakerId,
                           uint8_t charIndex, const char* voiceName) {
    if (!text) return;
    // Two digits of size and one of italic, whatever the window was set to.
    size = std::clamp(size, 0, kMaxEscapeSize);
    italicFlag = italicFlag ? 1 : 0;
    for (const char* p = text; *p != '\0';) {
        // Fetched again for each character, because EndLine changes newest.
        CLogEntry& entry = entries[newest];
        // Page flags, speaker and voice are those of the call that writes the line's first
        // character; later calls on the same line leave them alone.
        if (charCount == 0) {
            entry.pageStartRequested = entry.pageStart = pageStartPending;
            entry.fontSize = size;
            entry.text.clear();
            entry.italic = 0;
            entry.speakerId = speakerId;
            entry.charIndex = charIndex;
            CopyWhole(entry.voiceName, sizeof entry.voiceName, voiceName);
            pageStartPending = 0;
        }
        if (*p == '\n') {
            EndLine();
            ++p;
            continue;
        }
        const int length = CharLengthSjis(p);
        // Control bytes would read as escapes, and a lead byte without its second
        // byte as half a character: neither goes into the log.
        const uint8_t first = uint8_t(*p);
        if (first >= 0x20 && !(length == 1 && plat::IsCp932LeadByte(first)))
            AppendChar(entry, p, length, size, italicFlag);
        p += length;
    }
}

// ---- pages ----

void CMsgWndLog::LayoutLog() {
    // Starts at 1 so that the first page found, which has no page before it, does not take
    // pageCount below zero. Lines ahead of the first page start in the ring belong to no page.
    size_t textCount = 1;
    pageCount = 0;
    for (uint32_t i = oldest;; i = (i + 1) % kEntryCount) {
        const CLogEntry& entry = entries[i];
        if (entry.BeginsPage()) {
            // The page before had no text: this one takes its slot.
            if (textCount == 0) --pageCount;
            pageTable[size_t(pageCount)] = i;
            ++pageCount;
            textCount = 0;
        }
        textCount += entry.TextLength();
        if (i == newest) break;
    }
    // The page in the window is not part of the backlog yet.
    --pageCount;
    if (pageCount < 2) {
        lastShownPage = firstShownPage = 0;
    } else {
        // With 120 finished pages n is 99, lastShownPage 98 and firstShownPage 21, so shown page 0
        // is table slot 21 and page 98 is slot 119, the latest one.
        const int32_t n = std::min(pageCount, kMaxShownPages);
        lastShownPage = n - 1;
        firstShownPage = pageCount - n;
    }
}

const CLogEntry* CMsgWndLog::PageEntry(int32_t page) const {
    if (page < 0 || page > lastShownPage) return nullptr;
    const int32_t index = firstShownPage + page;
    // lastShownPage is 0 even when there is no finished page, so this comparison with pageCount is
    // what refuses page 0 then.
    if (index < 0 || index >= pageCount) return nullptr;
    return &entries[pageTable[size_t(index)]];
}

bool CMsgWndLog::GetPageEntry(int32_t page, CLogEntry* entry) const {
    const CLogEntry* found = PageEntry(page);
    if (!found || !entry) return false;
    *entry = *found;
    return true;
}

bool CMsgWndLog::GetPageVoice(int32_t page, char* buffer) const {
    if (!buffer) return false;
    const CLogEntry* found = PageEntry(page);
    buffer[0] = '\0';
    if (!found) return false;
    // Copies the whole array, so the buffer must be as large as voiceName however short the name
    // is.
    std::memcpy(buffer, found->voiceName, sizeof found->voiceName);
    return true;
}

bool CMsgWndLog::HasBacklog() const {
    bool hasText = false;
    int pages = 0;
    for (uint32_t i = oldest;; i = (i + 1) % kEntryCount) {
        const CLogEntry& entry = entries[i];
        if (!entry.text.empty()) hasText = true;
        if (entry.BeginsPage()) {
            if (hasText && ++pages >= 2) return true;
            hasText = false;
        }
        if (i == newest) break;
    }
    return false;
}

bool CMsgWndLog::DrawLogToScreen(int32_t page, int32_t atX, int32_t atY, CSurface* surface,
                                 plat::RECT* outRect, int32_t size, uint32_t colour, uint32_t shadowColour,
                                 int32_t spacing, int32_t extraHeight) {
    // Emptied before the checks, so a failed call never leaves an old area with the caller.
    if (outRect) *outRect = plat::RECT{};
    CVramManager* vram = MsgHost().GetVram();
    const CLogEntry* first = PageEntry(page);
    if (!surface || !vram || !first) return false;
    plat::RECT drawn{};
    // The shadow is drawn first, one pixel right and down, so the text covers it; both areas count
    // towards the drawn rectangle.
    auto drawShadowed = [&](int32_t px, int32_t py, const char* text, bool supersampled, int32_t height) {
        plat::RECT r{};
        vram->DrawStringSpaced(surface, px + 1, py + 1, text, supersampled, &r, height, shadowColour, spacing,
                               extraHeight);
        Grow(&drawn, r);
        vram->DrawStringSpaced(surface, px, py, text, supersampled, &r, height, colour, spacing, extraHeight);
        Grow(&drawn, r);
    };

    const int32_t lineStep = size + extraHeight;
    int32_t lineY = atY;
    // The name's row is kept free even when no name is drawn, because each text line steps down
    // before drawing. With atY 10, size 20 and extraHeight 4, the name is at 10 and the first line
    // at 34.
    if (first->speakerId >= 1 && first->speakerId <= 255) {
        if (const char* name = GetCharName(first->speakerId)) {
            vram->SetFontStyle(1, 0);
            drawShadowed(atX, lineY, name, false, size);
        }
    }
    vram->SetFontStyle(0, 0);
    int32_t running = kDrawBaseSize;
    uint32_t i = pageTable[size_t(firstShownPage + page)];
    // The page-start test comes after the step to the next entry, so the page's own first line
    // does not end the loop.
    for (;;) {
        const std::string& text = entries[i].text;
        lineY += lineStep;
        int32_t runX = atX;
        std::string piece;
        int32_t pieceX = runX;
        auto flush = [&]() {
            if (piece.empty()) return;
            // A run logged at 16 and drawn at size 30 gets 16 * 30 / 20 = 24, which is above 18
            // and so supersampled; at size 20 it gets 16 and is not.
            const int32_t height = running * size / kDrawBaseSize;
            drawShadowed(pieceX, lineY, piece.c_str(), height > kSupersampleAbove, height);
            piece.clear();
        };
        for (size_t k = 0; k < text.size();) {
            if (text[k] == '\t') {
                // Text collected so far has to be drawn before the size changes, as it belongs to
                // the old run.
                flush();
                if (k + 2 < text.size() && IsDigit(text[k + 1]) && IsDigit(text[k + 2]))
                    running = (text[k + 1] - '0') * 10 + (text[k + 2] - '0');
                // Steps over the tab and three digits; the italic digit is not used. The minimum
                // keeps k inside the text if an escape is cut short.
                k = std::min(text.size(), k + 4);
                pieceX = runX;
                continue;
            }
            const int n = CharLengthSjis(text.c_str() + k);
            piece.append(text, k, size_t(n));
            // At run size 20 a two-byte character advances 14 and a single byte 7. The sum decides
            // where the next piece starts after an escape; within a piece the VRAM manager does
            // the spacing.
            runX += (running - 6) * n / 2;
            k += size_t(n);
        }
        flush();
        if (i == newest) break;
        i = (i + 1) % kEntryCount;
        if (entries[i].BeginsPage()) break;
    }
    // The style set above belongs to the shared VRAM manager, so the window's own is put back. The
    // early return comes before any change to it.
    vram->SetFontStyle(bold, italic);
    if (outRect) *outRect = drawn;
    return true;
}

// ---- settings kept for the script ----

void CMsgWndLog::SetLogRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    logRect = plat::RECT{left, top, right, bottom};
}

void CMsgWndLog::SetLogColours(uint32_t firstColour, uint32_t secondColour) {
    logColours = {firstColour, secondColour};
}

void CMsgWndLog::SetPageCounter(const int32_t values[6]) {
    // The array parameter is really a pointer, so its length is not checked: the caller must
    // supply six values. Null keeps the old ones.
    if (values) std::copy_n(values, pageCounter.size(), pageCounter.begin());
}

void CMsgWndLog::SetLogCharsPerLine(int32_t count) { logCharsPerLine = count; }

void CMsgWndLog::SetLogLineMetrics(int32_t gap, int32_t value) {
    logLineGap = gap;
    logLineValue = value;
}
