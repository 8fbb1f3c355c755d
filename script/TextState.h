// What the message-window, command-window and already-read instructions keep: the
// command windows a test or tool installed, the KIDSET block waiting for its
// KIDEND, and whether the message-read flags were loaded from the save file.
#pragma once

#include <array>
#include <cstdint>

#include "textwnd/CmdWnd.h"

struct TextOpState {
    bool commandWindowsInstalled = false;
    CCmdWnd* installedCmdWnd = nullptr;
    std::array<CCmdTextWnd*, kCmdTextWndCount> installedCmdTextWnd{};
    uint8_t readBlockPending = 0;
    uint32_t pendingReadBlock = 0;
    uint8_t readFlagsLoaded = 0;
};
