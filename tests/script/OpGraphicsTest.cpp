// Graphics opcodes run through the interpreter into a virtual VRAM with no main
// window: operands, the checks made by the handlers, and a whole assembled scene
// painted into a 640x480 window image.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "VmFixture.h"
#include "graphics/GfxPackFile.h"
#include "graphics/Surface.h"
#include "graphics/VramManager.h"
#include "platform/Backend.h"
#include "platform/Sjis.h"
#include "platform/gfx/Bitmap.h"
#include "platform/gfx/DC.h"
#include "platform/headless/Headless.h"
#include "res/GraphicsText.h"
#include "support/FakeFont.h"
#include "support/ScratchDir.h"
#include "tools/picenc/PicEnc.h"

namespace {

uint32_t PixelOf(const CSurface& s, int32_t x, int32_t y) {
    const uint8_t* p = s.GetBits() + int64_t(y) * s.GetStride() + x * 4;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
}

uint32_t PixelOf(const plat::Bitmap& b, int32_t x, int32_t y) {
    const uint8_t* p = b.Row(y) + x * 4;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
}

constexpr uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b) { return r << 16 | g << 8 | b; }

// A 640x480 picture: red rising to the right, green rising downwards.
picenc::Bytes Background() {
    picenc::Image image(640, 480);
    for (int32_t y = 0; y < 480; ++y) {
        for (int32_t x = 0; x < 640; ++x)
            image.Set(x, y, 0x40, uint8_t(y * 255 / 479), uint8_t(x * 255 / 639));
    }
    return picenc::EncodeFull(image);
}

class OpGraphicsTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::UseHeadlessBackend();
        plat::headless::Reset();
        dir.MakeFolder("GGD");
        dir.Write("GGD/BG.GG1", Background());
        pack = std::make_unique<CGfxPackFile>(dir.Path() + "/", "GGD");
        ASSERT_TRUE(vram.Init());
        vram.SetGfxPack(pack.get());
        h.host.SetVram(&vram);
    }

    void Run(const std::string& body) {
        h.AddScenario("START", body + "\n        ED\n");
        h.Run();
    }

    test::ScopedFakeFonts fonts;
    ScratchDir dir;
    std::unique_ptr<CGfxPackFile> pack;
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
    EXPECT_EQ(PixelOf(window, 119, 79), Rgb(0, 0, 255));
    EXPECT_EQ(PixelOf(window, 120, 79), Rgb(120 * 255 / 639, 79 * 255 / 479, 0x40));
    // The transparent copy keeps the background inside the hole.
    EXPECT_EQ(PixelOf(window, 305, 205), Rgb(255, 255, 0));
    EXPECT_EQ(PixelOf(window, 315, 215), Rgb(315 * 255 / 639, 215 * 255 / 479, 0x40));
    // Text at height 20: 'A' (9 px, advance 10), 'Ａ' (19 px, advance 20), then
    // variable 7 as three half-width digits with zeros, "042", all in green.
    const int32_t y = 105;
    auto at = [&](int32_t x) { return PixelOf(window, x, y); };
    EXPECT_EQ(at(400), Rgb(0, 255, 0));
    EXPECT_EQ(at(408), Rgb(0, 255, 0));
    EXPECT_NE(at(409), Rgb(0, 255, 0));
    EXPECT_EQ(at(410), Rgb(0, 255, 0));
    EXPECT_EQ(at(428), Rgb(0, 255, 0));
    EXPECT_NE(at(429), Rgb(0, 255, 0));
    for (int32_t digit = 0; digit < 3; ++digit) {
        EXPECT_EQ(at(430 + digit * 10), Rgb(0, 255, 0)) << digit;
        EXPECT_NE(at(439 + digit * 10), Rgb(0, 255, 0)) << digit;
    }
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
        run.AddScenario("START", std::string(R"(
            VSET 5, 8, 8
            GC 5, 200, 200, 200
            VSET 6, 8, 8
            GC 6, 100, 100, 100
            GN 6, 0, 0
            )") + c.op + "\n HS 1, 1\n ED\n");
        run.Run();
        EXPECT_EQ(run.vm->GetVariable(1), 1) << c.what;  // the instruction after it ran
        EXPECT_EQ(PixelOf(*vram.GetSlot(6), 3, 3), c.expected) << c.what;
    }
}

