// Graphics opcodes run through the interpreter into a virtual VRAM with no main
// window: operands, the checks made by the handlers, and a whole assembled scene
// painted into a 640x480 window image.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "VmFixture.h"
#include "graphics/GfxPackFile.h"
#include "graphics/Surface.h"
#include "graphics/VramManager.h"
#include "io/PackFile.h"
#include "io/SystemDataFile.h"
#include "platform/Backend.h"
#include "platform/Clock.h"
#include "platform/Sjis.h"
#include "platform/gfx/Bitmap.h"
#include "platform/gfx/DC.h"
#include "platform/headless/Headless.h"
#include "res/GraphicsText.h"
#include "support/FakeFont.h"
#include "support/ScratchDir.h"
#include "tools/picenc/PicEnc.h"

namespace {

// Joins the blue, green and red bytes into 0xRRGGBB, the layout Rgb() builds, and leaves out the
// fourth byte, so a difference there never fails a colour check. There is no bounds check: x and y
// must lie inside the surface.
uint32_t PixelOf(const CSurface& s, int32_t x, int32_t y) {
    const uint8_t* p = s.GetBits() + int64_t(y) * s.GetStride() + x * 4;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
}

// Gives the same layout as the surface overload, so window pixels and slot pixels can be held
// against the same Rgb() values.
uint32_t PixelOf(const plat::Bitmap& b, int32_t x, int32_t y) {
    const uint8_t* p = b.Row(y) + x * 4;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
}

// The parts are not masked: a value above 255 would spill into the next colour.
constexpr uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b) { return r << 16 | g << 8 | b; }

// A 640x480 picture: red rising to the right, green rising downwards.
picenc::Bytes Background() {
    picenc::Image image(640, 480);
    for (int32_t y = 0; y < 480; ++y) {
        // Set takes blue, green, red in that order. The divisions round down, so the pixel at
        // (200, 300) has red 200 * 255 / 639 = 79 and green 300 * 255 / 479 = 159. The scene test
        // repeats these formulas, so change both together.
        for (int32_t x = 0; x < 640; ++x)
            image.Set(x, y, 0x40, uint8_t(y * 255 / 479), uint8_t(x * 255 / 639));
    }
    return picenc::EncodeFull(image);
}

