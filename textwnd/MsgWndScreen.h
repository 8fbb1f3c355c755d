// The button panel of a message window: a screen with three buttons of its own
// (4 the system menu, 5 message skip, 6 auto mode) drawn into its window's frame
// image. The screen manager does not drive it: the message window runs its Update
// from its own tick and its open and close steps from the frame layer.
#pragma once

#include <array>
#include <cstdint>

#include "screens/SysScreen.h"

class CMsgWndHost;
class CSurface;

class CMsgWndScreen : public CSysScreen {
public:
    static constexpr int kCellCount = 28;
    static constexpr int kNameSize = 260;
    // State rows of the cell table (seven cells each) and the strips within a row.
    static constexpr int32_t kRowNormal = 0, kRowHover = 7, kRowPressed = 14, kRowFourth = 21;
    static constexpr int32_t kStripButtonB = 2, kStripButtonA = 3, kStripPart1 = 6;
    static constexpr int kButtonMenu = 4, kButtonSkip = 5, kButtonAuto = 6;
    // Planes: the window's frame image, the two part images, the two button images.
    static constexpr int kPlaneFrame = 0, kPlanePart1 = 2, kPlanePart2 = 3, kPlaneButtonB = 9,
                         kPlaneButtonA = 10;
    // Main-window commands the panel sends.
    static constexpr uint32_t kCmdMessageSkip = 32802;
    static constexpr uint32_t kCmdAutoMode = 32803;
    static constexpr uint32_t kCmdReadSkip = 32811;

    // The host is never null; it outlives the panel.
    explicit CMsgWndScreen(CMsgWndHost* host);
    ~CMsgWndScreen() override;

    // ---- overridden operations of the screen base ----
    bool Open() override;
    void OnOpening() override;
    void OnRunning() override;
    uint32_t WakeDelay(uint32_t now) const override;
    void OnClosing() override;
    bool FlushDirty() override;
    int FilterButton(int button) override;
    void OnLButtonDown(uint32_t flags, plat::POINT point) override;
    void OnRButtonDown(uint32_t flags, plat::POINT point) override;
    void OnKeyDown(uint32_t vk, uint32_t repeat, uint32_t keyFlags) override;
    void OnClick(int button) override;
    void DrawButtonNormal(int button, bool sound) override;
    void DrawButtonHover(int button, bool sound) override;
    void DrawButtonPressed(int button, bool sound) override;

    // ---- the panel's own operations ----
    void SetPosition(int32_t x, int32_t y);
    // Keeps the window's frame image (plane 0 of this panel), the part images and
    // the hit-mask name (null is stored empty). Nothing is owned.
    void SetFrame(const char* frameName, CSurface* frame, int32_t width, int32_t height, CSurface* part1,
                  const char* hitMaskName, CSurface* part2);
    // Null leaves the old name.
    void SetButtonImageNames(const char* nameA, const char* nameB);
    // Draws `button` from state row `row`; only the hover row may sound.
    void ApplyButtonImage(int32_t row, int button, bool sound);

    CMsgWndHost& MsgHost() const { return *msgHost; }

    // Fields in their declaration order.
    std::array<ScreenCell, kCellCount> cells{};
    int32_t posX = 0, posY = 0;
    CSurface* partImage1 = nullptr;
    CSurface* partImage2 = nullptr;
    char hitMaskName[kNameSize] = {};
    char buttonImageNameA[kNameSize] = {};
    char buttonImageNameB[kNameSize] = {};
    uint8_t skipShownPressed = 0, autoShownPressed = 0;
    plat::POINT lastMouse{};
    int32_t animFrame = 1;
    uint32_t animDeadline = 0;
    // The frame image of the window this panel belongs to: every panel draws
    // into its own window, so a second window's buttons never land on window 0.
    CSurface* frameImage = nullptr;

protected:
    // The skip state the skip button shows: the already-read skip bit when the
    // skip button runs that skip, else the message or Ctrl skip.
    bool IsSkipShown() const;
    // The skip that a click on an empty spot of the panel ends.
    bool IsSkipStoppable() const;
    // The command of the skip button (already-read or message skip).
    uint32_t SkipCommand() const;

private:
    // The skip button runs the already-read skip (system block), else the message skip.
    bool ReadSkipButton() const;
    // Copies a cell into the frame image; the copy joins the dirty rectangle.
    void DrawCell(const ScreenCell& cell);
    void DrawImageCell(int plane, int n);
    bool FailOpen();

    CMsgWndHost* msgHost;
};
