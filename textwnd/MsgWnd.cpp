/*
 * Types a compiled text stream into a window as a small state machine. PutMessage copies the
 * stream and enters the typing state; Update then counts a delay down and lets UpdateTyping run
 * steps until one of them ends the tick. A step reads a code, types from a run, or types the name
 * or number held in stringBuffer, as subMode says. The text passes through DrawTextRun, which
 * moves the shared cursor and widens dirtyRegion for one repaint at the end of Update. A mouse
 * release or a skip ends a wait, and EndOfStream ends the script's instruction.
 */
#include "textwnd/MsgWnd.h"

#include <algorithm>
#include <cstring>

#include "graphics/GadAnimPlayer.h"
#include "graphics/Surface.h"
#include "io/FileUtil.h"
#include "io/GameAppSettings.h"
#include "io/SystemDataFile.h"
#include "platform/App.h"
#include "platform/Clock.h"
#include "textwnd/MsgWndHost.h"
#include "textwnd/MsgWndScript.h"
#include "textwnd/MsgWndTextHost.h"

using textstream::ItemKind;
using textstream::TextItem;

namespace {

constexpr char kIdeographicSpace[] = "\x81\x40";
constexpr uint8_t kVoiceOnBit = 0x02;

// An empty rectangle adds nothing. Without these tests the zeroed dirtyRegion that starts a tick
// would stretch the box to the point (0, 0).
plat::RECT Union(const plat::RECT& a, const plat::RECT& b) {
    if (a.IsEmpty()) return b;
    if (b.IsEmpty()) return a;
    return plat::RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                      std::max(a.bottom, b.bottom)};
}

// A prefix of a voice-prefix list matches a name that begins with it; an empty
// prefix or one longer than the name ends the walk of its list.
enum class PrefixTest { kMatch, kNoMatch, kEndOfList };

PrefixTest TestPrefix(const std::string& prefix, std::string_view name) {
    // The order within a list matters because a longer prefix ends the walk. For the name "AB01",
    // the list "ABC", "AB" fails once and then matches, while "ABCDE", "AB" stops at the first
    // entry and never reaches the second.
    if (prefix.empty() || prefix.size() > name.size()) return PrefixTest::kEndOfList;
    return name.compare(0, prefix.size(), prefix) == 0 ? PrefixTest::kMatch : PrefixTest::kNoMatch;
}

}  // namespace

// A speed setting from 0 to 3 divides down to 0, which IsInstantText takes as text without delay;
// a setting of 64 gives 16 ms for each step.
CMsgWnd::CMsgWnd(CMsgWndHost* host, CMsgWndTextHost* textHost)
    : CMsgWndLog(host), messageSpeed(host->Settings().messageSpeed / 4), textHost(textHost) {}

CMsgWnd::~CMsgWnd() = default;

CMsgWndScript& CMsgWnd::Script() const { return MsgHost().Script(); }

bool CMsgWnd::VoiceOn(int character) const {
    const SystemBlock& block = MsgHost().SystemData().block;
    // The remainder keeps the index inside the flag table, so characters that lie kVoiceFlagCount
    // apart share one switch.
    return (block.voiceFlags[character % SystemBlock::kVoiceFlagCount] & kVoiceOnBit) != 0;
}

uint32_t CMsgWnd::Now() const { return MsgHost().GetGameClock(); }

// Decides only how much is typed in a tick. A message speed of 0 or a click during typing (delayOn
// == 0) makes text instant but is no skip, so click waits and full pages still stop for the
// player; IsSkipRequested is the test that passes over those.
bool CMsgWnd::IsInstantText() const {
    const CMsgWndScript& script = Script();
    if (script.IsSkipping(false) || script.IsReadSkipActive()) return true;
    return messageSpeed < 1 || delayOn == 0 || textHost->IsCtrlDown();
}

bool CMsgWnd::IsSkipRequested() const {
    const CMsgWndScript& script = Script();
    if (script.IsSkipping(true) || script.IsReadSkipActive()) return true;
    return textHost->IsCtrlDown();
}

// ---- text mode ------------------------------------------------------------------

