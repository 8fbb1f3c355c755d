// Cursor files decoded from memory (pictures, masks and hot spots of files the
// encoder made, and damaged ones), animated cursors stepping with the clock, and
// the cursor the headless backend shows.
#include <gtest/gtest.h>

#include "platform/Backend.h"
#include "platform/Clock.h"
#include "platform/Cursor.h"
#include "platform/headless/Headless.h"
#include "tools/picenc/PicEnc.h"

namespace {

// A w x h picture: the left half opaque red, the right half see-through, one
// green pixel at (1, 1).
picenc::Image TestPicture(int32_t w, int32_t h) {
    picenc::Image image(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            if (x < w / 2) image.Set(x, y, 0, 0, 255);
    image.Set(1, 1, 0, 255, 0);
    return image;
}

picenc::Image Solid(int32_t w, int32_t h, uint8_t r, uint8_t g, uint8_t b) {
    picenc::Image image(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) image.Set(x, y, b, g, r);
    return image;
}

uint32_t At(const plat::CursorFrame& f, int x, int y) {
    return f.argb[size_t(y) * size_t(f.width) + size_t(x)];
}

}  // namespace

TEST(CursorDecode, CurFilesGiveTheirPictureMaskAndHotSpot) {
    const picenc::Bytes file = picenc::EncodeCur(TestPicture(32, 24), 5, 7);
    plat::CursorFrame f;
    ASSERT_TRUE(plat::DecodeCurFile(file.data(), file.size(), &f));
    EXPECT_EQ(f.width, 32);
    EXPECT_EQ(f.height, 24);
    EXPECT_EQ(f.hotX, 5);
    EXPECT_EQ(f.hotY, 7);
    EXPECT_EQ(At(f, 0, 0), 0xFFFF0000u);  // top row first
    EXPECT_EQ(At(f, 1, 1), 0xFF00FF00u);
    EXPECT_EQ(At(f, 0, 23), 0xFFFF0000u);
    EXPECT_EQ(At(f, 20, 5) >> 24, 0u);

    // The 1-bit form: palette colours and the AND mask.
    picenc::Image mono(16, 16);
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 8; ++x) mono.Set(x, y, y < 8 ? 255 : 0, y < 8 ? 255 : 0, y < 8 ? 255 : 0);
    const picenc::Bytes monoFile = picenc::EncodeCurMono(mono, 15, 0);
    ASSERT_TRUE(plat::DecodeCurFile(monoFile.data(), monoFile.size(), &f));
    EXPECT_EQ(f.hotX, 15);
    EXPECT_EQ(At(f, 0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(At(f, 0, 15), 0xFF000000u);
    EXPECT_EQ(At(f, 12, 3), 0u);

    // A hot spot outside the picture is kept inside it.
    const picenc::Bytes far = picenc::EncodeCur(TestPicture(8, 8), 100, 100);
    ASSERT_TRUE(plat::DecodeCurFile(far.data(), far.size(), &f));
    EXPECT_EQ(f.hotX, 7);
    EXPECT_EQ(f.hotY, 7);
}

TEST(CursorDecode, DamagedCurFilesAreRefused) {
    const picenc::Bytes good = picenc::EncodeCur(TestPicture(16, 16), 0, 0);
    plat::CursorFrame f;
    for (size_t cut : {size_t(0), size_t(5), size_t(21), size_t(40), good.size() - 1}) {
        // Every cut short of the mask fails; the mask's last row may not be cut off.
        EXPECT_FALSE(plat::DecodeCurFile(good.data(), cut, &f)) << cut;
    }
    picenc::Bytes badType = good;
    badType[2] = 3;
    EXPECT_FALSE(plat::DecodeCurFile(badType.data(), badType.size(), &f));
    picenc::Bytes hugeOffset = good;
    hugeOffset[6 + 12] = 0xFF, hugeOffset[6 + 15] = 0x7F;
    EXPECT_FALSE(plat::DecodeCurFile(hugeOffset.data(), hugeOffset.size(), &f));
    picenc::Bytes compressed = good;
    compressed[22 + 16] = 1;  // BI_RLE8
    EXPECT_FALSE(plat::DecodeCurFile(compressed.data(), compressed.size(), &f));
    picenc::Bytes wide = good;
    wide[22 + 5] = 0x10;  // 4096 pixels wide
    EXPECT_FALSE(plat::DecodeCurFile(wide.data(), wide.size(), &f));
}

TEST(CursorDecode, AniFilesGiveFramesStepsAndHotSpots) {
    const std::vector<picenc::Bytes> frames = {picenc::EncodeCur(Solid(16, 16, 255, 0, 0), 1, 2),
                                               picenc::EncodeCur(Solid(16, 16, 0, 255, 0), 3, 4),
                                               picenc::EncodeCur(Solid(16, 16, 0, 0, 255), 5, 6)};
    std::vector<plat::CursorFrame> out;
    std::vector<plat::CursorStep> steps;
    // Without a sequence: each frame in turn for the header's rate (6 jiffies = 100 ms).
    const picenc::Bytes plain = picenc::EncodeAni(frames, {}, 6);
    ASSERT_TRUE(plat::DecodeAniFile(plain.data(), plain.size(), &out, &steps));
    ASSERT_EQ(out.size(), 3u);
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_EQ(out[1].hotX, 3);
    EXPECT_EQ(out[2].hotY, 6);
    EXPECT_EQ(At(out[1], 0, 0), 0xFF00FF00u);
    EXPECT_EQ(steps[2].frame, 2u);
    EXPECT_EQ(steps[0].durationMs, 100u);

    // With rate and sequence chunks.
    const picenc::Bytes seq = picenc::EncodeAni(frames, {{2, 3}, {0, 60}, {2, 1}, {1, 12}}, 6);
    ASSERT_TRUE(plat::DecodeAniFile(seq.data(), seq.size(), &out, &steps));
    ASSERT_EQ(steps.size(), 4u);
    EXPECT_EQ(steps[0].frame, 2u);
    EXPECT_EQ(steps[0].durationMs, 50u);
    EXPECT_EQ(steps[1].durationMs, 1000u);
    EXPECT_EQ(steps[3].frame, 1u);

    // A sequence naming a frame that is not there, and a cut file, are refused.
    const picenc::Bytes wrong = picenc::EncodeAni(frames, {{3, 1}}, 6);
    EXPECT_FALSE(plat::DecodeAniFile(wrong.data(), wrong.size(), &out, &steps));
    EXPECT_FALSE(plat::DecodeAniFile(seq.data(), seq.size() - 30, &out, &steps));
    EXPECT_FALSE(plat::DecodeAniFile(seq.data(), 12, &out, &steps));
    // FromMemory tells the two kinds apart.
    EXPECT_TRUE(plat::Cursor::FromMemory(seq.data(), seq.size())->IsAnimated());
    EXPECT_FALSE(plat::Cursor::FromMemory(frames[0].data(), frames[0].size())->IsAnimated());
    EXPECT_EQ(plat::Cursor::FromMemory(seq.data(), 40), nullptr);
}

class CursorShowTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::UseHeadlessBackend();
        plat::headless::Reset();
        clock = std::make_unique<plat::ManualClock>(5000);
    }
    void TearDown() override {
        plat::headless::Reset();
        clock.reset();
    }
    std::unique_ptr<plat::ManualClock> clock;
};

