// The settings page of the system sheet: what it shows from the settings, which
// controls the rules leave usable, and what OK writes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "dialogs/PPProp.h"
#include "dialogs/SystemSheetHost.h"
#include "io/GameAppSettings.h"
#include "io/PackFile.h"
#include "platform/Backend.h"
#include "platform/Sjis.h"
#include "platform/audio/AudioDevice.h"
#include "platform/headless/Headless.h"
#include "sound/DSoundMgr.h"
#include "sound/SoundChannels.h"
#include "sound/SoundEffectMgr.h"
#include "support/ScratchDir.h"
#include "tools/wave/Wave.h"

namespace {

namespace ui = plat::ui;
namespace ch = sound_channel;

// Answers the page's questions with fixed values, except for the music source, which a test sets
// before making the page. Calls that would change something are recorded, so a test can count them
// or compare the last one.
class RecordingHost final : public CSystemSheetHost {
public:
    int source = 0;
    std::vector<std::pair<int, int>> states;
    std::vector<std::string> messages;
    int speedApplied = 0;

    int GetBgmSourceType() const override { return source; }
    bool IsBgmPlaying() const override { return false; }
    bool IsBgmLooping() const override { return false; }
    std::string GetMusicName() const override { return {}; }
    void SetChannelState(int channel, int state) override { states.emplace_back(channel, state); }
    void ApplyMessageSpeed() override { ++speedApplied; }
    void ShowMessage(const std::string& textCp932) override { messages.push_back(textCp932); }
};

// The tests put values into app, make a page from them, act on its controls and press OK, then
// read app, host and soundMgr. Settings have to be in place before Page is called. Making a page
// also writes: without a channel manager or without the test effect it sets app.seTestAllowed to
// 0, and that stays for pages made later in the same test.
class PPPropTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::UseHeadlessBackend();
        plat::headless::Reset();
        plat::SetAudioBackend(plat::AudioBackend::kHeadless);
        // The settings as a fresh start of the game has them.
        app.textModeAllowed = app.voiceOnlyModeAllowed = app.textVoiceModeAllowed = plat::TRUE;
        app.speedAdjustable = app.voiceTestAllowed = app.seTestAllowed = plat::TRUE;
        app.voiceCtlAvailable = app.seCtlAvailable = app.bgmCtlAvailable = plat::TRUE;
        app.voiceOn = app.seOn = app.bgmOn = app.textShown = plat::TRUE;
        app.voiceLevel = app.seLevel = app.bgmLevel = 128;
        dir.MakeFolder("SE");
        // 2205 samples at 22050 a second make a tenth of a second of sound, stored under the name
        // the page asks the pack for.
        dir.Write("SE/SETEST.WAV", tlwave::PcmWave(std::vector<int16_t>(2205, 1000), 22050));
        sePack = std::make_unique<CPackFile>(dir.Path() + "/", "SE");
    }
    void TearDown() override { plat::headless::Reset(); }

    // A page made as the sheet makes it, with sound (a usable channel manager) or without.
    std::unique_ptr<CPPProp> Page(bool sound) {
        SystemSheetServices s;
        s.settings = &app;
        s.host = &host;
        s.sePack = sePack.get();
        if (sound) {
            soundMgr = std::make_unique<CSoundEffectMgr>(app);
            EXPECT_EQ(soundMgr->Init(nullptr) & 0x0F, CSoundEffectMgr::kStatusReady);
            s.soundMgr = soundMgr.get();
        }
        auto page = std::make_unique<CPPProp>(s);
        page->OnInitDialog();
        return page;
    }
    static ui::Control& C(CPPProp& page, int id) {
        ui::Control* c = page.Find(id);
        EXPECT_NE(c, nullptr) << id;
        return *c;
    }
    // The player clicks a check box or radio button (an auto control changes first).
    static void Click(CPPProp& page, int id) {
        ui::Control& c = C(page, id);
        if (c.GetKind() == ui::Kind::kCheckBox) c.SetCheck(!c.IsChecked());
        if (c.GetKind() == ui::Kind::kRadio)
            page.CheckRadioButton(CPPProp::kTextRadio, CPPProp::kTextVoiceRadio, id);
        page.OnClicked(c);
    }
    // SetPos moves the slider, and OnScroll is what tells the page of it, as a drag by the player
    // would.
    static void Slide(CPPProp& page, int id, int pos) {
        ui::Control& c = C(page, id);
        c.SetPos(pos);
        page.OnScroll(c);
    }
    // OnOK runs only if the page agrees to be left. A failed assertion leaves just this helper,
    // and the test that called it goes on.
    static void Ok(CPPProp& page) {
        ASSERT_TRUE(page.OnKillActive());
        page.OnOK();
    }

    ScratchDir dir;
    GameAppSettings app;
    RecordingHost host;
    std::unique_ptr<CPackFile> sePack;
    std::unique_ptr<CSoundEffectMgr> soundMgr;
};

