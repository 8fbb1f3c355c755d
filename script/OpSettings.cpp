// The system-setting opcodes (STS, STC, SCP, SSP) and the persistent flag and
// variable areas of the save file (ES, EC, EXA, EXS, EXC): directory entry 60
// holds flags, entry 61 variables, each a u32 element count followed by the
// elements. New area records are placed as every record is: where no record
// lies, written and flushed before the directory names them.
#include <algorithm>
#include <vector>

#include "graphics/VramManager.h"
#include "io/File.h"
#include "io/GameAppSettings.h"
#include "io/SystemDataFile.h"
#include "platform/Input.h"
#include "platform/MessageBox.h"
#include "platform/Sjis.h"
#include "res/SystemText.h"
#include "script/GameFlags.h"
#include "script/SaveSlots.h"
#include "script/ScriptHost.h"
#include "script/ScriptVM.h"
#include "script/VarArray.h"

namespace {

// These two entry numbers also serve as the loop values in ReadExtraAreaCounts and OpEXA.
// Elsewhere an element kind of 0 selects the flag entry and 1 the variable entry, so the kind
// decides both where an area lies and how its elements are packed: one bit per flag, four bytes
// per variable.
constexpr int kFlagArea = CSystemDataFile::kExtraFlagEntry;
constexpr int kVarArea = CSystemDataFile::kExtraVariableEntry;

// Puts the number together from single bytes, lowest first, so the result does not depend on the
// byte order of the machine and p needs no alignment. Four bytes must be readable at p: 2C 01 00
// 00 gives 300.
uint32_t GetU32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The maximum value of an STS id; -1 for ids without a limit, -2 for unknown ids.
int StsLimit(int id) {
    // The special ids are picked out first, so the default sees only plain on/off settings up to
    // 23, and ids above that. Id 5 therefore gives 1, and id 24 gives -2.
    switch (id) {
        case 0:
        case 1:
        case 8: return 2;
        case 14: return 3;
        case 17:
        case 20:
        case 21:
        case 22:
        case 23: return -1;
        default: return id <= 23 ? 1 : -2;
    }
}

}  // namespace

// ---- settings ---------------------------------------------------------------------

