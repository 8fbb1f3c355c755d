// The title screen, opened by the script with the number of the variable that
// receives the player's choice. It plays an intro of eight picture steps of
// 125 ms, then offers five buttons: start (choice 0), load, a second start
// (choice 2), options and quit. Start and the second choice close it; load and
// options open those screens over it, and a game loaded there closes it too;
// quit asks the quit question. F4 loads the newest quick save. When it closes the
// picture it shows becomes the game's displayed picture and the choice is
// written into the variable.
#pragma once

#include <array>
#include <cstdint>

#include "screens/SysScreen.h"

class CSysScreenMgr;
class CScreenLaunchHost;

class CTitleScreen : public CSysScreen {
public:
    enum Button : int { kStart = 0, kLoad = 1, kSecondStart = 2, kOptions = 3, kQuit = 4, kButtonCount = 5 };
    enum Look : int { kNormal = 0, kHover = 1, kPressed = 2 };
    // The kind the constructor sets: the intro background fades in first.
    static constexpr int kIntroKind = 5;
    static constexpr uint32_t kStepMs = 125;
    static constexpr int32_t kLastStep = 8, kIntroDone = 9;
    static constexpr int32_t kStripWidth = 784;
    static constexpr const char* kIntroPicture = "tit_h1.gg0";
    static constexpr const char* kFinalPicture = "tit_h9.gg0";
    static constexpr const char* kButtonFaces = "tit_p.gg1";
    static constexpr const char* kIntroCells = "tit_p2.gg1";
    static constexpr const char* kHitMask = "tit_s.GGD";

    explicit CTitleScreen(CSysScreenMgr& mgr);

    void Reset() override;
    // The manager opens the title through this form with the result variable.
    void OpenWithArg(int resultVariable) override { OpenTitle(resultVariable); }
    void OnOpening() override;
    void OnRunning() override;
    uint32_t WakeDelay(uint32_t now) const override;
    void OnWaiting() override;
    void OnClosing() override;
    void OnF4KeyUp(uint32_t vk, uint32_t repeat, uint32_t keyFlags) override;
    void OnClick(int button) override;
    void DrawButtonNormal(int button, bool sound) override { DrawButton(kNormal, button, sound); }
    void DrawButtonHover(int button, bool sound) override { DrawButton(kHover, button, sound); }
    void DrawButtonPressed(int button, bool sound) override { DrawButton(kPressed, button, sound); }

    // Opens the title; false (and the screen reset) when its mask cannot be loaded.
    bool OpenTitle(int resultVariable);
    // Draws a button's look into the screen, once the intro is done and while running.
    void DrawButton(int look, int button, bool sound);
    bool ButtonsLive() const { return introFrame >= kIntroDone; }

    int32_t resultVariable = 0;
    std::array<ButtonImages, kButtonCount> buttons{};
    // 0 or 2, set by the start buttons; kept from one opening to the next.
    int32_t choice = 0;
    uint32_t introStart = 0;
    // -1 before the intro, 0..7 during it, 9 once the final picture is shown.
    int32_t introFrame = -1;

private:
    CScreenLaunchHost& Launch() const;
    bool Build();
    // Shows a plane over the whole screen with a crossfade of `durationMs`, or at once.
    void ShowPlane(int plane, uint32_t durationMs);
    // A crossfade the title started may still read its planes: it ends first.
    void EndOwnFade();
    // Once the final picture's fade is over, the lit button is drawn lit again.
    void RedrawAfterFade();

    CSysScreenMgr& mgr;
    uint8_t fadeStarted = 0;
    // A quick load made here: the loaded game's picture stays the displayed one.
    uint8_t gameLoaded = 0;
};
