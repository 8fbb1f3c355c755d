// The mixer steps of the application and the main window: the default music level
// taken from the wave-out line when no MIDI output opens, the window's lines set on
// creation, the user's levels written back on deactivation, taken again from the
// device on reactivation, and put back when the window goes.
#include "platform/audio/AudioDevice.h"
#include "sound/MidiProbe.h"
#include "sound/MixerControl.h"
#include "support/GameWndFixture.h"

namespace {

using plat::MixerLines;

class GameMixerTest : public GameFolderTest {
protected:
    void SetUp() override {
        GameFolderTest::SetUp();
        plat::SetAudioBackend(plat::AudioBackend::kHeadless);
        WriteScenario("START", kCountingScenario);
    }
    void TearDown() override {
        GameFolderTest::TearDown();
        for (int i = 0; i < MixerLines::kLineCount; ++i) Lines().SetValue(i, MixerLines::kMaxValue);
        plat::SetAudioBackend(plat::AudioBackend::kHeadless);
    }
    static MixerLines& Lines() { return MixerLines::Instance(); }
    // The user's own levels, as the desktop's mixer would have them before the game.
    void SetUserLevels(const std::vector<uint32_t>& values) {
        for (int i = 0; i < MixerLines::kLineCount; ++i) Lines().SetValue(i, values[size_t(i)]);
    }
    std::vector<uint32_t> LineValues() {
        std::vector<uint32_t> v;
        for (int i = 0; i < MixerLines::kLineCount; ++i) v.push_back(Lines().GetValue(i));
        return v;
    }
    static uint32_t Value(uint8_t level) {
        return CMixerVolume::LevelToValue(level, 0, MixerLines::kMaxValue);
    }
    static bool MidiOutputOpens() { return CMidiSequencer().deviceOpened != 0; }
};

TEST_F(GameMixerTest, DefaultMusicLevelFollowsTheWaveOutLineWithoutMidi) {
    const bool midi = MidiOutputOpens();
    struct Case {
        const char* ini;  // BGMTYPE
        plat::AudioBackend backend;
        uint32_t waveOut;
        uint8_t level;  // expected without a MIDI output
    };
    const Case cases[] = {
        {nullptr, plat::AudioBackend::kHeadless, MixerLines::kMaxValue, 255},  // a fresh start: full
        {nullptr, plat::AudioBackend::kHeadless, 32768, 127},
        {"1", plat::AudioBackend::kHeadless, 0, 0},
        {"2", plat::AudioBackend::kHeadless, 32768, 128},  // music on the wave-out line itself
        {"4", plat::AudioBackend::kHeadless, 32768, 128},
        {nullptr, plat::AudioBackend::kNone, 32768, 128},  // no mixer at all
    };
    for (const Case& c : cases) {
        if (c.ini)
            WriteFile("taleloom.ini", std::string("[StartUpInfo]\nBGMTYPE=") + c.ini + "\n");
        else
            std::filesystem::remove(game + "/taleloom.ini");
        plat::SetAudioBackend(c.backend);
        SetUserLevels({c.waveOut, 1000, 2000, 3000, 4000});
        theApp.ResetToConstructed();
        theApp.LoadDefaults();
        EXPECT_EQ(theApp.bgmLevel, midi ? 128 : c.level) << (c.ini ? c.ini : "-") << " " << c.waveOut;
        EXPECT_EQ(LineValues(), (std::vector<uint32_t>{c.waveOut, 1000, 2000, 3000, 4000}))
            << "the probe leaves the user's levels as they were";
    }
}

TEST_F(GameMixerTest, WindowStepsSetRestoreAndRetakeTheUsersLevels) {
    const std::vector<uint32_t> user = {50000, 30000, 20000, 21000, 22000};
    SetUserLevels(user);
    ASSERT_TRUE(Start());
    CGameWnd* w = g_pGameWnd;
    ASSERT_NE(w->GetMixer(), nullptr);
    const uint8_t music = theApp.bgmLevel;
    EXPECT_EQ(music, MidiOutputOpens() ? 128 : CMixerVolume::ValueToLevel(50000, 0, MixerLines::kMaxValue));

    // Creation: the wave-out line stays the user's, the synthesizer line takes the
    // music level (the keep-alive sound), the CD group waits for music to ask.
    EXPECT_EQ(LineValues(), (std::vector<uint32_t>{50000, Value(music), 20000, 21000, 22000}));
    w->GetMixer()->SetLevel(2, 255);
    EXPECT_EQ(LineValues()[3], MixerLines::kMaxValue);

    // Deactivation gives the user's levels back.
    w->SendMessage(plat::WM_ACTIVATEAPP, 0);
    EXPECT_EQ(LineValues(), user);

    // Meanwhile the user changes three lines; reactivation takes the music lines'
    // values as the new own levels and puts the game's levels on again. The
    // wave-out line is neither set nor taken again.
    Lines().SetValue(0, 47000);
    Lines().SetValue(1, 12000);
    Lines().SetValue(3, 9000);
    w->SendMessage(plat::WM_ACTIVATEAPP, 1);
    w->SendMessage(plat::WM_ACTIVATE, plat::WA_ACTIVE);
    ASSERT_EQ(w->activation.mediaResumed, 1);
    const uint32_t m = Value(music);
    EXPECT_EQ(LineValues(), (std::vector<uint32_t>{47000, m, m, m, m}));
    EXPECT_EQ(w->GetMixer()->GetSavedLevel(1), CMixerVolume::ValueToLevel(12000, 0, MixerLines::kMaxValue));

    // The window's end puts every line back to the user's level it keeps.
    theApp.ExitInstance();
    started = false;
    EXPECT_EQ(LineValues(), (std::vector<uint32_t>{50000, 12000, 20000, 9000, 22000}));
}

}  // namespace
