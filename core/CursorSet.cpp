#include "core/CursorSet.h"

// Nothing is loaded yet, so no slot holds a cursor and every request finds none.
bool CCursorSet::LoadCursorFile(int, const char*) { return false; }
void CCursorSet::Select(int) {}
void CCursorSet::SetOverride(int) {}
void CCursorSet::Show(int) {}
void CCursorSet::ShowDefault() {}
void CCursorSet::Restore() {}