// Builds a game folder with one picture and one rule mask, and a VRAM that reads from both.
// Scripts run against a clock the tests move by hand, so each frame of an effect falls at a known
// time. Use Run for a script that just has to end; use PassAt and AdvanceTo to look at moments in
// between.
class OpGraphicsTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::UseHeadlessBackend();
        plat::headless::Reset();
        dir.MakeFolder("GGD");
        // Scripts load this picture as "BG", without the extension, whereas GGE gives RULE.BMP in
        // full.
        dir.Write("GGD/BG.GG1", Background());
        pack = std::make_unique<CGfxPackFile>(dir.Path() + "/", "GGD");
        dir.MakeFolder("DATA");
        // A rule mask rising from 0 on the left to 255 on the right.
        picenc::Bytes grey(size_t(640) * 480);
        // i % 640 is the column, so all rows are alike; column 319, for example, gets 319 * 255 /
        // 639 = 127.
        for (size_t i = 0; i < grey.size(); ++i) grey[i] = uint8_t((i % 640) * 255 / 639);
        dir.Write("DATA/RULE.BMP", picenc::EncodeRuleBmp(640, 480, grey));
        dataPack = std::make_unique<CPackFile>(dir.Path() + "/", "DATA");
        ASSERT_TRUE(vram.Init());
        vram.SetGfxPack(pack.get());
        vram.SetDataPack(dataPack.get());
        // The timed tests need this: an effect then moves on with TickEffects, pass by pass, and
        // the window can be examined between two frames.
        vram.SetEffectsFrameByFrame(true);
        h.host.SetVram(&vram);
        // The system data is global, so the old speed is put back in TearDown for the tests that
        // follow. At 0 effects last as long as their operands say.
        savedSpeed = theSystemData.block.effectSpeed;
        theSystemData.block.effectSpeed = 0;
    }
    void TearDown() override { theSystemData.block.effectSpeed = savedSpeed; }

    // One pass of the game loop at `t`: the window draws the effect's frame, then
    // the interpreter polls its instruction and steps.
    static void PassAt(VmFixture& run, CVramManager& vram, uint32_t t) {
        // Step is called only when ContinueOp reports the current instruction as finished, which
        // is how a running effect holds up the script without blocking the loop. One pass runs at
        // most one instruction, so tests add passes at an unchanged time to let short instructions
        // through.
        vram.TickEffects(t);
        if (run.vm->ContinueOp(t)) run.vm->Step();
    }
    // Passes every 10 ms from now up to `t` (the last one at `t`), as the loop makes them.
    void AdvanceTo(VmFixture& run, uint32_t t) {
        while (plat::TimeDiff(t, clock.Now()) > 0) {
            // The last step is cut short to land exactly on t: from 750 to 983 the passes fall at
            // 760, 770 and so on to 980, then at 983. If t is not later than now, no pass is made
            // at all.
            clock.Set(plat::TimeDiff(t, clock.Now()) > 10 ? clock.Now() + 10 : t);
            PassAt(run, vram, clock.Now());
        }
    }
    // Runs `run` as the game loop does, 10 ms a pass, until it ends.
    void RunTimed(VmFixture& run) {
        // The limit of 20000 passes, 200 seconds on the manual clock, keeps a script that never
        // ends from hanging the test.
        for (int pass = 0; pass < 20000 && !run.vm->IsEndReached() && !run.vm->IsStopped(); ++pass) {
            clock.Advance(10);
            PassAt(run, vram, clock.Now());
        }
    }
    void Run(const std::string& body) {
        h.AddScenario("START", body + "\n        ED\n");
        RunTimed(h);
    }
    // What the window shows now.
    std::vector<uint8_t> Window() {
        plat::Bitmap window;
        // This has to be EXPECT: ASSERT returns without a value, which a function returning a
        // vector cannot do.
        EXPECT_TRUE(window.Create32(640, 480));
        plat::DC dc(&window);
        vram.OnPaint(&dc, nullptr);
        return std::vector<uint8_t>(window.Bits(), window.Bits() + int64_t(window.Stride()) * 480);
    }

    // Does not start at zero, so tests take times relative to clock.Now() and not as absolute
    // values.
    plat::ManualClock clock{100000};
    uint8_t savedSpeed = 0;
    std::unique_ptr<CPackFile> dataPack;
    test::ScopedFakeFonts fonts;
    ScratchDir dir;
    std::unique_ptr<CGfxPackFile> pack;
    // Keep this after the packs and before h. Members are destroyed in reverse order, so h, whose
    // host points at the VRAM, goes first, and the VRAM goes before the packs it points at.
    CVramManager vram;
    VmFixture h;
};

