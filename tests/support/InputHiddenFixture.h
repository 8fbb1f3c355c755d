// A started headless game whose message window 0 is open: a frame picture made by
// the encoders in its GGD folder, and helpers to reach the window, hide it and play
// passes until it waits. Used by the tests of input while the windows are hidden.
#pragma once

#include <functional>
#include <string>

#include "graphics/VramManager.h"
#include "support/InputFixture.h"
#include "textwnd/MsgWnd.h"
#include "textwnd/MsgWndSet.h"
#include "tools/picenc/PicEnc.h"

class MessageWindowGameTest : public InputGameTest {
protected:
    // Opens window 0 with the frame; the scenario goes on after it.
    static std::string WithWindow(const std::string& rest) {
        return " WP 0, 0, \"FRAME.GG1\"\n WO 0\n" + rest;
    }
    void SetUp() override {
        InputGameTest::SetUp();
        WriteFramePicture();
    }
    void StartWithWindow(const std::string& rest) {
        const std::string source = WithWindow(rest);
        StartWith(source.c_str());
    }
    CMsgWnd* Window0() {
        CVramManager* vram = wnd->GetVram();
        auto* set = vram ? dynamic_cast<CMsgWndSet*>(vram->GetMsgWnds()) : nullptr;
        return set ? set->Window(0) : nullptr;
    }
    bool Hidden() { return wnd->GetMessageWindowState() == 2; }
    // Passes of `ms` each until `done`, at most `limit` of them; whether it held.
    bool PassUntil(const std::function<bool()>& done, int limit = 2000, uint32_t ms = 1) {
        for (int i = 0; i < limit && !done(); ++i) Pass(ms);
        return done();
    }
    bool WindowWaitsForClick() { return Window0() && Window0()->GetState() == CMsgWnd::kWaitClick; }
    int Reached() { return vm->GetVariable(0); }
};
