// The mixer volumes: the level mapping, which lines are present, music levels with
// the percentage and the CD mute, the user's levels kept and put back, and the
// virtual mixer making our own output quieter.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "SoundFixture.h"
#include "platform/audio/AudioDevice.h"
#include "sound/MixerControl.h"

namespace {

// A mixer whose lines a test describes: control id 10 + line, reads and writes
// that can fail, and a log of every write.
class FakeMixer final : public CMixerDevice {
public:
    // The defaults describe a working line at full volume; a test changes only what it wants to be
    // different.
    struct LineSpec {
        bool control = true;
        uint32_t minimum = 0, maximum = 65535, value = 65535;
        bool readFails = false, writeFails = false;
    };

    bool opens = true, waveVolume = true, synthVolume = true;
    LineSpec lines[5];
    std::vector<std::pair<int, uint32_t>> writes;
    bool closed = false;

    bool Open() override { return opens; }
    void Close() override { closed = true; }
    bool WaveOutHasVolume() override { return waveVolume; }
    bool SynthesizerHasVolume() override { return synthVolume; }
    bool FindVolumeControl(int line, VolumeControl* c) override {
        if (!lines[line].control) return false;
        *c = {uint32_t(10 + line), 1, lines[line].minimum, lines[line].maximum};
        return true;
    }
    bool Read(uint32_t id, uint32_t* value) override {
        const LineSpec& l = lines[id - 10];
        if (l.readFails) return false;
        *value = l.value;
        return true;
    }
    bool Write(uint32_t id, uint32_t items, uint32_t value) override {
        EXPECT_EQ(items, 1u);
        LineSpec& l = lines[id - 10];
        if (l.writeFails) return false;
        l.value = value;
        writes.emplace_back(int(id - 10), value);
        return true;
    }
};

TEST(MixerLevelTest, ValuesMapToLevelsFromTheMinimum) {
    struct Case {
        uint32_t value, minimum, maximum;
        uint8_t level;
    };
    // The level is (value - minimum) * 255 / range, rounded down: 227 gives 127 * 255 / 255 = 127,
    // and 32768 of 65535 gives 127.5, so 127. Values outside the range are clamped, and an empty
    // or reversed range answers 0, so that nothing is divided by zero.
    const Case cases[] = {
        {100, 100, 355, 0},     {355, 100, 355, 255},
        {227, 100, 355, 127},   {50, 100, 355, 0},
        {900, 100, 355, 255},  // outside the range: clamped
        {32768, 0, 65535, 127}, {0xFFFFFFFFu, 0, 0xFFFFFFFFu, 255},
        {7, 7, 7, 0},           {9, 7, 7, 0},
        {5, 9, 3, 0},  // no range
    };
    for (const Case& c : cases)
        EXPECT_EQ(CMixerVolume::ValueToLevel(c.value, c.minimum, c.maximum), c.level)
            << c.value << " in " << c.minimum << ".." << c.maximum;

    EXPECT_EQ(CMixerVolume::LevelToValue(0, 100, 355), 100u);
    EXPECT_EQ(CMixerVolume::LevelToValue(255, 100, 355), 355u);
    EXPECT_EQ(CMixerVolume::LevelToValue(127, 1000, 2020), 1000u + 1020u * 127u / 255u);
    // 0xFFFFFFFF * 255 does not fit in 32 bits, so this check fails if the product is formed in
    // that width.
    EXPECT_EQ(CMixerVolume::LevelToValue(255, 0, 0xFFFFFFFFu), 0xFFFFFFFFu);
    EXPECT_EQ(CMixerVolume::LevelToValue(200, 7, 7), 7u);
    // A range of 1020 gives each level four raw steps, so turning a level into a value loses
    // nothing and it comes back as it was.
    for (int level = 0; level <= 255; ++level)
        EXPECT_EQ(CMixerVolume::ValueToLevel(CMixerVolume::LevelToValue(uint8_t(level), 300, 300 + 255 * 4),
                                             300, 300 + 255 * 4),
                  level);
}

class MixerVolumeTest : public ::testing::Test {
protected:
    // The mixer looks at these settings again later, so a test may change the percentage while the
    // mixer lives.
    GameAppSettings settings;
    FakeMixer fake;
};

TEST_F(MixerVolumeTest, PresenceFollowsCapabilitiesControlsRangesAndReads) {
    fake.synthVolume = false;                  // line 1: no volume capability
    fake.lines[2] = {true, 500, 500, 500};     // line 2: empty range
    fake.lines[3].readFails = true;            // line 3: no saved value
    fake.lines[4] = {true, 1000, 2000, 1500};  // line 4: present, min != 0
    {
        CMixerVolume mixer(settings, fake);
        EXPECT_TRUE(mixer.HasLine(0));
        EXPECT_FALSE(mixer.HasLine(1));
        EXPECT_FALSE(mixer.HasLine(3));
        EXPECT_TRUE(mixer.HasLine(4));
        EXPECT_TRUE(mixer.HasLine(2)) << "the CD group is present through line 4";
        EXPECT_EQ(mixer.GetSavedLevel(4), 127);
        EXPECT_EQ(mixer.GetSavedLevel(2), 127);
        EXPECT_EQ(mixer.GetLevel(2), 127);
        for (int absent : {1, 3}) {
            EXPECT_EQ(mixer.GetSavedLevel(absent), 0);
            EXPECT_EQ(mixer.GetLevel(absent), 0);
            EXPECT_FALSE(mixer.ApplySaved(absent, 0));
            EXPECT_FALSE(mixer.SetSavedLevel(absent, 10));
            EXPECT_FALSE(mixer.SetLevel(absent, 10));
        }
        EXPECT_FALSE(mixer.HasLine(5));
        EXPECT_FALSE(mixer.HasLine(-1));
        EXPECT_FALSE(mixer.SetLevel(7, 10));
        EXPECT_TRUE(fake.writes.empty());

        mixer.SetLevel(2, 255);
        EXPECT_EQ(fake.lines[2].value, 500u) << "an empty range is never written";
        EXPECT_EQ(fake.lines[4].value, 2000u);
    }
    // Only the present lines go back: 0 and 4.
    EXPECT_EQ(fake.lines[4].value, 1500u);
    // The destructor writes back the raw value that was read, not one rebuilt from the level:
    // level 127 would give 1000 + 1000 * 127 / 255 = 1498.
    EXPECT_EQ(fake.writes.back(), (std::pair<int, uint32_t>{4, 1500}));
    EXPECT_TRUE(fake.closed);

    FakeMixer noWave;
    noWave.waveVolume = false;
    // The mixer must go before the device it was given, since its destructor writes the levels
    // back through it; declaring it second sees to that.
    CMixerVolume mixer(settings, noWave);
    EXPECT_FALSE(mixer.HasLine(0));
    EXPECT_TRUE(mixer.HasLine(1));
}

TEST_F(MixerVolumeTest, WithoutAMixerEveryOperationFails) {
    fake.opens = false;
    {
        CMixerVolume mixer(settings, fake);
        EXPECT_FALSE(mixer.HasMixer());
        for (int line = 0; line < 5; ++line) {
            EXPECT_FALSE(mixer.HasLine(line));
            EXPECT_EQ(mixer.GetSavedLevel(line), 0);
            EXPECT_EQ(mixer.GetLevel(line), 0);
            EXPECT_FALSE(mixer.ApplySaved(line, 1));
            EXPECT_FALSE(mixer.SetSavedLevel(line, 9));
            EXPECT_EQ(mixer.ReadSavedFromDevice(line), 0);
        }
        EXPECT_TRUE(mixer.SetLevel(0, 9)) << "the wave-out line is left alone";
        EXPECT_FALSE(mixer.SetLevel(1, 9));
        EXPECT_FALSE(mixer.SetLevel(2, 9));
        EXPECT_EQ(mixer.CdLevel(), 9) << "the level asked for is still remembered";
    }
    EXPECT_TRUE(fake.writes.empty());
    EXPECT_FALSE(fake.closed);
}

TEST_F(MixerVolumeTest, MusicLevelsFollowThePercentageAndTheCdMute) {
    for (int i = 2; i <= 4; ++i) fake.lines[i] = {true, 100, 355, 300};
    // Has to follow the loop, which would turn the control on again.
    fake.lines[3].control = false;
    settings.bgmPercent = 50;
    CMixerVolume mixer(settings, fake);

    EXPECT_TRUE(mixer.SetLevel(0, 17));
    EXPECT_TRUE(fake.writes.empty());

    EXPECT_TRUE(mixer.SetLevel(2, 255));
    const uint32_t half = 255u * 127u / 255u + 100u;
    EXPECT_EQ(fake.writes, (std::vector<std::pair<int, uint32_t>>{{2, half}, {4, half}}));

    settings.bgmPercent = 100;
    // Muting writes the lines' minimum at once, which is 100 here and not 0.
    mixer.SetCdMute(1);
    EXPECT_EQ(fake.lines[2].value, 100u);
    fake.writes.clear();
    // While muted a new level is only remembered: the minimum is written again, and unmuting below
    // brings 200 back as 200 + 100 = 300.
    EXPECT_TRUE(mixer.SetLevel(2, 200));
    EXPECT_EQ(fake.writes, (std::vector<std::pair<int, uint32_t>>{{2, 100}, {4, 100}}));
    EXPECT_EQ(mixer.CdLevel(), 200);
    fake.writes.clear();
    mixer.SetCdMute(1);
    EXPECT_TRUE(fake.writes.empty()) << "an unchanged mute writes nothing";
    mixer.SetCdMute(0);
    const uint32_t v200 = 255u * 200u / 255u + 100u;
    EXPECT_EQ(fake.writes, (std::vector<std::pair<int, uint32_t>>{{2, v200}, {4, v200}}));

    settings.bgmPercent = 100;
    EXPECT_TRUE(mixer.SetLevel(1, 51));
    EXPECT_EQ(fake.lines[1].value, 65535u * 51u / 255u);
    EXPECT_EQ(mixer.MidiLevel(), 51);

    fake.lines[2].writeFails = fake.lines[4].writeFails = true;
    EXPECT_FALSE(mixer.SetLevel(2, 10));
    fake.lines[2].writeFails = false;
    EXPECT_TRUE(mixer.SetLevel(2, 10)) << "one line written is enough";
}

TEST_F(MixerVolumeTest, TheUsersLevelsAreKeptChangedAndPutBack) {
    fake.lines[0].value = 40000;
    fake.lines[1] = {true, 10, 265, 200};
    // With a range of 0 to 255 the raw value and the level are the same number; the lines start at
    // 52, 53 and 54.
    for (int i = 2; i <= 4; ++i) fake.lines[i] = {true, 0, 255, uint32_t(50 + i)};
    {
        CMixerVolume mixer(settings, fake);
        mixer.SetLevel(1, 0);
        mixer.SetLevel(2, 0);

        // A stored level is written at once; a failed write keeps the old one.
        EXPECT_TRUE(mixer.SetSavedLevel(1, 100));
        EXPECT_EQ(fake.lines[1].value, 110u);
        EXPECT_EQ(mixer.GetSavedLevel(1), 100);
        fake.lines[1].writeFails = true;
        EXPECT_FALSE(mixer.SetSavedLevel(1, 7));
        EXPECT_EQ(mixer.GetSavedLevel(1), 100);
        fake.lines[1].writeFails = false;

        // The group stores each of its lines alone.
        EXPECT_TRUE(mixer.SetSavedLevel(2, 90));
        for (int i = 2; i <= 4; ++i) EXPECT_EQ(fake.lines[i].value, 90u);

        // The user changes the lines; their current levels become the saved ones,
        // and the first line heard answers.
        fake.lines[2].value = 0;
        fake.lines[3].value = 60;
        fake.lines[4].value = 70;
        EXPECT_EQ(mixer.ReadSavedFromDevice(2), 60);
        EXPECT_EQ(mixer.GetSavedLevel(2), 60);
        mixer.SetLevel(2, 255);
        EXPECT_TRUE(mixer.ApplySaved(2, 1));
        EXPECT_EQ(fake.lines[2].value, 0u);
        EXPECT_EQ(fake.lines[3].value, 60u);
        EXPECT_EQ(fake.lines[4].value, 70u);
        mixer.SetLevel(2, 255);
        EXPECT_TRUE(mixer.ApplySaved(2, 0));
        EXPECT_EQ(fake.lines[2].value, 0u);
        EXPECT_EQ(fake.lines[3].value, 255u) << "without the group only line 2";

        // A failed read leaves the line without a saved value: it is absent now.
        fake.lines[0].readFails = true;
        EXPECT_EQ(mixer.ReadSavedFromDevice(0), 0);
        EXPECT_FALSE(mixer.HasLine(0));
        // A restore would put the 40000 read at the start back over this value.
        fake.lines[0].value = 1234;
    }
    EXPECT_EQ(fake.lines[0].value, 1234u) << "an absent line is not restored";
    EXPECT_EQ(fake.lines[1].value, 110u);
    EXPECT_EQ(fake.lines[2].value, 0u);
    EXPECT_EQ(fake.lines[3].value, 60u);
    EXPECT_EQ(fake.lines[4].value, 70u);
}

// Our own output through the virtual mixer: lowering a line's level makes what
// plays on it quieter, in proportion, and the object puts the line back.
class VirtualMixerTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::SetAudioBackend(plat::AudioBackend::kHeadless);
        device = plat::AudioDevice::Open(22050);
        ASSERT_NE(device, nullptr);
    }
    // The lines are one shared instance that outlives the device and the mixer, so each test hands
    // them on at full.
    void TearDown() override {
        for (int i = 0; i < plat::MixerLines::kLineCount; ++i)
            plat::MixerLines::Instance().SetValue(i, plat::MixerLines::kMaxValue);
    }
    // Root mean square of `frames` rendered frames of a looping tone on `line`.
    double Loudness(int line, int frames = 2048) {
        // 441 samples at 22050 Hz are one full period of a 50 Hz tone, so the loop has no jump.
        // The default 2048 frames are no whole number of periods, but each call starts a new
        // buffer at the same phase, which makes the results of two calls comparable.
        std::vector<int16_t> tone(441);
        for (size_t i = 0; i < tone.size(); ++i)
            tone[i] = int16_t(20000 * std::sin(2 * M_PI * double(i) / 441.0));
        const std::vector<uint8_t> bytes = soundtest::Samples16(tone);
        auto buffer = device->CreateBuffer(plat::MakePcmFormat(1, 22050, 16), uint32_t(bytes.size()));
        buffer->Write(0, bytes.data(), uint32_t(bytes.size()));
        buffer->SetLine(line);
        buffer->Play(true);
        const std::vector<int16_t> out = soundtest::Render(*device, frames);
        // A looping buffer left running would be mixed into the next measurement.
        buffer->Stop();
        double sum = 0;
        for (int16_t s : out) sum += double(s) * s;
        return std::sqrt(sum / double(out.size()));
    }
    std::unique_ptr<plat::AudioDevice> device;
    GameAppSettings settings;
};