TEST_F(OpGraphicsTest, AssembledSceneReachesTheWindowImage) {
    Run(R"(
        GL 0, "BG"
        VSET 3, 100, 50
        GC 3, 0, 0, 255
        GP 0, 3, 0, 0, 100, 50, 0, 20, 30      ; blue block at (20, 30)
        VSET 4, 40, 40
        GC 4, 255, 255, 0
        GB 4, 255, 255, 0, 1, 10, 10, 20, 20   ; the remasking fill inverts: a black, transparent hole
        GP 1, 4, 0, 0, 40, 40, 0, 300, 200     ; yellow frame around the background
        HS 7, 42
        GPB 20
        PR 0, 400, 100, [01 00 ff 00] [ff 7f 41 41 00] [0a 07 00 03 01 01] [00]
        GN 0, 0, 0
        VSET 3, 0, 0                            ; freed again
    )");
    ASSERT_FALSE(h.vm->IsStopped()) << h.vm->GetLastMessage();
    // Size 0 x 0 frees the slot. The block copied out of it earlier stays in the picture, as the
    // pixels at (20, 30) show.
    EXPECT_EQ(vram.GetSlot(3), nullptr);

    plat::Bitmap window;
    ASSERT_TRUE(window.Create32(640, 480));
    plat::DC dc(&window);
    vram.OnPaint(&dc, nullptr);

    // The picture through the encoder and decoder.
    EXPECT_EQ(PixelOf(window, 0, 0), Rgb(0, 0, 0x40));
    EXPECT_EQ(PixelOf(window, 639, 479), Rgb(255, 255, 0x40));
    EXPECT_EQ(PixelOf(window, 200, 300), Rgb(200 * 255 / 639, 300 * 255 / 479, 0x40));
    // The copied block, and the background right beside it.
    EXPECT_EQ(PixelOf(window, 20, 30), Rgb(0, 0, 255));
    // The block is 100 x 50 at (20, 30), so its last pixel is (119, 79) and x = 120 is the first
    // column outside.
    EXPECT_EQ(PixelOf(window, 119, 79), Rgb(0, 0, 255));
    EXPECT_EQ(PixelOf(window, 120, 79), Rgb(120 * 255 / 639, 79 * 255 / 479, 0x40));
    // The transparent copy keeps the background inside the hole.
    EXPECT_EQ(PixelOf(window, 305, 205), Rgb(255, 255, 0));
    // The hole starts at (10, 10) in a block placed at (300, 200), so it covers x 310 to 329 and y
    // 210 to 229. (305, 205) lies on the frame, (315, 215) inside the hole.
    EXPECT_EQ(PixelOf(window, 315, 215), Rgb(315 * 255 / 639, 215 * 255 / 479, 0x40));
    // Text at height 20: 'A' (9 px, advance 10), 'Ａ' (19 px, advance 20), then
    // variable 7 as three half-width digits with zeros, "042", all in green.
    const int32_t y = 105;
    auto at = [&](int32_t x) { return PixelOf(window, x, y); };
    EXPECT_EQ(at(400), Rgb(0, 255, 0));
    EXPECT_EQ(at(408), Rgb(0, 255, 0));
    // Each glyph is one pixel narrower than its advance, so the gap column shows where one
    // character ends and the next begins.
    EXPECT_NE(at(409), Rgb(0, 255, 0));
    EXPECT_EQ(at(410), Rgb(0, 255, 0));
    EXPECT_EQ(at(428), Rgb(0, 255, 0));
    EXPECT_NE(at(429), Rgb(0, 255, 0));
    for (int32_t digit = 0; digit < 3; ++digit) {
        EXPECT_EQ(at(430 + digit * 10), Rgb(0, 255, 0)) << digit;
        EXPECT_NE(at(439 + digit * 10), Rgb(0, 255, 0)) << digit;
    }
    // No fourth digit follows.
    EXPECT_NE(at(460), Rgb(0, 255, 0));
}

