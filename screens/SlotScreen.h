// What the save and the load screen share: the slot list in pages of ten (two
// columns of five rows, each row a slot's thumbnail, save time and text lines),
// the page tabs and the close button, the detail panel opened over a slot, the
// pre-composed button looks in a work strip, and the handlers whose behaviour is
// the same for both (waiting, Esc, the page keys, the wheel, the right button).
// A derived screen says how many pages it has, which pictures it shows, which
// buttons live, and what the panel's first button does.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "screens/SaveSlotAccess.h"
#include "screens/SysScreen.h"

class CSysScreenMgr;

// The slot texts as a row shows them: at most three lines of at most 26 bytes,
// each cut where a character ends. With `titleFirst` (the screen's kind 6) the
// title's first line comes first and the excerpt fills lines 2 and 3; otherwise
// the excerpt fills all three. An empty line stays empty.
std::array<std::string, 3> SlotTextLines(const SaveSlotInfo& info, bool titleFirst);

class CSlotScreen : public CSysScreen {
public:
    static constexpr int kSlotsPerPage = 10;
    static constexpr int kMaxSlots = 60;
    static constexpr int kFirstTab = 10, kClose = 15, kSixthTab = 16, kPanelOk = 17, kPanelBack = 18;
    static constexpr int kButtonCount = 19;
    static constexpr int kLineBytes = 26;
    // Row k of a page on the screen, and inside a row (and the work strip).
    static constexpr int32_t kRowLeft = 12, kRowColumnStep = 312, kRowTop = 54, kRowStep = 84;
    static constexpr int32_t kThumbX = 8, kThumbY = 6, kBadgeX = 116, kBadgeY = 6, kDateX = 177, kDateY = 7;
    static constexpr int32_t kTextX = 114, kTextY = 25, kTextStep = 18;
    // The panel's picture of the slot.
    static constexpr int32_t kPanelThumbX = 179, kPanelThumbY = 156, kPanelDateX = 348, kPanelDateY = 157;
    static constexpr int32_t kPanelTextX = 285, kPanelTextY = 175;
    static constexpr int32_t kStripWidth = 400, kStripHeight = 1200, kBandTop = 840;
    static constexpr uint32_t kOpenFadeMs = 400, kPageFadeMs = 200;
    static constexpr int kTitleFirstKind = 6;
    static constexpr const char* kPartsPicture = "sl_p.gg3";
    static constexpr const char* kListMask = "sl_mask.GGD";
    static constexpr const char* kPanelMask = "slk_mask.GGD";

    enum Mode : int32_t { kModeNone = 0, kModeList = 1, kModePanel = 2 };
    enum Planes : int {
        kPlaneScreen = 0,
        kPlaneBackground = 1,
        kPlaneParts = 2,
        kPlaneThumbs = 3,
        kPlaneStrip = 4,
        kPlaneGame = 5,
        kPlaneCompose = 6,
        kPlaneVram = 7,
        kPlanePanel = 8,
        kPlaneOverwrite = 9,
        kPlaneList = 10,
    };

    struct Config {
        int pageCount = 6;
        const char* background = nullptr;
        const char* panel = nullptr;
        const char* overwritePanel = nullptr;  // null: one panel for every slot
    };

    CSlotScreen(CSysScreenMgr& mgr, const Config& config);

    bool Open() override;
    void OnOpening() override;
    void OnWaiting() override;
    void OnClosing() override;
    int FilterButton(int button) override;
    void OnRButtonDown(uint32_t flags, plat::POINT point) override;
    void OnMouseWheel(uint32_t flags, int32_t delta, plat::POINT point) override;
    void OnEscKeyDown(uint32_t vk, uint32_t repeat, uint32_t keyFlags) override;
    void OnPageUpKeyDown(uint32_t vk, uint32_t repeat, uint32_t keyFlags) override;
    void OnPageUpKeyUp(uint32_t vk, uint32_t repeat, uint32_t keyFlags) override;
    void OnPageDownKeyDown(uint32_t vk, uint32_t repeat, uint32_t keyFlags) override;
    void OnPageDownKeyUp(uint32_t vk, uint32_t repeat, uint32_t keyFlags) override;
    void OnClick(int button) override;
    void DrawButtonNormal(int button, bool sound) override;
    void DrawButtonHover(int button, bool sound) override;
    void DrawButtonPressed(int button, bool sound) override;

    int32_t Mode() const { return mode; }
    int32_t Page() const { return page; }
    int PageCount() const { return config.pageCount; }
    int SlotCount() const { return config.pageCount * kSlotsPerPage; }
    int32_t SelectedSlot() const { return selected; }
    int32_t LastSavedSlot() const { return lastSaved; }
    bool IsSlotUsed(int slot) const { return slot >= 0 && slot < SlotCount() && used[size_t(slot)] != 0; }
    // The tab button of page 0..5.
    static int TabOf(int pageIndex) { return pageIndex <= 4 ? kFirstTab + pageIndex : kSixthTab; }
    // The page of a tab button, -1 for another button.
    static int PageOfTab(int button);
    static plat::POINT RowPosition(int row) {
        return plat::POINT{kRowLeft + kRowColumnStep * (row / 5), kRowTop + kRowStep * (row % 5)};
    }

protected:
    // A slot's row can be chosen (the load screen's empty rows cannot).
    virtual bool IsSlotChoosable(int slot) const = 0;
    // The panel's first button (load or save).
    virtual void OnPanelOk() = 0;
    // What closing shows: the game picture as it was, unless the screen says otherwise.
    virtual void FinishClose();

    void LoadResources();
    void BuildPage();
    void DrawSlot(int slot);
    // The time and lines of a slot (or of the running game, -1) in the slot colours.
    void DrawSlotTexts(int plane, int slot, int32_t dateX, int32_t dateY, int32_t textX, int32_t textY);
    void DrawShadowed(int plane, int32_t x, int32_t y, const char* text);
    void ComposeList(int pageIndex);
    void OpenPanel(int row);
    void ReturnToList();
    void ShowPage(int pageIndex);
    // The tab button a page key or the wheel leads to: one page on or back, wrapping.
    int NeighbourTab(int step) const;
    bool IsLiveButton(int button) const;
    ScreenCell& ButtonCell(int row, int button) { return buttonCells[size_t(19 * row + button)]; }
    CSaveSlotAccess* Slots() const;

    CSysScreenMgr& mgr;
    Config config;
    int32_t mode = kModeNone;
    int32_t page = 0;
    int32_t selected = -1;
    std::array<uint8_t, kMaxSlots> used{};
    int32_t lastSaved = -1;
    std::array<ScreenCell, 76> buttonCells{};
    std::array<ScreenCell, 10> frameCells{};
    std::array<ScreenCell, 10> badgeCells{};
    // One per slot, and after them the reduced game picture of the save panel.
    std::array<ScreenCell, kMaxSlots + 1> thumbCells{};
    int32_t gameThumbCell = -1;  // the index of that picture, -1 while there is none
};
