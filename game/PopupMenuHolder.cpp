#include "game/PopupMenuHolder.h"

// Nothing is ever held, so there is nothing to free yet.
void CPopupMenuHolder::Destroy() {
    menu = nullptr;
    popup = nullptr;
}