TEST_F(OpGraphicsTest, TransitionsAndFadesShowTheirFinalPicture) {
    Run(R"(
        VSET 5, 640, 480
        GC 5, 0, 200, 0
        GN 0, 0, 0
        GP 2, 5, 0, 0, 100, 100, 1000, 10, 10          ; dissolve
        GP 12, 5, 0, 0, 50, 50, 1000, 300, 300          ; mosaic out ends black
        GP 28, 5, 0, 0, 10, 10, 1000, 500, 10, 1, 2, 3, 4
        GI 0, 7, 9, 9, 9                                ; duration 0 fills slot 7 only
        VSET 7, 4, 4
        GI 0, 7, 9, 9, 9
    )");
    ASSERT_FALSE(h.vm->IsStopped());
    const CSurface& shown = *vram.GetSlot(0);
    EXPECT_EQ(PixelOf(shown, 10, 10), Rgb(0, 200, 0));
    EXPECT_EQ(PixelOf(shown, 109, 109), Rgb(0, 200, 0));
    EXPECT_EQ(PixelOf(shown, 110, 110), 0u);
    EXPECT_EQ(PixelOf(shown, 505, 15), Rgb(0, 200, 0));
    EXPECT_EQ(PixelOf(*vram.GetSlot(7), 1, 1), Rgb(9, 9, 9));

    VmFixture fadeOut;
    fadeOut.host.SetVram(&vram);
    fadeOut.AddScenario("START", "GO 0, 1, 2, 3, 0\n GO 500, 4, 5, 6, 0\n HS 1, 1\n ED\n");
    fadeOut.Run();
    EXPECT_EQ(fadeOut.vm->GetVariable(1), 1);
    EXPECT_EQ(PixelOf(*vram.GetSlot(0), 600, 400), Rgb(4, 5, 6));
}

TEST_F(OpGraphicsTest, RefusedSetupIsFatalAMissingPictureIsNot) {
    Run(R"(
        GL 2, "NOPE"
        HS 1, 1
        VSET 130, 10, 10
        HS 2, 1
    )");
    EXPECT_EQ(h.vm->GetVariable(1), 1);
    EXPECT_TRUE(h.vm->IsStopped());
    EXPECT_EQ(h.vm->GetVariable(2), 0);
    EXPECT_EQ(h.vm->GetLastMessage(), plat::Sjis(res::kVramSetupFailed));

    VmFixture missing;
    missing.host.SetVram(&vram);
    missing.AddScenario("START", "GL 2, \"NOPE\"\n HS 1, 1\n ED\n");
    missing.Run();
    EXPECT_FALSE(missing.vm->IsStopped());
    EXPECT_EQ(missing.vm->GetVariable(1), 1);
    EXPECT_EQ(missing.vm->GetLastMessage(), plat::Sjis("NOPE の読み込みに失敗しました。"));
}

TEST_F(OpGraphicsTest, ZoomScrollAndQuakeEndAtOnce) {
    Run(R"(
        VSET 5, 1000, 100
        GC 5, 0, 0, 90
        GB 5, 0, 90, 0, 0, 900, 0, 100, 100       ; the scroll's end position is green
        GN 0, 0, 0
        GSCRL 0, 5, 0, 0, 1000, 100, 10, 10, 100, 50, 0, 0, 900, 0, 500
        GV 3, 4, 4, 300
        GPE 2, 5, 0, 0, 10, 10, 0, 0, 0, 10, 10    ; modes above 1 only end
        GPE 0, 5, 0, 0, 10, 10, 0, 200, 200, -20, 20
        HS 1, 1
    )");
    EXPECT_EQ(h.vm->GetVariable(1), 1);
    const CSurface& shown = *vram.GetSlot(0);
    EXPECT_EQ(PixelOf(shown, 10, 10), Rgb(0, 90, 0));
    EXPECT_EQ(PixelOf(shown, 109, 59), Rgb(0, 90, 0));
    EXPECT_EQ(PixelOf(shown, 110, 10), 0u);
    EXPECT_EQ(PixelOf(shown, 5, 5), 0u);                 // the first zoom drew nothing
    EXPECT_EQ(PixelOf(shown, 190, 210), Rgb(0, 0, 90));  // mirrored to the left of x
}

}  // namespace