TEST_F(PPPropTest, TheSpeedSliderShowsTheNearestOfFourSpeedsAndOnlyAMoveWritesOne) {
    // The positions 0 to 3 stand for 128, 85, 43 and 0, so a greater position means a smaller
    // number. The nearest one is shown: 20 is 20 away from 0 but 23 from 43, giving 3. The value
    // 64 is 21 away from both 43 and 85, and the tie goes to 43, position 2.
    for (const auto& [speed, position] :
         {std::pair{0, 3}, {20, 3}, {43, 2}, {64, 2}, {85, 1}, {100, 1}, {128, 0}, {255, 0}})
        EXPECT_EQ(CPPProp::PositionOfSpeed(speed), position) << speed;

    app.messageSpeed = 0;
    auto page = Page(false);
    EXPECT_EQ(C(*page, CPPProp::kSpeedSlider).Pos(), 3) << "speed 0 shows the slider at the fast end";
    EXPECT_EQ(C(*page, CPPProp::kSpeedSlider).RangeMax(), 3);

    app.messageSpeed = 64;
    page = Page(false);
    // The slider shows 64 at position 2, which stands for 43, so writing without a move would
    // change the speed. The host is told to apply the speed even when it is unchanged.
    Ok(*page);
    EXPECT_EQ(app.messageSpeed, 64) << "an untouched slider writes nothing";
    EXPECT_EQ(host.speedApplied, 1);
    for (int p = 0; p <= 3; ++p) {
        page = Page(false);
        Slide(*page, CPPProp::kSpeedSlider, p);
        Ok(*page);
        EXPECT_EQ(app.messageSpeed, CPPProp::kSpeedOfPosition[p]);
    }
    EXPECT_EQ(std::vector<int>(std::begin(CPPProp::kSpeedOfPosition), std::end(CPPProp::kSpeedOfPosition)),
              (std::vector<int>{128, 85, 43, 0}));
}

// The slider's end is one more than the greatest level stored, so 256 has to be held to 255, while
// 17 passes unchanged.
TEST_F(PPPropTest, VolumeSlidersRunTo256AndStoreAt255) {
    auto page = Page(true);
    EXPECT_EQ(C(*page, CPPProp::kSeSlider).RangeMax(), 256);
    Slide(*page, CPPProp::kSeSlider, 256);
    Slide(*page, CPPProp::kVoiceSlider, 256);
    Slide(*page, CPPProp::kBgmSlider, 17);
    Ok(*page);
    EXPECT_EQ(app.seLevel, 255);
    EXPECT_EQ(app.voiceLevel, 255);
    EXPECT_EQ(app.bgmLevel, 17);
    EXPECT_EQ(soundMgr->GetDSoundMgr()->GetLevel(ch::kSettingsEffectTest), 255)
        << "the test plays at the slider";
}

// OK stores what the page shows and not what app held before: the voice and the effects start as
// on, but their controls are switched off here, so both are written as 0.
TEST_F(PPPropTest, WithoutSoundTheVoiceAndEffectsAreOffAndTheTextIsShown) {
    auto page = Page(false);
    EXPECT_EQ(app.seTestAllowed, 0) << "no effect test without a channel manager";
    for (int id : {CPPProp::kVoiceCheck, CPPProp::kVoiceSlider, CPPProp::kVoiceTest, CPPProp::kSeCheck,
                   CPPProp::kSeSlider, CPPProp::kSeTest, CPPProp::kTextVoiceRadio})
        EXPECT_FALSE(C(*page, id).IsEnabled()) << id;
    EXPECT_FALSE(C(*page, CPPProp::kVoiceCheck).IsChecked());
    EXPECT_TRUE(C(*page, CPPProp::kTextRadio).IsChecked());
    EXPECT_FALSE(C(*page, CPPProp::kTextVoiceRadio).IsChecked());
    EXPECT_FALSE(C(*page, CPPProp::kTextRadio).HasStyle(ui::kTabStop))
        << "the mode radios lose their tab stops";
    Ok(*page);
    EXPECT_EQ(app.voiceOn, 0);
    EXPECT_EQ(app.seOn, 0);
    EXPECT_EQ(app.textShown, 1);
    EXPECT_EQ(app.bgmOn, 1) << "the music may still run on the CD or the mixer";
}

