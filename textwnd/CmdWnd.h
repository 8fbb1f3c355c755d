// The command windows: command window 5 (`CCmdWnd`), the five text command
// windows 0..4 (`CCmdTextWnd`) and the command-window log (`CCmdLogWnd`), owned by
// the main window. They keep the icons, items, wait icon and name table the opcodes
// give them; what is drawn of them is their base's framed background.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Types.h"
#include "textwnd/NVEWnd.h"

// The text command windows beside the one command window.
inline constexpr int kCmdTextWndCount = 5;

struct GameAppSettings;

class CCmdWnd : public CNVEWnd {
public:
    static constexpr int kItemCount = 32;
    static constexpr int kLabelCount = 32;

    struct CmdItem {
        uint8_t active = 0;
        uint8_t state = 0;
        int32_t iconRow = 0;
        int32_t x = 0, y = 0;
        std::string text;
        plat::RECT rect{};
    };
    struct CmdLabel {
        uint8_t active = 0;
        std::string text;
        plat::RECT rect{};
        plat::COLORREF colour1 = 0, colour2 = 0;
    };

    explicit CCmdWnd(CGfxPackFile* pictures);
    ~CCmdWnd() override;

    // `LoadFrame`, saying on stderr why the picture could not be used: the game stops
    // on that failure, and a damaged picture has no message of its own (a missing one
    // has had the pack's).
    bool LoadFrameOrReport(int32_t kind, const char* name);

    // The old sheet goes first; on failure there is no sheet and the cell size is 0.
    bool LoadIconSheet(const char* name, int32_t cellSize);
    // Items 32 and above are ignored.
    void SetItemIcon(int32_t item, int32_t row, int32_t x, int32_t y);

    const CSurface* GetIconSheet() const { return iconSheet.get(); }
    int32_t GetIconCellSize() const { return iconCellSize; }
    const CmdItem& Item(int i) const { return items[size_t(i)]; }
    const CmdLabel& Label(int i) const { return labels[size_t(i)]; }

private:
    CGfxPackFile* framePack;  // the base's pack, to tell a missing picture from a damaged one
    std::unique_ptr<CSurface> iconSheet;
    int32_t iconCellSize = 0;
    std::array<CmdItem, kItemCount> items;
    std::array<CmdLabel, kLabelCount> labels;
};

class CCmdTextWnd : public CCmdWnd {
public:
    static constexpr int kNameEntries = 256;
    // Wait-icon frames are 16 pixels wide, side by side in one picture.
    static constexpr int32_t kWaitIconFrameWidth = 16;

    // Types at the player's message speed of `settings`.
    CCmdTextWnd(const GameAppSettings& settings, CGfxPackFile* pictures);
    ~CCmdTextWnd() override;

    // As the base, then the text cursor goes to the text rectangle's top-left.
    void SetSize(int32_t width, int32_t height) override;
    // On failure the old icon stays (and false).
    bool LoadWaitIcon(const char* name);
    void FreeWaitIcon();
    void SetWaitIconPos(int32_t x, int32_t y, int32_t value);
    // 256 zero-filled entries of `entrySize` bytes replace the old table; on failure
    // the entry size is 0 (and false). A size of 0 gives an empty table.
    bool AllocNameTable(int32_t entrySize);

    int32_t GetTypingDelay() const { return typingDelay; }
    const CSurface* GetWaitIcon() const { return waitIcon.get(); }
    int32_t GetWaitIconFrames() const { return waitIconFrames; }
    int32_t GetWaitIconX() const { return waitIconX; }
    int32_t GetWaitIconY() const { return waitIconY; }
    uint16_t GetWaitIconValue() const { return waitIconValue; }
    int32_t GetNameEntrySize() const { return nameEntrySize; }
    const std::vector<uint8_t>& GetNameTable() const { return nameTable; }
    plat::POINT GetTextCursor() const { return textCursor; }

private:
    int32_t typingDelay;
    std::unique_ptr<CSurface> waitIcon;
    int32_t waitIconFrames = 0;
    int32_t waitIconX = 0, waitIconY = 0;
    uint16_t waitIconValue = 0;
    std::vector<uint8_t> nameTable;
    int32_t nameEntrySize = 0;
    plat::POINT textCursor{};
};

class CCmdLogWnd {
public:
    static constexpr int kLineCount = 512;
    static constexpr int32_t kDefaultFontSize = 14;

    struct CLogLine {
        uint8_t pageStart = 0;
        uint8_t pageStartRequested = 0;
        int32_t fontSize = kDefaultFontSize;
        int32_t lineValue = 0;
        int32_t y = 0;
        std::string text;
    };

    CCmdLogWnd();
    const CLogLine& Line(int i) const { return lines[size_t(i)]; }

private:
    std::vector<CLogLine> lines;
};
