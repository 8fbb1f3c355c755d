// The game's mouse cursors: 46 slots numbered -14..31 (slot = number + 14, and
// numbers from 32 on wrap round to the system slots again), the 14 system shapes
// in slots 0..13 and up to 32 cursors the script loads from the "DATA" pack. The
// script picks a default; click waits and message windows put a temporary
// override on top of it.
#pragma once

#include <array>
#include <cstdint>

#include "platform/Cursor.h"

class CPackFile;

class CCursorSet {
public:
    static constexpr int kSlotCount = 46;
    static constexpr int kFirstNumber = -14;
    static constexpr int kSystemSlots = 14;
    // Loaded cursor files larger than this are refused (cursors are a few KB).
    static constexpr int64_t kMaxFileBytes = 4 << 20;

    // `dataPack` is the "DATA" kind the cursor files come from (null: none can load).
    explicit CCursorSet(CPackFile* dataPack);
    virtual ~CCursorSet();
    CCursorSet(const CCursorSet&) = delete;
    CCursorSet& operator=(const CCursorSet&) = delete;

    // The slot of a cursor number, -1 for numbers below -14.
    static int SlotOf(int number);

    // False when the file is missing (the pack has said so), unreadable or not a
    // cursor; the slot then keeps what it held.
    bool LoadCursorFile(int number, const char* name);
    // Makes the cursor the default, drops the override and shows it.
    void Select(int number);
    // Shows the cursor on top of the default.
    void SetOverride(int number);
    // Shows the cursor now, leaving default and override alone.
    void Show(int number);
    // Shows the override, or the default when there is none.
    void ShowDefault();
    // Drops the override; the default comes back when the override was on show.
    void Restore();

    // The slot on show, -1 before the first; the script reads it back minus 14.
    int32_t GetShownSlot() const { return shownSlot; }
    int32_t GetDefaultSlot() const { return defaultSlot; }
    int32_t GetOverrideSlot() const { return overrideSlot; }
    const plat::CursorHandle& SlotCursor(int slot) const;

private:
    bool Holds(int slot) const { return slot >= 0 && slot < kSlotCount && cursors[size_t(slot)] != nullptr; }
    void ShowSlot(int slot, bool evenIfShown);

    CPackFile* dataPack;
    std::array<plat::CursorHandle, kSlotCount> cursors{};
    int32_t defaultSlot = 1;
    int32_t overrideSlot = -1;
    int32_t shownSlot = -1;
};