void CMsgWnd::ResetTextRect() {
    textRect = plat::RECT{messageRect.left, messageRect.top, std::min(messageRect.right, width),
                          std::min(messageRect.bottom, height)};
    cursorX = textRect.left;
    cursorY = textRect.top;
    lineStart = textRect.left;
}

// A rectangle that already exists keeps its cursor, so a second message without a page break in
// between goes on where the last one stopped.
void CMsgWnd::MakeTextRectIfEmpty() {
    if (textRect.IsEmpty()) ResetTextRect();
}

// The cursor stays where it is; it enters the new area at the next ResetTextRect, new line or page
// break.
void CMsgWnd::SetMessageRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    messageRect = plat::RECT{left, top, right, bottom};
    messageRectSet = 1;
    lineStart = left;
    textRect = plat::RECT{left, top, std::min(right, width), std::min(bottom, height)};
}

void CMsgWnd::PutMessage(const uint8_t* bytes, int32_t length) {
    // The scenario's bytes may go away (a load) while the text is typed: keep a copy.
    if (bytes && length > 0)
        stream.assign(bytes, bytes + length);
    else
        stream.clear();
    // The reader works on the buffer of stream, so it has to be made again after each change of
    // that vector.
    reader = textstream::TextStreamReader(stream.data(), stream.size());
    delayRemaining = 0;
    // The first delay counts from now, not from whenever the last message typed.
    lastTickTime = Now();
    delayOn = 1;
    subMode = kReadingCodes;
    state = kTyping;
    clickWaitsOn = 1;
    pageCharCount = 0;
    stringBuffer.clear();
    stringPos = 0;
    MakeTextRectIfEmpty();
    excerpt.clear();
    // A message without a voice code must not be logged under the voice of the message before it.
    voiceName[0] = '\0';
}

void CMsgWnd::OpenText() {
    if (created && frameOpen) return;
    mode = kModeText;
    modeBits |= kModeBitText;
    ResetTextRect();
    // This has to precede ClearAndRedraw, which resets the face picture only while the speaker is
    // -1.
    speakerId = -1;
    CMsgWndScreen::Open();
    CMsgWndScreen::OnOpening();
    ClearAndRedraw();
    OpenFrame();
}

void CMsgWnd::CloseText() {
    if (modeBits == 0) return;
    // Text and choices can share the window. With both bits set (3), closing the text leaves 2 and
    // the window stays open for the choices; with the text alone (1), 0 is left and the window
    // closes.
    modeBits &= uint8_t(~kModeBitText);
    if (modeBits & kModeBitChoice) {
        mode = kModeChoice;
        RedrawChoices();
        return;
    }
    DropChoiceItems();
    CloseWindow();
}

void CMsgWnd::CloseWindow() {
    CloseFrame();
    CMsgWndScreen::OnClosing();
    ClearAndRedraw();
    RepaintWindow();
    mode = kModeClosed;
    speakerId = -1;
    x = homeX;
    y = homeY;
}

// Does not call EndOp, unlike EndOfStream: a script instruction waiting on this window is not
// ended here.
void CMsgWnd::StopTyping() {
    if (state == kIdle) return;
    state = kIdle;
    delayOn = 1;
    // The lines' streams are copies; a stopped display leaves none behind.
    ClearLines();
    textHost->RestoreCursor();
}

void CMsgWnd::Update() {
    if (textHost->IsScreenActive()) return;
    if (sliding) {
        UpdateSlide();
        return;
    }
    if (IsOpenAndShown()) CSysScreen::Update(Now(), MsgHost().GetCursorClientPos());
    // An open frame that is hidden pauses typing. A closed frame does not: its message still runs
    // through, so that the waiting instruction can end.
    if (frameOpen && !shown) return;
    dirtyRegion = plat::RECT{};
    switch (state) {
        case kTyping: UpdateTyping(); break;
        case kWaitClick: UpdateWaitClick(); break;
        case kMultiTyping:
        case kMultiWait: UpdateMultiLine(); break;
        default: break;
    }
    if (IsOpenAndShown() && !dirtyRegion.IsEmpty())
        InvalidateScreenRect(dirtyRegion.left, dirtyRegion.top, dirtyRegion.right, dirtyRegion.bottom);
}

