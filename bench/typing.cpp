// Typing a full page of a message window with the skip held (the whole page shown
// in one tick, then the page break of the next message) against composing one
// 640x480 frame with that window open over the picture. Goal: a page costs at most
// one and a half frame composes. Both use the real Japanese font.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "game/GameHosts.h"
#include "graphics/Surface.h"
#include "graphics/VramManager.h"
#include "io/GameAppSettings.h"
#include "io/SystemDataFile.h"
#include "platform/TextCodec.h"
#include "platform/gfx/DC.h"
#include "textwnd/MsgWnd.h"
#include "textwnd/MsgWndHost.h"
#include "textwnd/MsgWndSet.h"
#include "textwnd/MsgWndTextHost.h"

namespace {

// The game's answers for a window that types with Ctrl held and no interpreter.
class SkipHeldHost final : public CMsgWndHost, public CMsgWndTextHost {
public:
    SkipHeldHost() { settings.InitFonts(); }

    CSurface* GetSnapshotSurface() override { return nullptr; }
    CSurface* GetThumbnailSurface() override { return nullptr; }
    CVramManager* GetVram() override { return nullptr; }
    CGfxPackFile* GetGfxPack() override { return nullptr; }
    CPackFile* GetSePack() override { return nullptr; }
    CPackFile* GetVoicePack() override { return nullptr; }
    CSoundEffectMgr* GetSoundMgr() override { return nullptr; }
    CMixerVolume* GetMixer() override { return nullptr; }
    void Repaint(const plat::RECT&) override {}
    void ReadHeldButtons(uint8_t* l, uint8_t* r, uint8_t* m) override { *l = *r = *m = 0; }
    uint8_t GetMenuAllowed() override { return 1; }
    void SetMenuAllowed(uint8_t) override {}
    int GetMessageWindowState() override { return 1; }
    int GetCursorShape() override { return 0; }
    void SetCursorShape(int) override {}
    int GetEffectSpeed() override { return 0; }
    bool AreEffectsMuted() override { return false; }
    bool Crossfade(CSurface*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, uint32_t) override {
        return false;
    }
    void ShowWindowMessage(const char*) override {}
    void ShowAppMessage(const char*) override {}
    GameAppSettings& Settings() override { return settings; }
    CMsgWndScript& Script() override { return script; }
    CSystemDataFile& SystemData() override { return systemData; }
    uint32_t GetGameClock() override { return 0; }
    plat::POINT GetCursorClientPos() override { return plat::POINT{-1, -1}; }
    void SendCommand(uint32_t) override {}
    void OpenMenuScreen() override {}
    void CaptureMouse() override {}
    void ReleaseMouse() override {}

    bool IsScreenActive() override { return false; }
    bool IsCtrlDown() override { return true; }
    bool IsLeftButtonDown() override { return false; }
    void SetCursorOverride(int) override {}
    void RestoreCursor() override {}
    void ShowDefaultCursor() override {}
    bool IsWaitSoundPlaying() override { return false; }
    bool IsVoicePlaying() override { return false; }
    bool IsKeyboardClick() override { return false; }
    void ClickAdvance() override {}
    CGadAnimPlayer* GetAnimPlayer() override { return nullptr; }

    GameAppSettings settings{};
    CVmMsgWndScript script;
    CSystemDataFile systemData;
};

// Window `index` of `set`: a 640x160 frame (a masked picture) with its text layer,
// opened for text with its top at `top`. The text rectangle (16, 16, 640, 160) holds
// seven lines of 39 characters.
void OpenWindow(CMsgWndSet& set, int index, int32_t top) {
    CMsgWnd* w = set.Window(index);
    w->frameImg = std::make_unique<CSurface>();
    w->frameImg->Create32(640, 160, false);
    w->frameImg->Fill(0, 0, 90);
    w->textLayer = std::make_unique<CSurface>();
    w->textLayer->Create32(640, 160, true);
    w->textLayer->AllocAlpha(640, 160, true);
    w->width = 640;
    w->height = 160;
    w->created = 1;
    w->messageRect = plat::RECT{16, 16, 656, 176};
    w->OpenText();
    w->Move(0, top);
}

void OpenBottomWindow(CMsgWndSet& set) { OpenWindow(set, 0, 320); }

// One page: 7 x 39 full-width characters, then the page break.
std::vector<uint8_t> PageStream() {
    const std::string text =
        plat::Utf8ToCp932("きょうはいいてんきですね、さんぽにいきましょう。かわのほとりをあるいて");
    std::vector<uint8_t> out{0xFF};
    for (size_t i = 0; i < 7 * 39; ++i) {
        const size_t k = (i * 2) % text.size();
        out.push_back(uint8_t(text[k]));
        out.push_back(uint8_t(text[k + 1]));
    }
    out.push_back(0);
    out.push_back(3);
    return out;
}

}  // namespace

static void BM_TypePageWithSkipHeld(benchmark::State& state) {
    SkipHeldHost host;
    CMsgWndSet set(&host, &host);
    set.CreateWindows();
    OpenBottomWindow(set);
    const std::vector<uint8_t> page = PageStream();
    for (auto _ : state) {
        set.PutMessage(0, page.data(), int32_t(page.size()));
        set.UpdateAll();
        benchmark::DoNotOptimize(set.Window(0)->textLayer->GetBits());
    }
}
BENCHMARK(BM_TypePageWithSkipHeld)->Unit(benchmark::kMicrosecond);

// Composing a frame with 0, 1, 2, 4 or 8 such windows open (stacked 40 pixels apart),
// against a plain copy of the frame's bytes in the same program. Goal: one window at
// most three copies, each further window at most two more.
static void BM_ComposeFrameWithWindows(benchmark::State& state) {
    SkipHeldHost host;
    CVramManager vram;
    auto windows = std::make_unique<CMsgWndSet>(&host, &host);
    CMsgWndSet& set = *windows;
    vram.Init(std::move(windows));
    for (int i = 0; i < int(state.range(0)); ++i) OpenWindow(set, i, 320 - 40 * i);
    vram.ClearSlot(0, 10, 20, 30);
    vram.DisplaySlot(0, 0, 0);
    plat::Bitmap window;
    window.Create32(640, 480);
    plat::DC dc(&window);
    for (auto _ : state) {
        vram.OnPaint(&dc, nullptr);
        benchmark::DoNotOptimize(window.Bits());
    }
}
BENCHMARK(BM_ComposeFrameWithWindows)->Arg(0)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMicrosecond);

static void BM_MemcpyFrame(benchmark::State& state) {
    std::vector<uint8_t> src(640 * 480 * 4, 7), dst(640 * 480 * 4);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), src.size());
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemcpyFrame)->Unit(benchmark::kMicrosecond);
