// The options screen over the demo's pictures: the slider maths, OK applying
// when its press ends (the system block's bytes and the script's variables),
// Cancel putting back the volumes but never touching the display mode, and the
// sound controls refused without a sound device.
#include <gtest/gtest.h>

#include <vector>

#include "io/SystemDataFile.h"
#include "platform/audio/AudioDevice.h"
#include "screens/OptionScreenHost.h"
#include "screens/OptionsScreen.h"
#include "screens/ScreenMgrFixture.h"
#include "sound/DSoundMgr.h"
#include "sound/SoundChannels.h"
#include "sound/SoundEffectMgr.h"
#include "support/HitMask.h"
#include "tools/demo/OptionsArt.h"

namespace {

using B = COptionScreen;

// Answers the option screen's requests from plain fields that a test sets beforehand, and records
// what the screen asks for, so a test can check both that something happened and that nothing did.
class FakeOptionHost : public COptionScreenHost {
public:
    // Hands out the member itself, so a block value set before the open is what the screen finds,
    // and what OK writes can be read back from data.block.
    CSystemDataFile& SystemData() override { return data; }
    void SetVariable(int32_t index, int32_t value) override { variables.emplace_back(index, value); }
    bool IsTextSpeedOn() override { return true; }
    bool IsSkipping() override { return skipping; }
    // The tests choose the bits; 2 stands for a running skip of already-read text.
    int GetSkipModeBits() override { return skipBits; }
    void PostCommand(uint32_t id) override { commands.push_back(id); }
    void PostClose() override { ++closes; }
    void SetDisplayMode(bool full) override { modes.push_back(full); }
    void ReturnToTitle() override {}
    bool IsShiftDown() override { return false; }

    CSystemDataFile data;
    bool skipping = false;
    int skipBits = 0;
    std::vector<std::pair<int32_t, int32_t>> variables;
    std::vector<uint32_t> commands;
    std::vector<bool> modes;
    int closes = 0;
};

// Puts a real COptionScreen into the fixture's manager and drives it through the manager's own
// mouse, key and tick entry points. Sound is opt-in: without WithSound the host reports no sound
// manager.
class OptionsScreenTest : public ::testing::Test, public screentest::ScreenMgrFixture {
protected:
    void SetUp() override {
        plat::SetAudioBackend(plat::AudioBackend::kHeadless);
        // The pictures have to be in the folder before a test opens the screen over them.
        for (const tlpack::PackEntry& entry : tldemo::DrawOptionsPictures())
            dir.Write("GGD/" + entry.name, entry.data);
        host.screens.effectsMuted = true;  // the click sounds are skipped
        auto& s = host.screens.settings;
        // The three levels differ, so a volume that ends up in the wrong channel shows in the
        // expectations.
        s.bgmOn = s.seOn = s.voiceOn = 1;
        s.bgmLevel = 200, s.seLevel = 150, s.voiceLevel = 100;
        s.fullScreen = 0;
        s.displayCaps = 3;
        s.messageSpeed = 64;
        mgr->SetScreen(CSysScreenMgr::kOptions, std::make_unique<COptionScreen>(*mgr, options));
        ASSERT_TRUE(mgr->Init());
    }
    // The screen works on options, a member of this class, which is destroyed before the base
    // fixture that holds the manager. Dropping the manager here makes sure the screen goes first.
    void TearDown() override { mgr.reset(); }
    // Called before OpenAndRun, so that the screen already finds a sound manager when it opens.
    // Init returns 0 on success.
    void WithSound() {
        ASSERT_EQ(sound.Init(nullptr), 0);
        host.screens.soundMgr = &sound;
    }
    COptionScreen& Screen() { return *static_cast<COptionScreen*>(mgr->GetScreen(CSysScreenMgr::kOptions)); }
    // One tick takes the freshly opened screen to kRunning, the state the tests send their input
    // in.
    void OpenAndRun() {
        ASSERT_TRUE(mgr->OpenOptions());
        TickAt(now + 10);
        ASSERT_EQ(Screen().state, CSysScreen::kRunning);
    }
    // Looks the button up in the hit mask, so the screen must be open. The two-pixel step moves
    // the point off the first pixel found, into the button. It returns a value, which the ASSERT
    // macros do not allow, hence ADD_FAILURE and a point outside the window.
    plat::POINT PointOf(int button) {
        const std::optional<plat::POINT> first = test::FirstPixelOf(Screen().GetHitMask(), button);
        if (!first) {
            ADD_FAILURE() << "no button " << button;
            return plat::POINT{-1, -1};
        }
        return plat::POINT{first->x + 2, first->y + 2};
    }
    // Sends both halves of a click, so it works for controls that act on the press as well as for
    // OK, which acts on the release.
    void Click(int button) {
        mgr->OnLButtonDown(0, PointOf(button));
        mgr->OnLButtonUp(0, PointOf(button));
    }