OpResult CScriptVM::OpSTS() {
    // Both operands are cut to one byte before they are judged: 256 becomes 0, and -1 becomes 255,
    // which the limit check then refuses for an id that has a limit.
    const int id = uint8_t(ReadValue());
    const int value = uint8_t(ReadValue());
    // The instruction is ended before the value is judged, so a refused setting leaves it as
    // finished as an accepted one.
    EndOp();
    const int limit = StsLimit(id);
    // A value over the limit is dropped without a message: id 14 takes 0 to 3 and ignores 4. Ids
    // with limit -1 let any byte through to the switch.
    if (limit == -2 || (limit >= 0 && value > limit)) return OpResult::Next;
    GameAppSettings& s = Settings();
    const bool soundReady = Channels() != nullptr;
    switch (id) {
        // Id 0 decides which message modes may be chosen: 0 allows all three, 1 takes away text
        // together with voice, 2 allows none. The value is kept in messageModeVariant, which ids 1
        // and 3 below and STC id 0 consult.
        case 0:
            if (value == 0) {
                s.textModeAllowed = s.voiceOnlyModeAllowed = s.textVoiceModeAllowed = 1;
            } else if (value == 1) {
                s.textModeAllowed = s.voiceOnlyModeAllowed = 1;
                s.textVoiceModeAllowed = 0;
                // With the combined mode gone, exactly one of text and voice has to stay on. Voice
                // wins if it is on and can be heard; otherwise text is shown, so the player is not
                // left with neither.
                if (soundReady && s.voiceOn) {
                    s.textShown = 0;
                    s.voiceOn = 1;
                } else {
                    s.textShown = 1;
                    s.voiceOn = 0;
                }
            } else {
                s.textModeAllowed = s.voiceOnlyModeAllowed = s.textVoiceModeAllowed = 0;
            }
            s.messageModeVariant = uint8_t(value);
            break;
        case 1:
            // Variant 2 locks the mode, so the request is ignored. With all modes allowed and
            // sound ready, value 0 gives voice without text, 1 text without voice, and 2 both.
            if (s.messageModeVariant == 2) break;
            if (value == 0 && soundReady) {
                s.textShown = 0;
            } else {
                // Value 0 also comes here when there is no sound: a voice-only mode would then
                // present nothing, so the text is shown instead.
                s.textShown = s.textModeAllowed ? 1 : (s.textVoiceModeAllowed != 0);
                if (value == 1) {
                    s.voiceOn = 0;
                    break;
                }
            }
            s.voiceOn = soundReady && (s.voiceOnlyModeAllowed || s.textVoiceModeAllowed) ? 1 : 0;
            break;
        // For ids 2 to 5 a value of 0 makes the control available and 1 takes it away. STC uses
        // the same sense when it tests them.
        case 2: s.speedAdjustable = value == 0; break;
        case 3: {
            // In variant 2 id 1 cannot switch the voice on any more, so with the voice off its
            // control would have no use and is withheld.
            const bool on = value == 0 && soundReady && (s.voiceOn || s.messageModeVariant != 2);
            s.voiceCtlAvailable = s.voiceTestAllowed = on ? 1 : 0;
            break;
        }
        case 4: s.seCtlAvailable = s.seTestAllowed = (value == 0 && soundReady) ? 1 : 0; break;
        case 5: s.bgmCtlAvailable = (value == 0 && soundReady) ? 1 : 0; break;
        // The test permission copies the state of the control instead of being set to 1, so it is
        // not granted while the control is unavailable. Id 3 writes both fields, so a script that
        // uses both ids has to send id 3 first. Id 7 relates to id 4 in the same way.
        case 6: s.voiceTestAllowed = (s.voiceOn && value == 0) ? s.voiceCtlAvailable : 0; break;
        case 7: s.seTestAllowed = (s.seOn && value == 0) ? s.seCtlAvailable : 0; break;
        case 8:
            // Only value 1 ends skipping. Values 0 and 2 both start it, and 0 also cuts off the
            // voice at once.
            if (value == 1) {
                SetSkip(0);
            } else {
                SetSkip(1);
                if (value == 0) StopVoice(0);
            }
            break;
        case 10: s.panelSwitch = value != 0; break;
        case 12: SetAutoMode(value != 0); break;
        case 13:
            // The sense is turned round here: value 0 passes 1 to hide the windows. The main
            // window is reactivated even when there is no picture manager.
            if (CVramManager* vram = host_->Vram()) vram->WndSlideShowHideAll(value == 0 ? 1 : 0);
            host_->ReactivateMainWindow();
            break;
        case 14: SetSkipModeBits(value); break;
        case 15: host_->SetBacklogAllowed(value != 0); break;
        case 18: s.scriptHandlesLoadSave = value != 0; break;
        case 19: s.backlogRecording = value != 0; break;
        case 21: s.rightClickHidesWindows = value != 0; break;
        case 22: s.textToSaveTitle = value != 0; break;
        case 23: s.facePictureVariant = uint8_t(value); break;
        default: break;  // 9, 11, 16, 17 and 20 change nothing
    }
    return OpResult::Next;
}

// Compares one setting with the operand and jumps to the label on a match. Two senses are in use:
// ids 2 to 9 compare with is0, so value 0 asks whether the setting is on, while ids 11, 15 and 17
// compare with !is0, so a nonzero value asks that.
OpResult CScriptVM::OpSTC() {
    const uint8_t id = ReadByte();
    const uint8_t value = ReadByte();
    const uint16_t label = ReadWord();
    EndOp();
    GameAppSettings& s = Settings();
    const bool is0 = value == 0;
    bool jump = false;
    switch (id) {
        case 0: jump = s.messageModeVariant == value; break;
        // The three values name the same modes as STS id 1. If text and voice are both off, no
        // value matches and the script goes on without a jump.
        case 1:
            jump = (value == 0 && !s.textShown && s.voiceOn) || (value == 1 && s.textShown && !s.voiceOn) ||
                   (value == 2 && s.textShown && s.voiceOn);
            break;
        case 2: jump = (s.speedAdjustable != 0) == is0; break;
        case 3: jump = (s.voiceCtlAvailable != 0) == is0; break;
        case 4: jump = (s.seCtlAvailable != 0) == is0; break;
        case 5: jump = (s.bgmCtlAvailable != 0) == is0; break;
        case 6: jump = (s.voiceTestAllowed != 0) == is0; break;
        case 7: jump = (s.seTestAllowed != 0) == is0; break;
        case 8: jump = IsSkipping(false) == is0; break;
        case 9: jump = (Channels() != nullptr) == is0; break;
        case 10: jump = !is0; break;
        case 11: jump = (s.fullScreen != 0) == !is0; break;
        case 12: jump = IsAutoMode() == is0; break;
        case 13: jump = host_->MessageWindowsHidden() == is0; break;
        case 14: jump = GetSkipModeBits() == value; break;
        case 15: jump = host_->IsBacklogAllowed() == !is0; break;
        case 17: jump = (s.HasVoiceFolder() != 0) == !is0; break;
        default: break;
    }
    // Ids the switch does not know leave jump false and fall through to the next instruction. Only
    // a taken jump reports PcSet, because JumpToLabel has then already chosen where the script
    // continues.
    if (!jump) return OpResult::Next;
    JumpToLabel(label);
    return OpResult::PcSet;
}

