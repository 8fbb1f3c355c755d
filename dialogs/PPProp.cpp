/*
 * Runs the settings page on a working copy: the constructor copies the stored settings into
 * fields, and Exchange carries those to the controls and reads the check boxes back. Clicks and
 * slider moves change the running sound at once, while the stored switches and levels wait for
 * OnOK. That difference tells OnOK what was switched and lets OnCancel undo what was heard. The
 * music and effect switches take over their check boxes in OnKillActive, so that call has to come
 * before OnOK.
 */
#include "dialogs/PPProp.h"

#include <algorithm>
#include <cstdio>

#include "dialogs/SystemSheetHost.h"
#include "io/GameAppSettings.h"
#include "io/PackFile.h"
#include "platform/Random.h"
#include "platform/Sjis.h"
#include "res/SystemSheetText.h"
#include "sound/CDAudio.h"
#include "sound/DSoundMgr.h"
#include "sound/MixerControl.h"
#include "sound/SoundChannels.h"
#include "sound/SoundEffectMgr.h"

namespace ui = plat::ui;
namespace ch = sound_channel;

namespace {

constexpr int kLabelId = -1;
constexpr int kStateIdle = 0;
constexpr int kStateLooping = 2;
constexpr int kVoiceTestCount = 7;  // VTEST0 … VTEST6

// The page's layout in dialog units (the page is 235 x 156).
constexpr plat::SIZE kPageSize{235, 156};

// The volume sliders run to 256 but a level is one byte: position 256 becomes 255, where the bare
// cast would wrap it to 0.
uint8_t ClampLevel(int pos) { return uint8_t(std::clamp(pos, 0, 255)); }

}  // namespace

int CPPProp::PositionOfSpeed(int messageSpeed) {
    // The nearest of the four speeds; a tie goes to the faster one.
    const int speed = std::clamp(messageSpeed, 0, 128);
    // The added 64, half the divisor, turns the truncating division into rounding. Speed 85 gives
    // (129 + 64) / 128 = 1. Speed 64 lies 21 from both 85 and 43 and gives (192 + 64) / 128 = 2,
    // the faster one.
    return std::clamp((3 * (128 - speed) + 64) / 128, 0, 3);
}

CPPProp::CPPProp(const SystemSheetServices& services)
    : PropertyPage(plat::Sjis(res::sheet::kSettingsPageTitle), kPageSize), s_(services) {
    // The settings pointer is used without a check and must be set. The other services may be null
    // and are tested before use; a non-null Channels() also proves that the sound manager is
    // there.
    GameAppSettings& app = *s_.settings;
    bgmSwitch = app.bgmOn;
    seSwitch = app.seOn;
    voiceSwitch = app.voiceOn;
    bgmLevel = app.bgmLevel;
    seLevel = app.seLevel;
    voiceLevel = app.voiceLevel;
    textShown = uint8_t(app.textShown != 0);
    textAllowed = uint8_t(app.textModeAllowed != 0);
    voiceOnlyAllowed = uint8_t(app.voiceOnlyModeAllowed != 0);
    textVoiceAllowed = uint8_t(app.textVoiceModeAllowed != 0);
    speedAdjustable = uint8_t(app.speedAdjustable != 0);
    seTestAllowed = uint8_t(app.seTestAllowed != 0);
    voiceTestAllowed = uint8_t(app.voiceTestAllowed != 0);
    speedPosition = uint8_t(PositionOfSpeed(app.messageSpeed));

    // The effect test's sound waits in channel 34.
    if (CDSoundMgr* ds = Channels()) {
        (void)ds;
        CFile* file = s_.sePack ? s_.sePack->Open(res::sheet::kEffectTestName, 0) : nullptr;
        bool loaded = false;
        if (file) {
            // A negative length is raised to 0 before the cast, since -1 as uint32_t would ask for
            // 4294967295 bytes.
            const int64_t length = s_.sePack->GetLength();
            loaded = s_.soundMgr->LoadSound(file, uint32_t(std::max<int64_t>(length, 0)),
                                            ch::kSettingsEffectTest) != 0;
            if (!loaded && s_.host) s_.host->ShowMessage(plat::Sjis(res::sheet::kEffectTestLoadFailed));
            s_.sePack->Close();
        }
        if (!loaded) {
            seTestAllowed = 0;
            app.seTestAllowed = 0;
        }
    } else {
        app.seTestAllowed = 0;
    }
}

