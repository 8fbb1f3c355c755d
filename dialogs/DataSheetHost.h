// What the save/load sheet asks of the game: the slots' summaries and previews as
// the save records hold them, and saving and loading through the game's own
// record writer and reader.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SheetSlotSummary {
    uint16_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    std::string title;  // CP932, "" when the game had none
};

class CDataSheetHost {
public:
    static constexpr int kSlotCount = 60;
    static constexpr int kPreviewWidth = 96;
    static constexpr int kPreviewHeight = 72;
    static constexpr size_t kPreviewBytes = size_t(kPreviewWidth) * kPreviewHeight * 3;

    virtual ~CDataSheetHost() = default;
    // The save time and title of slot 0..59; false when it holds no readable record.
    virtual bool ReadSlotSummary(int slot, SheetSlotSummary& out) = 0;
    // The slot's 96 x 72 preview: rows top-down, blue, green, red; false when it
    // cannot be read whole.
    virtual bool ReadSlotPreview(int slot, std::vector<uint8_t>& pixels) = 0;
    // The running game into the slot (a new record, then the directory); on failure
    // the game says so and the slot keeps its old record.
    virtual bool SaveSlot(int slot) = 0;
    // The slot's record, read whole and checked, into the running game (flags,
    // variables, GameInfo, stored options); on failure the game says so and
    // nothing of it changed.
    virtual bool LoadSlot(int slot) = 0;
    // The slot's picture in the save and load screens' strip.
    virtual void RefreshThumbnail(int slot) = 0;
};
