// The game's mouse cursors: 46 slots numbered -14..31 (slot = number + 14), a
// default and a temporary override. Interface only for now: the cursor work lands
// with its own task, and until then every call leaves the system arrow showing.
#pragma once

#include <cstdint>

class CCursorSet {
public:
    static constexpr int kSlotCount = 46;
    static constexpr int kFirstNumber = -14;

    CCursorSet() = default;
    ~CCursorSet() = default;
    CCursorSet(const CCursorSet&) = delete;
    CCursorSet& operator=(const CCursorSet&) = delete;

    bool LoadCursorFile(int number, const char* name);
    void Select(int number);
    void SetOverride(int number);
    void Show(int number);
    void ShowDefault();
    void Restore();

    // The slot on show (number + 14), read back by the script; the system arrow's
    // slot 0 until a cursor is selected or shown.
    int32_t GetShownSlot() const { return shownSlot; }

private:
    int32_t shownSlot = 0;
};