CPPProp::~CPPProp() = default;

bool CPPProp::SoundPresent() const { return Channels() != nullptr; }

CDSoundMgr* CPPProp::Channels() const { return s_.soundMgr ? s_.soundMgr->GetDSoundMgr() : nullptr; }

// An id without a control is passed over. Exchange relies on this, as it names kVoiceOnlyRadio,
// which MakeControls does not create.
void CPPProp::Enable(int id, bool enable) {
    if (ui::Control* c = Find(id)) c->Enable(enable);
}

bool CPPProp::IsChecked(int id) const {
    const ui::Control* c = Find(id);
    return c && c->IsChecked();
}

void CPPProp::SetChecked(int id, bool checked) {
    if (ui::Control* c = Find(id)) c->SetCheck(checked);
}

void CPPProp::MakeControls() {
    using plat::RECT;
    namespace t = res::sheet;
    const auto add = [&](ui::Kind kind, int id, const char* text, RECT du, uint32_t style) -> ui::Control& {
        return Add(kind, id, text ? plat::Sjis(text) : std::string(), MapDialogRect(du), style);
    };
    const uint32_t check = ui::kAutoCheck | ui::kTabStop | ui::kGroup;
    const uint32_t slider = ui::kTabStop | ui::kGroup;
    add(ui::Kind::kGroupBox, kLabelId, t::kMessageMode, {7, 3, 228, 30}, 0);
    add(ui::Kind::kRadio, kTextRadio, t::kText, {20, 14, 100, 24},
        ui::kAutoCheck | ui::kTabStop | ui::kGroup);
    add(ui::Kind::kRadio, kTextVoiceRadio, t::kTextAndVoice, {110, 14, 220, 24},
        ui::kAutoCheck | ui::kTabStop);
    add(ui::Kind::kGroupBox, kLabelId, t::kMessageSpeed, {7, 33, 228, 70}, ui::kGroup);
    add(ui::Kind::kStatic, kLabelId, t::kMin, {16, 46, 40, 56}, 0);
    add(ui::Kind::kSlider, kSpeedSlider, nullptr, {42, 43, 190, 63}, slider | ui::kTicks);
    add(ui::Kind::kStatic, kLabelId, t::kMax, {192, 46, 220, 56}, ui::kAlignRight);
    add(ui::Kind::kGroupBox, kLabelId, t::kSoundSetting, {7, 73, 228, 152}, ui::kGroup);
    add(ui::Kind::kStatic, kLabelId, t::kMin, {92, 83, 120, 92}, 0);
    add(ui::Kind::kStatic, kLabelId, t::kMax, {190, 83, 220, 92}, ui::kAlignRight);
    add(ui::Kind::kCheckBox, kVoiceCheck, t::kVoice, {16, 97, 58, 107}, check);
    add(ui::Kind::kPushButton, kVoiceTest, t::kTest, {60, 95, 86, 109}, ui::kTabStop | ui::kGroup);
    add(ui::Kind::kSlider, kVoiceSlider, nullptr, {90, 93, 222, 111}, slider);
    add(ui::Kind::kCheckBox, kSeCheck, t::kEffects, {16, 116, 58, 126}, check);
    add(ui::Kind::kPushButton, kSeTest, t::kTest, {60, 114, 86, 128}, ui::kTabStop | ui::kGroup);
    add(ui::Kind::kSlider, kSeSlider, nullptr, {90, 112, 222, 130}, slider);
    add(ui::Kind::kCheckBox, kBgmCheck, t::kMusic, {16, 135, 58, 145}, check);
    add(ui::Kind::kSlider, kBgmSlider, nullptr, {90, 131, 222, 149}, slider);
}

void CPPProp::OnInitDialog() {
    // Cleared first because the controls are made anew at their unshifted places, and step 9 of
    // Exchange has to shift them again.
    layoutAdjusted = 0;
    MakeControls();
    Exchange(false);
}

// Reads the check boxes into the switch fields and applies the rules again. bgmSwitch and seSwitch
// get the player's choice here, since their click handlers leave them alone; OnOK looks at the
// fields, not at the boxes.
bool CPPProp::OnKillActive() {
    Exchange(true);
    return true;
}