// Answers a question about the running state in a variable, mostly as 0 or 1. An unknown id leaves
// the variable as it was.
OpResult CScriptVM::OpSCP() {
    const uint16_t variable = ReadWord();
    const uint8_t id = ReadByte();
    EndOp();
    CVramManager* vram = host_->Vram();
    switch (id) {
        case 0: vars_->Set(variable, plat::TimeDiff(passTime_, waitDeadline_) >= 0 ? 1 : 0); break;
        case 4: {
            // The variable names a channel; outside the 42 channel states there is none.
            const int32_t channel = vars_->Get(variable);
            // The range is checked before the state is asked for. Only state 2 gives 1, so an
            // effect that is merely loaded (1) or plays once (4) gives 0. The answer overwrites
            // the channel number, so a script that asks again must set the variable anew.
            vars_->Set(variable, channel >= 0 && channel < 42 && GetChannelState(channel) == 2 ? 1 : 0);
            break;
        }
        case 5: vars_->Set(variable, GetVoiceState() == 0 ? 1 : 0); break;
        case 8: vars_->Set(variable, vram && vram->scrollRightUsed ? 1 : 0); break;
        // GetKeyState reports a held key in its top bit, which makes the signed result negative.
        case 10: vars_->Set(variable, plat::GetKeyState(plat::VK_CONTROL) < 0 ? 1 : 0); break;
        case 16: vars_->Set(variable, vram && vram->scrollActive ? 1 : 0); break;
        case 20: vars_->Set(variable, vram ? vram->WndGetPageCharCount() : 0); break;
        default: break;
    }
    return OpResult::Next;
}

// The writing side of SCP id 20. The operands are read for every id, so an id that does nothing
// still takes its full length from the script.
OpResult CScriptVM::OpSSP() {
    const uint16_t variable = ReadWord();
    const uint8_t id = ReadByte();
    EndOp();
    if (id == 20)
        if (CVramManager* vram = host_->Vram()) vram->WndSetPageCharCount(vars_->Get(variable));
    return OpResult::Next;
}

// ---- the persistent areas -------------------------------------------------------------

bool CScriptVM::PlaceExtraRecord(int entry, const std::vector<uint8_t>& bytes) {
    CSystemDataFile& saveFile = SaveFile();
    if (!saveFile.IsOpen()) return false;
    // An offset of 0 means that no place was found. The directory uses the same value for "no
    // record", so it cannot be a real position.
    const uint32_t offset = saveFile.GetPlacementOffset(entry, bytes.size(), SaveRecordSizes(*this));
    if (offset == 0) return false;
    CFile file(saveFile.GetHandle());
    if (file.Seek(offset, CFile::begin) != int64_t(offset)) return false;
    // Every failure up to here returns before the directory is touched, so the entry goes on
    // naming the record it had.
    if (!file.Write(bytes.data(), uint32_t(bytes.size())) || !file.Flush()) return false;
    return saveFile.SetRecordOffset(entry, offset);
}

// Refreshes the cached element counts that OpEXA and ExtraAreaRange rely on. A closed file, a
// missing area or a failed read all give 0, which makes ExtraAreaRange refuse every position. The
// count is cut to 16 bits, the width of the operands that OpEXA reserves with.
void CScriptVM::ReadExtraAreaCounts() {
    CSystemDataFile& saveFile = SaveFile();
    for (int entry : {kFlagArea, kVarArea}) {
        uint8_t raw[4] = {};
        const bool read = saveFile.IsOpen() && saveFile.directory[entry].offset != 0 &&
                          saveFile.ReadRecord(entry, 0, raw, sizeof raw);
        (entry == kFlagArea ? system_.extraFlagCount : system_.extraVarCount) =
            read ? GetU32(raw) & 0xFFFF : 0;
    }
}