TEST_F(VirtualMixerTest, LoweringALineMakesItsOutputQuieter) {
    const double full = Loudness(0);
    // A sine of amplitude 20000 has a root mean square of about 14142; the check also keeps the
    // ratios below from dividing by silence.
    ASSERT_GT(full, 10000.0);
    {
        // Without a device argument the object works on the virtual mixer lines, the same ones the
        // audio device applies to its output.
        CMixerVolume mixer(settings);
        ASSERT_TRUE(mixer.HasLine(0));
        ASSERT_TRUE(mixer.HasLine(2));
        EXPECT_EQ(mixer.GetSavedLevel(0), 255);

        ASSERT_TRUE(mixer.SetSavedLevel(0, 64));
        EXPECT_NEAR(Loudness(0) / full, 64.0 / 255.0, 0.01);
        EXPECT_NEAR(Loudness(2) / full, 1.0, 0.01) << "the CD line is its own";

        settings.bgmPercent = 50;
        ASSERT_TRUE(mixer.SetLevel(2, 255));
        // 50 percent of 255 is cut to 127, hence 127 / 255 and not one half.
        EXPECT_NEAR(Loudness(2) / full, 127.0 / 255.0, 0.01);
        mixer.SetCdMute(1);
        EXPECT_EQ(Loudness(2), 0.0);
        EXPECT_EQ(mixer.GetLevel(2), 0);
    }
    // The CD line is the user's again; the wave-out level stored stays theirs.
    EXPECT_NEAR(Loudness(2) / full, 1.0, 0.001);
    // The destructor puts back the saved level, which SetSavedLevel had replaced with 64.
    EXPECT_NEAR(Loudness(0) / full, 64.0 / 255.0, 0.01);
}

TEST_F(VirtualMixerTest, NoAudioBackendMeansNoMixer) {
    plat::SetAudioBackend(plat::AudioBackend::kNone);
    CMixerVolume mixer(settings);
    // The backend counts when the object is constructed: although it is switched back right away,
    // the object still has no mixer, and the line keeps its full value.
    plat::SetAudioBackend(plat::AudioBackend::kHeadless);
    EXPECT_FALSE(mixer.HasMixer());
    EXPECT_FALSE(mixer.HasLine(0));
    EXPECT_FALSE(mixer.SetLevel(2, 10));
    EXPECT_EQ(plat::MixerLines::Instance().GetValue(2), plat::MixerLines::kMaxValue);
}

}  // namespace
