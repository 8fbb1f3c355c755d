// Message-window, command-window and already-read opcodes. The message windows
// are reached through the VRAM manager's forwarders; the command windows are the
// host's (or the ones a test installs). Window numbers outside 0..7 make a
// message-window opcode do nothing and end, so no instruction waits on a window
// that cannot answer.
#include <algorithm>
#include <cstring>

#include "graphics/VramManager.h"
#include "graphics/VramText.h"
#include "io/File.h"
#include "io/SystemDataFile.h"
#include "platform/Sjis.h"
#include "platform/Types.h"
#include "res/TextOpText.h"
#include "script/BitFlags.h"
#include "script/GameFlags.h"
#include "script/SaveSlots.h"
#include "script/ScenarioFormat.h"
#include "script/ScriptVM.h"
#include "script/TextState.h"
#include "textwnd/CmdWnd.h"
#include "textwnd/MsgWndSet.h"

namespace {

constexpr int kMessageWindows = CMsgWndSet::kWindowCount;
constexpr uint8_t kReadSkipBit = 2;
constexpr int32_t kSlideMs = 200;
// A character name keeps at most this many bytes (the set's buffer holds one more).
constexpr uint32_t kCharNameMax = 255;
constexpr int kVoicePrefixBytes = 13;

// The message-window set's window n, when the game has one to answer.
bool HasMessageWindow(CVramManager* vram, int32_t n) {
    return vram && n >= 0 && n < kMessageWindows && vram->WndExists(n);
}

}  // namespace

// ---- shared operand forms ---------------------------------------------------------

// A stored speed past 100 slides not at all rather than for a negative time.
int32_t CScriptVM::SlideDuration() const {
    const int32_t speed = std::min<int32_t>(SaveFile().block.effectSpeed, 100);
    return (100 - speed) * kSlideMs / 100;
}

uint32_t CScriptVM::ReadColour() {
    const uint8_t r = ReadByte(), g = ReadByte(), b = ReadByte();
    return plat::Rgb(r, g, b);
}

uint32_t CScriptVM::InlineTextBytes() const {
    return std::min(scenario::InlineTextLength(instrLength_), BytesLeft());
}

void CScriptVM::ReadScreenRect(int32_t rect[4]) {
    const int32_t x = ReadValue(), y = ReadValue(), w = ReadValue(), h = ReadValue();
    const int64_t left = std::min<int64_t>(x, plat::kScreenWidth);
    const int64_t top = std::min<int64_t>(y, plat::kScreenHeight);
    rect[0] = int32_t(left);
    rect[1] = int32_t(top);
    rect[2] = int32_t(std::min<int64_t>(left + std::max(w, 0), plat::kScreenWidth));
    rect[3] = int32_t(std::min<int64_t>(top + std::max(h, 0), plat::kScreenHeight));
}

// ---- command windows --------------------------------------------------------------

void CScriptVM::SetCommandWindows(CCmdWnd* command, const std::array<CCmdTextWnd*, kCmdTextWndCount>& text) {
    text_.commandWindowsInstalled = true;
    text_.installedCmdWnd = command;
    text_.installedCmdTextWnd = text;
}

CCmdTextWnd* CScriptVM::TextCommandWindow(uint8_t w) const {
    if (w >= kCmdTextWndCount) return nullptr;
    if (text_.commandWindowsInstalled) return text_.installedCmdTextWnd[w];
    return host_->TextCommandWindow(w);
}

CCmdWnd* CScriptVM::CommandWindow(uint8_t w) const {
    if (w < kCmdTextWndCount) return TextCommandWindow(w);
    if (text_.commandWindowsInstalled) return text_.installedCmdWnd;
    return host_->CommandWindow();
}

