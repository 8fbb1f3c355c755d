// A saved game: one record in the save file, at the offset held in directory
// entry n for slot n (0..59).
//
//   0                16     save time (SYSTEMTIME)
//   16               20776  thumbnail: bitmap info header (96 x -72, 24 bits) and
//                           96 x 72 pixels of blue, green, red, rows of 288 bytes
//   20792            160    GameInfo
//   20952            F      script flags, F = (flag count + 7) / 8
//   20952 + F        4V     script variables, V = variable count
//   20952 + F + 4V   48     zero
//
// A record is read with the flag and variable counts of the running game; a
// record whose counts differ has another size. A save never rewrites a record in
// place: the new one goes where no record lies and the directory entry moves to
// it (CSystemDataFile::GetPlacementOffset).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "io/SystemDataFile.h"
#include "script/GameInfo.h"

class CScriptVM;
class CVramManager;

namespace save_record {

constexpr int kSlotCount = 60;
// Slots 50..59 are the quick saves, which the search for the latest save skips.
constexpr int kLatestSearchSlots = 50;

constexpr int64_t kTimeOffset = 0;
constexpr int64_t kTimeBytes = 16;
constexpr int64_t kThumbnailOffset = 16;
constexpr int64_t kThumbnailBytes = 20776;
constexpr int64_t kBitmapHeaderBytes = 40;
constexpr int32_t kThumbnailWidth = 96;
constexpr int32_t kThumbnailHeight = 72;
constexpr int64_t kThumbnailPixelBytes = int64_t(kThumbnailWidth) * kThumbnailHeight * 3;  // 20736
constexpr int64_t kGameInfoOffset = 20792;
constexpr int64_t kGameInfoBytes = 160;
constexpr int64_t kFlagsOffset = 20952;
constexpr int64_t kTrailingBytes = 48;

static_assert(kBitmapHeaderBytes + kThumbnailPixelBytes == kThumbnailBytes);
static_assert(kThumbnailOffset + kThumbnailBytes == kGameInfoOffset);
static_assert(kGameInfoOffset + kGameInfoBytes == kFlagsOffset);

// The one formula for the flag bytes of a record (also in the slot size).
constexpr int64_t FlagBytes(int32_t flagCount) { return (int64_t(flagCount < 0 ? 0 : flagCount) + 7) / 8; }
constexpr int64_t VariableBytes(int32_t variableCount) {
    return 4 * int64_t(variableCount < 0 ? 0 : variableCount);
}
constexpr int64_t RecordBytes(int32_t flagCount, int32_t variableCount) {
    return kFlagsOffset + FlagBytes(flagCount) + VariableBytes(variableCount) + kTrailingBytes;
}

}  // namespace save_record

// The sizes of the running game's records (its save slots and, once KIDFN loaded
// them, its read flags), which every new record of the save file keeps clear of.
CSystemDataFile::RecordSizes SaveRecordSizes(CScriptVM& vm);

// Slot 0..59 has a record in the save file (its directory entry points at one
// that begins inside the file).
bool IsSaveSlotUsed(const CSystemDataFile& saveFile, int slot);

// The 20776-byte thumbnail block of a save record: a zero-filled block is made
// when `block` is empty, its bitmap header filled, and the 96x72 picture of
// `source` (-1 the displayed screen, else a VRAM slot) drawn by `vram` into its
// pixels; black without a VRAM manager. False only when memory runs out.
bool CaptureSaveThumbnail(std::vector<uint8_t>& block, CVramManager* vram, int32_t source);

// One control of the script's option pages, as far as a load needs it: kind 0
// radio button, 1 check box, 2 slider.
struct OptionControlRef {
    uint8_t kind = 0;
    uint16_t variable = 0;       // radio button, check box; a slider's value
    uint16_t checkVariable = 0;  // a slider's check box
    bool hasCheck = false;
};
// Answers the control defined at (page 0..4, group 0..5, control 0..23), false
// when there is none there. The option pages of the script answer it.
using OptionControlLookup = std::function<bool(int page, int group, int control, OptionControlRef& out)>;

// What the save-slot instructions keep: the running game's GameInfo and the
// lookup of the option-page controls a load applies the stored options to.
struct SaveSlotState {
    GameInfo gameInfo{};
    OptionControlLookup optionControls;
};
