// The screen base's questions about the save slots, asked of the host's slots.
#include <algorithm>
#include <cstring>

#include "screens/SaveSlotAccess.h"
#include "screens/SysScreen.h"
#include "screens/SysScreenHost.h"

namespace {

// The running game or a slot that holds a save.
CSaveSlotAccess* SlotsFor(CSysScreenHost& host, int slot) {
    // A null result covers both a host without slots and a slot that can't be read, so the three
    // methods below need one test before they read.
    CSaveSlotAccess* slots = host.SaveSlots();
    if (!slots) return nullptr;
    if (slot == CSaveSlotAccess::kCurrentGame) return slots;
    return slot >= 0 && slots->IsUsed(slot) ? slots : nullptr;
}

bool CopyLine(const char* line, char* buffer, size_t size) {
    if (!buffer || size == 0) return false;
    // strnlen stops at kLineBytes, so a line that fills its whole field without a terminator is
    // still read within bounds. The copy is cut to leave room for the zero: a 20-byte line into an
    // 8-byte buffer gives 7 bytes and a zero at buffer[7].
    const size_t length = std::min(strnlen(line, SaveSlotInfo::kLineBytes), size - 1);
    std::memcpy(buffer, line, length);
    buffer[length] = 0;
    return true;
}

}  // namespace

bool CSysScreen::GetSaveSlotTime(int slot, SaveSlotTime* out) const {
    CSaveSlotAccess* slots = SlotsFor(*host, slot);
    return out != nullptr && slots != nullptr && slots->ReadTime(slot, *out);
}

// The caller's buffer stays untouched when the slot or its info can't be read.
bool CSysScreen::GetSaveSlotTitle(int slot, char* buffer, size_t size) const {
    CSaveSlotAccess* slots = SlotsFor(*host, slot);
    SaveSlotInfo info;
    return slots != nullptr && slots->ReadInfo(slot, info) && CopyLine(info.title, buffer, size);
}

bool CSysScreen::GetSaveSlotExcerpt(int slot, char* buffer, size_t size) const {
    CSaveSlotAccess* slots = SlotsFor(*host, slot);
    SaveSlotInfo info;
    return slots != nullptr && slots->ReadInfo(slot, info) && CopyLine(info.excerpt, buffer, size);
}
