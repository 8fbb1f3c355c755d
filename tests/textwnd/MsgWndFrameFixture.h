// A host and pictures for the message-window layer tests. The host stands in for
// the main window: a graphics pack in a scratch folder, a real interpreter for the
// skip and auto state, a settable cursor and game clock, and recorded repaints,
// commands and menu requests. The pictures are made by the picture encoder:
// a 200x100 frame, part image 1 (the menu strip, cells 1-4), part image 2 (the
// click-wait animation, cells 1-5) and the two button images (cells 1-4), each
// cell a solid colour of its own, with a hit mask for buttons 4, 5 and 6.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/GameApp.h"
#include "game/GameHosts.h"
#include "graphics/GfxPackFile.h"
#include "graphics/Surface.h"
#include "io/SystemDataFile.h"
#include "platform/Backend.h"
#include "platform/headless/Headless.h"
#include "script/ScriptVM.h"
#include "support/FakeFont.h"
#include "support/ScratchDir.h"
#include "textwnd/MsgWndHost.h"
#include "tools/picenc/PicEnc.h"

namespace msgtest {

inline uint32_t PixelOf(const CSurface& s, int32_t x, int32_t y) {
    const uint8_t* p = s.GetBits() + int64_t(y) * s.GetStride() + x * 4;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
}

class FakeMsgHost : public CMsgWndHost {
public:
    CSurface* GetSnapshotSurface() override { return nullptr; }
    CSurface* GetThumbnailSurface() override { return nullptr; }
    CVramManager* GetVram() override { return vram; }
    CGfxPackFile* GetGfxPack() override { return gfxPack; }
    CPackFile* GetSePack() override { return nullptr; }
    CPackFile* GetVoicePack() override { return nullptr; }
    CSoundEffectMgr* GetSoundMgr() override { return nullptr; }
    CMixerVolume* GetMixer() override { return nullptr; }
    void Repaint(const plat::RECT& rect) override { repaints.push_back(rect); }
    void ReadHeldButtons(uint8_t* l, uint8_t* r, uint8_t* m) override { *l = 0, *r = rightHeld, *m = 0; }
    uint8_t GetMenuAllowed() override { return 1; }
    void SetMenuAllowed(uint8_t) override {}
    int GetMessageWindowState() override { return 1; }
    int GetCursorShape() override { return -2; }
    void SetCursorShape(int) override {}
    int GetEffectSpeed() override { return 0; }
    bool AreEffectsMuted() override { return true; }
    bool Crossfade(CSurface*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, uint32_t) override {
        return false;
    }
    void ShowWindowMessage(const char* text) override { messages.emplace_back(text); }
    void ShowAppMessage(const char* text) override { messages.emplace_back(text); }
    GameAppSettings& Settings() override { return theApp; }

    CMsgWndScript& Script() override { return script; }
    CSystemDataFile& SystemData() override { return theSystemData; }
    uint32_t GetGameClock() override { return clock; }
    plat::POINT GetCursorClientPos() override { return cursor; }
    void SendCommand(uint32_t id) override { commands.push_back(id); }
    void OpenMenuScreen() override { ++menuOpened; }
    void CaptureMouse() override {}
    void ReleaseMouse() override {}

    std::vector<plat::RECT> TakeRepaints() { return std::exchange(repaints, {}); }