    FakeOptionHost options;
    // Built from the settings the fake host serves, which exist by then because base classes are
    // constructed before members.
    CSoundEffectMgr sound{host.screens.settings};
};

TEST_F(OptionsScreenTest, SliderValuesFollowTheMouseAndStayInRange) {
    struct Case {
        int slider;
        int32_t mouseX, value;
    };
    // The music track runs from x 360 to 592, 232 pixels for the values 0 to 255. At 476 that is
    // 116 * 255 / 232 = 127.5, cut down to 127. Positions beyond either end, such as 100 and 639,
    // give the end values.
    for (const Case& c :
         {Case{B::kMusicSlider, 360, 0}, Case{B::kMusicSlider, 100, 0}, Case{B::kMusicSlider, 592, 255},
          Case{B::kMusicSlider, 639, 255}, Case{B::kMusicSlider, 476, 127}, Case{B::kAutoSlider, 172, 12},
          Case{B::kSpeedSlider, 288, 128}, Case{B::kSpeedSlider, 57, 0}}) {
        const B::Slider* s = B::SliderOf(c.slider);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(B::SliderValueAt(*s, c.mouseX), c.value) << c.slider << " at x " << c.mouseX;
    }
    const B::Slider& music = *B::SliderOf(B::kMusicSlider);
    // The opposite direction, from value to knob position: 255 lands 232 pixels along, and 999 is
    // held to that same end. A button that is no slider has no Slider entry, so SliderOf gives
    // null.
    EXPECT_EQ(B::KnobX(music, 0), 360);
    EXPECT_EQ(B::KnobX(music, 255), 360 + 232);
    EXPECT_EQ(B::KnobX(music, 999), 360 + 232);
    EXPECT_EQ(B::SliderOf(B::kOk), nullptr);
}

TEST_F(OptionsScreenTest, OkAppliesWhenItsPressEndsAndWritesTheBlockAndVariables) {
    WithSound();
    OpenAndRun();
    COptionScreen& screen = Screen();
    Click(B::kSwitchA);
    Click(B::kSwitchB1);
    Click(B::kSwitchC);
    Click(B::kSpeed50);
    Click(B::kSkipRead);
    Click(B::kFirstCharacter);
    Click(B::kWindow + 0);  // already the window: refused
    // Pressed without Click, to look at the state between press and release: OK is only noted as
    // pending, and the block must still hold its old values.
    mgr->OnLButtonDown(0, PointOf(B::kOk));
    EXPECT_EQ(screen.okPending, 1);
    EXPECT_EQ(screen.FilterButton(B::kCancel), CSysScreen::kNoButton) << "nothing else while OK is pending";
    EXPECT_EQ(options.data.block.optionSwitchA, 0) << "not before the release";
    mgr->OnLButtonUp(0, plat::POINT{5, 5});  // released elsewhere: still OK
    EXPECT_EQ(screen.state, CSysScreen::kClosing);
    const SystemBlock& b = options.data.block;
    EXPECT_EQ(b.optionSwitchA, 1);
    EXPECT_EQ(b.optionSwitchB, 1);
    EXPECT_EQ(b.quickWithoutAsking, 1);
    EXPECT_EQ(b.effectSpeed, 50);
    EXPECT_EQ(b.skipButtonKind, 1);
    EXPECT_EQ(b.voiceFlags[0] & 2, 2) << "character 0 now speaks";
    // Comparing whole vectors also checks the order, 21 before 19, and that no other variable was
    // set.
    EXPECT_EQ(options.variables, (std::vector<std::pair<int32_t, int32_t>>{{21, 1}, {19, 1}}));
    // The display mode never changed from windowed, so OK has no reason to ask the host for a
    // switch.
    EXPECT_TRUE(options.modes.empty());
}

// Two sets of settings are in play: screen.settings is the copy being edited,
// host.screens.settings the one in force. Volume changes reach the sound manager while editing, so
// Cancel has to undo them there; full screen changes only the copy, so there is nothing to undo.
TEST_F(OptionsScreenTest, CancelPutsBackTheVolumesButNeverTheDisplayMode) {
    WithSound();
    OpenAndRun();
    COptionScreen& screen = Screen();
    CDSoundMgr& ds = *sound.GetDSoundMgr();
    Click(B::kFullScreen);
    EXPECT_EQ(screen.settings.fullScreen, 1);
    // The music slider moved to its start: heard at once, the settings untouched.
    const B::Slider& music = *B::SliderOf(B::kMusicSlider);
    // A press on the left end of the track sets the value 0 straight away, without a drag.
    mgr->OnLButtonDown(0, plat::POINT{music.x, music.y + 5});
    mgr->OnLButtonUp(0, plat::POINT{music.x, music.y + 5});
    EXPECT_EQ(screen.settings.bgmLevel, 0);
    EXPECT_EQ(ds.GetLevel(sound_channel::kMusic), 0);
    EXPECT_EQ(host.screens.settings.bgmLevel, 200);
    Click(B::kCancel);
    EXPECT_EQ(screen.state, CSysScreen::kClosing);
    EXPECT_EQ(ds.GetLevel(sound_channel::kMusic), 200);
    EXPECT_EQ(host.screens.settings.bgmLevel, 200);
    EXPECT_TRUE(options.modes.empty()) << "Cancel leaves the display mode alone";
    EXPECT_EQ(host.screens.settings.fullScreen, 0);
}

TEST_F(OptionsScreenTest, KeysStepTheLitSliderAndVolumesAreHeardAtOnce) {
    WithSound();
    host.screens.settings.messageSpeed = 64;  // shown as 128 - 64
    OpenAndRun();
    COptionScreen& screen = Screen();
    // Each slider is lit by the mouse, then keyed: the page keys, Home and End take
    // the lit slider as the focus; the arrows step a focused one (the first arrow
    // only moves the focus onto it).
    struct Step {
        uint32_t vk;
        int32_t value;
    };
    struct Run {
        int slider;
        std::vector<Step> steps;
    };
    // From 64 the page key steps the speed by 32, to 32 and then 0, and an arrow by 1. Music steps
    // by 64 and 8: 200 to 192, then 256 held to 255, then 191. The first music arrow leaves 200
    // because it only takes the focus; the speed arrows step at once because the page keys had
    // already taken it.
    const std::vector<Run> runs = {
        {B::kSpeedSlider,
         {{plat::VK_PRIOR, 32},
          {plat::VK_PRIOR, 0},
          {plat::VK_END, 128},
          {plat::VK_NEXT, 128},
          {plat::VK_LEFT, 127},
          {plat::VK_RIGHT, 128},
          {plat::VK_HOME, 0}}},
        {B::kMusicSlider,
         {{plat::VK_LEFT, 200}, {plat::VK_LEFT, 192}, {plat::VK_NEXT, 255}, {plat::VK_PRIOR, 191}}},
        {B::kAutoSlider, {{plat::VK_HOME, 0}, {plat::VK_NEXT, 8}, {plat::VK_RIGHT, 9}}},
    };
    for (const Run& run : runs) {
        const plat::POINT at = PointOf(run.slider);
        mgr->OnMouseMove(0, plat::POINT{at.x + 1, at.y});
        for (const Step& step : run.steps) {
            mgr->OnKeyDown(step.vk);
            mgr->OnKeyUp(step.vk);
            const int32_t value = run.slider == B::kSpeedSlider   ? screen.settings.messageSpeed
                                  : run.slider == B::kMusicSlider ? screen.settings.bgmLevel
                                                                  : screen.settings.autoSpeed;
            EXPECT_EQ(value, step.value) << run.slider << " after key " << step.vk;
            EXPECT_EQ(screen.focus, run.slider);
        }
    }
    // Still 191 after the auto slider's run: those keys went to the newly lit slider and left the
    // music alone.
    EXPECT_EQ(sound.GetDSoundMgr()->GetLevel(sound_channel::kMusic), 191) << "heard at once";
    EXPECT_EQ(host.screens.settings.messageSpeed, 64) << "applied only with OK";
}

TEST_F(OptionsScreenTest, MutingTheVoiceDisablesItsControlsAndAChangedSkipKindEndsItsSkip) {
    WithSound();
    // Set before the open, so the screen comes up with the read skip as the chosen kind; that is
    // why kSkipRead is refused below until another kind is picked.
    options.data.block.skipButtonKind = 1;
    options.skipBits = 2;  // the already-read skip runs
    OpenAndRun();
    COptionScreen& screen = Screen();
    const int voiceControls[] = {B::kVoiceTest, B::kVoiceSlider, 18, 19, 20, 21, 22};
    Click(B::kVoiceOnOff);
    // FilterButton returns the button's own number when it may react and kNoButton when it may
    // not, so the second loop expects b itself.
    for (int b : voiceControls) EXPECT_EQ(screen.FilterButton(b), CSysScreen::kNoButton) << b;
    Click(B::kVoiceOnOff);
    for (int b : voiceControls) EXPECT_EQ(screen.FilterButton(b), b) << b;
    EXPECT_EQ(screen.FilterButton(B::kSkipRead), CSysScreen::kNoButton) << "the chosen radio";
    Click(B::kSkipMessage);
    Click(B::kOk);
    EXPECT_EQ(options.data.block.skipButtonKind, 0);
    // Choosing the other kind while the read skip runs makes OK post the read-skip command,
    // exactly once.
    EXPECT_EQ(options.commands, std::vector<uint32_t>{B::kCmdReadSkip});
}

// WithSound is left out on purpose, so GetSoundMgr returns null. The speed slider shows that only
// sound controls are refused, and the empty message list that the refusal is silent.
TEST_F(OptionsScreenTest, WithoutASoundDeviceTheSoundControlsAreRefused) {
    OpenAndRun();
    COptionScreen& screen = Screen();
    for (int b :
         {int(B::kSeTest), int(B::kVoiceTest), int(B::kMusicOnOff), int(B::kSeOnOff), int(B::kVoiceOnOff),
          int(B::kFirstCharacter), int(B::kMusicSlider), int(B::kSeSlider), int(B::kVoiceSlider)})
        EXPECT_EQ(screen.FilterButton(b), CSysScreen::kNoButton) << b;
    EXPECT_EQ(screen.FilterButton(B::kSpeedSlider), B::kSpeedSlider);
    Click(B::kMusicSlider);
    EXPECT_EQ(screen.settings.bgmLevel, 200);
    EXPECT_TRUE(host.screens.messages.empty());
}

}  // namespace
