// The main window's holder for a right-click popup menu. No menu is ever loaded
// into it; interface only until the menu work lands.
#pragma once

#include <cstdint>

class CPopupMenuHolder {
public:
    CPopupMenuHolder() = default;
    ~CPopupMenuHolder() { Destroy(); }
    CPopupMenuHolder(const CPopupMenuHolder&) = delete;
    CPopupMenuHolder& operator=(const CPopupMenuHolder&) = delete;

    void Destroy();

    void* menu = nullptr;
    void* popup = nullptr;
    int32_t spare = 0;
};