OpResult CScriptVM::OpCW() {
    const uint8_t w = ReadByte();
    const int32_t x = ReadValue(), y = ReadValue(), width = ReadValue(), height = ReadValue();
    const uint8_t flags = ReadByte();
    if (CCmdWnd* wnd = CommandWindow(w)) {
        wnd->SetMovable((flags & 1) != 0);
        if (flags & 2) {
            wnd->SetHomePosition(x, y);
            if (!(flags & 8)) wnd->MoveTo(x, y);
        }
        // Virtual: a text command window also places its text cursor.
        if (flags & 4) wnd->SetSize(width, height);
        // Bit 4 shows the window over the picture; without it the window is hidden.
        const bool wasShown = wnd->IsShown();
        wnd->SetShown((flags & 0x10) != 0);
        if (wasShown || wnd->IsShown()) host_->RepaintScreen();
    }
    EndOp();
    return OpResult::Next;
}

OpResult CScriptVM::OpCP() {
    const uint8_t w = ReadByte(), kind = ReadByte();
    const std::string image = ReadName();
    CCmdWnd* wnd = CommandWindow(w);
    // The window says why on stderr; the game ends at the next step.
    if (wnd && !wnd->LoadFrameOrReport(kind, image.c_str())) stopFlag_ = 1;
    EndOp();
    return OpResult::Next;
}

OpResult CScriptVM::OpCIR() {
    const uint8_t w = ReadByte(), cellSize = ReadByte();
    const std::string image = ReadName();
    CCmdWnd* wnd = CommandWindow(w);
    if (wnd && !wnd->LoadIconSheet(image.c_str(), cellSize)) stopFlag_ = 1;
    EndOp();
    return OpResult::Next;
}

OpResult CScriptVM::OpCIP() {
    const uint8_t w = ReadByte(), item = ReadByte();
    const int32_t row = ReadValue(), x = ReadValue(), y = ReadValue();
    if (CCmdWnd* wnd = CommandWindow(w)) wnd->SetItemIcon(item, row, x, y);
    EndOp();
    return OpResult::Next;
}

OpResult CScriptVM::OpWL() {
    const uint8_t w = ReadByte();
    const std::string image = ReadName();
    CCmdTextWnd* wnd = TextCommandWindow(w);
    if (wnd && !wnd->LoadWaitIcon(image.c_str())) stopFlag_ = 1;
    EndOp();
    return OpResult::Next;
}

OpResult CScriptVM::OpWW() {
    const uint8_t w = ReadByte();
    const int32_t x = ReadValue(), y = ReadValue();
    const uint8_t value = ReadByte();
    if (CCmdTextWnd* wnd = TextCommandWindow(w)) {
        if (value != 0)
            wnd->SetWaitIconPos(x, y, value);
        else
            wnd->FreeWaitIcon();
    }
    EndOp();
    return OpResult::Next;
}

OpResult CScriptVM::OpCN() {
    const uint8_t w = ReadByte(), length = ReadByte();
    // Names are counted in double-byte characters.
    CCmdTextWnd* wnd = TextCommandWindow(w);
    if (wnd && !wnd->AllocNameTable(2 * int32_t(length))) stopFlag_ = 1;
    EndOp();
    return OpResult::Next;
}

// ---- choices ----------------------------------------------------------------------

OpResult CScriptVM::OpCPS() {
    const uint8_t w = ReadByte();
    plat::COLORREF colours[6];
    for (plat::COLORREF& c : colours) c = ReadColour();
    CVramManager* vram = Vram();
    if (HasMessageWindow(vram, w)) vram->WndSetChoiceColours(w, colours);
    EndOp();
    return OpResult::Next;
}

OpResult CScriptVM::OpCSET() {
    const uint8_t w = ReadByte(), item = ReadByte();
    const int32_t a = ReadValue(), b = ReadValue(), c = ReadValue(), d = ReadValue();
    // The text is the rest of the instruction (the short form holds L - 20 bytes),
    // given its own terminator.
    const std::string text(reinterpret_cast<const char*>(code_.data() + pc_), BytesLeft());
    CVramManager* vram = Vram();
    if (HasMessageWindow(vram, w)) vram->WndSetChoiceItem(w, item, text.c_str(), a, b, c, d);
    EndOp();
    return OpResult::Next;
}

OpResult CScriptVM::OpCWO() {
    const uint8_t w = ReadByte();
    const int32_t count = ReadValue();
    const uint8_t bits = ReadByte();
    CVramManager* vram = Vram();
    if (HasMessageWindow(vram, w)) vram->WndOpenChoice(w, count, bits);
    EndOp();
    return OpResult::Next;
}

