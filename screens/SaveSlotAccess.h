// What the save and load screens read and do with the save slots: whether a slot
// holds a game, the newest of the ordinary slots, a slot's save time and its title
// and excerpt lines, saving and loading, and refreshing a slot's picture in the
// manager's thumbnail strip. The game answers it over its interpreter and save
// file (game/GameHosts.cpp); tests bring their own.
#pragma once

#include <cstdint>

// The save time of a slot as the screens show it.
struct SaveSlotTime {
    uint16_t year = 0, month = 0, day = 0;
    uint16_t hour = 0, minute = 0, second = 0;
};

// The two text lines a save carries, each zero-terminated within its 80 bytes.
struct SaveSlotInfo {
    static constexpr int kLineBytes = 80;
    char title[kLineBytes] = {};
    char excerpt[kLineBytes] = {};
};

class CSaveSlotAccess {
public:
    static constexpr int kCurrentGame = -1;

    virtual ~CSaveSlotAccess() = default;
    // Slot 0..59 holds a save.
    virtual bool IsUsed(int slot) = 0;
    // The newest save among slots 0..49 (a tie goes to the lower slot), -1 for none.
    virtual int FindLatest() = 0;
    // The slot's save time and texts; slot -1 is the running game (the present
    // time, its current lines). False for an empty or unreadable slot.
    virtual bool ReadTime(int slot, SaveSlotTime& out) = 0;
    virtual bool ReadInfo(int slot, SaveSlotInfo& out) = 0;
    // Saves the running game into the slot. False when nothing was saved; the
    // failure has then been shown to the player.
    virtual bool Save(int slot) = 0;
    // Loads the slot, restarting the script where loads continue. False when the
    // running game was left as it was; the failure has then been shown.
    virtual bool Load(int slot) = 0;
    // Reads the slot's picture again into the thumbnail strip.
    virtual bool ReloadThumbnail(int slot) = 0;
};