// Follows the same early returns as Update. A state or condition added there needs its counterpart
// here, or the window sleeps through work that is due.
uint32_t CMsgWnd::UpdateWakeDelay() const {
    if (textHost->IsScreenActive()) return kNoWake;
    if (sliding) return plat::kIdleWaitMs;
    uint32_t wake = IsOpenAndShown() ? CSysScreen::WakeDelay(Now()) : kNoWake;
    if (frameOpen && !shown) return wake;
    switch (state) {
        case kTyping:
        case kMultiTyping: {
            // The update that counts the delay down to nothing comes first; the one
            // after it types the next character (or line step).
            const int32_t due = delayRemaining > 0 ? delayRemaining - plat::TimeDiff(Now(), lastTickTime) : 0;
            // With 16 ms to wait and 10 gone the result is 6. An overdue delay is negative and
            // must become 0 before the cast, since -4 as unsigned would be a sleep of weeks.
            wake = std::min(wake, uint32_t(std::max(0, due)));
            break;
        }
        case kMultiWait: wake = std::min(wake, plat::kIdleWaitMs); break;
        default: break;
    }
    return wake;
}

void CMsgWnd::AddDirty(const plat::RECT& rect) { dirtyRegion = Union(dirtyRegion, rect); }

// ---- typing ---------------------------------------------------------------------

bool CMsgWnd::DelayRunning(uint32_t now) {
    // The tick that uses the delay up still returns true: 16 ms less 20 elapsed leaves -4, and
    // only the next call returns false. That call leaves lastTickTime alone, so the time between
    // those two ticks already counts towards the next delay.
    if (delayRemaining <= 0) return false;
    const int32_t elapsed = plat::TimeDiff(now, lastTickTime);
    if (elapsed > 0) {
        delayRemaining -= elapsed;
        lastTickTime = now;
    }
    return true;
}

void CMsgWnd::UpdateTyping() {
    const uint32_t now = Now();
    if (DelayRunning(now)) return;
    // Set before the steps run, because TestAndSetRead may replace it when a read check changes
    // the skip mode within this tick.
    delayRemaining = IsSkipRequested() ? 0 : messageSpeed;
    for (;;) {
        if (state != kTyping) return;
        Step step = Step::kContinue;
        if (subMode == kTypingBuffer) {
            step = TypeStringBuffer(IsInstantText());
        } else if (subMode == kInRun) {
            step = frameOpen ? TypeRun(IsInstantText()) : SkipTextRun();
        } else {
            // A code that waited (a click wait, a full page) as the last byte has had
            // its wait; only now does the stream end.
            if (reader.AtEnd()) return EndOfStream();
            step = ReadCode(reader.Next());
        }
        if (step == Step::kEndTick) return;
    }
}

