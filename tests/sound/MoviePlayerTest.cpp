// The movie player on movies made at test time: pictures at the video rectangle
// at the times the clock says, the movie's tone on the headless audio device,
// the end event, pause and resume, the files it refuses and damaged files.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "platform/Backend.h"
#include "platform/Clock.h"
#include "platform/TextCodec.h"
#include "platform/WindowSystem.h"
#include "platform/audio/AudioDevice.h"
#include "platform/headless/Headless.h"
#include "sound/MoviePlayer.h"
#include "support/MovieFixture.h"
#include "support/ScratchDir.h"
#include "support/SoundGameFixture.h"

namespace {

using namespace movietest;

// PaintedAt drops the top byte before comparing, so a pixel equal to this value is one that Paint
// left alone.
constexpr uint32_t kBackdrop = 0x102030;
constexpr uint32_t kRate = 22050;

class MoviePlayerTest : public ::testing::Test {
protected:
    // The backend and the audio kind are chosen before the device is opened. The player comes last
    // because it is given the owner window and a way to reach the device.
    void SetUp() override {
        SKIP_WITHOUT_MOVIES();
        plat::UseHeadlessBackend();
        plat::headless::Reset();
        plat::SetAudioBackend(plat::AudioBackend::kHeadless);
        device = plat::AudioDevice::Open(kRate);
        ASSERT_NE(device, nullptr);
        clock = std::make_unique<plat::ManualClock>(50000);
        owner = std::make_unique<plat::Window>();
        movie = std::make_unique<CMoviePlayer>(owner.get(), 1);
        // The lambda reads withSound each time it is called, so a test can take the device away
        // without building a new player.
        movie->SetAudioDevice([this] { return withSound ? device.get() : nullptr; });
    }
    // The player goes first because it was given a bare pointer to the owner window.
    void TearDown() override {
        movie.reset();
        owner.reset();
        clock.reset();
        plat::headless::Reset();
    }

    // A failed write is only recorded and the path is still returned, so the test goes on and
    // fails again at its Open.
    std::string Write(const std::string& name, const tlmovie::MovieSpec& spec) {
        const std::string path = dir.File(name);
        EXPECT_TRUE(Written(path, spec));
        return path;
    }
    // Clearing heard and noting the clock just before Play gives both the same zero: index 0 of
    // heard and StepUntil(0) both mean the start of the movie. If Open fails, both keep their old
    // values.
    bool OpenAndPlay(const std::string& path, uint8_t centre = 0) {
        if (!movie->Open(path.c_str())) return false;
        heard.clear();
        playedAt = clock->Now();
        return movie->Play(owner.get(), centre) == 1;
    }

    // Renders `ms` of sound, moves the clock on, lets the decoder catch up and
    // runs the player's pass.
    void Step(uint32_t ms = 10) {
        // Whole frames only: 10 ms at 22050 Hz gives 220 frames, not 220.5. The sound heard
        // therefore falls about 3 ms behind the clock over 1200 ms, which the windows used by the
        // tests leave room for.
        std::vector<int16_t> out(size_t(kRate * ms / 1000) * 2);
        device->RenderFrames(out.data(), kRate * ms / 1000);
        // Only the left sample of each stereo pair is kept, so an index into heard is a frame
        // number.
        for (size_t i = 0; i < out.size(); i += 2) heard.push_back(out[i]);
        clock->Advance(ms);
        // Waiting before the pass keeps the result independent of how fast the decoder runs. A
        // timeout leaves only this helper, without running the pass; the test itself goes on.
        ASSERT_TRUE(movie->WaitForDecoder(5000));
        movie->Tick(clock->Now());
    }
    // Moves in steps of 10 ms and does nothing when the time has already passed. Times count from
    // the last OpenAndPlay, pauses included, so after a pause they are no longer movie times.
    void StepUntil(uint32_t sincePlay) {
        while (plat::TimeDiff(clock->Now(), playedAt + sincePlay) < 0) Step();
    }
    uint32_t PaintedAt(int x, int y) {
        // Each call paints on a fresh backdrop, so the pixel shows what one Paint draws now and
        // nothing left from an earlier call.
        std::vector<uint32_t> image(size_t(plat::kScreenWidth) * plat::kScreenHeight, kBackdrop);
        plat::WindowImage view;
        view.pixels = image.data();
        movie->Paint(view, plat::RECT{0, 0, plat::kScreenWidth, plat::kScreenHeight});
        return image[size_t(y) * plat::kScreenWidth + size_t(x)] & 0xFFFFFF;
    }
    double Share(double hz, uint32_t fromMs, uint32_t lengthMs) const {
        // Milliseconds become frame indexes into heard: 100 ms is frame 2205. The times are right
        // only while heard has not been cleared since the play began.
        return soundgame::ToneShare(heard, kRate * fromMs / 1000, kRate * lengthMs / 1000, hz, kRate);
    }
    // The movie events posted to the owner since the last call.
    int PostedEvents() {
        // The queue is emptied as it is counted, and messages of other kinds or for other windows
        // are dropped with it. A call with its result ignored therefore discards what an earlier
        // play left behind.
        int count = 0;
        plat::WindowSystem::Entry entry;
        while (plat::WindowSystem::Get().Take(&entry))
            if (entry.msg.window == owner.get() && entry.msg.message == CMoviePlayer::kEventMessage) ++count;
        return count;
    }

