// A message window without a main window: a host that answers for the game (a
// real interpreter, the manual clock, scripted Ctrl key, voice and clicks, recorded
// repaints and cursor changes) and a frame made by code, so the typing engine can
// be driven tick by tick with the fake font.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/GameApp.h"
#include "game/GameHosts.h"
#include "graphics/Surface.h"
#include "io/SystemDataFile.h"
#include "platform/Clock.h"
#include "script/ScriptVM.h"
#include "support/FakeFont.h"
#include "textwnd/MsgWnd.h"
#include "textwnd/MsgWndHost.h"
#include "textwnd/MsgWndTextHost.h"

namespace msgwndtest {

class FakeWindowHost final : public CMsgWndHost, public CMsgWndTextHost {
public:
    FakeWindowHost() : vm(std::make_unique<CScriptVM>(std::make_unique<MemoryScenarioSource>())) {}

    // ---- CSysScreenHost ----
    CSurface* GetSnapshotSurface() override { return nullptr; }
    CSurface* GetThumbnailSurface() override { return nullptr; }
    CVramManager* GetVram() override { return nullptr; }
    CGfxPackFile* GetGfxPack() override { return gfxPack; }
    CPackFile* GetSePack() override { return nullptr; }
    CPackFile* GetVoicePack() override { return nullptr; }
    CSoundEffectMgr* GetSoundMgr() override { return nullptr; }
    CMixerVolume* GetMixer() override { return nullptr; }
    void Repaint(const plat::RECT& rect) override { repaints.push_back(rect); }
    void ReadHeldButtons(uint8_t* l, uint8_t* r, uint8_t* m) override {
        *l = *m = 0;
        *r = rightHeld ? 1 : 0;
    }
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
    GameAppSettings& Settings() override { return theApp; }

    // ---- CMsgWndHost ----
    // The interpreter of the moment: tests replace it.
    CMsgWndScript& Script() override {
        script.Bind(vm.get());
        return script;
    }
    CSystemDataFile& SystemData() override { return theSystemData; }
    uint32_t GetGameClock() override { return plat::NowMs(); }
    plat::POINT GetCursorClientPos() override { return cursor; }
    void SendCommand(uint32_t id) override { commands.push_back(id); }
    void OpenMenuScreen() override {}
    void CaptureMouse() override { captured = true; }
    void ReleaseMouse() override { captured = false; }

    // ---- CMsgWndTextHost ----
    bool IsScreenActive() override { return false; }
    bool IsCtrlDown() override { return ctrl; }
    bool IsLeftButtonDown() override { return false; }
    void SetCursorOverride(int number) override { cursorOverride = number; }
    void RestoreCursor() override { cursorOverride = -1; }
    void ShowDefaultCursor() override {}
    bool IsWaitSoundPlaying() override { return false; }
    bool IsVoicePlaying() override { return voicePlaying; }
    bool IsKeyboardClick() override { return keyboardClick; }
    void ClickAdvance() override { ++clickAdvances; }
    CGadAnimPlayer* GetAnimPlayer() override { return nullptr; }

    std::unique_ptr<CScriptVM> vm;
    CVmMsgWndScript script;
    CGfxPackFile* gfxPack = nullptr;
    std::vector<plat::RECT> repaints;
    std::vector<uint32_t> commands;
    bool captured = false;
    bool ctrl = false;
    bool voicePlaying = false;
    bool keyboardClick = false;
    bool rightHeld = false;
    plat::POINT cursor{-1, -1};
    int cursorOverride = -1;
    int clickAdvances = 0;
};

// Bytes of a compiled stream from pieces: control bytes and CP932 text runs.
class StreamBuilder {
public:
    StreamBuilder& Code(std::initializer_list<uint8_t> bytes) {
        out.insert(out.end(), bytes);
        return *this;
    }
    // A run of double-byte (or 0x7F-prefixed half-width) text, ended by its NUL.
    StreamBuilder& Run(const std::string& cp932) {
        out.push_back(0xFF);
        out.insert(out.end(), cp932.begin(), cp932.end());
        out.push_back(0);
        return *this;
    }
    std::vector<uint8_t> out;
};

// A window of `w` x `h` with a frame image and a text layer but no pictures from
// a pack, opened for text, at (0, 0), typing at `speed` ms per character.
class MsgWndTypingTest : public ::testing::Test {
protected:
    void SetUp() override {
        theApp.ResetToConstructed();
        std::fill(std::begin(theSystemData.block.voiceFlags), std::end(theSystemData.block.voiceFlags), 0);
        wnd = std::make_unique<CMsgWnd>(&host, &host);
    }

    void MakeFrame(int32_t w, int32_t h) {
        wnd->frameImg = std::make_unique<CSurface>();
        ASSERT_TRUE(wnd->frameImg->Create32(w, h, false));
        wnd->textLayer = std::make_unique<CSurface>();
        ASSERT_TRUE(wnd->textLayer->Create32(w, h, true));
        ASSERT_TRUE(wnd->textLayer->AllocAlpha(w, h, true));
        wnd->width = w;
        wnd->height = h;
        wnd->created = 1;
        wnd->messageRect = plat::RECT{16, 16, w + 16, h + 16};
    }

    void Open(int32_t w, int32_t h, int32_t speed) {
        MakeFrame(w, h);
        wnd->OpenText();
        wnd->messageSpeed = speed;
    }

    void Put(const std::vector<uint8_t>& bytes) { wnd->PutMessage(bytes.data(), int32_t(bytes.size())); }

    // Ticks every `stepMs` until the window stops typing (or `maxTicks` passed).
    int TypeToEnd(uint32_t stepMs = 1, int maxTicks = 100000) {
        int ticks = 0;
        while (wnd->state == CMsgWnd::kTyping && ticks < maxTicks) {
            wnd->Update();
            clock.Advance(stepMs);
            ++ticks;
        }
        return ticks;
    }

    void Click() {
        wnd->OnLButtonDown(0, 100, 100);
        wnd->OnLButtonUp(0, 100, 100);
    }

    // Opaque text-layer pixel (the fake font's glyphs are solid boxes).
    bool Inked(int32_t x, int32_t y) const {
        return wnd->textLayer->GetAlpha()[size_t(y) * size_t(wnd->width) + size_t(x)] != 0;
    }

    // The text of log entry i without its style escapes.
    std::string LoggedText(uint32_t i) const {
        const std::string& t = wnd->Entry(i).text;
        std::string plain;
        for (size_t k = 0; k < t.size(); ++k) {
            if (t[k] == '\t') {
                k += 3;
                continue;
            }
            plain += t[k];
        }
        return plain;
    }

    std::string Excerpt() const {
        GameInfo info{};
        host.vm->GetGameInfo(&info);
        return info.excerpt;
    }

    plat::ManualClock clock{1000};
    test::ScopedFakeFonts fonts;
    FakeWindowHost host;
    std::unique_ptr<CMsgWnd> wnd;
};

}  // namespace msgwndtest
