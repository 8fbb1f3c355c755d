// The settings page of the system sheet (`CPPProp`): the message mode (text, or text
// with voice), the message speed, and the volumes and switches of voice, sound
// effects and music, with test buttons for voice and effects. Sliders and switches
// act on the running sound at once; OK writes the application's settings; Cancel
// brings the running sound back to the stored settings.
//
// The speed slider has four positions, slow to fast; they stand for the message
// speeds (milliseconds between characters) 128, 85, 43 and 0. A page shows the
// position nearest to the stored speed and writes the speed only when the player
// moved the slider, so OK on an untouched page keeps the stored speed as it was.
#pragma once

#include <cstdint>

#include "platform/Types.h"
#include "platform/ui/PropertySheet.h"

struct GameAppSettings;
class CSystemSheetHost;
class CSoundEffectMgr;
class CDSoundMgr;
class CMixerVolume;
class CCDAudio;
class CPackFile;

// What the page works on; the pointers may be null (no sound manager, no CD, …).
struct SystemSheetServices {
    GameAppSettings* settings = nullptr;
    CSystemSheetHost* host = nullptr;
    CSoundEffectMgr* soundMgr = nullptr;
    CMixerVolume* mixer = nullptr;
    CCDAudio* cd = nullptr;
    CPackFile* sePack = nullptr;
    CPackFile* voicePack = nullptr;
    CPackFile* musicPack = nullptr;
};

class CPPProp : public plat::ui::PropertyPage {
public:
    // Control ids.
    static constexpr int kVoiceOnlyRadio = 1041;  // only in the variant layout, not made here
    static constexpr int kTextRadio = 1043;
    static constexpr int kTextVoiceRadio = 1047;
    static constexpr int kSpeedSlider = 1040;
    static constexpr int kBgmSlider = 1039;
    static constexpr int kSeSlider = 1037;
    static constexpr int kVoiceSlider = 1036;
    static constexpr int kBgmCheck = 1038;
    static constexpr int kSeCheck = 1035;
    static constexpr int kVoiceCheck = 1034;
    static constexpr int kSeTest = 1046;
    static constexpr int kVoiceTest = 1045;

    // The message speeds of the speed slider's positions 0..3.
    static constexpr uint8_t kSpeedOfPosition[4] = {128, 85, 43, 0};
    static int PositionOfSpeed(int messageSpeed);

    // Copies the settings and loads the effect test "SETEST" into channel 34 (a
    // missing or unloadable entry switches the effect test off, here and in the
    // settings).
    explicit CPPProp(const SystemSheetServices& services);
    ~CPPProp() override;

    void OnInitDialog() override;
    bool OnKillActive() override;
    void OnOK() override;
    void OnCancel() override;
    void OnDestroy() override;
    void OnClicked(plat::ui::Control& control) override;
    void OnScroll(plat::ui::Control& slider) override;

    // The page's fields, in the order of the original; public for the tests.
    plat::BOOL bgmSwitch = 0, seSwitch = 0, voiceSwitch = 0;
    uint8_t layoutAdjusted = 0;
    uint8_t textShown = 0;
    uint8_t textAllowed = 0, voiceOnlyAllowed = 0, textVoiceAllowed = 0;
    uint8_t speedAdjustable = 0, seTestAllowed = 0, voiceTestAllowed = 0;
    uint8_t speedPosition = 0;
    uint8_t bgmLevel = 0, seLevel = 0, voiceLevel = 0;
    uint8_t seTestPlayed = 0, voiceTestPlayed = 0;
    // The player moved the speed slider (only then is the speed written).
    uint8_t speedMoved = 0;

private:
    void MakeControls();
    void Exchange(bool save);
    bool SoundPresent() const;
    CDSoundMgr* Channels() const;
    void Enable(int id, bool enable);
    bool IsChecked(int id) const;
    void SetChecked(int id, bool checked);
    void RestartMusic(uint8_t level);
    void SuspendOrStopEffects();
    void OnRadio(int id);
    void OnBgmCheck();
    void OnSeCheck();
    void OnVoiceCheck();
    void OnSeTest();
    void OnVoiceTest();
    void StopVoice();

    SystemSheetServices s_;
};