    ScratchDir dir;
    std::unique_ptr<plat::AudioDevice> device;
    std::unique_ptr<plat::ManualClock> clock;
    std::unique_ptr<plat::Window> owner;
    std::unique_ptr<CMoviePlayer> movie;
    // The left channel of everything rendered since the last clear.
    std::vector<int16_t> heard;
    uint32_t playedAt = 0;
    bool withSound = true;
};

TEST_F(MoviePlayerTest, ShowsEachSceneAtTheRectangleWithItsToneAndEndsOnce) {
    const std::string path = Write("OP.avi", ThreeScenes());
    movie->SetVideoPosition(100, 60, 320, 240);
    movie->SetVolume(255);
    ASSERT_TRUE(OpenAndPlay(path));
    EXPECT_EQ(movie->GetState(), CMoviePlayer::kRunning);
    struct Seen {
        uint32_t at;
        uint32_t colour;
    };
    // The times lie well inside the three scenes, so a picture shown slightly early or late does
    // not change the colour expected.
    for (const Seen& s : {Seen{200, kRed}, Seen{600, kGreen}, Seen{1000, kBlue}}) {
        StepUntil(s.at);
        // The 160 x 120 movie is stretched over the 320 x 240 rectangle only.
        for (auto [x, y] : {std::pair{100, 60}, std::pair{260, 180}, std::pair{419, 299}})
            EXPECT_TRUE(Near(PaintedAt(x, y), s.colour))
                << std::hex << PaintedAt(x, y) << " at " << std::dec << s.at << " ms, " << x << "," << y;
        // One pixel outside each edge. The rectangle starts at 100, 60, so its last column is 100
        // + 320 - 1 = 419 and its last row 60 + 240 - 1 = 299; column 420 and row 300 must stay
        // untouched.
        for (auto [x, y] : {std::pair{99, 180}, std::pair{420, 180}, std::pair{260, 59}, std::pair{260, 300}})
            EXPECT_EQ(PaintedAt(x, y), kBackdrop) << x << "," << y;
    }
    // The end is bracketed: nothing is reported at 1190 ms and it must have been reported by 1230
    // ms.
    StepUntil(1190);
    EXPECT_EQ(PostedEvents(), 0);
    EXPECT_EQ(movie->ProcessEvents(), CMoviePlayer::kNoEvent);
    StepUntil(1230);
    // The end is told in two ways. Taking the message off the window queue does not use up the
    // event, which ProcessEvents still returns afterwards.
    EXPECT_EQ(PostedEvents(), 1);
    EXPECT_EQ(movie->ProcessEvents(), CMoviePlayer::kCompleted);
    StepUntil(1400);
    EXPECT_EQ(PostedEvents(), 0) << "the end is told once";

    struct Heard {
        double hz;
        uint32_t from;
    };
    // Each 200 ms window begins 100 ms after the previous sampled tone can have ended, clear of
    // the scene changes, so a tone running over into the next scene shows up as a share of the
    // wrong frequency.
    for (const Heard& h : {Heard{kToneA, 100}, Heard{kToneB, 500}, Heard{kToneC, 900}}) {
        EXPECT_GT(Share(h.hz, h.from, 200), 0.8) << h.hz << " Hz at " << h.from;
        for (double other : {kToneA, kToneB, kToneC}) {
            if (other != h.hz) {
                EXPECT_LT(Share(other, h.from, 200), 0.02) << other << " Hz at " << h.from;
            }
        }
    }
    EXPECT_TRUE(movie->Stop());
    EXPECT_EQ(movie->GetState(), CMoviePlayer::kOpened);
    // A stopped movie paints nothing, although it is still open.
    EXPECT_EQ(PaintedAt(260, 180), kBackdrop);
    // Silence after the stop.
    heard.clear();
    for (int i = 0; i < 10; ++i) Step();
    EXPECT_LT(Share(kToneC, 0, 100), 0.01);
}

TEST_F(MoviePlayerTest, PauseHoldsPictureAndSoundUntilResumed) {
    const std::string path = Write("OP.avi", ThreeScenes());
    movie->SetVolume(255);
    ASSERT_TRUE(OpenAndPlay(path));
    EXPECT_FALSE(movie->Resume()) << "not paused";
    StepUntil(300);
    ASSERT_TRUE(movie->Pause());
    EXPECT_EQ(movie->GetState(), CMoviePlayer::kPaused);
    EXPECT_FALSE(movie->Pause());
    StepUntil(1500);
    // The clock stands at 1500 ms, where a running movie would have ended, but the picture is
    // still that of 300 ms.
    EXPECT_TRUE(Near(PaintedAt(320, 240), kRed));
    EXPECT_EQ(movie->ProcessEvents(), CMoviePlayer::kNoEvent);
    // About 33000 frames have been heard by now, so the last 22050 begin near 500 ms, some 200 ms
    // into the pause. Sound still running out just after Pause is thus not measured.
    const size_t pausedFrom = heard.size() - kRate;  // the last second of the pause
    double energy = 0;
    // The sum of squares gives the root mean square below; under 1.0 on the 16-bit scale is
    // practically silence.
    for (size_t i = pausedFrom; i < heard.size(); ++i) energy += double(heard[i]) * heard[i];
    EXPECT_LT(std::sqrt(energy / kRate), 1.0);
    // A play while paused runs on (as after a restore of the window).
    ASSERT_EQ(movie->Play(owner.get(), 0), 1);
    EXPECT_EQ(movie->GetState(), CMoviePlayer::kRunning);
    StepUntil(1500 + 250);  // 550 ms of the movie
    EXPECT_TRUE(Near(PaintedAt(320, 240), kGreen));
    // The 1200 ms of the pause do not count: the movie is at 300 + 950 = 1250 ms, just past its
    // end.
    StepUntil(1500 + 950);
    EXPECT_EQ(movie->ProcessEvents(), CMoviePlayer::kCompleted);
}

TEST_F(MoviePlayerTest, PlaceAndSizeFollowCentreAndFullScreen) {
    tlmovie::MovieSpec spec = ThreeScenes(320, 240);
    // A single colour means that every pixel of the picture has the same expected value, whatever
    // its place.
    spec.scenes = {{200, kGreen, kToneA}};
    spec.container = "matroska";
    spec.videoCodec = "mpeg4";
    const std::string path = Write("C.mkv", spec);
    ASSERT_TRUE(OpenAndPlay(path, 1));
    EXPECT_EQ(movie->NativeWidth(), 320);
    // Centred on the 640 x 480 screen at its native size: (640 - 320) / 2 = 160 and (480 - 240) /
    // 2 = 120. Right and bottom are one past the last pixel.
    const plat::RECT r = movie->GetVideoRect();
    EXPECT_EQ(r.left, 160);
    EXPECT_EQ(r.top, 120);
    EXPECT_EQ(r.right, 480);
    EXPECT_EQ(r.bottom, 360);
    Step();
    EXPECT_TRUE(Near(PaintedAt(160, 120), kGreen));
    EXPECT_EQ(PaintedAt(159, 120), kBackdrop);
    ASSERT_TRUE(movie->Stop());

    // Set while no movie runs and before the next open; the same file must then reach the corners
    // of the screen.
    movie->SetFullScreen(1);
    ASSERT_TRUE(OpenAndPlay(path));
    for (int i = 0; i < 3; ++i) Step();
    for (auto [x, y] : {std::pair{0, 0}, std::pair{639, 479}, std::pair{320, 240}})
        EXPECT_TRUE(Near(PaintedAt(x, y), kGreen)) << x << "," << y;
}

TEST_F(MoviePlayerTest, VolumeFollowsTheTable) {
    tlmovie::MovieSpec spec = ThreeScenes();
    spec.scenes.resize(1);
    const std::string path = Write("V.avi", spec);
    struct Case {
        int level;  // -1: the default
        int32_t volume;
    };
    // The default has to come first, since it can only be seen before the first SetVolume on this
    // player.
    for (const Case& c : {Case{-1, -1000}, Case{0, -10000}, Case{255, 0}}) {
        if (c.level >= 0) movie->SetVolume(uint8_t(c.level));
        ASSERT_TRUE(OpenAndPlay(path));
        EXPECT_EQ(movie->GetSoundVolume(), c.volume) << c.level;
        ASSERT_TRUE(movie->Stop());
    }
}

TEST_F(MoviePlayerTest, PlayWhileRunningStopsAndFindsNothing) {
    const std::string path = Write("P.avi", ThreeScenes());
    ASSERT_TRUE(OpenAndPlay(path));
    Step();
    // Play on a running movie stops it and returns 0 instead of starting it again.
    EXPECT_EQ(movie->Play(owner.get(), 0), 0);
    EXPECT_EQ(movie->GetState(), CMoviePlayer::kOpened);
    EXPECT_FALSE(movie->IsRunning());
    // The state is still kOpened, yet another Play also fails, and Stop has nothing left to stop.
    // A new Open is needed before the movie can run again.
    EXPECT_EQ(movie->Play(owner.get(), 0), 0);
    EXPECT_FALSE(movie->Stop());
    EXPECT_EQ(PaintedAt(320, 240), kBackdrop);
}

// Without sound (none in the file, or no device) the wall clock times the
// pictures; a sound shorter than the pictures hands over to the wall clock with
// a clock-change event.
TEST_F(MoviePlayerTest, TimedByTheWallClockWhereThereIsNoSound) {
    struct Case {
        const char* what;
        bool audio;
        bool device;
        uint32_t audioMs;
        // What ProcessEvents returns at 700 ms; only a sound that ended before then gives an
        // event.
        int8_t eventAt700;
    } cases[] = {
        {"no sound in the file", false, true, 0, CMoviePlayer::kNoEvent},
        {"no audio device", true, false, 0, CMoviePlayer::kNoEvent},
        {"sound ends early", true, true, 500, CMoviePlayer::kClockChanged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tlmovie::MovieSpec spec = ThreeScenes();
        spec.audio = c.audio;
        spec.audioMs = c.audioMs;
        // The index of the case gives each movie its own file: W0.avi, W1.avi and W2.avi.
        const std::string path = Write(std::string("W") + char('0' + (&c - cases)) + ".avi", spec);
        withSound = c.device;
        // Throws away the messages posted during the case before.
        PostedEvents();
        ASSERT_TRUE(OpenAndPlay(path));
        StepUntil(200);
        EXPECT_TRUE(Near(PaintedAt(320, 240), kRed));
        StepUntil(700);
        EXPECT_TRUE(Near(PaintedAt(320, 240), kGreen));
        // With 500 ms of sound the hand-over already lies 200 ms back, so its event is waiting
        // here. The end must then be the next event read, at 1230 ms.
        EXPECT_EQ(movie->ProcessEvents(), c.eventAt700);
        StepUntil(1000);
        // In the third case this picture comes after the hand-over, so it also shows that the
        // change of clock did not make the pictures jump or stall.
        EXPECT_TRUE(Near(PaintedAt(320, 240), kBlue));
        StepUntil(1230);
        EXPECT_EQ(movie->ProcessEvents(), CMoviePlayer::kCompleted);
        ASSERT_TRUE(movie->Stop());
    }
}

TEST_F(MoviePlayerTest, SoundOnlyMovieEndsWithItsSound) {
    tlmovie::MovieSpec spec = ThreeScenes();
    spec.video = false;
    const std::string path = Write("S.avi", spec);
    movie->SetVolume(255);
    ASSERT_TRUE(OpenAndPlay(path, 1));
    // Centring was asked for, but with no picture there is no size to centre and the rectangle
    // stays empty.
    EXPECT_TRUE(movie->GetVideoRect().IsEmpty());
    StepUntil(1190);
    EXPECT_EQ(movie->ProcessEvents(), CMoviePlayer::kNoEvent);
    EXPECT_EQ(PaintedAt(320, 240), kBackdrop);
    StepUntil(1230);
    EXPECT_EQ(movie->ProcessEvents(), CMoviePlayer::kCompleted);
    EXPECT_GT(Share(kToneB, 500, 200), 0.8);
}

// The last part of the path is matched without regard to case, in UTF-8 after
// the CP932 conversion; nothing but a plain file in the folder opens.
TEST_F(MoviePlayerTest, FindsFilesByNameAndRefusesEverythingElse) {
    tlmovie::MovieSpec spec = ThreeScenes();
    // One scene is enough, as these files are opened but never played.
    spec.scenes.resize(1);
    std::filesystem::create_directories(dir.File("MOVIE"));
    Write("MOVIE/Op.avi", spec);
    Write("MOVIE/\xE3\x82\xAA\xE3\x83\xBC\xE3\x83\x97\xE3\x83\x8B\xE3\x83\xB3\xE3\x82\xB0.avi",
          spec);                                        // オープニング
    // In CP932 the first character is 83 5C, and 5C alone is the backslash. Splitting the path at
    // its last separator must step over two-byte characters or this name is cut in half.
    Write("MOVIE/\xE3\x82\xBD\xE3\x83\xA9.avi", spec);  // ソラ
    // Lists that would make the demuxers read other files or the network.
    dir.Write("MOVIE/LIST.AVI", std::string("ffconcat version 1.0\nfile Op.avi\n"));
    dir.Write("MOVIE/PLAY.AVI",
              std::string("#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\nOp.avi\n#EXT-X-ENDLIST\n"));
    // The closing slash matters: asked for by itself, the folder has an empty last part, which
    // must not open.
    const std::string folder = dir.File("MOVIE") + "/";
    struct Case {
        std::string asked;  // CP932
        bool opens;
    } cases[] = {
        {folder + "op.AVI", true},
        {folder + plat::Utf8ToCp932("オープニング.AVI"), true},
        {folder + plat::Utf8ToCp932("ソラ.avi"), true},  // its first trail byte is a backslash
        {dir.File("MOVIE\\OP.AVI"), true},
        {folder + "NONE.AVI", false},
        {folder + "concat:Op.avi|Op.avi", false},
        {"concat:" + folder + "Op.avi|" + folder + "Op.avi", false},
        {"http://127.0.0.1/Op.avi", false},
        {folder + "LIST.AVI", false},
        {folder + "PLAY.AVI", false},
        {folder, false},
        {folder + "..", false},
        {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(movie->Open(c.asked.c_str()) != 0, c.opens) << plat::Cp932ToUtf8(c.asked);
        // One player takes all the cases without a Stop between them, so a refused name must also
        // let go of the movie opened before it.
        EXPECT_EQ(movie->GetState(), c.opens ? CMoviePlayer::kOpened : CMoviePlayer::kNoGraph);
    }
    EXPECT_FALSE(movie->Open(nullptr));
}

TEST_F(MoviePlayerTest, DamagedFilesFailOrEndCleanly) {
    const std::string good = Write("GOOD.avi", ThreeScenes());
    std::ifstream in(good, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 4000u);
    std::string noise(4096, '\0');
    // Noise by arithmetic, the same on each run: bits 13 to 20 of the product give byte 0 the
    // value 00 and byte 1 the value BB.
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = char((i * 2654435761u) >> 13);
    std::string scribbled = bytes;
    // Only the stretch from 40 to 50 percent is overwritten, so the length, the headers and the
    // tail stay as they were.
    for (size_t i = scribbled.size() * 4 / 10; i < scribbled.size() / 2; ++i) scribbled[i] = char(0x55);

    // Nothing to decode: the open fails.
    for (const std::string& content : {std::string(), noise, bytes.substr(0, 100)}) {
        dir.Write("BAD.AVI", content);
        EXPECT_FALSE(movie->Open(dir.File("BAD.AVI").c_str())) << content.size() << " bytes";
        EXPECT_EQ(movie->GetState(), CMoviePlayer::kNoGraph);
    }
    // Damage after the headers: what can be decoded plays, and the movie ends.
    for (const std::string& content : {bytes.substr(0, bytes.size() * 6 / 10), scribbled}) {
        dir.Write("HURT.AVI", content);
        ASSERT_TRUE(OpenAndPlay(dir.File("HURT.AVI")));
        Step();
        // The damage begins at 40 percent of the file at the earliest, so the first picture must
        // still decode.
        EXPECT_TRUE(Near(PaintedAt(320, 240), kRed));
        int8_t event = CMoviePlayer::kNoEvent;
        // At most 300 steps, or 3 seconds for a movie of about 1.2, so a missing end fails the
        // test instead of hanging it. Other events may come first and do not stop the loop.
        for (int i = 0; i < 300 && event != CMoviePlayer::kCompleted; ++i) {
            Step();
            event = movie->ProcessEvents();
        }
        EXPECT_EQ(event, CMoviePlayer::kCompleted) << content.size() << " bytes";
        ASSERT_TRUE(movie->Stop());
    }
}

}  // namespace