OpResult CScriptVM::OpCWC() {
    const uint8_t w = ReadByte();
    CVramManager* vram = Vram();
    if (HasMessageWindow(vram, w)) vram->WndCloseChoice(w);
    EndOp();
    return OpResult::Next;
}

OpResult CScriptVM::OpCC() {
    const uint8_t w = ReadByte();
    const uint16_t variable = ReadWord();
    const uint8_t mode = ReadByte();
    CVramManager* vram = Vram();
    if (!HasMessageWindow(vram, w)) {
        EndOp();
        return OpResult::Next;
    }
    vram->WndChoiceInput(w, variable, mode);
    // Mode 0 waits for the choice: the window ends the instruction when it is made.
    if ((mode & 3) != 0) EndOp();
    return OpResult::Next;
}

OpResult CScriptVM::OpCRESET() {
    if (CVramManager* vram = Vram()) {
        for (int32_t n = 0; n < kCmdTextWndCount; ++n) vram->WndClearChoices(n);
    }
    EndOp();
    return OpResult::Next;
}

OpResult CScriptVM::OpCRND() {
    if (CVramManager* vram = Vram()) {
        for (int32_t n = 0; n < kCmdTextWndCount; ++n) vram->WndShuffleChoices(n);
    }
    EndOp();
    return OpResult::Next;
}

OpResult CScriptVM::OpCTEXT() {
    const uint8_t w = ReadByte();
    const int32_t a = ReadValue(), b = ReadValue(), c = ReadValue(), d = ReadValue();
    const std::string text = ReadLine();
    int32_t rgb[6];
    for (int32_t& v : rgb) v = ReadValue();
    const plat::COLORREF colour1 = plat::Rgb(uint8_t(rgb[0]), uint8_t(rgb[1]), uint8_t(rgb[2]));
    const plat::COLORREF colour2 = plat::Rgb(uint8_t(rgb[3]), uint8_t(rgb[4]), uint8_t(rgb[5]));
    CVramManager* vram = Vram();
    if (HasMessageWindow(vram, w)) vram->WndAddLabel(w, text.c_str(), a, b, c, d, colour1, colour2);
    EndOp();
    return OpResult::Next;
}

// ---- message windows --------------------------------------------------------------

OpResult CScriptVM::OpWS() {
    const uint8_t w = ReadByte();
    const int32_t x = ReadValue(), y = ReadValue();
    ReadValue();
    ReadValue();
    ReadByte();
    CVramManager* vram = Vram();
    if (HasMessageWindow(vram, w)) vram->WndSetPosition(w, x, y);
    EndOp();
    return OpResult::Next;
}

OpResult CScriptVM::OpWP() {
    const uint8_t w = ReadByte();
    ReadByte();
    std::string names[6];
    bool read[6] = {true, false, false, false, false, false};
    names[0] = ReadLongName();
    // Names 2 and 3 come as a pair, then 4, 5 and 6 one by one while the
    // instruction still has bytes.
    if (!AtInstructionEnd()) {
        names[1] = ReadLongName();
        names[2] = ReadLongName();
        read[1] = read[2] = true;
    }
    for (int part = 3; part < 6 && !AtInstructionEnd(); ++part) {
        names[part] = ReadLongName();
        read[part] = true;
    }
    const char* passed[6];
    for (int i = 0; i < 6; ++i) passed[i] = read[i] && !names[i].empty() ? names[i].c_str() : nullptr;
    CVramManager* vram = Vram();
    if (HasMessageWindow(vram, w))
        vram->WndLoadParts(w, passed[0], passed[1], passed[2], passed[3], passed[4], passed[5]);
    EndOp();
    return OpResult::Next;
}

OpResult CScriptVM::OpCNS() {
    const uint8_t w = ReadByte(), k = ReadByte();
    // The rest of the instruction (L - 4 bytes in the short form), at most 255.
    const uint32_t length = std::min(BytesLeft(), kCharNameMax);
    CVramManager* vram = Vram();
    if (HasMessageWindow(vram, w))
        vram->WndSetCharName(w, k, reinterpret_cast<const char*>(code_.data() + pc_), length);
    EndOp();
    return OpResult::Next;
}