// Carries out one item of the stream. Runs, names and numbers are not typed here: their cases only
// change subMode, and the next round of UpdateTyping's loop takes over.
CMsgWnd::Step CMsgWnd::ReadCode(const TextItem& item) {
    namespace ts = textstream;
    if (item.kind == ItemKind::End) {
        EndOfStream();
        return Step::kEndTick;
    }
    if (item.kind == ItemKind::RunStart) {
        subMode = kInRun;
        return Step::kContinue;
    }
    switch (item.code) {
        case ts::kIndentOff:
            // The cursor moves back only if nothing stands on the line yet; otherwise the indent
            // ends with the next line.
            if (cursorX == lineStart) cursorX = textRect.left;
            lineStart = textRect.left;
            logIndentPending = 0;
            break;
        case ts::kColour: SetColourRGB(item.slot, item.red, item.green, item.blue); break;
        case ts::kClickWait:
            // A closed window, a skip, or an earlier click over a playing voice lets the text pass
            // this code without stopping.
            if (clickWaitsOn && !IsSkipRequested() && CanBeClicked()) {
                EnterWaitClick();
                return Step::kEndTick;
            }
            break;
        case ts::kPageBreak: PageBreak(); break;
        case ts::kDrawName:
            if (const char* name = GetCharName(item.slot); name && *name) {
                DrawTextRun(textRect.left, cursorY + 2, name);
                // Makes a hanging indent: a name 56 wide drawn at 16 puts lineStart at 72, so
                // wrapped lines align behind the name until an indent-off code or a new text
                // rectangle resets it.
                lineStart = cursorX;
            }
            break;
        case ts::kClose:
            // The rest of the stream stays unread, and the excerpt collected so far is not handed
            // to the script as EndOfStream would do.
            CloseFrame();
            Script().EndOp();
            state = kIdle;
            return Step::kEndTick;
        case ts::kNewLine:
            if (NewLine()) return Step::kEndTick;
            break;
        case ts::kReadCheck: TestAndSetRead(item.value); break;
        case ts::kTypeName: TypeCharName(item.slot); break;
        case ts::kTypeNumber: TypeNumberVariable(item.variable, item.width, item.zeroPad); break;
        case ts::kAnimStart:
            if (CGadAnimPlayer* anim = textHost->GetAnimPlayer()) anim->StartRange(item.first, item.last);
            break;
        case ts::kAnimStop:
            if (CGadAnimPlayer* anim = textHost->GetAnimPlayer()) anim->StopRange(0, item.first, item.last);
            break;
        case ts::kAnimResume:
            if (CGadAnimPlayer* anim = textHost->GetAnimPlayer()) anim->ResumeRange(item.first, item.last);
            break;
        case ts::kFace:
            ShowFace(int32_t(item.value), true);
            // Text logged from here on carries this speaker. A value other than -1 also makes
            // ClearAndRedraw leave the face picture alone at a page break.
            speakerId = int32_t(item.value);
            break;
        case ts::kVoice: StartVoice(item.voiceName); break;
        default: break;  // no effect; the reader has consumed any operands
    }
    return Step::kContinue;
}

// Types one character per call, or the whole rest of the run when instant. The end of the run is
// looked for before the tick may end, so the codes behind the last character are still handled in
// the same tick.
CMsgWnd::Step CMsgWnd::TypeRun(bool instant) {
    // Characters are collected and drawn together; the cursor is laid out by the
    // advance alone (the font size, half of it for a half-width character).
    const bool toExcerpt = frameOpen != 0;
    std::string run;
    int32_t runX = cursorX;
    auto flush = [&] {
        if (run.empty()) return;
        const int32_t laidOut = cursorX;
        DrawTextRun(runX, cursorY + 2, run);
        if (toExcerpt) AppendExcerpt(run);
        // The drawn width places the cursor, but never short of the advance: a
        // half-width character near the left edge advances by the whole size.
        cursorX = std::max(cursorX, laidOut);
        run.clear();
        runX = cursorX;
    };
    for (;;) {
        const TextItem item = reader.Peek();
        if (item.kind != ItemKind::Char) {
            if (item.kind == ItemKind::RunEnd) reader.Next();
            flush();
            subMode = kReadingCodes;
            return Step::kContinue;
        }
        if (!instant && !run.empty()) {
            flush();
            return Step::kEndTick;
        }
        // The character has only been peeked at. If the new line fills the page and the tick ends,
        // it is still in the reader and becomes the first of the next page. The flush comes first
        // because NewLine moves the cursor and may clear the layer.
        if (MustWrap()) {
            flush();
            const int full = NewLine();
            runX = cursorX;
            if (full) return Step::kEndTick;
        }
        // Flushing before the append keeps a character whole: with 125 bytes collected, a
        // double-byte character starts a new piece instead of making 127.
        if (run.size() + item.length > kRunBytes) flush();
        reader.Next();
        run.append(item.Text());
        cursorX += fontSize;
        // With font size 14, a half-width character at x = 16 goes to 30 and back to 23. At x = 0
        // it would go back to 7, which is not beyond 16, so the full 14 is kept.
        if (item.IsHalfWidth() && cursorX - fontSize / 2 > 16) cursorX -= fontSize / 2;
    }
}

// While the frame is closed, TypeRun collects no excerpt, so a message that ran wholly unseen
// leaves the save title and excerpt as they were.
CMsgWnd::Step CMsgWnd::SkipTextRun() {
    MakeTextRectIfEmpty();
    return TypeRun(true);
}

