/*
 * Feeds CBgmStream wave and Ogg files from a scratch folder and checks what a headless 22050 Hz
 * device renders, sample for sample where the material is known. The stream gets its parts through
 * the open and close callbacks below, which share a count of open handles that must be back at
 * zero after a test. A test calls Create, Open and Play in that order, then renders in steps,
 * since the refills run beside the rendering. Fades follow a manual clock, while the waits for the
 * fade thread are bounded by real time.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "SoundFixture.h"
#include "platform/Clock.h"
#include "sound/BgmStream.h"

using namespace soundtest;
using plat::MakePcmFormat;

namespace {

// The entries live in files of the test folder; a name "x@N" means the entry is
// the file x placed N bytes into its archive (the file "x.pack").
std::string g_dir;
int g_openHandles = 0;

// An absent name counts as success and leaves the handle as it was, which is how a piece without
// an intro passes. Otherwise the whole file becomes the part's range, with the end one past its
// last byte.
bool OpenPart(BgmPartRequest* r) {
    if (!r->name || !*r->name) return true;
    const int fd = open((g_dir + "/" + r->name).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    ++g_openHandles;
    r->handle = fd;
    struct stat st {};
    fstat(fd, &st);
    r->start = 0;
    r->end = static_cast<uint64_t>(st.st_size);
    return true;
}

// The loop part is the required one: without its name the open is refused before any file is
// touched, while the intro's name may be missing.
plat::BOOL TestOpen(BgmPartRequest* intro, BgmPartRequest* loop) {
    if (!loop->name || !*loop->name) return plat::FALSE;
    return OpenPart(intro) && OpenPart(loop) ? plat::TRUE : plat::FALSE;
}

// The loop part sits inside a bigger file, with loud garbage after it.
plat::BOOL TestOpenEmbedded(BgmPartRequest* intro, BgmPartRequest* loop) {
    // A file of 64 + W + 64 bytes opens as the range 0 to W + 128, and the lines below narrow it
    // to 64 to W + 64, just the wave. Reading past either edge would bring the filler into the
    // output.
    if (!TestOpen(intro, loop)) return plat::FALSE;
    loop->start = 64;
    loop->end -= 64;
    return plat::TRUE;
}

void TestClose(int intro, int loop) {
    for (int fd : {intro, loop}) {
        // A negative handle stands for a part that was not opened, so it must be neither closed
        // nor counted.
        if (fd >= 0) {
            close(fd);
            --g_openHandles;
        }
    }
}

// The magnitude runs from 1 to 30000 and starts over, so no sample is 0 and a lost or repeated
// frame shows as a wrong value. The sign tells the parts apart: frame 0 is -1 in an intro and 1 in
// a loop.
std::vector<int16_t> Ramp(int frames, int sign) {
    std::vector<int16_t> s(frames);
    for (int i = 0; i < frames; ++i) s[i] = static_cast<int16_t>(sign * (i % 30000 + 1));
    return s;
}

class BgmStreamTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::SetAudioBackend(plat::AudioBackend::kHeadless);
        device = plat::AudioDevice::Open(22050);
        g_dir = dir.File("");
        g_openHandles = 0;
    }
    void TearDown() override {
        // The stream goes first because its destruction has to give back the parts it still holds
        // before the count is read.
        stream.reset();
        EXPECT_EQ(g_openHandles, 0) << "every opened part was closed";
    }

    void Create(BgmOpenCallback open = TestOpen) {
        stream = std::make_unique<CBgmStream>();
        ASSERT_TRUE(stream->Create(device.get(), 22050, 2, 16, open, TestClose, 1));
    }

    void WriteWave(const std::string& name, const std::vector<int16_t>& mono) {
        dir.Write(name, PcmWav(MakePcmFormat(1, 22050, 16), Samples16(mono)));
    }

    // Renders in steps shorter than a quarter, letting the refills catch up;
    // answers the left side.
    std::vector<int16_t> RenderMono(uint32_t frames) {
        std::vector<int16_t> left;
        while (frames > 0) {
            // 11025 frames are half a second at this rate. Longer steps could run past the
            // quarters already filled, and the samples would then depend on thread timing.
            const uint32_t step = std::min<uint32_t>(frames, 11025);
            const auto out = Render(*device, step);
            for (size_t i = 0; i < out.size(); i += 2) left.push_back(out[i]);
            EXPECT_TRUE(stream->WaitForRefills(5000));
            frames -= step;
        }
        return left;
    }

    ScratchDir dir;
    std::unique_ptr<plat::AudioDevice> device;
    std::unique_ptr<CBgmStream> stream;
};

TEST(FadeCurveTest, FixedEndsAndTheLogarithmBetween) {
    const auto& c = CBgmStream::FadeCurve();
    // Between the fixed ends the curve is close to 1000 * ln(i / 500): entry 250 gives 1000 *
    // ln(0.5) = -693 and entry 100 gives -1609. Rows near the ends differ from that by a few
    // units, so the formula alone does not reproduce them.
    const std::pair<int, int32_t> rows[] = {{0, -10000}, {1, -6224},   {2, -5526},  {3, -5115},
                                            {10, -3912}, {100, -1609}, {249, -697}, {250, -693},
                                            {400, -223}, {497, -6},    {498, -3},   {499, 0}};
    for (const auto& [i, v] : rows) EXPECT_EQ(c[i], v) << i;
}

TEST_F(BgmStreamTest, IntroThenLoopIsGaplessAcrossQuartersAndStaysInsideTheEntry) {
    const auto intro = Ramp(30000, -1);
    const auto loop = Ramp(50000, 1);
    WriteWave("intro.wav", intro);
    // The loop entry: 64 bytes of another entry before it, loud garbage after it.
    std::vector<uint8_t> pack(64, 0x7F);
    const auto loopWav = PcmWav(MakePcmFormat(1, 22050, 16), Samples16(loop));
    pack.insert(pack.end(), loopWav.begin(), loopWav.end());
    pack.insert(pack.end(), 64, 0x7F);
    dir.Write("loop.wav", pack);
    Create(TestOpenEmbedded);
    // Volume 0 is the top of a scale that reaches down to -10000. It leaves the samples unchanged,
    // which the exact comparison below depends on.
    stream->SetMasterVolume(0);
    ASSERT_TRUE(stream->Open("intro.wav", "loop.wav"));
    stream->Play(0, 1);
    const auto out = RenderMono(30000 + 3 * 50000);
    std::vector<int16_t> expected = intro;
    for (int k = 0; k < 3; ++k) expected.insert(expected.end(), loop.begin(), loop.end());
    ASSERT_EQ(out.size(), expected.size());
    for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], expected[i]) << "frame " << i;
    EXPECT_TRUE(stream->IsPlaying());
    // The position counts all frames played and does not fall back when the loop starts over:
    // 180000 frames * 1000 / 22050 = 8163 ms.
    EXPECT_EQ(stream->GetPositionMs(), (30000u + 150000u) * 1000 / 22050);
}

TEST_F(BgmStreamTest, LoopOffEndsInSilenceAndStops) {
    const auto piece = Ramp(30000, 1);
    WriteWave("once.wav", piece);
    Create();
    ASSERT_TRUE(stream->Open(nullptr, "once.wav"));
    stream->Play(0, 0);
    // Four seconds, 88200 frames, for a piece of 30000: long enough for the trailing silence to
    // pass through the buffer, so that the stop itself can be seen.
    const auto out = RenderMono(44100 * 2);
    EXPECT_TRUE(std::equal(piece.begin(), piece.end(), out.begin()));
    EXPECT_TRUE(std::all_of(out.begin() + 30000, out.end(), [](int16_t s) { return s == 0; }));
    EXPECT_FALSE(stream->IsPlaying()) << "the buffer stops once the end has played";
}

TEST_F(BgmStreamTest, ALoopShorterThanAQuarterRepeatsWithoutGaps) {
    const auto loop = Ramp(7000, 1);
    WriteWave("short.wav", loop);
    Create();
    ASSERT_TRUE(stream->Open(nullptr, "short.wav"));
    stream->Play(0, 1);
    // 132300 frames are 18 whole passes of 7000 and 6300 frames more. A quarter is longer than the
    // loop, so a single refill has to go back to the loop's start at least once.
    const auto out = RenderMono(44100 * 3);
    for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], loop[i % loop.size()]) << "frame " << i;
}

TEST_F(BgmStreamTest, RefusesWhatItCannotStream) {
    const auto f = MakePcmFormat(1, 22050, 16);
    // Extra chunks push the "data" header past byte 48.
    dir.Write("late.wav",
              Riff({{"fmt ", FormatBody(f)}, {"LIST", std::vector<uint8_t>(4, 1)}, {"data", {0, 0}}}));
    dir.Write("ok.wav", Riff({{"fmt ", FormatBody(f)}, {"data", {0, 0}}}));
    plat::WAVEFORMATEX adpcm = f;
    // The tag is the one field changed from the accepted format, so the refusal can come from
    // nothing else.
    adpcm.wFormatTag = 0x0011;
    dir.Write("adpcm.wav", Riff({{"fmt ", FormatBody(adpcm)}, {"data", {0, 0}}}));
    dir.Write("noise.bin", std::vector<uint8_t>(100, 3));
    Create();
    EXPECT_FALSE(stream->Open(nullptr, "late.wav"));
    EXPECT_FALSE(stream->Open(nullptr, "adpcm.wav")) << "only PCM streams";
    EXPECT_FALSE(stream->Open(nullptr, "noise.bin"));
    EXPECT_FALSE(stream->Open(nullptr, "missing.wav"));
    EXPECT_FALSE(stream->Open("missing.wav", "ok.wav")) << "the opened loop part is closed again";
    // The same stream accepts a good file after the refusals. This piece is never played, so its
    // handle is given back by the stream's destruction in TearDown.
    EXPECT_TRUE(stream->Open(nullptr, "ok.wav"));
}

TEST_F(BgmStreamTest, CrossFadeFollowsTheCurve) {
    WriteWave("a.wav", std::vector<int16_t>(22050, 1000));
    WriteWave("b.wav", std::vector<int16_t>(22050, 2000));
    struct Case {
        int32_t master;
        int32_t halfWay;
    };
    // One second into a two-second fade the curve index is 1000 * 499 / 2000 = 249, which holds
    // -697. With a master of -1000 the curve is squeezed into -10000 to -1000: (10000 - 697) *
    // 9000 / 10000 = 8372, and 8372 - 10000 = -1628.
    for (const Case& c : {Case{0, -697}, Case{-1000, -1628}}) {
        plat::ManualClock clock(10000);
        Create();
        stream->SetMasterVolume(c.master);
        ASSERT_TRUE(stream->Open(nullptr, "a.wav"));
        stream->Play(0, 1);
        const uint8_t first = stream->GetCurrentIndex();
        EXPECT_EQ(stream->GetChannelVolume(first), c.master);
        // Opening while the first piece plays puts the new one on another channel, so both can
        // sound during the fade. The first keeps its handle until the fade is over.
        ASSERT_TRUE(stream->Open(nullptr, "b.wav"));
        stream->Play(2000, 1);
        const uint8_t second = stream->GetCurrentIndex();
        ASSERT_NE(first, second);
        clock.Advance(1000);
        // The fade thread steps every 40 ms; the manual clock holds still.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // Volumes change on the fade thread, so the test polls. The deadline is in real time and
        // shared with the second wait below; when it runs out, the checks after the loop fail
        // instead of the test hanging.
        while (stream->GetChannelVolume(second) != c.halfWay && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_EQ(stream->GetChannelVolume(second), c.halfWay) << c.master;
        EXPECT_EQ(stream->GetChannelVolume(first), c.halfWay) << "the old piece falls from its start volume";
        clock.Advance(1000);
        while (stream->GetFadeMode() != CBgmStream::kFadeNone && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_EQ(stream->GetChannelVolume(second), c.master);
        EXPECT_EQ(g_openHandles, 1) << "the old piece was closed at the end of the fade";
        // The stream must go before the manual clock leaves its scope at the end of this pass,
        // because the fade thread works by that clock.
        stream.reset();
    }
}

// The fade thread times its steps on the steady clock; a game clock that runs
// ahead of it gets each step it is due when it asks, so a fade-out keeps to the
// game's time however fast that time goes.
TEST_F(BgmStreamTest, FadeOutStepsKeepToAClockRunningAhead) {
    WriteWave("a.wav", std::vector<int16_t>(22050, 1000));
    plat::ManualClock clock(10000);
    Create();
    ASSERT_TRUE(stream->Open(nullptr, "a.wav"));
    stream->Play(0, 1);
    const uint8_t channel = stream->GetCurrentIndex();
    stream->Stop(300);
    const auto& curve = CBgmStream::FadeCurve();
    // Seven steps fall inside the fade, at 40 to 280 ms. The index falls with the time left: at 40
    // ms it is (300 - 40) * 499 / 300 = 432.
    for (uint32_t elapsed = 40; elapsed < 300; elapsed += 40) {
        clock.Advance(40);
        ASSERT_TRUE(stream->WaitForFadeStep(5000));
        EXPECT_EQ(stream->GetChannelVolume(channel), curve[(300 - elapsed) * 499 / 300]) << "at " << elapsed;
        // A wait of zero succeeds when nothing is outstanding, so this shows that one advance of
        // 40 ms led to one step and left none behind.
        EXPECT_TRUE(stream->WaitForFadeStep(0)) << "no step is due before the next 40 ms";
    }
    // This brings the elapsed time to 320 ms, past the 300 asked, so the step ends the fade and
    // closes the piece instead of setting a volume from the curve.
    clock.Advance(40);
    ASSERT_TRUE(stream->WaitForFadeStep(5000)) << "the step that ends the fade";
    EXPECT_EQ(stream->GetFadeMode(), CBgmStream::kFadeNone);
    EXPECT_FALSE(stream->IsPlaying());
    EXPECT_EQ(g_openHandles, 0) << "the faded piece was closed";
    EXPECT_EQ(RenderMono(2205).back(), 0);
}

TEST_F(BgmStreamTest, PlayWithoutANewOpenKeepsThePieceInCharge) {
    WriteWave("a.wav", std::vector<int16_t>(22050, 1000));
    Create();
    ASSERT_TRUE(stream->Open(nullptr, "a.wav"));
    stream->Play(0, 1);
    const uint8_t index = stream->GetCurrentIndex();
    // A channel change belongs to a newly opened piece. With none waiting, the second Play has to
    // stay on the channel that already holds the piece.
    stream->Play(0, 1);
    EXPECT_EQ(stream->GetCurrentIndex(), index);
    EXPECT_TRUE(stream->IsPlaying());
    stream->SetMute(1);
    EXPECT_EQ(RenderMono(10).back(), 0);
    stream->SetMute(0);
    stream->SetMasterVolume(0);
    // Each sample of the piece is 1000, so the last one rendered is the same wherever the play
    // stands, and an exact match also shows that muting left no attenuation behind.
    EXPECT_EQ(RenderMono(10).back(), 1000);
    // A stop without a fade closes the piece within the call, so the handle count can be read
    // straight away.
    stream->Stop(0);
    EXPECT_FALSE(stream->IsPlaying());
    EXPECT_EQ(g_openHandles, 0);
}

TEST_F(BgmStreamTest, OggIntroAndLoopMatchAnIndependentDecoder) {
    ASSERT_TRUE(RunQuiet("sox -n -r 22050 -c 2 -b 16 " + dir.File("i.wav") + " synth 1.3 sine 440"));
    ASSERT_TRUE(RunQuiet("sox -n -r 22050 -c 2 -b 16 " + dir.File("l.wav") + " synth 1.7 sine 660"));
    for (const char* n : {"i", "l"}) {
        // Vorbis is lossy, so the generated waves cannot serve as the expected samples. The files
        // are decoded again with oggdec, and its output is what the stream has to match.
        ASSERT_TRUE(RunQuiet("oggenc -Q -o " + dir.File(std::string(n) + ".ogg") + " " +
                             dir.File(std::string(n) + ".wav")));
        ASSERT_TRUE(RunQuiet("oggdec -Q -o " + dir.File(std::string(n) + "d.wav") + " " +
                             dir.File(std::string(n) + ".ogg")));
    }
    auto left = [&](const std::string& name) {
        const auto wav = dir.Read(name);
        std::vector<int16_t> l;
        // The samples start after a 44-byte header, four bytes to a stereo frame with the left
        // side first and the low byte first. The bound i + 3 leaves out an incomplete frame at the
        // end.
        for (size_t i = 44; i + 3 < wav.size(); i += 4)
            l.push_back(static_cast<int16_t>(wav[i] | (wav[i + 1] << 8)));
        return l;
    };
    const auto intro = left("id.wav"), loop = left("ld.wav");
    std::vector<int16_t> expected = intro;
    for (int k = 0; k < 3; ++k) expected.insert(expected.end(), loop.begin(), loop.end());
    Create();
    stream->SetMasterVolume(0);
    ASSERT_TRUE(stream->Open("i.ogg", "l.ogg"));
    stream->Play(0, 1);
    const auto out = RenderMono(static_cast<uint32_t>(expected.size()));
    ASSERT_EQ(out.size(), expected.size());
    for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], expected[i]) << "frame " << i;
}

}  // namespace