OpResult CScriptVM::OpES() {
    const uint16_t first = ReadWord();
    const uint16_t last = ReadWord();
    EndOp();
    CSystemDataFile& saveFile = SaveFile();
    if (!saveFile.IsOpen()) return OpResult::Next;
    const uint32_t present = saveFile.directory[kFlagArea].offset;
    // An entry that points at or past the end of the file is reported and left alone; no new
    // record is written over that state.
    if (present != 0 && int64_t(present) >= saveFile.GetFileLength()) {
        ShowMessage(plat::Sjis(res::system::kFlagSaveFailed), plat::MB_OK);
        return OpResult::Next;
    }
    // The run form of the flags, written as a new record of entry 60.
    std::vector<uint8_t> bytes;
    // Both ends are held to the last existing flag. With 100 flags, 90 to 200 becomes 90 to 99, so
    // n is 10; a last below first gives an n of 0 and a record holding only its count.
    const int64_t from = std::min<int64_t>(first, int64_t(flags_->GetCount()) - 1);
    const int64_t to = std::min<int64_t>(last, int64_t(flags_->GetCount()) - 1);
    const int64_t n = std::max<int64_t>(to - from + 1, 0);
    // The flag bytes are rounded up: 10 flags need 2 bytes, which makes 6 with the count.
    bytes.resize(size_t(4 + (n + 7) / 8), 0);
    bytes[0] = uint8_t(n), bytes[1] = uint8_t(n >> 8), bytes[2] = uint8_t(n >> 16),
    bytes[3] = uint8_t(n >> 24);
    // Bits are numbered from the start of the run, not by flag number. In a run from 90, flag 99
    // has k = 9 and lands in byte 5, bit 1.
    for (int64_t k = 0; k < n; ++k)
        if (flags_->TestBit(int32_t(from + k))) bytes[size_t(4 + k / 8)] |= uint8_t(1u << (k % 8));
    if (!PlaceExtraRecord(kFlagArea, bytes))
        ShowMessage(plat::Sjis(res::system::kFlagSaveFailed), plat::MB_OK);
    return OpResult::Next;
}

OpResult CScriptVM::OpEC() {
    const uint16_t first = ReadWord();
    const uint16_t last = ReadWord();
    EndOp();
    CSystemDataFile& saveFile = SaveFile();
    const uint32_t at = saveFile.IsOpen() ? saveFile.directory[kFlagArea].offset : 0;
    // With nothing saved yet, or no open save file, the range is cleared, so the script does not
    // go on with whatever the flags held before.
    if (at == 0) {
        flags_->SetRange(first, last, 0);
        return OpResult::Next;
    }
    CFile file(saveFile.GetHandle());
    if (file.Seek(at, CFile::begin) == int64_t(at)) flags_->ReadRange(file, first, last);
    return OpResult::Next;
}

OpResult CScriptVM::OpEXA() {
    const uint16_t flagCount = ReadWord();
    const uint16_t varCount = ReadWord();
    EndOp();
    CSystemDataFile& saveFile = SaveFile();
    // Areas are reserved only while both cached counts are 0. A later EXA with larger counts
    // neither grows nor clears them.
    if (system_.extraFlagCount > 0 || system_.extraVarCount > 0 || !saveFile.IsOpen()) return OpResult::Next;
    const int64_t length = saveFile.GetFileLength();
    bool ok = true;
    for (int entry : {kFlagArea, kVarArea}) {
        // The two areas are handled independently: a failure with the flags is remembered in ok,
        // and the variables still get their turn.
        const uint32_t at = saveFile.directory[entry].offset;
        if (at != 0) {
            // An area already there is kept with its own count.
            if (int64_t(at) >= length) ok = false;
            continue;
        }
        const uint32_t count = entry == kFlagArea ? flagCount : varCount;
        // A new area starts with all elements 0. Ten flags take 4 + 2 bytes, ten variables 4 + 40.
        // The counts come from 16-bit operands, so the upper two bytes of the header stay 0.
        std::vector<uint8_t> bytes(4 + (entry == kFlagArea ? (count + 7) / 8 : 4 * size_t(count)), 0);
        bytes[0] = uint8_t(count), bytes[1] = uint8_t(count >> 8);
        if (!PlaceExtraRecord(entry, bytes)) ok = false;
    }
    if (!ok) ShowMessage(plat::Sjis(res::system::kAreaReserveFailed), plat::MB_OK);
    // Done after a failure too, since one of the two areas may have been placed.
    ReadExtraAreaCounts();
    return OpResult::Next;
}