// Types the text set up by TypeCharName or TypeNumberVariable. stringPos outlives the call, so a
// name broken by a tick or a full page goes on at the same character. What is typed here does not
// enter the excerpt.
CMsgWnd::Step CMsgWnd::TypeStringBuffer(bool instant) {
    bool typedOne = false;
    for (;;) {
        if (stringPos >= stringBuffer.size()) {
            subMode = kReadingCodes;
            return Step::kContinue;
        }
        if (!instant && typedOne) return Step::kEndTick;
        if (MustWrap() && NewLine()) return Step::kEndTick;
        // A character at a time: names may hold half-width characters too.
        const size_t len = std::min<size_t>(size_t(CharLengthSjis(stringBuffer.c_str() + stringPos)),
                                            stringBuffer.size() - stringPos);
        DrawTextRun(cursorX, cursorY + 2, std::string_view(stringBuffer).substr(stringPos, len));
        stringPos += len;
        typedOne = true;
    }
}

void CMsgWnd::EndOfStream() {
    state = kIdle;
    CMsgWndScript& script = Script();
    script.EndOp();
    if (excerpt.empty()) return;
    if (MsgHost().Settings().textToSaveTitle) script.SetGameInfoTitle(excerpt.c_str());
    script.SetGameInfoExcerpt(excerpt.c_str());
}

// Only a skip is noticed here; the player's click arrives through OnLButtonUp.
void CMsgWnd::UpdateWaitClick() {
    if (IsSkipRequested()) AdvanceAfterWait();
}

void CMsgWnd::AdvanceAfterWait() {
    state = kTyping;
    // The click-wait cursor goes with the wait, also when a skip ends it.
    textHost->RestoreCursor();
    // The wait may come from a click code in mid-page or from a full page, and the cursor position
    // tells which. With font size 14 and a bottom of 100, a cursor at 83 goes on (99) and one at
    // 84 breaks the page (100). NewLine and OnLButtonUp use the same limit, so the three must
    // change together.
    if (cursorY + fontSize + 2 >= textRect.bottom) PageBreak();
}

void CMsgWnd::EnterWaitClick() {
    state = kWaitClick;
    if (!textHost->IsWaitSoundPlaying()) textHost->SetCursorOverride(0);
}

// Tests the full font size even for a half-width character. With size 14 and a right edge of 100,
// a character at 86 still fits and one at 87 wraps.
bool CMsgWnd::MustWrap() const {
    // Only a line that has moved past its start wraps: a character that does not fit
    // even there (an empty or too narrow text rectangle, a font wider than the
    // window) stands on a line of its own, so every page takes at least one. Wrapping
    // it again would break page after page and never type it.
    return cursorX + fontSize > textRect.right && cursorX > lineStart;
}

int CMsgWnd::NewLine() {
    cursorX = lineStart;
    cursorY += fontSize + 4;
    // The new line is logged only if the page goes on. On a full page PageBreak logs the line end
    // itself, at once or after the wait, so logging it here too would double it.
    if (cursorY + fontSize + 2 < textRect.bottom) {
        LogNewLine();
        return 0;
    }
    if (IsSkipRequested() || !CanBeClicked())
        PageBreak();
    else
        EnterWaitClick();
    return 1;
}

// Restores the typing delay that a click may have turned off for the old page. lineStart is kept,
// so a hanging indent carries over to the new page.
void CMsgWnd::PageBreak() {
    delayOn = 1;
    if (IsSkipRequested()) {
        ClearTextLayer();
        // During a skip the repaint is put off: the next DrawTextRun marks the whole message area
        // dirty, so the cleared page and its first new text reach the screen together.
        fullRepaintPending = 1;
    } else {
        ClearAndRedraw();
    }
    cursorX = lineStart;
    cursorY = textRect.top;
    pageCharCount = 0;
    LogPageBreak();
}

