#include "game/CursorSet.h"

// Nothing is loaded yet, so no slot holds a cursor and every request finds none.
bool CCursorSet::LoadCursorFile(int, const char*) { return false; }
void CCursorSet::Select(int number) { Show(number); }
void CCursorSet::SetOverride(int) {}
void CCursorSet::Show(int number) {
    if (number >= kFirstNumber && number < kFirstNumber + kSlotCount) shownSlot = number - kFirstNumber;
}
void CCursorSet::ShowDefault() {}
void CCursorSet::Restore() {}
