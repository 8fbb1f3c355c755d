/*
 * Keeps the cursors in one array of slots and tracks three positions in it: the default, a
 * temporary override and the one on show. Script numbers become slots through SlotOf, and the
 * showing methods ignore a number whose slot is out of range or empty. They end in ShowSlot, which
 * sets the platform cursor and records the slot. Loading a file fills a slot but leaves the cursor
 * on screen as it is.
 */
#include "game/CursorSet.h"

#include <vector>

#include "io/PackFile.h"

namespace {

// The system shapes of slots 0..13 (numbers -14..-1).
constexpr plat::SystemCursor kSystemShapes[CCursorSet::kSystemSlots] = {
    plat::SystemCursor::kWait,     plat::SystemCursor::kUpArrow,     plat::SystemCursor::kSizeWE,
    plat::SystemCursor::kSizeNWSE, plat::SystemCursor::kSizeNS,      plat::SystemCursor::kSizeNESW,
    plat::SystemCursor::kSizeAll,  plat::SystemCursor::kSizeAll,     plat::SystemCursor::kNo,
    plat::SystemCursor::kArrow,    plat::SystemCursor::kIBeam,       plat::SystemCursor::kCross,
    plat::SystemCursor::kArrow,    plat::SystemCursor::kAppStarting,
};

const plat::CursorHandle kNone;

}  // namespace

CCursorSet::CCursorSet(CPackFile* pack) : dataPack(pack) {
    for (int i = 0; i < kSystemSlots; ++i) cursors[size_t(i)] = plat::Cursor::System(kSystemShapes[i]);
}

// The slots let go of their cursors; the one on show stays with the window
// until another is shown.
CCursorSet::~CCursorSet() = default;

// The subtraction runs in 64 bits so that a number near the int maximum cannot overflow. Number 31
// gives 45, and 32 gives 46 % 46 = 0.
int CCursorSet::SlotOf(int number) {
    if (number < kFirstNumber) return -1;
    return int((int64_t(number) - kFirstNumber) % kSlotCount);
}

const plat::CursorHandle& CCursorSet::SlotCursor(int slot) const {
    return slot >= 0 && slot < kSlotCount ? cursors[size_t(slot)] : kNone;
}

bool CCursorSet::LoadCursorFile(int number, const char* name) {
    const int slot = SlotOf(number);
    if (slot < 0 || dataPack == nullptr || name == nullptr) return false;
    if (!dataPack->Open(name)) return false;
    const int64_t length = dataPack->GetLength();
    std::vector<uint8_t> bytes;
    bool read = length > 0 && length <= kMaxFileBytes;
    if (read) {
        bytes.resize(size_t(length));
        read = dataPack->Read(bytes.data(), uint32_t(length)) == uint32_t(length);
    }
    // Closed before the result is looked at, so a failed read does not leave the pack open.
    dataPack->Close();
    if (!read) return false;
    // Decoded from memory: no file is written on the way.
    plat::CursorHandle cursor = plat::Cursor::FromMemory(bytes.data(), bytes.size());
    if (!cursor) return false;
    cursors[size_t(slot)] = std::move(cursor);
    if (slot == defaultSlot) defaultSlot = 1;
    if (slot == overrideSlot) overrideSlot = -1;
    // With the shown slot forgotten, the next ShowSlot sets the new shape instead of skipping it
    // as already shown.
    if (slot == shownSlot) shownSlot = -1;
    return true;
}

// The slot is used as an index unchecked, so callers test it with Holds first.
void CCursorSet::ShowSlot(int slot, bool evenIfShown) {
    if (!evenIfShown && slot == shownSlot) return;
    plat::SetCursor(cursors[size_t(slot)]);
    shownSlot = slot;
}

void CCursorSet::Select(int number) {
    const int slot = SlotOf(number);
    if (!Holds(slot)) return;
    overrideSlot = -1;
    defaultSlot = slot;
    ShowSlot(slot, false);
}

void CCursorSet::SetOverride(int number) {
    const int slot = SlotOf(number);
    if (!Holds(slot)) return;
    overrideSlot = slot;
    ShowSlot(slot, false);
}

void CCursorSet::Show(int number) {
    const int slot = SlotOf(number);
    if (!Holds(slot)) return;
    ShowSlot(slot, true);
}

void CCursorSet::ShowDefault() {
    const int slot = overrideSlot >= 0 ? overrideSlot : defaultSlot;
    if (!Holds(slot)) return;
    ShowSlot(slot, true);
}

void CCursorSet::Restore() {
    const int old = overrideSlot;
    overrideSlot = -1;
    // If Show has put up another slot meanwhile, that cursor stays.
    if (old >= 0 && old == shownSlot) ShowDefault();
}