OpResult CScriptVM::OpPF() {
    const uint8_t w = ReadByte();
    const int32_t on = ReadValue();
    const int32_t delay = on != 0 ? Settings().messageSpeed / 4 : 0;
    SetTextSpeed(on != 0);
    CVramManager* vram = Vram();
    if (HasMessageWindow(vram, w)) vram->WndSetTextDelay(w, delay);
    EndOp();
    return OpResult::Next;
}

OpResult CScriptVM::OpPB() {
    const uint8_t w = ReadByte();
    // Held to what a picture can show: the window draws its text at twice the size.
    const int32_t size = ClampTextHeight(ReadValue());
    CVramManager* vram = Vram();
    if (HasMessageWindow(vram, w)) vram->WndSetFontSize(w, size);
    EndOp();
    return OpResult::Next;
}

OpResult CScriptVM::OpPJ() {
    const uint8_t w = ReadByte(), style = ReadByte();
    CVramManager* vram = Vram();
    if (HasMessageWindow(vram, w)) vram->WndSetFontStyleBits(w, style);
    EndOp();
    return OpResult::Next;
}

OpResult CScriptVM::OpWO() {
    const uint8_t w = ReadByte();
    click_.skipClickRequest = 0;
    CVramManager* vram = Vram();
    if (HasMessageWindow(vram, w)) {
        if (!IsSkipping(false) && !(skipBits_ & kReadSkipBit))
            vram->WndOpenTextSliding(w, SlideDuration());
        else
            vram->WndOpenText(w);
    }
    EndOp();
    return OpResult::Next;
}

OpResult CScriptVM::OpWC() {
    const uint8_t w = ReadByte();
    CVramManager* vram = Vram();
    if (HasMessageWindow(vram, w)) {
        if (!IsSkipping(false) && !(skipBits_ & kReadSkipBit))
            vram->WndCloseTextSliding(w, SlideDuration());
        else
            vram->WndCloseText(w);
    }
    EndOp();
    return OpResult::Next;
}

OpResult CScriptVM::PutMessage(uint8_t w) {
    CVramManager* vram = Vram();
    if (!HasMessageWindow(vram, w)) {
        EndOp();
        return OpResult::Next;
    }
    // In progress until the window has shown the text; the window ends it.
    vram->WndPutMessage(w, code_.data() + pc_, int32_t(InlineTextBytes()));
    return OpResult::Next;
}

OpResult CScriptVM::OpPM() { return PutMessage(ReadByte()); }

OpResult CScriptVM::OpPMP() {
    const uint8_t w = ReadByte();
    // Voice only: the voice carries the line and its text is never shown.
    if (VoiceOnlyMode()) {
        EndOp();
        return OpResult::Next;
    }
    return PutMessage(w);
}

OpResult CScriptVM::OpWSH() {
    const int32_t w = ReadValue();
    CVramManager* vram = Vram();
    if (HasMessageWindow(vram, w)) vram->WndSlideShowHide(w, 1);
    EndOp();
    return OpResult::Next;
}

OpResult CScriptVM::OpWSS() {
    const int32_t w = ReadValue();
    CVramManager* vram = Vram();
    if (w >= 0 && w < kCmdTextWndCount && HasMessageWindow(vram, w)) vram->WndSlideShowHide(w, 0);
    EndOp();
    return OpResult::Next;
}

OpResult CScriptVM::OpMPM() {
    const uint8_t w = ReadByte(), mode = ReadByte();
    CVramManager* vram = Vram();
    if (!HasMessageWindow(vram, w)) {
        EndOp();
        return OpResult::Next;
    }
    const int32_t length = int32_t(InlineTextBytes());
    if (mode != 0) {
        vram->WndSetMultiLineStream(w, code_.data() + pc_, length, mode);
        EndOp();
    } else {
        // In progress until the multi-line display ends.
        vram->WndStartMultiLine(w, code_.data() + pc_, length);
    }
    return OpResult::Next;
}

