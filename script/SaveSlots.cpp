// Saved games: writing and reading save-slot records, the questions the script
// and the screens ask about slots, and the running game's GameInfo.
#include "script/SaveSlots.h"

#include <sys/time.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <new>

#include "graphics/VramManager.h"
#include "io/File.h"
#include "io/SystemDataFile.h"
#include "platform/Sjis.h"
#include "platform/Types.h"
#include "res/SaveStrings.h"
#include "script/GameFlags.h"
#include "script/ScriptVM.h"
#include "script/StoreIo.h"
#include "script/VarArray.h"

namespace {

using namespace save_record;

// The slots a game can be saved in, 0 to kSlotCount - 1. Slot -1, which some readers below take
// for the running game, fails here and has to be handled before.
bool InSaveRange(int slot) { return slot >= 0 && slot < kSlotCount; }

// `bytes` is how far into the record the caller means to read. Each caller asks for just its own
// reach, so a slot can still yield its time when the full record is refused. 0 stands for "nothing
// to read", also for a slot out of range.
uint32_t RecordOffset(const CSystemDataFile& saveFile, int slot, int64_t bytes) {
    return InSaveRange(slot) ? saveFile.GetRecordOffset(slot, static_cast<uint64_t>(bytes)) : 0;
}

// Lines that come from a file or from a caller may fill all kLineBytes. Forcing the last byte to
// zero lets them be used as C strings.
void Terminate(GameInfo& info) {
    info.title[GameInfo::kLineBytes - 1] = '\0';
    info.excerpt[GameInfo::kLineBytes - 1] = '\0';
}

// Null text leaves the line empty. The line is zeroed first because GameInfo goes to the file as
// raw bytes, and the rest of a longer, older text would go with it. At most kLineBytes - 1 bytes
// are copied, so the final zero stays.
void CopyLine(char (&line)[GameInfo::kLineBytes], const char* text) {
    std::memset(line, 0, sizeof line);
    if (text) std::memcpy(line, text, strnlen(text, GameInfo::kLineBytes - 1));
}

// Eight 16-bit fields, low byte first, whatever the machine's byte order: the year 2024 (0x07E8)
// becomes E8 07. The field order is part of the record format and must match GetTime.
void PutTime(uint8_t* p, const SYSTEMTIME& t) {
    const uint16_t fields[8] = {t.wYear, t.wMonth,  t.wDayOfWeek, t.wDay,
                                t.wHour, t.wMinute, t.wSecond,    t.wMilliseconds};
    for (int i = 0; i < 8; ++i) {
        p[2 * i] = uint8_t(fields[i]);
        p[2 * i + 1] = uint8_t(fields[i] >> 8);
    }
}

// The braces fill SYSTEMTIME by position, so its members must be declared in the order PutTime
// writes, with the day of the week between month and day.
SYSTEMTIME GetTime(const uint8_t* p) {
    uint16_t f[8];
    for (int i = 0; i < 8; ++i) f[i] = uint16_t(p[2 * i] | (p[2 * i + 1] << 8));
    return SYSTEMTIME{f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7]};
}

}  // namespace

// Seconds and milliseconds come from one clock reading, so they belong together. tm counts years
// from 1900 and months from 0, hence the two additions; both structures count weekdays from Sunday
// as 0.
SYSTEMTIME GetLocalTime() {
    timeval now{};
    gettimeofday(&now, nullptr);
    std::tm local{};
    const time_t seconds = now.tv_sec;
    localtime_r(&seconds, &local);
    return SYSTEMTIME{uint16_t(local.tm_year + 1900), uint16_t(local.tm_mon + 1),  uint16_t(local.tm_wday),
                      uint16_t(local.tm_mday),        uint16_t(local.tm_hour),     uint16_t(local.tm_min),
                      uint16_t(local.tm_sec),         uint16_t(now.tv_usec / 1000)};
}

// Only the time stamp has to be present. A slot can therefore count as used and still fail in
// ReadSlotData, which is why ApplySlotRecord has a message for each case.
bool IsSaveSlotUsed(const CSystemDataFile& saveFile, int slot) {
    return RecordOffset(saveFile, slot, kTimeBytes) != 0;
}

