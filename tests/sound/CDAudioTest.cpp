// The CD player over generated discs: BIN/CUE images of tone tracks, track files
// in the three codecs, and an image standing in for a disc in a drive. The voice
// plays on the headless device; the tests render it in steps and listen.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "io/GameAppSettings.h"
#include "platform/Backend.h"
#include "platform/Clock.h"
#include "platform/Window.h"
#include "platform/WindowSystem.h"
#include "platform/audio/AudioDevice.h"
#include "platform/headless/Headless.h"
#include "sound/BgmStream.h"
#include "sound/CDAudio.h"
#include "sound/DSoundMgr.h"
#include "sound/MixerControl.h"
#include "support/ScratchDir.h"
#include "tools/demo/DemoCd.h"
#include "tools/wave/Wave.h"

namespace {

using cdda::SourceKind;
using tldemo::CdTone;
using tldemo::CdTrack;

// Frequencies in Hz, one for each stretch of sound that a test must tell apart, so a recording
// shows which track or source was playing.
constexpr double kA = 440, kB = 660, kC = 550, kD = 770;

// Share of a window's energy at one frequency (near 1 for that pure tone, near 0
// when it is absent).
double ToneShare(const std::vector<int16_t>& mono, size_t first, size_t count, double hz, uint32_t rate) {
    // A window that is empty or reaches past the recording counts as holding none of the tone.
    if (count == 0 || first + count > mono.size()) return 0;
    const double w = 2 * M_PI * hz / rate, coeff = 2 * std::cos(w);
    // This is the Goertzel recurrence: s1 and s2 carry the last two states of a resonator tuned to
    // the frequency, and energy sums the squares for the comparison at the end.
    double s1 = 0, s2 = 0, energy = 0;
    for (size_t i = first; i < first + count; ++i) {
        const double x = mono[i];
        energy += x * x;
        const double s0 = x + coeff * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    // Pure silence has no energy to share out, and the division below would be zero by zero.
    if (energy == 0) return 0;
    // The numerator is the squared magnitude at the frequency. A sine of amplitude A over N
    // samples gives about (A * N / 2) squared there and A * A * N / 2 as energy; multiplying the
    // energy by N / 2 makes the quotient 1.
    return (s1 * s1 + s2 * s2 - coeff * s1 * s2) / (energy * double(count) / 2);
}

// Plays discs and track files from a scratch game folder through a CCDAudio on a headless device.
// Render appends the left side of the output to heard, and the times given to Share are
// milliseconds from the start of that recording, so tests note HeardMs before an action and
// measure from there. Messages stay queued until TakePosted, and the tests answer them in place of
// the main window.
class CDAudioTest : public ::testing::Test {
protected:
    static constexpr uint32_t kRate = 22050;

    void SetUp() override {
        plat::UseHeadlessBackend();
        plat::headless::Reset();
        plat::SetAudioBackend(plat::AudioBackend::kHeadless);
        folder = scratch.Path() + "/game";
        std::filesystem::create_directories(folder);
        device = plat::AudioDevice::Open(kRate);
        ASSERT_NE(device, nullptr);
        mixer = std::make_unique<CMixerVolume>(settings);
        cd = std::make_unique<CCDAudio>(&window, -1, 2, 17);
        // An empty list keeps drives of the machine that runs the tests from being picked ahead of
        // the generated discs.
        cd->SetDrives({});
        cd->SetGameFolder(folder);
        cd->Attach(mixer.get(), nullptr);
        // No sound manager is attached here, so the test itself tells the player about the output,
        // and also when it goes away.
        cd->OnDeviceOpened(*device);
        // Messages left in the queue by the setup or an earlier test would be counted as notices
        // of this one.
        TakePosted();
    }
    void TearDown() override {
        // The player goes first because it was handed both the mixer and the device.
        cd.reset();
        mixer.reset();
        device.reset();
        TakePosted();
        plat::headless::Reset();
    }

    // Disc: track 1 data, then the audio tracks given.
    void WriteImage(const std::string& name, const std::vector<CdTrack>& audio,
                    const std::string& where = "") {
        // The data track takes number 1, so the first audio track given becomes track 2.
        std::vector<CdTrack> tracks = {{false, {}}};
        tracks.insert(tracks.end(), audio.begin(), audio.end());
        std::string error;
        ASSERT_TRUE(tldemo::WriteCdImage(where.empty() ? folder : where, name, tracks, error)) << error;
    }
    // CD/TRACKnn.<ext>: a WAVE of our own writer, an Ogg from oggenc, a FLAC from libsndfile.
    void WriteTrackFile(int number, const std::string& ext, double hz, uint32_t ms) {
        std::filesystem::create_directories(folder + "/CD");
        char name[32];
        std::snprintf(name, sizeof name, "/CD/TRACK%02d.", number);
        const std::string path = folder + name + ext;
        std::vector<int16_t> mono;
        for (uint32_t i = 0; i < kRate * ms / 1000; ++i)
            mono.push_back(int16_t(std::lround(6000 * std::sin(2 * M_PI * hz * i / kRate))));
        const std::vector<uint8_t> wave = tlwave::PcmWave(mono, kRate);
        if (ext == "flac") {
            SF_INFO info{};
            info.samplerate = kRate;
            info.channels = 1;
            info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
            SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
            ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
            sf_writef_short(f, mono.data(), sf_count_t(mono.size()));
            sf_close(f);
            return;
        }
        // The source for the Ogg encoder is written outside the game folder, where the player does
        // not look for tracks.
        const std::string wavPath = ext == "wav" ? path : scratch.Path() + "/source.wav";
        std::ofstream(wavPath, std::ios::binary)
            .write(reinterpret_cast<const char*>(wave.data()), std::streamsize(wave.size()));
        if (ext == "ogg") {
            const std::string command = "oggenc -Q -q 6 -o '" + path + "' '" + wavPath + "'";
            ASSERT_EQ(std::system(command.c_str()), 0) << command;
        }
    }

    // Renders `ms` of output in steps the voice can keep up with.
    void Render(uint32_t ms) {
        // The steps are 100 ms, 2205 frames at this rate, with a shorter last one when ms is no
        // multiple of 100. After a step the refills must finish, or the next one could play stale
        // data.
        for (uint32_t done = 0; done < ms; done += 100) {
            const uint32_t frames = kRate * std::min<uint32_t>(100, ms - done) / 1000;
            std::vector<int16_t> out(size_t(frames) * 2);
            device->RenderFrames(out.data(), frames);
            for (uint32_t i = 0; i < frames; ++i) heard.push_back(out[2 * size_t(i)]);
            // There is no voice until a play has needed one; the device is rendered all the same,
            // so silence is recorded and the times stay right.
            if (CBgmStream* voice = cd->GetVoice()) {
                ASSERT_TRUE(voice->WaitForRefills(2000));
            }
        }
    }
    double Share(double hz, uint32_t fromMs, uint32_t lengthMs) const {
        return ToneShare(heard, size_t(kRate) * fromMs / 1000, size_t(kRate) * lengthMs / 1000, hz, kRate);
    }
    uint32_t HeardMs() const { return uint32_t(heard.size() * 1000 / kRate); }

    // Empties the whole queue, whatever the message. A test that wants to count two kinds has to
    // keep the vector, since a second call finds nothing.
    std::vector<plat::MSG> TakePosted() {
        std::vector<plat::MSG> posted;
        plat::WindowSystem::Entry entry;
        while (plat::WindowSystem::Get().Take(&entry)) posted.push_back(entry.msg);
        return posted;
    }
    static int Count(const std::vector<plat::MSG>& posted, uint32_t message) {
        int n = 0;
        for (const plat::MSG& m : posted) n += m.message == message ? 1 : 0;
        return n;
    }
    // Renders until the end notice arrives (answering it as the main window
    // does); the number of notices seen.
    int RenderUntilNotice(uint32_t limitMs, uint32_t* atMs = nullptr) {
        int notices = 0;
        // Stops after the step in which a notice came, so the time reported is up to 100 ms late.
        // All messages of that step are looked at, and two notices in it would give 2.
        for (uint32_t t = 0; t < limitMs && notices == 0; t += 100) {
            Render(100);
            for (const plat::MSG& m : TakePosted()) {
                if (m.message != plat::MM_MCINOTIFY) continue;
                EXPECT_EQ(m.wParam, CCDAudio::kNotifySuccessful);
                ++notices;
                if (atMs) *atMs = HeardMs();
                // The answer closes a track that plays once and restarts one that loops; it is
                // given only while the player still counts as playing.
                if (cd->IsPlaying()) cd->OnPlayComplete();
            }
        }
        return notices;
    }
    // Play takes no track of its own and works from what SetTrack stored, so the two have to come
    // in this order.
    void PlayTrack(int track, bool loop = false) {
        cd->SetTrack(track, loop ? 1 : 0);
        cd->Play();
    }

    ScratchDir scratch;
    std::string folder;
    GameAppSettings settings;
    plat::Window window;
    std::unique_ptr<plat::AudioDevice> device;
    std::unique_ptr<CMixerVolume> mixer;
    std::unique_ptr<CCDAudio> cd;
    std::vector<int16_t> heard;
};

// A CUE sheet over a sparse BIN: the lengths are all that is read.
TEST_F(CDAudioTest, TrackLengthsGiveRangesTwoSecondsShort) {
    // For 3:01:40 the play is 181 - 2 = 179 seconds long, which is 2:59, and the 40 frames stay.
    // At exactly two seconds the end becomes 0:00:00, while 0:01:10 is left whole.
    struct Case {
        uint32_t m, s, f;     // the track's length
        uint32_t tm, ts, tf;  // where its play ends
    } cases[] = {
        {3, 1, 40, 2, 59, 40},  // seconds under two borrow a minute
        {0, 1, 10, 0, 1, 10},   // too short to shorten: as it is
        {1, 0, 5, 0, 58, 5},   {0, 2, 0, 0, 0, 0}, {0, 5, 74, 0, 3, 74},
    };
    std::string cue = "FILE \"LONG.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n";
    // Positions count in sectors, 75 to the second. Track 1 fills the first second, so track 2
    // starts at 00:01:00 in the sheet.
    uint32_t at = 75;
    for (size_t i = 0; i < std::size(cases); ++i) {
        char line[80];
        std::snprintf(line, sizeof line, "  TRACK %02zu AUDIO\n    INDEX 01 %02u:%02u:%02u\n", i + 2,
                      at / 75 / 60, at / 75 % 60, at % 75);
        cue += line;
        at += (cases[i].m * 60 + cases[i].s) * 75 + cases[i].f;
    }
    std::ofstream(folder + "/LONG.cue") << cue;
    std::ofstream(folder + "/LONG.bin", std::ios::binary).close();
    // The sheet gives starts but no lengths. A track ends where the next begins, and the last one
    // ends with the file, so the file's size must match the sum of the cases.
    std::filesystem::resize_file(folder + "/LONG.bin", uint64_t{at} * tldemo::kCdSectorBytes);

    cd->SetTrack(99, 0);  // a track the disc lacks: the play fails and forgets it
    cd->Play();
    EXPECT_FALSE(cd->IsPlaying());
    EXPECT_EQ(cd->GetCurrentTrack(), 0);
    EXPECT_FALSE(cd->IsOpen());

    PlayTrack(2);
    ASSERT_TRUE(cd->IsPlaying());
    EXPECT_EQ(cd->GetSourceKind(), SourceKind::kImage);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const int track = int(i + 2);
        // Both start at 1 so that the zeros expected for a missing track further down are seen to
        // be written by the call.
        uint32_t from = 1, to = 1;
        ASSERT_TRUE(cd->GetPlayRange(&from, &to, track));
        // The start is packed with zero minutes, seconds and frames, which leaves just the track
        // number in the low byte.
        EXPECT_EQ(from, uint32_t(track));
        EXPECT_EQ(to, CCDAudio::PackTmsf(track, cases[i].tm, cases[i].ts, cases[i].tf)) << "track " << track;
    }
    uint32_t from = 1, to = 1;
    EXPECT_FALSE(cd->GetPlayRange(&from, &to, 9));
    EXPECT_EQ(from, 0u);
    EXPECT_EQ(to, 0u);
    EXPECT_EQ(CCDAudio::PackTmsf(2, 2, 59, 40), 2u | 2u << 8 | 59u << 16 | 40u << 24);
}

TEST_F(CDAudioTest, PlaysToTwoSecondsBeforeTheEndWithOneNotice) {
    // The tone changes at 3 seconds, exactly where play has to end in a track of 5, so any kB in
    // the recording means that it ran too far.
    WriteImage("DISC", {{true, {{kA, 3000}, {kB, 2000}}}});
    EXPECT_EQ(cd->GetVoice(), nullptr) << "the voice waits for the first disc";
    PlayTrack(2);
    ASSERT_TRUE(cd->IsPlaying());
    ASSERT_NE(cd->GetVoice(), nullptr);
    uint32_t noticeAt = 0;
    EXPECT_EQ(RenderUntilNotice(6000, &noticeAt), 1);
    // The end is heard once the three seconds have played, within half a second.
    EXPECT_GE(noticeAt, 3000u);
    EXPECT_LE(noticeAt, 3700u);
    EXPECT_FALSE(cd->IsPlaying()) << "a track that does not loop closes the device";
    EXPECT_FALSE(cd->IsOpen());
    Render(1500);
    EXPECT_EQ(Count(TakePosted(), plat::MM_MCINOTIFY), 0) << "one notice only";
    EXPECT_GT(Share(kA, 500, 2000), 0.8);
    // The windows start at 2900 ms, just ahead of the cut, and go to the end of the recording,
    // including the part rendered after the notice.
    for (uint32_t t = 2900; t + 200 <= HeardMs(); t += 200) EXPECT_LT(Share(kB, t, 200), 0.02) << t;

    // A notice that arrives after its play was replaced changes nothing.
    PlayTrack(2);
    cd->OnPlayComplete();
    EXPECT_TRUE(cd->IsPlaying());
}

TEST_F(CDAudioTest, LoopingTrackStartsOverAtItsEnd) {
    // Four seconds of track give two seconds of play, kA and then kC; the kB part lies wholly in
    // the two seconds cut off.
    WriteImage("DISC", {{true, {{kA, 1000}, {kC, 1000}, {kB, 2000}}}});
    PlayTrack(2, true);
    EXPECT_EQ(RenderUntilNotice(4000), 1);
    ASSERT_TRUE(cd->IsPlaying());
    const uint32_t again = HeardMs();
    // Hearing kA and then kC again shows that the restart plays the whole range and not just its
    // beginning.
    Render(1800);
    EXPECT_GT(Share(kA, again + 100, 700), 0.6) << "the track started over";
    EXPECT_GT(Share(kC, again + 1100, 600), 0.6);
}

TEST_F(CDAudioTest, PositionsInEveryFormat) {
    // Track 1 is one second of data, so track 2 starts at 00:03:00 on the disc.
    WriteImage("DISC", {{true, {{kA, 5000}}}});
    // The 7 shows that a failed call clears the output instead of leaving it alone.
    uint32_t ms = 7;
    EXPECT_FALSE(cd->GetPosition(0, &ms, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(ms, 0u);
    PlayTrack(2);
    Render(1000);
    ASSERT_TRUE(cd->GetPositionMs(&ms));
    EXPECT_NEAR(double(ms), 1000, 60);
    uint32_t b[4] = {9, 9, 9, 9};
    // Format 2 counts within the track: after one second it gives track 2, minute 0 and then 75
    // frames in all, however they are split into seconds and frames.
    ASSERT_TRUE(cd->GetPosition(2, nullptr, &b[0], &b[1], &b[2], &b[3]));
    EXPECT_EQ(b[0], 2u);
    EXPECT_EQ(b[1], 0u);
    EXPECT_EQ(b[2] * 75 + b[3], 75u) << b[2] << ":" << b[3];
    // Format 1 counts from the start of the disc and names no track. Track 2 starts at 3 seconds
    // and one has played, so 4 * 75 = 300 frames; the fourth value is 0.
    ASSERT_TRUE(cd->GetPosition(1, nullptr, &b[0], &b[1], &b[2], &b[3]));
    EXPECT_EQ(b[0], 0u);
    EXPECT_EQ(b[1] * 75 + b[2], 300u) << b[1] << ":" << b[2];
    EXPECT_EQ(b[3], 0u);
    // 0, 1 and 2 are the formats answered; 3 is refused although the disc is playing.
    EXPECT_FALSE(cd->GetPosition(3, &ms, nullptr, nullptr, nullptr, nullptr));
}

TEST_F(CDAudioTest, PauseHoldsAndResumePlaysOnToTheEndOfTheTrack) {
    WriteImage("DISC", {{true, {{kA, 2000}, {kB, 2000}}}});
    PlayTrack(2);
    Render(1000);
    cd->Pause(1);  // the game went to the background
    EXPECT_FALSE(cd->IsPlaying());
    const uint32_t pausedAt = HeardMs();
    Render(1000);
    cd->Pause(0);  // and came back
    EXPECT_TRUE(cd->IsPlaying());
    uint32_t ms = 0;
    ASSERT_TRUE(cd->GetPositionMs(&ms));
    EXPECT_NEAR(double(ms), 1000, 60) << "the pause held the position";
    // A fresh play of this four-second track ends at 2 seconds. The resumed one goes from 1 second
    // to 4: kA until pausedAt + 2000, counting the second of silence, and then kB for two seconds.
    EXPECT_EQ(RenderUntilNotice(5000), 1);
    EXPECT_LT(Share(kA, pausedAt + 200, 600), 0.05) << "silent while paused";
    EXPECT_GT(Share(kA, pausedAt + 1100, 700), 0.8);
    // The resumed play no longer stops two seconds short.
    EXPECT_GT(Share(kB, pausedAt + 2200, 1500), 0.8);

    // Activation after the track has ended finds the device closed: nothing starts.
    ASSERT_FALSE(cd->IsOpen());
    cd->Pause(0);
    EXPECT_FALSE(cd->IsPlaying());
    const uint32_t after = HeardMs();
    Render(500);
    EXPECT_LT(Share(kA, after, 500) + Share(kB, after, 500), 0.05);
}

TEST_F(CDAudioTest, TheVoiceIsMadeByAPlayAndAPausedPlayOutlivesANewDevice) {
    WriteImage("DISC", {{true, {{kA, 3000}}}});
    EXPECT_EQ(cd->GetVoice(), nullptr) << "nothing is made before a play needs it";
    PlayTrack(2);
    ASSERT_NE(cd->GetVoice(), nullptr);
    Render(500);
    cd->Pause(1);
    // The device goes and comes back while the game is in the background.
    cd->OnDeviceClosing();
    cd->OnDeviceOpened(*device);
    ASSERT_NE(cd->GetVoice(), nullptr) << "an open disc gets its voice on the new output at once";
    EXPECT_FALSE(cd->IsPlaying()) << "a paused play waits for its resume";
    cd->Pause(0);
    ASSERT_TRUE(cd->IsPlaying());
    uint32_t ms = 0;
    ASSERT_TRUE(cd->GetPositionMs(&ms));
    // The position survived the loss of the voice that was playing, so the player must have kept
    // it apart from that voice.
    EXPECT_NEAR(double(ms), 500, 60);
    const uint32_t resumedAt = HeardMs();
    Render(600);
    EXPECT_GT(Share(kA, resumedAt + 100, 400), 0.8);
}

TEST_F(CDAudioTest, AResumeOnTheLastTrackOfTheRangePlaysOnToTheEndOfTheDisc) {
    WriteImage("DISC", {{true, {{kA, 1500}}}, {true, {{kB, 1500}}}, {true, {{kC, 1500}}}});  // tracks 2..4
    // Tracks 2 and 3 form the range, while the disc goes on to track 4, so the end of the range
    // and the end of the disc are different places.
    cd->SetTrackRange(2, 3);
    // Track 2 is not the last of the range: its resume stops where track 3 starts.
    PlayTrack(2);
    Render(500);
    cd->Pause(1);
    cd->Pause(0);
    // Half a second has played, so one second of track 2 is left. From at + 1100 on, the windows
    // lie past its end, where track 3 would be heard if the play ran on.
    uint32_t at = HeardMs();
    EXPECT_EQ(RenderUntilNotice(3000), 1);
    for (uint32_t t = at + 1100; t + 200 <= HeardMs(); t += 200) EXPECT_LT(Share(kB, t, 200), 0.05) << t;

    // Track 3 is: its resume goes on through track 4 to the end of the disc.
    PlayTrack(3);
    Render(500);
    cd->Pause(1);
    cd->Pause(0);
    at = HeardMs();
    // One second of track 3 is left, so these 1500 ms reach half a second into track 4. That is
    // why the position below reads track 4 with zero minutes and seconds, and one more second
    // brings the notice.
    Render(1500);
    uint32_t b[4] = {};
    ASSERT_TRUE(cd->GetPosition(2, nullptr, &b[0], &b[1], &b[2], &b[3]));
    EXPECT_EQ(b[0], 4u) << "the position names the track now playing";
    EXPECT_EQ(b[1], 0u);
    EXPECT_EQ(b[2], 0u);
    EXPECT_EQ(RenderUntilNotice(2000), 1);
    EXPECT_GT(Share(kB, at + 200, 600), 0.8);
    EXPECT_GT(Share(kC, at + 1200, 1000), 0.8);
}

TEST_F(CDAudioTest, AnEndMissedDuringAPauseIsToldAgainOnTheResume) {
    WriteImage("DISC", {{true, {{kA, 2500}}}});
    PlayTrack(2, true);
    int notices = 0;
    // The track is 2.5 seconds long, so its play ends after half a second. RenderUntilNotice is
    // not used because it would answer the notice, and this test needs it unanswered.
    for (int i = 0; i < 20 && notices == 0; ++i) {
        Render(100);
        notices = Count(TakePosted(), plat::MM_MCINOTIFY);
    }
    ASSERT_EQ(notices, 1);
    cd->Pause(1);  // the window loses the focus before it answers: the notice is dropped
    cd->Pause(0);
    // Nothing is rendered between the resume and this check, so the notice has to be posted by the
    // resume itself.
    const std::vector<plat::MSG> posted = TakePosted();
    ASSERT_EQ(Count(posted, plat::MM_MCINOTIFY), 1);
    cd->OnPlayComplete();
    const uint32_t again = HeardMs();
    Render(600);
    EXPECT_GT(Share(kA, again + 100, 400), 0.8) << "the loop went on";
}

TEST_F(CDAudioTest, ClosingAPausedTrackKeepsItFromComingBack) {
    WriteImage("DISC", {{true, {{kA, 4000}}}});
    PlayTrack(2);
    Render(500);
    cd->Pause(1);
    cd->Close();  // the script stops the music while the game is in the background
    EXPECT_FALSE(cd->IsOpen());
    // Closing has to forget the paused position as well; otherwise this resume would bring back
    // music that was already stopped.
    cd->Pause(0);
    EXPECT_FALSE(cd->IsPlaying());
    const uint32_t after = HeardMs();
    Render(600);
    EXPECT_LT(Share(kA, after + 100, 500), 0.05);
}

TEST_F(CDAudioTest, TheVoicePlaysThroughTheCdLine) {
    WriteImage("DISC", {{true, {{kA, 5000}}}});
    PlayTrack(2);
    // Root mean square of the recording from the given time to its end, so it has to be called
    // before anything further is rendered.
    const auto loudness = [&](uint32_t from) {
        double sum = 0;
        const size_t first = size_t(kRate) * from / 1000;
        for (size_t i = first; i < heard.size(); ++i) sum += double(heard[i]) * heard[i];
        return std::sqrt(sum / double(heard.size() - first));
    };
    // The first two steps set the lines against each other: full CD with silent wave output must
    // be heard, and silent CD with full wave output must not. Together they show which line the
    // voice obeys.
    struct Step {
        uint8_t cdLevel, waveLevel;
        bool heard;
    } steps[] = {{255, 0, true}, {0, 255, false}, {255, 255, true}};
    for (const Step& s : steps) {
        mixer->SetLevel(CCDAudio::kMixerCdLine, s.cdLevel);
        // The wave line is set at the mixer itself, with the level converted from 0 to 255 to the
        // line's own range.
        plat::MixerLines::Instance().SetValue(
            plat::MixerLines::kWaveOut,
            CMixerVolume::LevelToValue(s.waveLevel, 0, plat::MixerLines::kMaxValue));
        // Measuring starts 50 ms after this point, so the very first samples after the level
        // change do not count.
        const uint32_t at = HeardMs();
        Render(300);
        if (s.heard)
            EXPECT_GT(loudness(at + 50), 3000.0) << int(s.cdLevel);
        else
            EXPECT_LT(loudness(at + 50), 1.0);
    }
}

TEST_F(CDAudioTest, FadeOutStepsTheCdLineAndPostsItsEndOnce) {
    WriteImage("DISC", {{true, {{kA, 5000}}}});
    ASSERT_TRUE(mixer->SetLevel(CCDAudio::kMixerCdLine, 200));
    EXPECT_FALSE(cd->FadeOut(1000)) << "nothing plays";
    PlayTrack(2);
    EXPECT_FALSE(cd->FadeIn(500)) << "a fade-in while playing changes nothing";
    EXPECT_FALSE(cd->IsFading());
    ASSERT_TRUE(cd->FadeOut(2000));
    // The first tick only sets the start time, so the level is still 200. At 11000 half of the
    // 2000 ms has passed and it is 100; 12500 lies past the end at 12000, so it is 0.
    cd->FadeTick(10000);
    EXPECT_EQ(mixer->GetLevel(CCDAudio::kMixerCdLine), 200);
    cd->FadeTick(11000);
    EXPECT_EQ(mixer->GetLevel(CCDAudio::kMixerCdLine), 100);
    cd->FadeTick(12500);
    EXPECT_EQ(mixer->GetLevel(CCDAudio::kMixerCdLine), 0);
    EXPECT_EQ(Count(TakePosted(), CCDAudio::kFadeDoneMessage), 0);
    // The tick that reached 0 posted nothing. Four more follow, at 12600 to 12900, and exactly one
    // message must come from them.
    for (uint32_t t = 12600; t < 13000; t += 100) cd->FadeTick(t);
    EXPECT_EQ(Count(TakePosted(), CCDAudio::kFadeDoneMessage), 1);
    EXPECT_FALSE(cd->IsFading());
    EXPECT_TRUE(cd->IsPlaying()) << "the window closes the player on the message";
    const plat::ManualClock clock(50000);
    cd->Close();
    EXPECT_FALSE(cd->IsOpen());
    EXPECT_EQ(clock.Now(), 50000u) << "closing after the fade does not hold up the window's thread";
}

TEST_F(CDAudioTest, FadesStartFromTheLevelAskedNotTheScaledOne) {
    // With the music at half, the CD line carries half of the asked level; a fade
    // continues from what was asked rather than halving it a second time.
    WriteImage("DISC", {{true, {{kA, 5000}}}});
    // The setting scales what is written to the line: asked for 200 at 50 percent, the line holds
    // 100.
    settings.bgmPercent = 50;
    mixer->SetLevel(CCDAudio::kMixerCdLine, 200);
    EXPECT_EQ(mixer->GetLevel(CCDAudio::kMixerCdLine), 100);
    PlayTrack(2);
    ASSERT_TRUE(cd->FadeOut(2000));
    cd->FadeTick(0);
    EXPECT_EQ(mixer->GetLevel(CCDAudio::kMixerCdLine), 100);
    // Halfway down from the asked 200 is 100, which the setting turns into 50. A fade that began
    // at the line's own 100 would arrive at 25 here.
    cd->FadeTick(1000);
    EXPECT_EQ(mixer->GetLevel(CCDAudio::kMixerCdLine), 50);
}

TEST_F(CDAudioTest, FadeInRisesToTheLevelFromBeforeThePlay) {
    WriteImage("DISC", {{true, {{kA, 5000}}}});
    mixer->SetLevel(CCDAudio::kMixerCdLine, 240);
    // The call notes the level to return to, so it must come before the level is set to 0. The
    // fade itself waits for the play.
    ASSERT_TRUE(cd->FadeIn(1000));
    mixer->SetLevel(CCDAudio::kMixerCdLine, 0);  // as the music opcodes do
    PlayTrack(2);
    EXPECT_TRUE(cd->IsFading());
    // Again the first tick marks the start. 500 ms later half of 240 is reached, and at 1500 the
    // full level; the extra tick at 1520 lets the fade finish. No message is posted, unlike at the
    // end of a fade-out.
    cd->FadeTick(500);
    cd->FadeTick(1000);
    EXPECT_EQ(mixer->GetLevel(CCDAudio::kMixerCdLine), 120);
    cd->FadeTick(1500);
    cd->FadeTick(1520);
    EXPECT_EQ(mixer->GetLevel(CCDAudio::kMixerCdLine), 240);
    EXPECT_FALSE(cd->IsFading());
    EXPECT_EQ(Count(TakePosted(), CCDAudio::kFadeDoneMessage), 0);
}

TEST_F(CDAudioTest, WithoutACdLineAFadeOutClosesAtOnce) {
    WriteImage("DISC", {{true, {{kA, 5000}}}});
    // Without a mixer there is no line to fade. The output is announced once more after the new
    // attachment.
    cd->Attach(nullptr, nullptr);
    cd->OnDeviceOpened(*device);
    PlayTrack(2);
    ASSERT_TRUE(cd->IsPlaying());
    EXPECT_TRUE(cd->FadeOut(1000));
    EXPECT_FALSE(cd->IsOpen());
    // The fade-in is accepted even without a line, yet leaves no fade running.
    EXPECT_TRUE(cd->FadeIn(1000));
    EXPECT_FALSE(cd->IsFading());
}

TEST_F(CDAudioTest, SourcesAreTriedInOrder) {
    // A drive holding a disc, an image in the game folder, track files: in that order.
    const std::string driveFolder = scratch.Path() + "/drive";
    std::filesystem::create_directories(driveFolder);
    WriteImage("INDRIVE", {{true, {{kD, 3000}}}}, driveFolder);
    WriteImage("GAME", {{true, {{kA, 3000}}}});
    WriteTrackFile(2, "wav", kB, 3000);
    // The sources carry different tones, so the sound is checked as well as the reported kind. The
    // drive that does not exist must be passed over for the next in the list, and when it is
    // alone, for the image.
    struct Step {
        std::vector<std::string> drives;
        const char* remove;  // taken away before the step
        SourceKind kind;
        double hz;
    } steps[] = {
        {{"/nonexistent/drive", driveFolder + "/INDRIVE.cue"}, nullptr, SourceKind::kDrive, kD},
        {{"/nonexistent/drive"}, nullptr, SourceKind::kImage, kA},
        {{}, "GAME.cue", SourceKind::kTrackFiles, kB},
    };
    for (const Step& step : steps) {
        // Taking away the sheet is enough: without it the image that stays in the folder is not
        // found as a disc.
        if (step.remove) std::filesystem::remove(folder + "/" + step.remove);
        cd->SetDrives(step.drives);
        PlayTrack(2);
        ASSERT_TRUE(cd->IsPlaying());
        EXPECT_EQ(cd->GetSourceKind(), step.kind);
        const uint32_t at = HeardMs();
        Render(800);
        EXPECT_GT(Share(step.hz, at + 200, 500), 0.8) << int(step.kind);
        // The player is closed between steps so that the next play has to look for its source
        // again.
        cd->Close();
    }
}

TEST_F(CDAudioTest, TrackFilesPlayInEachCodec) {
    WriteTrackFile(2, "wav", kA, 3000);
    WriteTrackFile(3, "ogg", kB, 3000);
    WriteTrackFile(4, "flac", kC, 3000);
    const struct {
        int track;
        double hz;
    } tracks[] = {{2, kA}, {3, kB}, {4, kC}};
    for (const auto& t : tracks) {
        PlayTrack(t.track);
        ASSERT_TRUE(cd->IsPlaying()) << t.track;
        uint32_t from = 0, to = 0;
        ASSERT_TRUE(cd->GetPlayRange(&from, &to, t.track));
        // Three seconds of file less two leave one second of play, the same rule as for an image.
        EXPECT_EQ(to, CCDAudio::PackTmsf(t.track, 0, 1, 0));
        const uint32_t at = HeardMs();
        EXPECT_EQ(RenderUntilNotice(2500), 1);
        EXPECT_GT(Share(t.hz, at + 200, 600), 0.8) << t.track;
    }
    // Resumed on the last track of the range, the files play on one after the other.
    cd->SetTrackRange(2, 3);
    // After 300 ms, 2.7 seconds of track 3 are left, then come the 3 seconds of track 4. The
    // window from at + 3000 therefore lies wholly in the second file, and the end comes at about
    // 5.7 seconds.
    PlayTrack(3);
    Render(300);
    cd->Pause(1);
    cd->Pause(0);
    const uint32_t at = HeardMs();
    EXPECT_EQ(RenderUntilNotice(8000), 1);
    EXPECT_GT(Share(kB, at + 200, 1500), 0.8);
    EXPECT_GT(Share(kC, at + 3000, 2000), 0.8);
}

TEST_F(CDAudioTest, WithoutASourceNothingPlays) {
    // The cases build on each other in one folder: the second adds a track file that does not
    // decode and a sheet whose BIN does not exist, and must end just like the empty folder.
    struct Case {
        const char* what;
        void (*prepare)(const std::string& folder);
    } cases[] = {
        {"nothing at all", [](const std::string&) {}},
        {"an empty CD folder and a broken sheet",
         [](const std::string& f) {
             std::filesystem::create_directories(f + "/CD");
             std::ofstream(f + "/CD/TRACK02.ogg") << "not a sound";
             std::ofstream(f + "/BROKEN.cue") << "FILE \"MISSING.bin\" BINARY\n  TRACK 01 AUDIO\n";
         }},
    };
    for (const Case& c : cases) {
        c.prepare(folder);
        PlayTrack(2);
        EXPECT_FALSE(cd->IsPlaying()) << c.what;
        EXPECT_EQ(cd->GetVoice(), nullptr) << c.what << ": no disc, no voice on the output";
        EXPECT_FALSE(cd->IsOpen()) << c.what;
        EXPECT_EQ(cd->GetSourceKind(), SourceKind::kNone);
        uint32_t ms = 5;
        // With no disc open the calls report failure or do nothing, and a resume has no play to
        // bring back.
        EXPECT_FALSE(cd->GetPositionMs(&ms));
        EXPECT_FALSE(cd->FadeOut(100));
        cd->Pause(0);
        EXPECT_FALSE(cd->IsPlaying());
    }
    // A data track does not play either.
    WriteImage("DISC", {{true, {{kA, 3000}}}});
    // The disc now opens, so the refusal comes from the track being data. The track is forgotten
    // as when it is missing, and no notice is posted for a play that never began.
    PlayTrack(1);
    EXPECT_FALSE(cd->IsPlaying());
    EXPECT_EQ(cd->GetCurrentTrack(), 0);
    EXPECT_EQ(Count(TakePosted(), plat::MM_MCINOTIFY), 0);
}

TEST_F(CDAudioTest, WithoutAnOutputThereIsNoDevice) {
    WriteImage("DISC", {{true, {{kA, 3000}}}});
    // The disc can be read, but the output is gone, and a play without one has to fail rather than
    // wait for it.
    cd->OnDeviceClosing();
    PlayTrack(2);
    EXPECT_FALSE(cd->IsPlaying());
}

TEST_F(CDAudioTest, ARateChangeKeepsTheVoiceWhereItWas) {
    WriteImage("DISC", {{true, {{kA, 1500}, {kC, 3500}}}});
    // The fixture's player is tied to the fixture's device. This test needs one attached to a
    // sound manager, which tells it itself when the output closes and opens.
    cd.reset();
    CDSoundMgr sound(settings);
    ASSERT_EQ(sound.Init(nullptr, 0), 0);
    cd = std::make_unique<CCDAudio>(&window, -1, 2, 17);
    cd->SetDrives({});
    cd->SetGameFolder(folder);
    cd->Attach(mixer.get(), &sound);
    PlayTrack(2);
    ASSERT_TRUE(cd->IsPlaying());
    // The fixture's Render is bound to its own device and rate, so this one takes the manager's
    // current device and asks for its rate in each step.
    auto render = [&](uint32_t ms, plat::AudioDevice* dev) {
        for (uint32_t done = 0; done < ms; done += 100) {
            const uint32_t rate = dev->OutputRate(), frames = rate * 100 / 1000;
            std::vector<int16_t> out(size_t(frames) * 2);
            dev->RenderFrames(out.data(), frames);
            ASSERT_TRUE(cd->GetVoice()->WaitForRefills(2000));
            // The recording stays at 22050 Hz: at 44100 a step has 4410 frames and every second
            // one is kept, so Share and the times in milliseconds hold across the change.
            if (rate == kRate)
                for (uint32_t i = 0; i < frames; ++i) heard.push_back(out[2 * size_t(i)]);
            else
                for (uint32_t i = 0; i < frames; i += 2) heard.push_back(out[2 * size_t(i)]);
        }
    };
    render(1000, sound.GetDevice());
    // As the sample-rate opcode does: the device goes and comes back at 44.1 kHz.
    sound.Release();
    // Unlike a pause, losing the output leaves the player counting as playing, and the music goes
    // on by itself once there is a device again.
    EXPECT_TRUE(cd->IsPlaying());
    ASSERT_EQ(sound.Init(nullptr, 1), 0);
    ASSERT_NE(cd->GetVoice(), nullptr);
    EXPECT_TRUE(cd->IsPlaying());
    uint32_t ms = 0;
    ASSERT_TRUE(cd->GetPositionMs(&ms));
    EXPECT_NEAR(double(ms), 1000, 60);
    render(1500, sound.GetDevice());
    // The change falls at 1000 ms, inside the kA part. kA has to go on until 1500 ms and kC to
    // follow, so a restart, a skip or a gap would put the wrong sound into one of these windows.
    EXPECT_GT(Share(kA, 100, 800), 0.8);
    EXPECT_GT(Share(kA, 1000, 400), 0.8) << "the piece went on from where it was";
    EXPECT_GT(Share(kC, 1600, 800), 0.8);
    ASSERT_TRUE(cd->GetPositionMs(&ms));
    EXPECT_NEAR(double(ms), 2500, 80);
    // The manager goes before the player, as in the main window.
}

}  // namespace