TEST_F(PPPropTest, TheMusicControlsFollowWhereTheMusicComesFrom) {
    // The fields on and available go into the settings, and the ones after them are expected. For
    // source 0 the check box follows available, and the slider needs on as well. Source 1 has both
    // usable even with the two settings at 0. Sources 2 and 4 without sound lose both controls and
    // OK writes 0, whereas source 3 with sound loses them but keeps its 1.
    struct Case {
        int source;
        bool sound;
        plat::BOOL on, available;
        bool slider, check;
        plat::BOOL written;
    } cases[] = {
        {0, false, 1, 1, true, true, 1},   {0, false, 0, 1, false, true, 0},
        {0, true, 1, 0, false, false, 1},  {1, false, 0, 0, true, true, 0},
        {2, true, 1, 1, true, true, 1},    {2, true, 1, 0, false, false, 1},
        {2, false, 1, 1, false, false, 0}, {4, false, 1, 1, false, false, 0},
        {3, true, 1, 1, false, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "source " << c.source << " sound " << c.sound << " on " << c.on
                                          << " available " << c.available);
        host.source = c.source;
        app.bgmOn = c.on;
        app.bgmCtlAvailable = c.available;
        auto page = Page(c.sound);
        EXPECT_EQ(C(*page, CPPProp::kBgmSlider).IsEnabled(), c.slider);
        EXPECT_EQ(C(*page, CPPProp::kBgmCheck).IsEnabled(), c.check);
        Ok(*page);
        EXPECT_EQ(app.bgmOn, c.written);
    }
}

TEST_F(PPPropTest, UncheckingTheVoiceSelectsTextAndStopsThePlayingVoice) {
    auto page = Page(true);
    CDSoundMgr* ds = soundMgr->GetDSoundMgr();
    EXPECT_TRUE(C(*page, CPPProp::kTextVoiceRadio).IsChecked()) << "sound and the voice on: text and voice";
    EXPECT_TRUE(C(*page, CPPProp::kSeTest).IsEnabled()) << "SETEST was found and loaded";
    const auto wave = tlwave::PcmWave(std::vector<int16_t>(22050, 1000), 22050);
    dir.MakeFolder("VOICE");
    dir.Write("VOICE/AKA0001.WAV", wave);
    CPackFile voices(dir.Path() + "/", "VOICE");
    CFile* file = voices.Open("AKA0001", 1);
    ASSERT_NE(file, nullptr);
    // LoadSound answers 0 on failure. The voice must be loaded and playing before the click, or
    // finding it silent afterwards would prove nothing.
    ASSERT_NE(soundMgr->LoadSound(file, uint32_t(wave.size()), ch::kVoice), 0);
    ds->Play(ch::kVoice, 0, 0);
    ASSERT_TRUE(ds->IsPlaying(ch::kVoice));

    // One click has to stop the channel, move the choice to text only, switch off the slider and
    // report state 0 to the host.
    Click(*page, CPPProp::kVoiceCheck);
    EXPECT_FALSE(ds->IsPlaying(ch::kVoice));
    EXPECT_TRUE(C(*page, CPPProp::kTextRadio).IsChecked());
    EXPECT_FALSE(C(*page, CPPProp::kTextVoiceRadio).IsChecked());
    EXPECT_FALSE(C(*page, CPPProp::kVoiceSlider).IsEnabled());
    EXPECT_EQ(host.states.back(), (std::pair{ch::kVoice, 0}));
    EXPECT_TRUE(page->IsModified());
    Ok(*page);
    EXPECT_EQ(app.voiceOn, 0);
    EXPECT_EQ(app.textShown, 1);

    // The text-and-voice radio turns the voice back on.
    page = Page(true);
    Click(*page, CPPProp::kTextVoiceRadio);
    Ok(*page);
    EXPECT_EQ(app.voiceOn, 1);
}

// Sound and voice are on, which ticks the text-and-voice radio in the default variant; with
// variant 2 neither radio is ticked and the tab stop stays.
TEST_F(PPPropTest, TheThirdVariantLeavesTheModeRadiosAlone) {
    app.messageModeVariant = 2;
    auto page = Page(true);
    EXPECT_FALSE(C(*page, CPPProp::kTextRadio).IsChecked());
    EXPECT_FALSE(C(*page, CPPProp::kTextVoiceRadio).IsChecked());
    EXPECT_TRUE(C(*page, CPPProp::kTextRadio).HasStyle(ui::kTabStop));
}

TEST_F(PPPropTest, AMissingEffectTestSwitchesTheTestOffForGood) {
    // The pack has to be replaced before Page hands its pointer to the page. No folder NONE was
    // made, so SETEST cannot be opened from it.
    sePack = std::make_unique<CPackFile>(dir.Path() + "/", "NONE");
    auto page = Page(true);
    EXPECT_FALSE(C(*page, CPPProp::kSeTest).IsEnabled());
    EXPECT_TRUE(C(*page, CPPProp::kSeSlider).IsEnabled());
    EXPECT_EQ(app.seTestAllowed, 0);
    ASSERT_FALSE(plat::headless::MessageBoxes().empty()) << "the pack says what it could not open";
    EXPECT_NE(plat::headless::MessageBoxes().back().textCp932.find("SETEST"), std::string::npos);
}

}  // namespace
