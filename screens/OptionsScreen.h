// The options screen: display mode, message speed, auto-advance speed, effect
// speed, skip kind, the scenario's switches A, B and C, the music, sound-effect
// and voice switches with their volume sliders and tests, five per-character
// voice switches, and help, return to the title, quit, OK and Cancel. The player
// edits a copy of the settings: volumes and mutes are heard at once, everything
// else takes effect when the OK press ends; Cancel puts back what was heard,
// but never the display mode, which only OK changes. Each control shows a line
// of explanation while it is lit.
#pragma once

#include <array>
#include <cstdint>

#include "screens/SysScreen.h"

class CSysScreenMgr;
class COptionScreenHost;

class COptionScreen : public CSysScreen {
public:
    static constexpr int kButtons = 34, kRecords = 50;
    enum Button : int {
        kHelp = 0,
        kTitle = 1,
        kQuit = 2,
        kOk = 3,
        kCancel = 4,
        kFullScreen = 5,
        kWindow = 6,
        kSpeed100 = 7,
        kSpeed50 = 8,
        kSpeed0 = 9,
        kSkipMessage = 10,
        kSkipRead = 11,
        kSeTest = 12,
        kVoiceTest = 13,
        kSwitchA = 14,
        kMusicOnOff = 15,
        kSeOnOff = 16,
        kVoiceOnOff = 17,
        kFirstCharacter = 18,
        kLastCharacter = 22,
        kAutoSlider = 26,
        kSpeedSlider = 27,
        kMusicSlider = 28,
        kSeSlider = 29,
        kVoiceSlider = 30,
        kSwitchC = 31,
        kSwitchB0 = 32,
        kSwitchB1 = 33,
    };
    static constexpr int kLookNormal = 0, kLookHover = 1, kLookPressed = 2, kLookDisabled = 3;
    static constexpr int32_t kSliderTravel = 232;
    static constexpr uint32_t kFadeMs = 400;
    // The main window's commands: help, the message skip, the already-read skip.
    static constexpr uint32_t kCmdHelp = 32776, kCmdMessageSkip = 32802, kCmdReadSkip = 32811;
    static constexpr const char* kPagePicture = "op_h.gg1";
    static constexpr const char* kPartsPicture = "op_p.gg3";
    static constexpr const char* kExplanationPicture = "set_txt.gg1";
    static constexpr const char* kHitMask = "op_s.GGD";

    // What the screen edits, as the player sees it.
    struct Settings {
        uint8_t fullScreen = 0;
        int32_t messageSpeed = 0;  // 0..128, faster to the right
        uint8_t seMuted = 0;
        int32_t seLevel = 0;
        uint8_t bgmMuted = 0;
        int32_t bgmLevel = 0;
        uint8_t voiceMuted = 0;
        int32_t voiceLevel = 0;
        int32_t skipKind = 0;  // 0 message skip, 1 already-read skip
        uint8_t switchA = 0, switchB = 0, switchC = 0;
        int32_t autoSpeed = 0;    // 0..25, faster to the right
        int32_t effectSpeed = 0;  // 0, 50 or 100
        std::array<uint8_t, 255> voiceFlags{};
    };

    // One slider: where its track lies, its range and steps, and the records of
    // its track and fill.
    struct Slider {
        int button;
        int32_t x, y, max, step, page;
        int trackRecord, fillRecord;
    };
    static const Slider* SliderOf(int button);
    // The value a press or drag at mouse x gives a slider.
    static int32_t SliderValueAt(const Slider& slider, int32_t mouseX);
    // Where the knob's left edge sits for a value.
    static int32_t KnobX(const Slider& slider, int32_t value);

    COptionScreen(CSysScreenMgr& mgr, COptionScreenHost& options);

    void Reset() override;
    bool Open() override;
    bool OnGameLoaded() override;
    void OnOpening() override;
    void OnWaiting() override;
    void OnClosing() override;
    int FilterButton(int button) override;
    void OnLButtonDown(uint32_t flags, plat::POINT point) override;
    void OnLButtonUp(uint32_t flags, plat::POINT point) override;
    void OnRButtonDown(uint32_t flags, plat::POINT point) override;
    void OnMouseMove(uint32_t flags, plat::POINT point) override;
    void OnEscKeyDown(uint32_t vk, uint32_t repeat, uint32_t keyFlags) override;
    void OnLeftKeyDown(uint32_t vk, uint32_t repeat, uint32_t keyFlags) override;
    void OnRightKeyDown(uint32_t vk, uint32_t repeat, uint32_t keyFlags) override;
    void OnEnterKeyUp(uint32_t vk, uint32_t repeat, uint32_t keyFlags) override;
    void OnPageUpKeyDown(uint32_t vk, uint32_t repeat, uint32_t keyFlags) override;
    void OnPageDownKeyDown(uint32_t vk, uint32_t repeat, uint32_t keyFlags) override;
    void OnTabKeyDown(uint32_t vk, uint32_t repeat, uint32_t keyFlags) override;
    void OnHomeKeyDown(uint32_t vk, uint32_t repeat, uint32_t keyFlags) override;
    void OnEndKeyDown(uint32_t vk, uint32_t repeat, uint32_t keyFlags) override;
    void OnClick(int button) override;
    void DrawButtonNormal(int button, bool sound) override;
    void DrawButtonHover(int button, bool sound) override;
    void DrawButtonPressed(int button, bool sound) override;

    void DrawButton(int look, int button, bool sound);
    void DrawSlider(int plane, int button, int look);
    void ApplySettings();
    void RevertSettings();
    void OnTitleConfirmed(bool yes);
    bool CanSwitchDisplayMode() const;

    // Fields after the base, in their order.
    std::array<ButtonImages, kRecords> records{};
    uint8_t returnToTitle = 0;
    uint8_t okPending = 0;
    int32_t dragSlider = kNoButton;
    uint8_t displaySwitch = 0;
    uint8_t seSound = 0, bgmSound = 0, voiceSound = 0;
    Settings settings{}, saved{};
    int32_t shownExplanation = -1;

private:
    bool HasSound() const { return bgmSound != 0; }
    int32_t& ValueOf(const Slider& slider);
    // The record a control shows now (-1: none), and its explanation cell.
    int RecordOf(int button) const;
    // Draws a control into a plane in a look after the screen's rules; whether
    // something was drawn that lights up.
    bool DrawControl(int plane, int button, int look, bool opening);
    void DrawRecord(int plane, int record, int look);
    void ShowExplanation(int button, int look, bool drawn);
    void ApplyLive(const Slider& slider);
    void SetSliderFromMouse(const Slider& slider, int32_t mouseX);
    void StepFocusedSlider(int32_t delta, bool toEnd);
    void ApplyMessageSpeed();
    void Click();
    void LoadSettings();

    CSysScreenMgr& mgr;
    COptionScreenHost& options;
};