TEST_F(CursorShowTest, TheBackendShowsTheCursorAndItsAnimationFrames) {
    EXPECT_EQ(plat::headless::ShownCursorOnScreen(), nullptr);
    const plat::CursorHandle arrow = plat::Cursor::System(plat::SystemCursor::kArrow);
    EXPECT_EQ(arrow, plat::Cursor::System(plat::SystemCursor::kArrow));
    plat::SetCursor(arrow);
    EXPECT_EQ(plat::headless::ShownCursorOnScreen(), arrow.get());
    // The up arrow is a picture of our own; the other shapes are the system's.
    const plat::CursorHandle up = plat::Cursor::System(plat::SystemCursor::kUpArrow);
    ASSERT_EQ(up->Frames().size(), 1u);
    EXPECT_EQ(up->Frames()[0].width, 32);
    EXPECT_TRUE(arrow->Frames().empty());

    const std::vector<picenc::Bytes> frames = {picenc::EncodeCur(Solid(8, 8, 255, 0, 0), 0, 0),
                                               picenc::EncodeCur(Solid(8, 8, 0, 255, 0), 0, 0)};
    const picenc::Bytes file = picenc::EncodeAni(frames, {{0, 6}, {1, 12}}, 6);  // 100 ms, 200 ms
    plat::CursorHandle spinning = plat::Cursor::FromMemory(file.data(), file.size());
    ASSERT_NE(spinning, nullptr);
    plat::SetCursor(spinning);
    EXPECT_EQ(plat::headless::ShownCursorOnScreen(), spinning.get());
    EXPECT_EQ(plat::headless::ShownCursorFrameOnScreen(), 0u);
    EXPECT_EQ(plat::CursorStepDueIn(clock->Now()), 100u);
    clock->Set(clock->Now() + 99);
    plat::TickCursor(clock->Now());
    EXPECT_EQ(plat::headless::ShownCursorFrameOnScreen(), 0u);
    clock->Set(clock->Now() + 1);
    plat::TickCursor(clock->Now());
    EXPECT_EQ(plat::headless::ShownCursorFrameOnScreen(), 1u);
    EXPECT_EQ(plat::CursorStepDueIn(clock->Now()), 200u);
    // A late tick catches up on the steps it missed: 100 ms + 200 ms + 100 ms later
    // it is on frame 1 again, 0 ms into that step.
    clock->Set(clock->Now() + 300);
    plat::TickCursor(clock->Now());
    EXPECT_EQ(plat::headless::ShownCursorFrameOnScreen(), 1u);
    EXPECT_EQ(plat::CursorStepDueIn(clock->Now()), 200u);

    // A cursor let go by its owner lives while it is shown, and goes when replaced.
    std::weak_ptr<const plat::Cursor> watch = spinning;
    spinning.reset();
    EXPECT_FALSE(watch.expired());
    plat::SetCursor(arrow);
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(plat::CursorStepDueIn(clock->Now()), UINT32_MAX);
}