// The direction matters for step 1 and for setting the boxes again after step 7; the other steps
// run both ways. They disable controls and never enable one, which is left to the click handlers.
// Steps 5 to 7 may clear switches, so step 8 has to pick its radio after them.
void CPPProp::Exchange(bool save) {
    const GameAppSettings& app = *s_.settings;
    const bool sound = SoundPresent();
    const bool voiceData = app.voiceAvailable != 0;
    // 1. The switches and their check boxes.
    if (save) {
        bgmSwitch = IsChecked(kBgmCheck);
        seSwitch = IsChecked(kSeCheck);
        voiceSwitch = IsChecked(kVoiceCheck);
    } else {
        SetChecked(kBgmCheck, bgmSwitch != 0);
        SetChecked(kSeCheck, seSwitch != 0);
        SetChecked(kVoiceCheck, voiceSwitch != 0);
    }
    // 2. The sliders.
    if (ui::Control* c = Find(kSpeedSlider)) {
        c->SetRange(0, 3);
        c->SetTicFreq(1);
        c->SetPageSize(1);
        c->SetPos(speedPosition);
    }
    const std::pair<int, uint8_t> volumes[] = {
        {kBgmSlider, bgmLevel}, {kSeSlider, seLevel}, {kVoiceSlider, voiceLevel}};
    for (const auto& [id, level] : volumes) {
        if (ui::Control* c = Find(id)) {
            c->SetRange(0, 256);
            c->SetTicFreq(16);
            c->SetPageSize(16);
            c->SetPos(level);
        }
    }
    // 3. The message-mode radios.
    if (!sound || !voiceOnlyAllowed) Enable(kVoiceOnlyRadio, false);
    if (!textAllowed) Enable(kTextRadio, false);
    if (!(sound && textVoiceAllowed && voiceData)) {
        Enable(kTextVoiceRadio, false);
        // This variant hides the text-with-voice radio, so text and voice both on becomes voice
        // without text. Step 7 sets textShown back to 1 if there is no sound.
        if (app.messageModeVariant == 1 && voiceSwitch && textShown) textShown = 0;
    }
    // 4. The speed.
    if (!speedAdjustable) Enable(kSpeedSlider, false);
    // 5. The music, by where it comes from.
    const bool bgmAvailable = app.bgmCtlAvailable != 0;
    switch (s_.host ? s_.host->GetBgmSourceType() : 0) {
        case 0:
            if (!(bgmSwitch && bgmAvailable)) Enable(kBgmSlider, false);
            if (!bgmAvailable) Enable(kBgmCheck, false);
            break;
        case 1: break;
        case 2:
        case 4: {
            // Type 2 needs the sound channels and type 4 the CD object. The host is known to be
            // there, as a missing one leads to case 0.
            const bool player = s_.host->GetBgmSourceType() == 2 ? sound : s_.cd != nullptr;
            if (!(player && bgmSwitch && bgmAvailable)) Enable(kBgmSlider, false);
            if (!(player && bgmAvailable)) Enable(kBgmCheck, false);
            // A missing player turns the switch itself off, while a cleared availability flag
            // locks the controls and leaves the switch's value.
            if (!player) bgmSwitch = 0;
            break;
        }
        default:
            Enable(kBgmSlider, false);
            Enable(kBgmCheck, false);
            break;
    }
    // 6. The effects.
    const bool seAvailable = app.seCtlAvailable != 0;
    if (sound && seSwitch && seAvailable) {
        if (!seTestAllowed) Enable(kSeTest, false);
    } else {
        // When the effects are merely switched off, the slider and the test button are disabled
        // but the check box stays usable, or the player could not turn them on again. The voice
        // follows the same rule below.
        Enable(kSeSlider, false);
        Enable(kSeTest, false);
        if (!(sound && seAvailable)) Enable(kSeCheck, false);
        if (!sound) seSwitch = 0;
    }
    // 7. The voice.
    const bool voiceCtl = app.voiceCtlAvailable != 0;
    if (sound && voiceSwitch && voiceCtl && voiceData) {
        if (!voiceTestAllowed) Enable(kVoiceTest, false);
    } else {
        Enable(kVoiceSlider, false);
        Enable(kVoiceTest, false);
        if (!(sound && voiceCtl && voiceData)) Enable(kVoiceCheck, false);
        if (!sound) {
            voiceSwitch = 0;
            // Without sound there can be no voice, so the text has to be shown; otherwise step 8
            // would pick the voice-only radio.
            textShown = 1;
        }
    }
    if (!save) {
        // A switch the rules turned off shows as off.
        SetChecked(kBgmCheck, bgmSwitch != 0);
        SetChecked(kSeCheck, seSwitch != 0);
        SetChecked(kVoiceCheck, voiceSwitch != 0);
    }
    // 8. One message-mode radio is on (the third variant leaves them alone).
    if (app.messageModeVariant != 2) {
        for (int id : {kVoiceOnlyRadio, kTextRadio, kTextVoiceRadio})
            if (ui::Control* c = Find(id)) c->SetStyle(c->Style() & ~ui::kTabStop);
        int on = kTextRadio;
        if (!textShown) {
            on = kVoiceOnlyRadio;
        } else if (sound && voiceSwitch) {
            on = kTextVoiceRadio;
        }
        CheckRadioButton(kVoiceOnlyRadio, kTextVoiceRadio, on);
    }
    // 9. The variant without the text-and-voice mode, once.
    if (app.messageModeVariant == 1 && !layoutAdjusted) {
        // Offset moves by a distance, not to a place. Exchange runs again in OnKillActive, and
        // without this mark the text radio would move another 100 each time.
        layoutAdjusted = 1;
        if (ui::Control* c = Find(kTextVoiceRadio)) c->Show(false);
        if (ui::Control* c = Find(kTextRadio)) c->Offset(100, 0);
        if (ui::Control* c = Find(kVoiceOnlyRadio)) c->Offset(60, 0);
    }
}