CSystemDataFile::RecordSizes SaveRecordSizes(CScriptVM& vm) {
    CSystemDataFile::RecordSizes sizes;
    // Follows from the present flag and variable counts, so the sizes have to be taken anew for
    // each placement, as WriteSlotRecord does.
    sizes.slot = uint64_t(RecordBytes(vm.Flags().GetCount(), vm.Variables().GetCount()));
    // Before KIDFN the read flags' count is not known: their record is then taken to
    // reach the next record.
    if (vm.AreMessageFlagsLoaded()) sizes.readFlags = uint64_t(std::max(vm.ReadFlags().GetByteCount(), 0));
    return sizes;
}

// Fills `block` with a bitmap header and the pixels behind it. False means only that memory ran
// out; without a VramManager the picture is black and the result is still true.
bool CaptureSaveThumbnail(std::vector<uint8_t>& block, CVramManager* vram, int32_t source) {
    try {
        // A block that already has the right size is used again without allocating, so its old
        // contents must be overwritten in full below.
        if (block.size() != size_t(kThumbnailBytes)) block.assign(size_t(kThumbnailBytes), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    uint8_t* header = block.data();
    std::memset(header, 0, kBitmapHeaderBytes);
    store_io::PutU32(header, uint32_t(kBitmapHeaderBytes));
    store_io::PutU32(header + 4, uint32_t(kThumbnailWidth));
    // The negative height is stored in two's complement: a height of 96 would be written as
    // 0xFFFFFFA0.
    store_io::PutU32(header + 8, static_cast<uint32_t>(-kThumbnailHeight));  // top-down rows
    header[12] = 1;                                                          // planes
    header[14] = 24;                                                         // bits per pixel, BI_RGB
    uint8_t* bits = header + kBitmapHeaderBytes;
    if (vram) {
        vram->GrabThumbnail(bits, source);
    } else {
        // A reused block would otherwise keep the pixels of the previous picture.
        std::memset(bits, 0, size_t(kThumbnailPixelBytes));
    }
    return true;
}

// ---------------------------------------------------------------------------
// Saving and loading

bool CScriptVM::ReadSaveFile(uint64_t offset, void* buffer, uint64_t size) const {
    const CSystemDataFile& saveFile = SaveFile();
    // CFile::Read takes a 32-bit count, so a larger size is refused here instead of being cut by
    // the cast.
    if (!saveFile.IsOpen() || size > UINT32_MAX) return false;
    CFile file(saveFile.GetHandle());
    if (file.Seek(static_cast<int64_t>(offset), CFile::begin) != static_cast<int64_t>(offset)) return false;
    // A short read counts as failure, so callers never work on a partly filled buffer. Size 0
    // succeeds without touching `buffer`, which may be null for an empty vector.
    return size == 0 || file.Read(buffer, static_cast<uint32_t>(size)) == size;
}

uint32_t CScriptVM::SlotRecordOffset(int slot, int64_t bytes) const {
    return RecordOffset(SaveFile(), slot, bytes);
}

// The new record goes where no record lies, is flushed, and only then is the
// directory entry switched to it: killed at any moment, the slot holds its old
// record or its new one, and no other record was touched.
bool CScriptVM::WriteSlotRecord(int slot, int thumbnailSource) {
    CSystemDataFile& saveFile = SaveFile();
    const int64_t recordBytes = RecordBytes(flags_->GetCount(), vars_->GetCount());
    const uint32_t offset = saveFile.GetPlacementOffset(slot, uint64_t(recordBytes), SaveRecordSizes(*this));
    if (offset == 0) return false;
    // One seek, then every part is written in sequence. The order time, thumbnail, GameInfo,
    // flags, variables, trailing bytes is what the offsets used by the readers rely on, so each
    // part must have its full size even when it has no content.
    CFile file(saveFile.GetHandle());
    if (file.Seek(offset, CFile::begin) != int64_t(offset)) return false;

    uint8_t time[kTimeBytes];
    PutTime(time, GetLocalTime());
    if (!file.Write(time, sizeof time)) return false;
    std::vector<uint8_t> thumbnail;
    if (CaptureSaveThumbnail(thumbnail, Vram(), thumbnailSource)) {
        if (!file.Write(thumbnail.data(), uint32_t(thumbnail.size()))) return false;
    } else {
        // No memory for the picture: zeros, not what an older record left at this place.
        static const uint8_t kNoThumbnail[kThumbnailBytes] = {};
        if (!file.Write(kNoThumbnail, sizeof kNoThumbnail)) return false;
    }
    const GameInfo& info = slots_.gameInfo;
    if (!file.Write(&info, sizeof info)) return false;
    // A store without flags keeps one byte in memory; the record holds none.
    if (flags_->GetCount() > 0 && !flags_->WriteAll(file)) return false;
    if (!vars_->WriteAll(file)) return false;
    const uint8_t trailing[kTrailingBytes] = {};
    if (!file.Write(trailing, sizeof trailing) || !file.Flush()) return false;
    // Every earlier return leaves the directory entry alone, so whatever was written up to then
    // belongs to no slot.
    return saveFile.SetRecordOffset(slot, offset);
}

bool CScriptVM::SaveToSlot(int slot, int thumbnailSource) {
    // An invalid slot fails without a message; only a failed write is reported to the player.
    if (!InSaveRange(slot)) return false;
    if (!WriteSlotRecord(slot, thumbnailSource)) {
        ShowMessage(plat::Sjis(res::kSaveFailed), plat::MB_ICONHAND);
        return false;
    }
    return true;
}

// Changes nothing but `out`, so it serves both a full load and CopySlotVariables. The flag and
// variable counts are those of the running stores, and they decide where the flags end and the
// variables begin.
bool CScriptVM::ReadSlotData(int slot, SlotData& out) const {
    const int32_t flagCount = flags_->GetCount();
    const int32_t variableCount = vars_->GetCount();
    const uint32_t offset = SlotRecordOffset(slot, RecordBytes(flagCount, variableCount));
    if (offset == 0) return false;
    // Bounded by the file: the whole record was found inside it.
    const uint64_t flagBytes = uint64_t(FlagBytes(flagCount));
    // One read covers everything from GameInfo to the end of the record; the time and the
    // thumbnail before it are skipped.
    std::vector<uint8_t> bytes(
        size_t(kGameInfoBytes + flagBytes + VariableBytes(variableCount) + kTrailingBytes));
    if (!ReadSaveFile(uint64_t(offset) + kGameInfoOffset, bytes.data(), bytes.size())) return false;
    std::memcpy(&out.info, bytes.data(), sizeof out.info);
    Terminate(out.info);
    const uint8_t* p = bytes.data() + kGameInfoBytes;
    out.flagBytes.assign(p, p + flagBytes);
    p += flagBytes;
    out.variables.resize(size_t(variableCount));
    for (int32_t i = 0; i < variableCount; ++i)
        out.variables[i] = int32_t(store_io::GetU32(p + 4 * size_t(i)));
    return true;
}

// The LOAD scenario starts only after the slot's values are in place. If it cannot be loaded the
// result is false, but the values have already been replaced.
bool CScriptVM::LoadFromSlot(int slot) { return ApplySlotRecord(slot) && LoadScenario("LOAD") != 0; }

bool CScriptVM::ApplySlotRecord(int slot) {
    if (!IsSaveSlotUsed(SaveFile(), slot)) {
        ShowMessage(plat::Sjis(res::kSaveDataMissing), plat::MB_ICONHAND);
        return false;
    }
    click_.skipClickRequest = 0;
    SlotData data;
    // Everything is read and checked before anything of the running game changes.
    if (!ReadSlotData(slot, data)) {
        ShowMessage(plat::Sjis(res::kSaveLoadFailed), plat::MB_ICONHAND);
        return false;
    }
    slots_.gameInfo = data.info;
    // Flags are packed eight to a byte, lowest bit first: flag 10 is bit 2 of byte 1.
    for (int32_t i = 0; i < flags_->GetCount(); ++i)
        flags_->SetBit(i, (data.flagBytes[i >> 3] >> (i & 7)) & 1);
    for (int32_t i = 0; i < vars_->GetCount(); ++i) vars_->Set(i, data.variables[size_t(i)]);
    // Must follow the variables: the stored option values overwrite those from the slot, so
    // loading an old game keeps the present settings.
    ApplyStoredOptions();
    return true;
}

// After a failed load the windows and the click wait stay as they were, so the current scene can
// go on.
bool CScriptVM::LoadSlotAndRefresh(int slot) {
    if (!LoadFromSlot(slot)) return false;
    if (CVramManager* vram = Vram()) {
        vram->WndCloseTextAll();
        vram->WndCloseChoiceAll();
    }
    EndClickWait();
    return true;
}

// ---------------------------------------------------------------------------
// Questions about slots

uint32_t CScriptVM::GetSlotSectionOffset(int slot, int section) const {
    // Reads the directory entry directly, so it also accepts entries up to kExtraFlagEntry and,
    // unlike RecordOffset, does not ask whether the record has a certain length.
    if (slot < 0 || slot > CSystemDataFile::kExtraFlagEntry) return 0;
    const uint64_t o = SaveFile().directory[slot].offset;
    if (o == 0) return 0;
    // Added up in 64 bits, so a sum beyond 32 bits is seen at the end and answered with 0 instead
    // of wrapping to a wrong place.
    uint64_t at = 0;
    // Sections 1 and 2 both give the time stamp. Section 7, the variables, has no fixed offset
    // because it lies behind the flags, whose size depends on their count.
    switch (section) {
        case 1:
        case 2: at = o + kTimeOffset; break;
        case 3: at = o + kGameInfoOffset; break;
        case 4: at = o + kThumbnailOffset; break;
        case 6: at = o + kFlagsOffset; break;
        case 7: at = o + kFlagsOffset + uint64_t(FlagBytes(flags_->GetCount())); break;
        default: return 0;
    }
    return at <= UINT32_MAX ? static_cast<uint32_t>(at) : 0;
}

// Gives -1 when none of the searched slots has a readable time.
int CScriptVM::FindLatestSaveSlot() const {
    int best = -1;
    uint32_t bestDate = 0, bestTime = 0;
    for (int slot = 0; slot < kLatestSearchSlots; ++slot) {
        SYSTEMTIME t;
        if (!ReadSlotTime(slot, &t)) continue;
        // Packed so that a plain comparison orders by year, month, day: 15 March 2024 gives
        // 0x07E8030F. The time is packed alike, without milliseconds.
        const uint32_t date = (uint32_t(t.wYear) << 16) + (uint32_t(t.wMonth) << 8) + t.wDay;
        const uint32_t time = (uint32_t(t.wHour) << 16) + (uint32_t(t.wMinute) << 8) + t.wSecond;
        // The first readable slot is taken whatever its date. After that only a strictly later
        // time wins, so of two equal ones the lower slot stays.
        if (best < 0 || date > bestDate || (date == bestDate && time > bestTime)) {
            best = slot;
            bestDate = date;
            bestTime = time;
        }
    }
    return best;
}

void CScriptVM::StoreLatestSlot(int variable) { vars_->Set(variable, FindLatestSaveSlot()); }

// Target 0 copies into the running flags, 1 into the variables as 0 or 1; any other target does
// nothing.
void CScriptVM::CopySlotFlags(int destFirst, int slot, int sourceFirst, int count, int target) {
    if (target != 0 && target != 1) return;
    const int32_t flagCount = flags_->GetCount();
    const int64_t flagBytes = FlagBytes(flagCount);
    // The record only has to reach to the end of its flags; the variables behind them are not
    // needed.
    const uint32_t offset = SlotRecordOffset(slot, kFlagsOffset + flagBytes);
    if (offset == 0) return;
    std::vector<uint8_t> saved(static_cast<size_t>(flagBytes));
    if (!ReadSaveFile(uint64_t(offset) + kFlagsOffset, saved.data(), saved.size())) return;
    // The 64-bit counter keeps first index plus k from overflowing. A count of zero or less copies
    // nothing.
    for (int64_t k = 0; k < count; ++k) {
        const int64_t s = int64_t(sourceFirst) + k;
        if (s >= flagCount) break;
        // Indices before the slot's first flag are outside its data: skipped.
        if (s < 0) continue;
        const int64_t d = int64_t(destFirst) + k;
        if (d < INT32_MIN || d > INT32_MAX) continue;
        const int bit = (saved[size_t(s >> 3)] >> (s & 7)) & 1;
        if (target == 0) {
            flags_->SetBit(int32_t(d), bit);
        } else {
            vars_->Set(int32_t(d), bit);
        }
    }
}

void CScriptVM::CopySlotVariables(int destFirst, int slot, int sourceFirst, int count) {
    SlotData data;
    if (!ReadSlotData(slot, data)) return;
    const int32_t variableCount = vars_->GetCount();
    for (int64_t k = 0; k < count; ++k) {
        const int64_t s = int64_t(sourceFirst) + k;
        const int64_t d = int64_t(destFirst) + k;
        // Both indices grow with k, so once one is past the end no later pair can fit. Negative
        // ones can still become valid and are skipped instead: with sourceFirst -2 and count 5,
        // variables 0 to 2 go to destFirst + 2 onwards.
        if (s >= variableCount || d >= variableCount) break;
        if (s < 0 || d < 0) continue;  // outside the slot's data or the variables
        vars_->Set(int32_t(d), data.variables[size_t(s)]);
    }
}

// Here any nonzero target means variables, unlike in CopySlotFlags.
void CScriptVM::StoreSlotUsage(int destFirst, int firstSlot, int count, int target) {
    for (int64_t k = 0; k < count; ++k) {
        const int64_t slot = int64_t(firstSlot) + k;
        // Destinations for slots past the last one keep their value, while those for negative
        // slots are set to 0. With firstSlot -1 and count 3, the first destination gets 0 and the
        // next two describe slots 0 and 1.
        if (slot >= kSlotCount) break;
        const int64_t d = int64_t(destFirst) + k;
        if (d < INT32_MIN || d > INT32_MAX) continue;
        const bool used = slot >= 0 && IsSaveSlotUsed(SaveFile(), int(slot));
        if (target != 0) {
            vars_->Set(int32_t(d), used ? 1 : 0);
        } else {
            flags_->SetBit(int32_t(d), used ? 1 : 0);
        }
    }
}

void CScriptVM::ApplyStoredOptions() {
    // Without variables or without the callback that names the controls there is nothing to set.
    if (vars_->GetCount() <= 0 || !slots_.optionControls) return;
    for (int page = 0; page < SystemBlock::kOptionPages; ++page) {
        for (int group = 0; group < SystemBlock::kOptionGroups; ++group) {
            for (int control = 0; control < SystemBlock::kOptionControls; ++control) {
                OptionControlRef ref;
                if (!slots_.optionControls(page, group, control, ref)) continue;
                // The table is flat, with the control index running fastest, then the group, then
                // the page.
                const int32_t v = SaveFile().block.optionValues[(page * SystemBlock::kOptionGroups + group) *
                                                                    SystemBlock::kOptionControls +
                                                                control];
                switch (ref.kind) {
                    case 0:  // the selected radio button stores its item number
                        // -1 means that no item is stored, so the variable keeps its value.
                        if (v != -1) vars_->Set(ref.variable, v);
                        break;
                    case 1: vars_->Set(ref.variable, v); break;
                    case 2:
                        // With a check box: check state x 65536 + (value AND 0xFFFF),
                        // the value signed; without one the plain value.
                        if (ref.hasCheck) {
                            // For example 0x0001FFFB gives the value -5 and the check state 1. The
                            // step through int16_t restores the sign.
                            vars_->Set(ref.variable, int16_t(uint16_t(v & 0xFFFF)));
                            vars_->Set(ref.checkVariable, v >> 16);
                        } else {
                            vars_->Set(ref.variable, v);
                        }
                        break;
                    default: break;
                }
            }
        }
    }
}

// ---------------------------------------------------------------------------
// GameInfo

void CScriptVM::SetGameInfo(const GameInfo* info) {
    if (!info) return;
    slots_.gameInfo = *info;
    Terminate(slots_.gameInfo);
}

void CScriptVM::GetGameInfo(GameInfo* out) const {
    if (out) *out = slots_.gameInfo;
}

// Null clears the title, whereas SetGameInfoExcerpt leaves the excerpt as it is.
void CScriptVM::SetGameInfoTitle(const char* text) { CopyLine(slots_.gameInfo.title, text); }

void CScriptVM::SetGameInfoExcerpt(const char* text) {
    if (text) CopyLine(slots_.gameInfo.excerpt, text);
}

bool CScriptVM::ReadSlotGameInfo(int slot, GameInfo* out) const {
    if (!out) return false;
    // Slot -1 is the running game, answered from memory without the file.
    if (slot == -1) {
        *out = slots_.gameInfo;
        return true;
    }
    const uint32_t offset = SlotRecordOffset(slot, kGameInfoOffset + kGameInfoBytes);
    // Read into a local first, so `*out` is untouched when reading fails.
    GameInfo read;
    if (offset == 0 || !ReadSaveFile(uint64_t(offset) + kGameInfoOffset, &read, sizeof read)) return false;
    Terminate(read);
    *out = read;
    return true;
}

bool CScriptVM::ReadSlotTime(int slot, SYSTEMTIME* out) const {
    if (!out) return false;
    // For slot -1 the time is the present moment, the one a save made now would get.
    if (slot == -1) {
        *out = GetLocalTime();
        return true;
    }
    const uint32_t offset = SlotRecordOffset(slot, kTimeBytes);
    uint8_t bytes[kTimeBytes];
    if (offset == 0 || !ReadSaveFile(uint64_t(offset) + kTimeOffset, bytes, sizeof bytes)) return false;
    *out = GetTime(bytes);
    return true;
}