// Damaged files of every kind: bytes changed and files cut at random never read
// outside the data (the sanitizer build watches) and never give a picture whose
// size does not match its pixels.
TEST(CursorDecode, RandomlyDamagedFilesAreReadSafely) {
    const std::vector<picenc::Bytes> frames = {picenc::EncodeCur(TestPicture(16, 16), 2, 3),
                                               picenc::EncodeCurMono(TestPicture(32, 32), 4, 4)};
    const std::vector<picenc::Bytes> seeds = {frames[0], frames[1],
                                              picenc::EncodeAni(frames, {{1, 2}, {0, 3}}, 6)};
    uint32_t state = 12345;
    auto next = [&state] {
        state = state * 214013u + 2531011u;
        return (state >> 16) & 0x7FFF;
    };
    for (const picenc::Bytes& seed : seeds) {
        for (int round = 0; round < 400; ++round) {
            picenc::Bytes bytes = seed;
            const int changes = 1 + int(next() % 4);
            for (int i = 0; i < changes; ++i) bytes[next() % bytes.size()] = uint8_t(next());
            if (next() % 4 == 0) bytes.resize(next() % bytes.size());
            const plat::CursorHandle c = plat::Cursor::FromMemory(bytes.data(), bytes.size());
            if (!c) continue;
            for (const plat::CursorFrame& f : c->Frames()) {
                EXPECT_EQ(f.argb.size(), size_t(f.width) * size_t(f.height));
                EXPECT_LT(f.hotX, f.width);
                EXPECT_LT(f.hotY, f.height);
            }
            for (const plat::CursorStep& s : c->Steps()) EXPECT_LT(s.frame, c->Frames().size());
        }
    }
}