// ---------------------------------------------------------------- the player

void CPPProp::OnScroll(ui::Control& slider) {
    CDSoundMgr* ds = Channels();
    switch (slider.Id()) {
        case kSpeedSlider:
            speedPosition = uint8_t(std::clamp(slider.Pos(), 0, 3));
            // Marks the speed for writing. A stored speed of 100 is shown at position 1, and
            // writing that back unasked would turn it into 85.
            speedMoved = 1;
            break;
        case kBgmSlider:
            bgmLevel = ClampLevel(slider.Pos());
            if (s_.mixer) {
                s_.mixer->SetLevel(1, bgmLevel);
                s_.mixer->SetLevel(2, bgmLevel);
            }
            if (ds) ds->SetVolume(ch::kMusic, bgmLevel);
            break;
        case kSeSlider:
            seLevel = ClampLevel(slider.Pos());
            if (ds) {
                // Channels that are fading out are left alone, as a new volume would break into
                // the fade.
                for (int c = ch::kFirstEffect; c < ch::kFirstEffect + ch::kEffectCount; ++c)
                    if (!ds->IsFadingOut(c)) ds->SetVolume(c, seLevel);
                ds->SetVolume(ch::kSettingsEffectTest, seLevel);
            }
            break;
        case kVoiceSlider:
            voiceLevel = ClampLevel(slider.Pos());
            if (ds && ds->IsPlaying(ch::kVoice)) ds->SetVolume(ch::kVoice, voiceLevel);
            break;
        default: return;
    }
    SetModified(true);
}

// The test buttons return early because a test sound changes no setting, so it must not mark the
// page modified.
void CPPProp::OnClicked(ui::Control& control) {
    switch (control.Id()) {
        case kVoiceOnlyRadio:
        case kTextRadio:
        case kTextVoiceRadio: OnRadio(control.Id()); break;
        case kBgmCheck: OnBgmCheck(); break;
        case kSeCheck: OnSeCheck(); break;
        case kVoiceCheck: OnVoiceCheck(); break;
        case kSeTest: OnSeTest(); return;
        case kVoiceTest: OnVoiceTest(); return;
        default: return;
    }
    SetModified(true);
}

void CPPProp::StopVoice() {
    CDSoundMgr* ds = Channels();
    if (!ds) return;
    ds->StopChannel(ch::kVoice, 0);
    ds->FreeChannel(ch::kVoice);
    if (s_.host) s_.host->SetChannelState(ch::kVoice, kStateIdle);
}