// Counts width rather than characters: 2 for a double-byte one, 1 for a half-width one, nothing
// for spaces of either kind. A double-byte character, an ideographic space and "a" give 3.
uint32_t CMsgWnd::CountChars(std::string_view text) {
    uint32_t count = 0;
    for (size_t i = 0; i < text.size();) {
        const uint8_t b = uint8_t(text[i]);
        if (b == 0) break;
        // Held to the bytes that are left, so a lead byte cut off at the end counts as one and
        // text[i + 1] is not read past the view.
        const size_t len = std::min<size_t>(size_t(CharLengthSjis(text.data() + i)), text.size() - i);
        if (len == 2) {
            if (!(b == 0x81 && uint8_t(text[i + 1]) == 0x40)) count += 2;
        } else if (b != ' ') {
            count += 1;
        }
        i += len;
    }
    return count;
}

void CMsgWnd::DrawTextRun(int32_t atX, int32_t atY, std::string_view text) {
    pageCharCount += CountChars(text);
    // Logged before the drawing and before a caller changes lineStart, so a pending log indent
    // still uses the indent of the line being drawn.
    if (IsLogging()) LogText(text);
    // A view into a longer string has no terminator at its end, and DrawText is given a C string.
    const std::string piece(text);
    cursorX = atX + DrawText(atX, atY, piece.c_str());
    if (fullRepaintPending) {
        AddDirty(plat::RECT{messageRect.left, messageRect.top, messageRect.right + 5, messageRect.bottom});
        fullRepaintPending = 0;
    } else {
        AddDirty(plat::RECT{atX, atY, cursorX + fontSize, atY + fontSize + 5});
    }
}

void CMsgWnd::AppendExcerpt(std::string_view text) {
    if (excerpt.empty()) {
        // The title of a save reads better without the indent of the first line.
        while (text.size() >= 2 && text.compare(0, 2, kIdeographicSpace) == 0) text.remove_prefix(2);
    }
    // Also keeps the subtraction below from wrapping round, since both sizes are unsigned.
    if (excerpt.size() >= kExcerptBytes) return;
    excerpt.append(textstream::CutAtCharBoundary(text, kExcerptBytes - excerpt.size()));
}

// ---- names, numbers, already-read, voices ------------------------------------------

void CMsgWnd::TypeCharName(uint8_t slot) {
    // A null name must not reach the string view; the empty buffer it gives instead sends
    // TypeStringBuffer straight back to reading codes.
    const char* name = GetCharName(slot);
    stringBuffer =
        name ? std::string(textstream::CutAtCharBoundary(name, kStringBufferBytes)) : std::string();
    stringPos = 0;
    subMode = kTypingBuffer;
}

void CMsgWnd::TypeNumberVariable(uint16_t variable, uint8_t width, bool zeroPad) {
    const int32_t value = Script().GetVariable(variable);
    stringBuffer = textstream::FormatTypedNumber(value, width, zeroPad);
    stringPos = 0;
    subMode = kTypingBuffer;
}

// Bit 1 of the skip mode records that read text was met, and bit 2 decides whether the typing
// delay follows. With bits 2, a read passage gives 3 and no delay; with bits 3, an unread one
// gives 2 and the normal delay. Without bit 2 an unread passage leaves the bits unchanged.
void CMsgWnd::TestAndSetRead(uint32_t valueWord) {
    CMsgWndScript& script = Script();
    const int32_t k = script.ResolveOperand(valueWord);
    if (script.IsRead(k)) {
        script.SetSkipModeBits(script.GetSkipModeBits() | 1);
        if (script.GetSkipModeBits() & 2) {
            script.SetSkipModeBits(3);
            delayRemaining = 0;
        }
    } else {
        if (script.GetSkipModeBits() & 2) {
            script.SetSkipModeBits(2);
            delayRemaining = messageSpeed;
        }
        // Marked only after the test, so the first showing of a passage still counts as unread.
        script.MarkRead(k);
    }
}

void CMsgWnd::StartVoice(const std::string& name) {
    // The shortened copy serves the backlog and CharacterForVoice; loading and the switch test use
    // the full name.
    const std::string_view kept = textstream::CutAtCharBoundary(name, kVoiceNameChars);
    std::memcpy(voiceName, kept.data(), kept.size());
    voiceName[kept.size()] = '\0';
    CMsgWndScript& script = Script();
    script.StopVoice();
    // The old voice has stopped by now whatever happens next, and the new one is loaded even if
    // its character is switched off; only playing depends on the switch.
    if (script.LoadVoice(name.c_str()) && IsVoiceEnabledFor(name.c_str())) script.PlayVoice();
}