TEST_F(OpGraphicsTest, BlendModesOfGp) {
    struct Case {
        const char* what;
        const char* op;
        uint32_t expected;  // slot 6's pixel after copying grey 200 onto grey 100
    } const cases[] = {
        {"mode 20, alpha 255 copies", "GP 20, 5, 0, 0, 8, 8, 6, 0, 0, 255", Rgb(200, 200, 200)},
        {"mode 20, alpha 0 does nothing", "GP 20, 5, 0, 0, 8, 8, 6, 0, 0, 0", Rgb(100, 100, 100)},
        // 200*128/256 + 100*127/256 = 100 + 49
        {"mode 20, alpha 128 blends", "GP 20, 5, 0, 0, 8, 8, 6, 0, 0, 128", Rgb(149, 149, 149)},
        {"mode 21, alpha 128 blends opaque pixels", "GP 21, 5, 0, 0, 8, 8, 6, 0, 0, 128", Rgb(149, 149, 149)},
        {"mode 0 copies", "GP 0, 5, 0, 0, 8, 8, 6, 0, 0", Rgb(200, 200, 200)},
        {"mode 40 copies", "GP 40, 5, 0, 0, 8, 8, 6, 0, 0", Rgb(200, 200, 200)},
        {"mode 18, a strip transition, ends on the copy", "GP 18, 5, 0, 0, 8, 8, 0, 0, 0, 1, 1",
         Rgb(200, 200, 200)},
    };
    for (const Case& c : cases) {
        VmFixture run;
        run.host.SetVram(&vram);
        // The cases share one VRAM, so every script makes both slots anew and fills them with
        // grey. GN 6 puts slot 6 on show because the operands of mode 18 hold no 6, yet its result
        // is read from that slot too.
        run.AddScenario("START", std::string(R"(
            VSET 5, 8, 8
            GC 5, 200, 200, 200
            VSET 6, 8, 8
            GC 6, 100, 100, 100
            GN 6, 0, 0
            )") + c.op + "\n HS 1, 1\n ED\n");
        // Run with the clock moving, since mode 18 needs time to finish.
        RunTimed(run);
        EXPECT_EQ(run.vm->GetVariable(1), 1) << c.what;  // the instruction after it ran
        EXPECT_EQ(PixelOf(*vram.GetSlot(6), 3, 3), c.expected) << c.what;
    }
}

TEST_F(OpGraphicsTest, EffectsHoldTheirInstructionUntilTheirLastFrame) {
    struct Case {
        const char* what;
        const char* op;
        uint32_t duration;  // ms after its start when the effect is over
        uint32_t final;     // the centre of the window at the end
    } const cases[] = {
        // The dissolve draws 63 steps at n x 1000 / 64 ms and is over at 63 x 1000 / 64.
        {"GP 2, dissolve", "GP 2, 5, 0, 0, 640, 480, 1000, 0, 0", 984, Rgb(0, 200, 0)},
        {"GP 4, wipe", "GP 4, 5, 0, 0, 640, 480, 1000, 0, 0", 1000, Rgb(0, 200, 0)},
        {"GP 19, crossfade", "GP 19, 5, 0, 0, 640, 480, 1000, 0, 0", 1000, Rgb(0, 200, 0)},
        {"GPO 19, crossfade with the music", "GPO 19, 5, 0, 0, 640, 480, 1000, 0, 0", 1000, Rgb(0, 200, 0)},
        {"GPI 19, crossfade with the music", "GPI 19, 5, 0, 0, 640, 480, 1000, 0, 0, 0, 0", 1000,
         Rgb(0, 200, 0)},
        {"GI, fade in from white", "GI 1000, 5, 255, 255, 255", 1000, Rgb(0, 200, 0)},
        {"GO, fade out to blue", "GO 1000, 0, 0, 255, 0", 1000, Rgb(0, 0, 255)},
        {"GGE, rule transition", "GGE 1, 5, 1000, 0, 0, \"RULE.BMP\"", 1000, Rgb(0, 200, 0)},
    };
    for (const Case& c : cases) {
        VmFixture run;
        run.host.SetVram(&vram);
        run.AddScenario("START", std::string(R"(
            VSET 0, 640, 480
            GC 0, 90, 0, 0
            VSET 5, 640, 480
            GC 5, 0, 200, 0
            GN 0, 0, 0
            )") + c.op + "\n HS 1, 1\n ED\n");
        const uint32_t t0 = clock.Now();
        // The instructions before the effect end in the passes at the start time.
        for (int pass = 0; pass < 10 && !vram.IsEffectRunning(); ++pass) PassAt(run, vram, t0);
        ASSERT_TRUE(vram.IsEffectRunning()) << c.what;
        const std::vector<uint8_t> first = Window();
        std::vector<uint8_t> previous = first;
        // Looks at 250, 500 and 750 ms. Comparing whole window images catches an effect that holds
        // its instruction but draws nothing new.
        for (uint32_t t = 250; t < c.duration; t += 250) {
            AdvanceTo(run, t0 + t);
            EXPECT_EQ(run.vm->GetVariable(1), 0) << c.what << " at " << t;  // still in progress
            const std::vector<uint8_t> now = Window();
            EXPECT_NE(now, previous) << c.what << ": the frame at " << t << " ms moved on";
            previous = now;
        }
        // One millisecond before the end the next instruction must not have run; for the dissolve
        // that is 983, as 63 * 1000 / 64 rounds down to 984.
        AdvanceTo(run, t0 + c.duration - 1);
        EXPECT_EQ(run.vm->GetVariable(1), 0) << c.what;
        AdvanceTo(run, t0 + c.duration);
        // The time stands still here, and the extra passes let HS and ED run after the effect.
        for (int pass = 0; pass < 3; ++pass) PassAt(run, vram, t0 + c.duration);
        EXPECT_EQ(run.vm->GetVariable(1), 1) << c.what << ": ended at its duration";
        EXPECT_FALSE(vram.IsEffectRunning()) << c.what;
        EXPECT_TRUE(run.vm->IsEndReached()) << c.what;
        const std::vector<uint8_t> last = Window();
        // The centre pixel (320, 240) starts at byte (240 * 640 + 320) * 4, with blue first, then
        // green, then red.
        EXPECT_EQ(last[(240 * 640 + 320) * 4 + 1], uint8_t(c.final >> 8)) << c.what;
        EXPECT_EQ(last[(240 * 640 + 320) * 4 + 0], uint8_t(c.final)) << c.what;
        EXPECT_EQ(last[(240 * 640 + 320) * 4 + 2], uint8_t(c.final >> 16)) << c.what;
    }
}

// The speed is a percentage taken off the duration: at 50 a 1000 ms transition ends after 500 ms,
// at 100 it ends in the passes made at its start time.
TEST_F(OpGraphicsTest, EffectSpeedShortensTransitionsAndRuleTransitionsOnly) {
    struct Case {
        const char* op;
        uint8_t speed;
        uint32_t ends;  // ms after the start
    } const cases[] = {
        {"GP 2, 5, 0, 0, 640, 480, 1000, 0, 0", 50, 500},
        {"GGE 0, 5, 1000, 0, 32, \"RULE.BMP\"", 50, 500},
        {"GI 1000, 5, 255, 255, 255", 50, 1000},  // fades keep their length
        {"GP 2, 5, 0, 0, 640, 480, 1000, 0, 0", 100, 0},
    };
    for (const Case& c : cases) {
        theSystemData.block.effectSpeed = c.speed;
        VmFixture run;
        run.host.SetVram(&vram);
        run.AddScenario("START", std::string("VSET 5, 640, 480\n GC 5, 0, 200, 0\n GN 0, 0, 0\n") + c.op +
                                     "\n HS 1, 1\n ED\n");
        const uint32_t t0 = clock.Now();
        for (int pass = 0; pass < 10; ++pass) PassAt(run, vram, t0);
        // With a duration of 0 there is no earlier moment at which the script could still be
        // waiting.
        if (c.ends > 0) {
            AdvanceTo(run, t0 + c.ends - 10);
            EXPECT_EQ(run.vm->GetVariable(1), 0) << c.op << " speed " << int(c.speed);
        }
        AdvanceTo(run, t0 + c.ends);
        for (int pass = 0; pass < 3; ++pass) PassAt(run, vram, t0 + c.ends);
        EXPECT_EQ(run.vm->GetVariable(1), 1) << c.op << " speed " << int(c.speed);
        clock.Advance(10);
    }
}

TEST_F(OpGraphicsTest, RefusedSetupIsFatalAMissingPictureIsNot) {
    Run(R"(
        GL 2, "NOPE"
        HS 1, 1
        VSET 130, 10, 10
        HS 2, 1
    )");
    // The failed load let the script go on to HS 1; the refused VSET stopped it before HS 2.
    EXPECT_EQ(h.vm->GetVariable(1), 1);
    EXPECT_TRUE(h.vm->IsStopped());
    EXPECT_EQ(h.vm->GetVariable(2), 0);
    EXPECT_EQ(h.vm->GetLastMessage(), plat::Sjis(res::kVramSetupFailed));

    // In the run above the fatal message replaced the one about the picture, so that text is
    // checked in a script with only the failed load.
    VmFixture missing;
    missing.host.SetVram(&vram);
    missing.AddScenario("START", "GL 2, \"NOPE\"\n HS 1, 1\n ED\n");
    missing.Run();
    EXPECT_FALSE(missing.vm->IsStopped());
    EXPECT_EQ(missing.vm->GetVariable(1), 1);
    EXPECT_EQ(missing.vm->GetLastMessage(), plat::Sjis("NOPE の読み込みに失敗しました。"));
}

TEST_F(OpGraphicsTest, ScrollAndQuakeRunWithTheClockZoomEndsAtOnce) {
    h.AddScenario("START", R"(
        VSET 5, 1000, 100
        GC 5, 0, 0, 90
        GB 5, 0, 90, 0, 0, 900, 0, 100, 100       ; the scroll's end position is green
        GN 0, 0, 0
        GSCRL 0, 5, 0, 0, 1000, 100, 10, 10, 100, 50, 0, 0, 900, 0, 500
        HS 1, 1
        GV 3, 4, 4, 300
        HS 2, 1
        GPE 2, 5, 0, 0, 10, 10, 0, 0, 0, 10, 10    ; modes above 1 only end
        GPE 0, 5, 0, 0, 10, 10, 0, 200, 200, -20, 20
        HS 3, 1
        ED
    )");
    const uint32_t t0 = clock.Now();
    // Five instructions lead up to and include the scroll; the spare passes change nothing because
    // the clock stands still and the scroll holds the script.
    for (int pass = 0; pass < 10; ++pass) PassAt(h, vram, t0);
    ASSERT_EQ(vram.CurrentEffect(), EffectKind::kScrollView);
    AdvanceTo(h, t0 + 250);
    EXPECT_EQ(h.vm->GetVariable(1), 0);
    AdvanceTo(h, t0 + 490);
    EXPECT_EQ(h.vm->GetVariable(1), 0);
    AdvanceTo(h, t0 + 500);
    // These passes run HS 1 and start the quake, still at 500 ms, so the quake's steps count from
    // there.
    for (int pass = 0; pass < 3; ++pass) PassAt(h, vram, t0 + 500);
    EXPECT_EQ(h.vm->GetVariable(1), 1);
    ASSERT_EQ(vram.CurrentEffect(), EffectKind::kQuake);
    EXPECT_EQ(h.vm->GetVariable(2), 0);
    // Six steps of 50 ms: five shifted positions, then the picture back in place.
    for (uint32_t t = 550; t <= 900 && h.vm->GetVariable(2) == 0; t += 10) {
        clock.Set(t0 + t);
        PassAt(h, vram, t0 + t);
        // The quake's fifth step ends 250 ms after its start at 500, so the picture must count as
        // shifted up to 740.
        if (t < 750) {
            EXPECT_TRUE(vram.quakeActive) << t;
        }
    }
    // Four instructions are left, two zooms, HS and ED, and the clock no longer moves: a zoom that
    // took time would leave variable 3 at 0.
    for (int pass = 0; pass < 5; ++pass) PassAt(h, vram, clock.Now());
    EXPECT_EQ(h.vm->GetVariable(2), 1);
    EXPECT_EQ(h.vm->GetVariable(3), 1);
    EXPECT_FALSE(vram.quakeActive);
    const CSurface& shown = *vram.GetSlot(0);
    EXPECT_EQ(PixelOf(shown, 10, 10), Rgb(0, 90, 0));
    // The scrolled view is 100 x 50 at (10, 10), so (109, 59) is its last pixel and x = 110 is
    // already outside. Green proves that it stopped at source x = 900.
    EXPECT_EQ(PixelOf(shown, 109, 59), Rgb(0, 90, 0));
    EXPECT_EQ(PixelOf(shown, 110, 10), 0u);
    EXPECT_EQ(PixelOf(shown, 5, 5), 0u);                 // the first zoom drew nothing
    // A width of -20 from x = 200 reaches left to about 180, so (190, 210) is the middle of the
    // zoomed block.
    EXPECT_EQ(PixelOf(shown, 190, 210), Rgb(0, 0, 90));  // mirrored to the left of x
}

}  // namespace