// Turns the chosen mode into two fields: text is textShown 1 and voiceSwitch 0, voice only is 0
// and 1, text with voice is 1 and 1. The voice check box is brought into line too, because
// Exchange later reads voiceSwitch from that box.
void CPPProp::OnRadio(int id) {
    const GameAppSettings& app = *s_.settings;
    if (id == kTextRadio) {
        textShown = 1;
        voiceSwitch = 0;
        if (IsChecked(kVoiceCheck)) {
            SetChecked(kVoiceCheck, false);
            if (app.voiceCtlAvailable) {
                Enable(kVoiceSlider, false);
                Enable(kVoiceTest, false);
            }
            if (CDSoundMgr* ds = Channels(); ds && ds->IsPlaying(ch::kVoice)) StopVoice();
        }
        return;
    }
    textShown = id == kVoiceOnlyRadio ? 0 : 1;
    voiceSwitch = 1;
    if (!IsChecked(kVoiceCheck)) {
        SetChecked(kVoiceCheck, true);
        if (app.voiceCtlAvailable) {
            Enable(kVoiceSlider, true);
            if (voiceTestAllowed) Enable(kVoiceTest, true);
        }
    }
}

// Loads the current track again and plays it at the given level. If a service or the track's entry
// is missing, it returns without starting anything. The pack stays open after loading, so the next
// restart begins by closing it.
void CPPProp::RestartMusic(uint8_t level) {
    CDSoundMgr* ds = Channels();
    if (!ds || !s_.host || !s_.musicPack) return;
    s_.musicPack->Close();
    const std::string name = s_.host->GetMusicName();
    CFile* file = s_.musicPack->Open(name.c_str(), 0);
    if (!file) return;
    const int64_t length = s_.musicPack->GetLength();
    ds->LoadWave(file, uint32_t(std::max<int64_t>(length, 0)), ch::kMusic, name.c_str());
    ds->SetVolume(ch::kMusic, level);
    ds->Play(ch::kMusic, s_.host->IsBgmLooping() ? 1 : 0, 0);
}

void CPPProp::OnBgmCheck() {
    CDSoundMgr* ds = Channels();
    if (IsChecked(kBgmCheck)) {
        Enable(kBgmSlider, true);
        // Restarts when the host counts the music as playing but its channel is silent, as after
        // the box was switched off. CD music (type 4) is not started here but in OnOK.
        if (ds && s_.host && s_.host->GetBgmSourceType() == 2 && !ds->IsPlaying(ch::kMusic) &&
            s_.host->IsBgmPlaying())
            RestartMusic(bgmLevel);
    } else {
        Enable(kBgmSlider, false);
        if (ds && ds->IsPlaying(ch::kMusic)) ds->StopChannel(ch::kMusic, 0);
    }
}

// Silences the effects so that loops can come back: looping channels are suspended, to be resumed
// by OnSeCheck, OnOK or OnCancel, while one-shot sounds are stopped for good.
void CPPProp::SuspendOrStopEffects() {
    CDSoundMgr* ds = Channels();
    if (!ds) return;
    for (int c = ch::kFirstEffect; c < ch::kFirstEffect + ch::kEffectCount; ++c) {
        if (ds->GetLoopFlag(c)) {
            ds->SuspendIfLooping(c);
        } else {
            ds->StopChannel(c, 0);
        }
        if (s_.host) s_.host->SetChannelState(c, kStateIdle);
    }
    ds->StopChannel(ch::kSettingsEffectTest, 0);
}

void CPPProp::OnSeCheck() {
    CDSoundMgr* ds = Channels();
    if (IsChecked(kSeCheck)) {
        Enable(kSeSlider, true);
        if (seTestAllowed) Enable(kSeTest, true);
        if (!ds) return;
        for (int c = ch::kFirstEffect; c < ch::kFirstEffect + ch::kEffectCount; ++c) {
            // Suspended loops are what is wanted here: one-shot sounds do not come back, and a
            // channel that is playing or fading out must not be started again.
            if (!ds->GetLoopFlag(c) || ds->IsFadingOut(c) || ds->IsPlaying(c)) continue;
            ds->SetVolume(c, s_.settings->seLevel);
            ds->ResumeIfLooping(c);
            if (s_.host) s_.host->SetChannelState(c, kStateLooping);
        }
    } else {
        Enable(kSeSlider, false);
        Enable(kSeTest, false);
        SuspendOrStopEffects();
    }
}

