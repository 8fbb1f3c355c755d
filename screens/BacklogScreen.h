// The backlog screen: the text pages message window 0 has shown, five at a time
// over the darkened game picture, newest at the bottom when it opens. The wheel,
// the arrow and page keys, the up and down buttons and the scroll bar move
// through them; scrolling past the newest page closes the screen. A page spoken
// with a voice shows its speaker's icon, and clicking it replays the voice on
// channel 40. Looping sound effects are silent while the backlog is open and go
// on afterwards.
#pragma once

#include <array>
#include <cstdint>

#include "screens/SysScreen.h"

class CSysScreenMgr;

class CBacklogScreen : public CSysScreen {
public:
    static constexpr int kRows = 5;
    static constexpr int kButtonUp = 5, kButtonBar = 6, kButtonDown = 7;
    static constexpr int32_t kTextX = 116, kTextY = 16, kRowStep = 92;
    static constexpr int32_t kIconX = 40, kIconY = 20, kIconW = 52, kIconH = 82;
    static constexpr int32_t kKnobX = 608, kKnobTop = 26, kKnobTravel = 336;
    static constexpr uint32_t kFadeMs = 200;
    static constexpr const char* kPagePicture = "blog_b.gg3";
    static constexpr const char* kPartsPicture = "blog_p.gg3";
    static constexpr const char* kHitMask = "bl_s.GGD";

    explicit CBacklogScreen(CSysScreenMgr& mgr);

    bool Open() override;
    void OnOpening() override;
    void OnClosing() override;
    int FilterButton(int button) override;
    void OnLButtonDown(uint32_t flags, plat::POINT point) override;
    void OnRButtonDown(uint32_t flags, plat::POINT point) override;
    void OnMouseMove(uint32_t flags, plat::POINT point) override;
    void OnMouseWheel(uint32_t flags, int32_t delta, plat::POINT point) override;
    void OnEscKeyDown(uint32_t vk, uint32_t repeat, uint32_t keyFlags) override;
    void OnUpKeyDown(uint32_t vk, uint32_t repeat, uint32_t keyFlags) override;
    void OnDownKeyDown(uint32_t vk, uint32_t repeat, uint32_t keyFlags) override;
    void OnPageUpKeyDown(uint32_t vk, uint32_t repeat, uint32_t keyFlags) override;
    void OnPageDownKeyDown(uint32_t vk, uint32_t repeat, uint32_t keyFlags) override;
    void OnHomeKeyUp(uint32_t vk, uint32_t repeat, uint32_t keyFlags) override;
    void OnEndKeyUp(uint32_t vk, uint32_t repeat, uint32_t keyFlags) override;
    void OnClick(int button) override;
    void DrawButtonNormal(int button, bool sound) override;
    void DrawButtonHover(int button, bool sound) override;
    void DrawButtonPressed(int button, bool sound) override;

    // Draws the rows from `top` on, and with two pages or more the up and down
    // buttons in their looks (0 normal, 1 hover, 2 pressed) and the knob in its
    // cell (1 normal, 2 hover, 3 pressed).
    void DrawPage(int plane, int knobCell, int upLook, int downLook);
    // The close sound and the closing state.
    void Close();
    // The page is logged, has a voice, and voices can be played.
    bool HasVoice(int32_t page);

    // The icon cell of a speaker in a look: speakers fold onto eight icons, the
    // negative ones too.
    static int32_t IconCell(int32_t speakerId, int look);
    // The page shown in the first row for a knob dragged to mouse height `y`.
    static int32_t TopForDrag(int32_t count, int32_t mouseY);
    // The knob's top for the first row's page.
    static int32_t KnobY(int32_t top, int32_t count);

    int32_t top = 0;
    int32_t count = 0;
    uint8_t dragging = 0;

private:
    int32_t LastTop() const { return count > 1 ? count - 1 : 0; }
    bool AtLastPage() const { return top >= LastTop(); }
    // Pressed, clicked and drawn normal again, each step shown at once.
    void PressAndRelease(int button);
    void DrawLook(int button, int look, bool sound);
    void DrawIcon(int plane, int row, int look);
    void DrawKnob(int plane, int cell);
    void DragTo(int32_t mouseY);
    void ScrollTo(int32_t newTop);
    // Suspends (true) or resumes the looping effects on channels 0..31.
    void HoldLoops(bool suspend);

    std::array<ButtonImages, 8> buttons{};
    ScreenCell pageBackground{};
    std::array<ScreenCell, kRows> rowIcons{};
    plat::POINT pageOrigin{};
};