OpResult CScriptVM::OpVOC() {
    const int32_t id = ReadValue();
    const uint16_t count = ReadWord();
    CVramManager* vram = Vram();
    for (uint16_t i = 0; i < count && !AtInstructionEnd(); ++i) {
        const std::string prefix = ReadLine(kVoicePrefixBytes);
        if (vram) vram->WndAddVoicePrefix(id, prefix.c_str());
    }
    EndOp();
    return OpResult::Next;
}

OpResult CScriptVM::OpSetDefaultSpeaker() {
    const int32_t speaker = ReadValue();
    if (CVramManager* vram = Vram()) vram->WndSetDefaultSpeaker(speaker);
    EndOp();
    return OpResult::Next;
}

OpResult CScriptVM::OpSETFONTSTYLE() {
    const uint8_t w = ReadByte(), bits = ReadByte();
    CVramManager* vram = Vram();
    if (HasMessageWindow(vram, w)) {
        // Only the last two rebuild the font, so it is made once.
        vram->WndSetFontStyle(w, 0, bits & 1, 0);
        vram->WndSetFontStyle(w, 1, (bits >> 1) & 1, 1);
        vram->WndSetFontStyle(w, 2, (bits >> 2) & 1, 1);
    }
    EndOp();
    return OpResult::Next;
}

OpResult CScriptVM::OpSETFONTCOLOR() {
    const uint8_t w = ReadByte(), which = ReadByte();
    const int32_t r = ReadValue(), g = ReadValue(), b = ReadValue();
    CVramManager* vram = Vram();
    if (HasMessageWindow(vram, w))
        vram->WndSetColour(w, which, plat::Rgb(uint8_t(r), uint8_t(g), uint8_t(b)));
    EndOp();
    return OpResult::Next;
}

// ---- backlog log and already-read text ----------------------------------------------

OpResult CScriptVM::OpKIDCLR() {
    if (CVramManager* vram = Vram()) vram->WndResetLog();
    EndOp();
    return OpResult::Next;
}

OpResult CScriptVM::OpKIDMOJI() {
    const plat::COLORREF colour1 = ReadColour(), colour2 = ReadColour();
    if (CVramManager* vram = Vram()) vram->WndSetLogColours(colour1, colour2);
    EndOp();
    return OpResult::Next;
}

OpResult CScriptVM::OpKIDPAGE() {
    int32_t values[6];
    values[0] = int32_t(ReadColour());
    values[1] = int32_t(ReadColour());
    values[2] = ReadWord();
    values[3] = ReadByte() != 0 ? 1 : 0;
    values[4] = ReadWord();
    values[5] = ReadWord();
    if (CVramManager* vram = Vram()) vram->WndSetPageCounter(values);
    EndOp();
    return OpResult::Next;
}

OpResult CScriptVM::OpKIDSET() {
    // A block already pending keeps its place: its KIDEND has not come yet.
    if (readBlocks_ && !text_.readBlockPending) {
        const uint32_t block = ReadDword();
        const bool alreadyRead = readBlocks_->GetBit(block);
        text_.pendingReadBlock = block;
        text_.readBlockPending = 1;
        SetReadSkipBit(alreadyRead);
        if (alreadyRead) SetSkip(0);
    }
    EndOp();
    return OpResult::Next;
}

OpResult CScriptVM::OpKIDEND() {
    if (readBlocks_ && text_.readBlockPending) {
        text_.readBlockPending = 0;
        readBlocks_->SetBit(text_.pendingReadBlock, true);
    }
    EndOp();
    return OpResult::Next;
}

OpResult CScriptVM::OpKIDFN() {
    const int64_t count = int64_t(ReadDword()) + 1;
    const bool resized = readFlags_ && count <= CGameFlags::kMaxCount && readFlags_->Resize(int32_t(count));
    if (!resized) {
        Fatal(plat::Sjis(res::kMessageFlagsAllocFailed), plat::MB_OK);
        EndOp();
        return OpResult::Next;
    }
    // Once loaded, the flags in memory hold everything the file has and what was
    // read since; reading the file again would forget the latter.
    if (!text_.readFlagsLoaded && LoadMessageFlags()) text_.readFlagsLoaded = 1;
    EndOp();
    return OpResult::Next;
}