// The switch field is not set here; Exchange reads the box later. With the voice on, variant 0
// selects the text-with-voice radio and variant 1 the voice-only radio, while variant 2 leaves the
// radios alone.
void CPPProp::OnVoiceCheck() {
    const uint8_t variant = s_.settings->messageModeVariant;
    if (IsChecked(kVoiceCheck)) {
        Enable(kVoiceSlider, true);
        if (voiceTestAllowed) Enable(kVoiceTest, true);
        if (variant == 2) return;
        SetChecked(kTextRadio, false);
        if (variant == 0) SetChecked(kTextVoiceRadio, true);
        if (variant == 1) SetChecked(kVoiceOnlyRadio, true);
    } else {
        Enable(kVoiceSlider, false);
        Enable(kVoiceTest, false);
        StopVoice();
        if (variant != 2) {
            // textShown still tells which voice radio was on, so it has to be read before it is
            // set to 1 below.
            SetChecked(textShown ? kTextVoiceRadio : kVoiceOnlyRadio, false);
            SetChecked(kTextRadio, true);
        }
        textShown = 1;
    }
}

void CPPProp::OnSeTest() {
    if (OwnerDialog()) OwnerDialog()->SetFocus(Find(kSeSlider));
    CDSoundMgr* ds = Channels();
    if (!ds) return;
    seTestPlayed = 1;
    // The page's level is used, not the stored one, so the test is heard as the slider stands. The
    // sound itself was loaded by the constructor.
    ds->SetVolume(ch::kSettingsEffectTest, seLevel);
    ds->Play(ch::kSettingsEffectTest, 0, 0);
}

void CPPProp::OnVoiceTest() {
    if (OwnerDialog()) OwnerDialog()->SetFocus(Find(kVoiceSlider));
    // The engine's 15-bit generator: the sum stays far inside an int.
    const int n = int((int64_t(plat::Random()) * 32767 + plat::Random()) % kVoiceTestCount);
    char name[16];
    std::snprintf(name, sizeof name, "%s%d", res::sheet::kVoiceTestPrefix, n);
    CFile* file = s_.voicePack ? s_.voicePack->Open(name, 0) : nullptr;
    if (!file) return;
    if (CDSoundMgr* ds = Channels()) {
        // Set before the load, so that OnDestroy clears the voice channel even when the load
        // fails.
        voiceTestPlayed = 1;
        const int64_t length = s_.voicePack->GetLength();
        if (s_.soundMgr->LoadSound(file, uint32_t(std::max<int64_t>(length, 0)), ch::kVoice) == 0) {
            if (s_.host) s_.host->ShowMessage(plat::Sjis(res::sheet::kVoiceTestLoadFailed));
        } else {
            ds->SetVolume(ch::kVoice, voiceLevel);
            ds->Play(ch::kVoice, 0, 0);
        }
    }
    s_.voicePack->Close();
}

// ---------------------------------------------------------------- OK and Cancel

void CPPProp::OnOK() {
    // Each switch is compared with its stored value before that is overwritten; storing first
    // would hide the change, and the sound would not be started or stopped.
    GameAppSettings& app = *s_.settings;
    CDSoundMgr* ds = Channels();
    // 1. The voice.
    if (!voiceSwitch && app.voiceOn && ds) StopVoice();
    app.voiceOn = voiceSwitch;
    // 2. The effects.
    if (ds) {
        if (app.seOn && !seSwitch) {
            SuspendOrStopEffects();
        } else if (!app.seOn && seSwitch) {
            for (int c = ch::kFirstEffect; c < ch::kFirstEffect + ch::kEffectCount; ++c) {
                if (!ds->GetLoopFlag(c) || ds->IsPlaying(c)) continue;
                ds->ResumeIfLooping(c);
                if (s_.host) s_.host->SetChannelState(c, kStateLooping);
            }
            ds->StopChannel(ch::kSettingsEffectTest, 0);
        }
    }
    app.seOn = seSwitch;
    // 3. The music.
    const int source = s_.host ? s_.host->GetBgmSourceType() : 0;
    if (bgmSwitch && !app.bgmOn && s_.host && s_.host->IsBgmPlaying()) {
        if (source == 2 && ds) {
            ds->SetVolume(ch::kMusic, bgmLevel);
            ds->Play(ch::kMusic, s_.host->IsBgmLooping() ? 1 : 0, 0);
        } else if (source == 4) {
            if (s_.mixer) s_.mixer->SetLevel(2, bgmLevel);
            if (s_.cd) s_.cd->Play();
        }
    } else if (!bgmSwitch && app.bgmOn) {
        if (ds) ds->StopChannel(ch::kMusic, 0);
        if (s_.cd) s_.cd->Close();
    }
    app.bgmOn = bgmSwitch;
    // 4. The levels and, when the player moved it, the speed.
    app.bgmLevel = bgmLevel;
    app.seLevel = seLevel;
    app.voiceLevel = voiceLevel;
    // Position 2, for example, stores 43. The minimum keeps the index inside the four entries.
    if (speedMoved) app.messageSpeed = kSpeedOfPosition[std::min<int>(speedPosition, 3)];
    // 5. The message windows.
    if (s_.host) s_.host->ApplyMessageSpeed();
    // 6.
    app.textShown = textShown;
}