void CMsgWnd::AddVoicePrefix(int32_t character, const char* prefix) {
    if (character < 0 || character >= kCharacterCount || !prefix) return;
    voicePrefixes[size_t(character)].emplace_back(prefix);
}

void CMsgWnd::FreeVoicePrefixes(int32_t character) {
    if (character < 0 || character >= kCharacterCount) return;
    voicePrefixes[size_t(character)].clear();
}

// Several characters may claim one voice name, and a single one switched on is enough. If
// characters 3 and 5 both match and only 5 is on, the voice plays; if both are off, it stays
// silent without asking the default character, who decides only when no prefix matches.
bool CMsgWnd::IsVoiceEnabledFor(const char* name) const {
    if (!name || IsSkipRequested() || MsgHost().Settings().messageModeVariant == 2) return false;
    const std::string_view voice(name);
    bool anyMatch = false;
    for (int c = 0; c < kCharacterCount; ++c) {
        for (const std::string& prefix : voicePrefixes[size_t(c)]) {
            const PrefixTest test = TestPrefix(prefix, voice);
            if (test == PrefixTest::kEndOfList) break;
            if (test == PrefixTest::kMatch) {
                if (VoiceOn(c)) return true;
                anyMatch = true;
            }
        }
    }
    return !anyMatch && VoiceOn(defaultCharacter);
}

// The lowest character index with a matching prefix wins, whether its voice is switched on or not.
uint8_t CMsgWnd::CharacterForVoice() const {
    const std::string_view voice(voiceName);
    // No prefix is empty, so a line without a voice matches none of them.
    if (voice.empty()) return defaultCharacter;
    for (int c = 0; c < kCharacterCount; ++c) {
        for (const std::string& prefix : voicePrefixes[size_t(c)]) {
            const PrefixTest test = TestPrefix(prefix, voice);
            if (test == PrefixTest::kEndOfList) break;
            if (test == PrefixTest::kMatch) return uint8_t(c);
        }
    }
    return defaultCharacter;
}

// ---- backlog --------------------------------------------------------------------

bool CMsgWnd::IsLogging() const { return keepsBacklog && MsgHost().Settings().backlogRecording; }

void CMsgWnd::LogText(std::string_view text) {
    // The indent waits until text really follows, so an indent-off code right after the new line
    // can still cancel it.
    if (logIndentPending) IndentLog();
    const std::string piece(text);
    AppendLog(piece.c_str(), fontSize, italic, speakerId, CharacterForVoice(), voiceName);
}

void CMsgWnd::IndentLog() {
    logIndentPending = 0;
    // A font size of 0 or less would keep the loop below from ever reaching its end.
    if (fontSize <= 0) return;
    const uint8_t character = CharacterForVoice();
    // Rounds up to whole ideographic spaces: an indent of 56 at font size 14 logs 4 of them, one
    // of 57 logs 5.
    for (int32_t w = 0; w < lineStart - textRect.left; w += fontSize)
        AppendLog(kIdeographicSpace, fontSize, italic, speakerId, character, voiceName);
}

void CMsgWnd::LogNewLine() {
    if (!IsLogging()) return;
    AppendLog("\n", fontSize, italic, speakerId, CharacterForVoice(), voiceName);
    logIndentPending = 1;
}

void CMsgWnd::LogPageBreak() {
    if (!IsLogging()) return;
    AppendLog("\n", fontSize, italic, speakerId, CharacterForVoice(), voiceName);
    // The first line of a new page is logged without an indent, even though lineStart may still
    // hold one.
    logIndentPending = 0;
    SetPageStart();
}

// ---- pictures -------------------------------------------------------------------

void CMsgWnd::ShowFace(int32_t id, bool repaint) {
    DrawFacePicture(id, faceX, faceY, GetFrameImage(), repaint);
}

void CMsgWnd::ClearTextLayer() {
    if (frameImg && textLayer && created) textLayer->Fill(0, 0, 0);
}