OpResult CScriptVM::OpKIDHABA() {
    const uint8_t characters = ReadByte();
    const uint16_t a = ReadWord(), b = ReadWord();
    if (CVramManager* vram = Vram()) {
        vram->WndSetLogCharsPerLine(characters);
        vram->WndSetLogLineMetrics(a, b);
    }
    EndOp();
    return OpResult::Next;
}

OpResult CScriptVM::OpKIDSCAN() {
    const uint16_t variable = ReadWord();
    const int32_t flag = ReadValue();
    int r = readFlags_ && readFlags_->TestBit(flag) ? 1 : 0;
    if (GetSkipModeBits() & kReadSkipBit) r |= kReadSkipBit;
    SetSkipModeBits(r);
    SetVariable(variable, r);
    EndOp();
    return OpResult::Next;
}

OpResult CScriptVM::OpSETFACEPOS() {
    const int32_t a = ReadValue(), b = ReadValue(), c = ReadValue();
    CVramManager* vram = Vram();
    if (HasMessageWindow(vram, a)) vram->WndSetFacePos(a, b, c);
    EndOp();
    return OpResult::Next;
}

OpResult CScriptVM::OpSETKIDWNDPUTPOS() {
    const uint8_t w = ReadByte();
    int32_t rect[4];
    ReadScreenRect(rect);
    // The backlog belongs to window 0; the set places it whatever window is named.
    CVramManager* vram = Vram();
    if (HasMessageWindow(vram, w)) vram->WndSetLogRect(rect[0], rect[1], rect[2], rect[3]);
    EndOp();
    return OpResult::Next;
}

OpResult CScriptVM::OpSETMESWNDPUTPOS() {
    const uint8_t w = ReadByte();
    int32_t rect[4];
    ReadScreenRect(rect);
    CVramManager* vram = Vram();
    if (HasMessageWindow(vram, w)) vram->WndSetMessageRect(w, rect[0], rect[1], rect[2], rect[3]);
    EndOp();
    return OpResult::Next;
}

// ---- the message-read flags in the save file ----------------------------------------

bool CScriptVM::WriteMessageFlags(CFile& file) const { return readFlags_ && readFlags_->WriteAll(file); }

bool CScriptVM::LoadMessageFlags() {
    CSystemDataFile& saveFile = SaveFile();
    const uint32_t offset = saveFile.directory[CSystemDataFile::kReadFlagsEntry].offset;
    if (!readFlags_ || !saveFile.IsOpen() || offset < CSystemDataFile::kHeaderSize) return true;
    const uint64_t fileEnd = uint64_t(std::max<int64_t>(saveFile.GetFileLength(), 0));
    const uint64_t limit =
        std::min(saveFile.NextRecordAfter(CSystemDataFile::kReadFlagsEntry, offset), fileEnd);
    if (limit <= offset) return true;
    // A short or failed read leaves the rest of the flags clear; the game goes on.
    CFile file(saveFile.GetHandle());
    if (file.SetWindow(offset, limit - offset)) readFlags_->ReadAll(file);
    return true;
}

bool CScriptVM::SaveMessageFlags() {
    CSystemDataFile& saveFile = SaveFile();
    if (!text_.readFlagsLoaded || !readFlags_ || !saveFile.IsOpen()) return false;
    const uint32_t offset = saveFile.GetPlacementOffset(
        CSystemDataFile::kReadFlagsEntry, uint64_t(readFlags_->GetByteCount()), SaveRecordSizes(*this));
    if (offset == 0) return false;
    // As every record: the flags go where no record lies, and the entry moves to
    // them once they are on disk; until then it names the flags saved before.
    CFile file(saveFile.GetHandle());
    if (file.Seek(offset, CFile::begin) != int64_t(offset)) return false;
    if (!WriteMessageFlags(file) || !file.Flush()) return false;
    return saveFile.SetRecordOffset(CSystemDataFile::kReadFlagsEntry, offset);
}