void CPPProp::OnCancel() {
    // The handlers left the stored switches and levels alone, so those are the state to return to.
    // A level field that differs from its setting shows that its slider was moved.
    const GameAppSettings& app = *s_.settings;
    CDSoundMgr* ds = Channels();
    // 1. The music as the settings have it.
    if (!app.bgmOn) {
        if (ds) ds->StopChannel(ch::kMusic, 0);
    } else if (ds && s_.host && s_.host->GetBgmSourceType() == 2 && !ds->IsPlaying(ch::kMusic) &&
               s_.host->IsBgmPlaying()) {
        // Starts at the page's level; step 2 corrects it to the stored one if the two differ, so
        // this step has to come first.
        RestartMusic(bgmLevel);
    }
    // 2. The music level.
    if (app.bgmLevel != bgmLevel) {
        if (s_.mixer) s_.mixer->SetLevel(1, app.bgmLevel);
        if (ds) ds->SetVolume(ch::kMusic, app.bgmLevel);
        if (s_.mixer) s_.mixer->SetLevel(2, app.bgmLevel);
    }
    if (!ds) return;
    // 3. The effect level.
    if (app.seLevel != seLevel) {
        for (int c = ch::kFirstEffect; c < ch::kFirstEffect + ch::kEffectCount; ++c)
            if (!ds->IsFadingOut(c)) ds->SetVolume(c, app.seLevel);
        ds->SetVolume(ch::kSettingsEffectTest, app.seLevel);
    }
    // 4. The effects switched as the settings have them.
    for (int c = ch::kFirstEffect; c < ch::kFirstEffect + ch::kEffectCount; ++c) {
        // Runs whether or not the switch was touched: effects stored as off are silenced again,
        // and with effects stored as on the suspended loops resume at the stored level.
        if (!app.seOn) {
            if (ds->GetLoopFlag(c)) {
                ds->SuspendIfLooping(c);
            } else {
                ds->StopChannel(c, 0);
            }
            if (s_.host) s_.host->SetChannelState(c, kStateIdle);
        } else if (ds->GetLoopFlag(c) && !ds->IsPlaying(c) && !ds->IsFadingOut(c)) {
            ds->SetVolume(c, app.seLevel);
            ds->ResumeIfLooping(c);
            if (s_.host) s_.host->SetChannelState(c, kStateLooping);
        }
    }
    ds->StopChannel(ch::kSettingsEffectTest, 0);
    // 5. The voice level.
    if (app.voiceLevel != voiceLevel && ds->IsPlaying(ch::kVoice)) ds->SetVolume(ch::kVoice, app.voiceLevel);
}

// The test channel is freed even if the test never ran, since the constructor may have loaded a
// sound into it. The voice channel is touched only after a voice test, so closing the page does
// not otherwise cut off a voice that is still speaking.
void CPPProp::OnDestroy() {
    CDSoundMgr* ds = Channels();
    if (!ds) return;
    if (seTestPlayed) ds->StopChannel(ch::kSettingsEffectTest, 0);
    ds->FreeChannel(ch::kSettingsEffectTest);
    if (voiceTestPlayed) StopVoice();
}
