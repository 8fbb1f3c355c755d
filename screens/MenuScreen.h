// The in-game system menu: save, load, options and backlog buttons that slide in
// from the right edge of the screen when it opens and out again when it closes,
// and a close button. Choosing save, load, options or backlog opens that screen
// over the menu, which then closes underneath. Save, load and backlog are shown
// disabled, and cannot take the focus or a click, while the game does not allow
// them.
#pragma once

#include <array>
#include <cstdint>

#include "screens/SysScreen.h"

class CSysScreenMgr;
class CScreenLaunchHost;

class CMenuScreen : public CSysScreen {
public:
    enum Button : int { kSave = 0, kLoad = 1, kOptions = 2, kBacklog = 3, kClose = 4, kButtonCount = 5 };
    enum Look : int { kNormal = 0, kHover = 1, kPressed = 2, kDisabled = 3 };
    enum SlideState : uint8_t { kNotSlid = 0, kSlidIn = 1, kSlidOut = 2 };
    static constexpr uint32_t kSlideMs = 150;
    // The start delays of the four sliding buttons.
    static constexpr uint32_t kSlideDelayMs[4] = {66, 33, 66, 99};
    // Strings 0 and 1: the menu picture and its hit mask; the script may rename them.
    static constexpr const char* kDefaultPicture = "MENU.gg3";
    static constexpr const char* kDefaultHitMask = "menu_s.GGD";

    explicit CMenuScreen(CSysScreenMgr& mgr);

    bool Open() override;
    void OnOpening() override;
    void OnWaiting() override;
    void OnClosing() override;
    int FilterButton(int button) override;
    void OnLButtonDown(uint32_t flags, plat::POINT point) override;
    void OnRButtonDown(uint32_t flags, plat::POINT point) override;
    void OnMouseMove(uint32_t flags, plat::POINT point) override;
    void OnEscKeyDown(uint32_t vk, uint32_t repeat, uint32_t keyFlags) override;
    void OnClick(int button) override;
    void DrawButtonNormal(int button, bool sound) override { DrawButton(kNormal, button, sound); }
    void DrawButtonHover(int button, bool sound) override { DrawButton(kHover, button, sound); }
    void DrawButtonPressed(int button, bool sound) override { DrawButton(kPressed, button, sound); }

    // Starts the four strips sliding in from the right edge or out to it.
    void Slide(bool out);
    // Draws a button's look into plane 0 (its disabled look while it is not
    // enabled); nothing while the strips slide out.
    void DrawButton(int look, int button, bool sound);
    // Whether the game allows the button now.
    bool IsEnabled(int button);

    // The captured game picture, drawn into plane 0 to wipe the menu away.
    ScreenCell gamePicture{};
    std::array<ButtonImages, kButtonCount> buttons{};
    uint8_t slideState = kNotSlid;

private:
    CScreenLaunchHost& Launch() const;
    // Redraws the five buttons after an opener refused to open its screen.
    void RedrawButtons();

    CSysScreenMgr& mgr;
};