    CScriptVM vm{std::make_unique<MemoryScenarioSource>()};
    CVmMsgWndScript script{&vm};
    CGfxPackFile* gfxPack = nullptr;
    CVramManager* vram = nullptr;
    uint32_t clock = 1000;
    plat::POINT cursor{600, 450};
    uint8_t rightHeld = 0;
    std::vector<plat::RECT> repaints;
    std::vector<uint32_t> commands;
    std::vector<std::string> messages;
    int menuOpened = 0;
};

// Where the panel's pieces sit inside the frame (window coordinates).
inline constexpr int32_t kMenuX = 10, kSkipX = 40, kAutoX = 70, kButtonY = 10, kButtonSize = 20;
inline constexpr int32_t kAnimX = 150, kAnimY = 70, kAnimSize = 10;
inline constexpr uint32_t kFrameColour = 0x203040;

// Colour of cell k of a picture: the picture's base plus k.
inline uint32_t CellColour(uint32_t base, int k) { return base + uint32_t(k); }
inline constexpr uint32_t kPart1Base = 0x800000, kPart2Base = 0x008000, kButtonBBase = 0x000080,
                          kButtonABase = 0x808000;

// A picture whose cells 1..count lie side by side (size x size at x = 20 k) and
// are meant for (dx, dy) of the frame; cell k is coloured CellColour(base, k).
inline picenc::Bytes CellPicture(uint32_t base, int count, int32_t dx, int32_t dy, int32_t size) {
    picenc::Image image(20 * (count + 1), size);
    picenc::Rle32Options options;
    options.cells.push_back(picenc::Cell{});
    for (int k = 1; k <= count; ++k) {
        const uint32_t c = CellColour(base, k);
        for (int32_t y = 0; y < size; ++y)
            for (int32_t x = 0; x < size; ++x)
                image.Set(20 * k + x, y, uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16));
        options.cells.push_back(
            picenc::Cell{int16_t(dx), int16_t(dy), int16_t(20 * k), 0, int16_t(size), int16_t(size)});
    }
    return picenc::EncodeRle32(image, options);
}

inline picenc::Bytes SolidPicture(int32_t w, int32_t h, uint32_t c) {
    picenc::Image image(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) image.Set(x, y, uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16));
    return picenc::EncodeRle32(image, {});
}

// Hit mask in client coordinates for a window at (0, 0): buttons 4, 5 and 6 over
// their pieces, 255 elsewhere.
inline picenc::Bytes ButtonMask() {
    const int32_t w = 200, h = 100;
    picenc::Palette8 palette;
    for (int i = 0; i < 256; ++i) palette.Set(i, uint8_t(i), uint8_t(i), uint8_t(i));
    const int32_t stride = picenc::Stride8(w);
    picenc::Bytes indices(size_t(stride) * size_t(h), 255);
    const int32_t xs[3] = {kMenuX, kSkipX, kAutoX};
    for (int b = 0; b < 3; ++b)
        for (int32_t y = kButtonY; y < kButtonY + kButtonSize; ++y)
            for (int32_t x = xs[b]; x < xs[b] + kButtonSize; ++x)
                indices[size_t(y) * size_t(stride) + size_t(x)] = uint8_t(4 + b);
    return picenc::Encode256G(w, h, palette, indices);
}

// The headless backend comes before anything that may show a message.
struct HeadlessFirst {
    HeadlessFirst() {
        plat::UseHeadlessBackend();
        plat::headless::Reset();
    }
};

// The pack of a test with the window pictures; faces are added by the tests.
class MsgWndPictures {
public:
    MsgWndPictures() {
        dir.MakeFolder("GGD");
        dir.Write("GGD/FRAME.gg2", SolidPicture(200, 100, kFrameColour));
        dir.Write("GGD/PART1.gg2", CellPicture(kPart1Base, 4, kMenuX, kButtonY, kButtonSize));
        dir.Write("GGD/PART2.gg2", CellPicture(kPart2Base, 5, kAnimX, kAnimY, kAnimSize));
        dir.Write("GGD/BTNB.gg2", CellPicture(kButtonBBase, 4, kSkipX, kButtonY, kButtonSize));
        dir.Write("GGD/BTNA.gg2", CellPicture(kButtonABase, 4, kAutoX, kButtonY, kButtonSize));
        dir.Write("GGD/MASK.GGD", ButtonMask());
        pack = std::make_unique<CGfxPackFile>(dir.Path() + "/", "GGD");
        host.gfxPack = pack.get();
        theSystemData.block.skipButtonKind = 0;
        theApp.panelSwitch = 0;
        theApp.facePictureVariant = 0;
    }
    ~MsgWndPictures() { plat::headless::Reset(); }

    HeadlessFirst headless;
    ScratchDir dir;
    std::unique_ptr<CGfxPackFile> pack;
    FakeMsgHost host;
    test::ScopedFakeFonts fonts;
};

}  // namespace msgtest