void CMsgWnd::ClearAndRedraw() {
    ClearTextLayer();
    // With no speaker, face 0 replaces the last picture. It is drawn without its own repaint
    // because RepaintWindow follows where the window can be seen.
    if (speakerId == -1) ShowFace(0, false);
    if (created && frameOpen && shown) RepaintWindow();
}

// ---- input ----------------------------------------------------------------------

void CMsgWnd::ReleaseCapture() {
    // Gives the mouse back only if this window took it, so calling this more than once does no
    // harm.
    if (!holdsCapture) return;
    holdsCapture = 0;
    MsgHost().ReleaseMouse();
}

void CMsgWnd::ReleaseHeldCapture() { ReleaseCapture(); }

// Returns 1 when the press is dealt with here, and 0 when the window is not visible or has
// captured the mouse. Capture means that the matching release will act: it ends a wait, or stops a
// skip over an idle window.
int CMsgWnd::OnLButtonDown(uint32_t flags, int32_t sx, int32_t sy) {
    const plat::POINT point{sx, sy};
    if (IsOpenAndShown() && !sliding) CMsgWndScreen::OnLButtonDown(flags, point);
    if (mode == kModeChoice) {
        ChoiceLButtonDown(point);
        return 1;
    }
    if (!IsOpenAndShown()) return 0;
    switch (state) {
        case kTyping:
        case kMultiTyping:
            // A click over a speaking voice lets the rest of this message run on.
            if (textHost->IsVoicePlaying()) clickWaitsOn = 0;
            return 1;
        case kWaitClick:
        case kMultiWait: break;
        default:
            if (!IsSkipRequested()) return 1;
            break;
    }
    MsgHost().CaptureMouse();
    holdsCapture = 1;
    return 0;
}

void CMsgWnd::OnLButtonUp(uint32_t flags, int32_t sx, int32_t sy) {
    const plat::POINT point{sx, sy};
    if (IsOpenAndShown()) CSysScreen::OnLButtonUp(flags, point);
    if (mode == kModeChoice) {
        ChoiceLButtonUp(point);
        return;
    }
    bool endedWait = false;
    if (holdsCapture) {
        const bool inside = sx >= 0 && sx < kWidth && sy >= 0 && sy < kHeight;
        // Letting go outside the picture cancels the click. A click made from the keyboard is
        // exempt, since the pointer may be anywhere at that time.
        if (!inside && !textHost->IsKeyboardClick()) {
            ReleaseCapture();
        } else if (IsOpenAndShown()) {
            if (state == kMultiWait) {
                ResumeMultiLine();
                endedWait = true;
            } else if (state == kWaitClick) {
                state = kTyping;
                delayOn = 1;
                // The state is already kTyping here. Without this flag the last test of the method
                // would take the same release for a click during typing and show the following
                // text at once.
                endedWait = true;
                // The wait may have been for a full page, which has to be cleared before the next
                // character is typed.
                if (cursorY + fontSize + 2 >= textRect.bottom) PageBreak();
            }
            // A window that captured while idle (to stop a skip) has no stream to
            // resume: it stays idle.
            textHost->RestoreCursor();
            textHost->ClickAdvance();
            ReleaseCapture();
        } else {
            ReleaseCapture();
        }
    }
    // A click during typing shows the rest of the page at once; the click that
    // ended a wait lets typing go on at the message speed, as after a page break.
    if (!endedWait && IsOpenAndShown() && (state == kTyping || state == kMultiTyping)) delayOn = 0;
}

void CMsgWnd::OnMouseMove(uint32_t flags, int32_t sx, int32_t sy) {
    const plat::POINT point{sx, sy};
    if (IsOpenAndShown()) CSysScreen::OnMouseMove(flags, point);
    if (mode == kModeChoice) {
        ChoiceMouseMove(point);
        return;
    }
    // While the button is held the cursor is left as it is, so a drag does not change it.
    if (!textHost->IsLeftButtonDown()) textHost->ShowDefaultCursor();
}

void CMsgWnd::OnKeyUp(uint32_t key) {
    CSysScreen::OnKeyUp(key, 0, 0);
    // Outside choice mode a key release does nothing beyond what the base screen makes of it.
    if (mode == kModeChoice) ChoiceKeyUp(key);
}