bool CScriptVM::ExtraAreaRange(int32_t position, int32_t count, uint8_t kind, const char* failure,
                               int32_t first, int32_t* last) {
    CSystemDataFile& saveFile = SaveFile();
    const int entry = kind == 0 ? kFlagArea : kVarArea;
    if (!saveFile.IsOpen() || saveFile.directory[entry].offset == 0) return false;
    if (kind > 1) {
        ShowMessage(plat::Sjis(failure), plat::MB_OK);
        return false;
    }
    const int64_t size = kind == 0 ? system_.extraFlagCount : system_.extraVarCount;
    // A start outside the area is refused, but a run that reaches past its end is shortened. With
    // 100 elements, position 95, count 10 and first 20, n is 5 and last becomes 24. The sums are
    // made in 64 bits, so a large first cannot overflow, and last is written only when the result
    // is true.
    if (position < 0 || position >= size || count <= 0) return false;
    const int64_t n = std::min<int64_t>(count, size - position);
    *last = int32_t(std::min<int64_t>(int64_t(first) + n - 1, INT32_MAX));
    return true;
}

void CScriptVM::WriteExtraArea(int32_t position, int32_t first, int32_t count, uint8_t kind) {
    int32_t last = 0;
    if (!ExtraAreaRange(position, count, kind, res::system::kAreaSaveFailed, first, &last)) return;
    // As every record: the area is copied where no record lies, the elements go into
    // the copy, and the entry moves to it once it is on disk. Killed at any moment,
    // the area is wholly old or wholly new.
    CSystemDataFile& saveFile = SaveFile();
    const int entry = kind == 0 ? kFlagArea : kVarArea;
    uint8_t header[4] = {};
    if (!saveFile.ReadRecord(entry, 0, header, sizeof header)) return;
    // The size follows from the count stored in the file, not from the cached one, so the whole
    // area is copied. It is worked out in 64 bits and held against the file length before memory
    // is taken: a damaged count of FFFFFFFF variables would otherwise ask for 16 GiB.
    const uint64_t stored = GetU32(header);
    const uint64_t bytes = 4 + (kind == 0 ? (stored + 7) / 8 : 4 * stored);
    if (bytes > uint64_t(std::max<int64_t>(saveFile.GetFileLength(), 0))) return;
    std::vector<uint8_t> area(bytes);
    if (!saveFile.ReadRecord(entry, 0, area.data(), area.size())) return;
    const uint32_t offset = saveFile.GetPlacementOffset(entry, bytes, SaveRecordSizes(*this));
    if (offset == 0) return;
    CFile file(saveFile.GetHandle());
    if (file.Seek(offset, CFile::begin) != int64_t(offset) || !file.Write(area.data(), uint32_t(bytes)))
        return;
    // Writing the copy left the position behind it. The range writers need the start of the
    // record, because position counts elements from there.
    if (file.Seek(offset, CFile::begin) != int64_t(offset)) return;
    if (kind == 0)
        flags_->WriteRangeAt(file, first, last, position);
    else
        vars_->WriteRangeAt(file, first, last, position);
    // Without a successful flush the entry stays on the old area, and the half-finished copy is
    // simply not referred to.
    if (file.Flush()) saveFile.SetRecordOffset(entry, offset);
}

// Reads straight from the current record, with no copy, since nothing in the file changes. Flags
// or variables outside first to last keep their values.
void CScriptVM::ReadExtraArea(int32_t position, int32_t first, int32_t count, uint8_t kind) {
    int32_t last = 0;
    if (!ExtraAreaRange(position, count, kind, res::system::kAreaLoadFailed, first, &last)) return;
    CSystemDataFile& saveFile = SaveFile();
    const uint32_t at = saveFile.directory[kind == 0 ? kFlagArea : kVarArea].offset;
    CFile file(saveFile.GetHandle());
    if (file.Seek(at, CFile::begin) != int64_t(at)) return;
    if (kind == 0)
        flags_->ReadRangeAt(file, first, last, position);
    else
        vars_->ReadRangeAt(file, first, last, position);
}

// Position counts elements inside the saved area, while first is an index among the script's own
// flags or variables. Position 0, first 200, count 3 and kind 1 put variables 200 to 202 at the
// start of the variable area.
OpResult CScriptVM::OpEXS() {
    const int32_t position = ReadValue();
    const int32_t first = ReadValue();
    const int32_t count = ReadValue();
    const uint8_t kind = ReadByte();
    EndOp();
    WriteExtraArea(position, first, count, kind);
    return OpResult::Next;
}

OpResult CScriptVM::OpEXC() {
    const int32_t position = ReadValue();
    const int32_t first = ReadValue();
    const int32_t count = ReadValue();
    const uint8_t kind = ReadByte();
    EndOp();
    ReadExtraArea(position, first, count, kind);
    return OpResult::Next;
}
