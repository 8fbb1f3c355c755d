// The screen manager with the demo's title, menu and confirmation pictures and a
// game picture in VRAM slot 0, over recording hosts whose launchers say what was opened, what is allowed and
// how a quick load went; buttons are found from the screens' hit masks.
#pragma once

#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "graphics/GfxPackFile.h"
#include "graphics/Surface.h"
#include "graphics/VramManager.h"
#include "platform/Backend.h"
#include "platform/headless/Headless.h"
#include "screens/ScreenLaunchHost.h"
#include "screens/ScreenMgrFixture.h"
#include "screens/SysScreen.h"
#include "screens/SysScreenMgr.h"
#include "support/HitMask.h"
#include "support/ScratchDir.h"
#include "tools/demo/ConfirmArt.h"
#include "tools/demo/TitleMenuArt.h"

namespace screentest {

class FakeLaunchHost : public CScreenLaunchHost {
public:
    bool OpenSaveScreen() override { return Opened("save"); }
    bool OpenLoadScreen() override { return Opened("load"); }
    bool OpenOptionsScreen() override { return Opened("options"); }
    bool OpenBacklogScreen() override { return Opened("backlog"); }
    bool IsSaveAllowed() override { return saveAllowed; }
    bool IsLoadAllowed() override { return loadAllowed; }
    bool AnyQuickSlotUsed() override { return quickSlotUsed; }
    bool IsQuickConfirmOn() override { return quickConfirm; }
    bool QuickLoad() override {
        ++quickLoads;
        return quickLoadWorks;
    }
    bool AskQuickLoad() override {
        ++quickLoadQuestions;
        return true;
    }
    void SetScriptVariable(int32_t index, int32_t value) override {
        variables[index] = value;
        if (variableSink) variableSink(index, value);
    }
    void RequestClose() override { ++closeRequests; }

    std::vector<std::string> opened;
    bool opensScreens = true;
    bool saveAllowed = true, loadAllowed = true;
    bool quickSlotUsed = true, quickConfirm = false, quickLoadWorks = true;
    int quickLoads = 0, quickLoadQuestions = 0, closeRequests = 0;
    std::map<int32_t, int32_t> variables;
    // Where the variables go besides the record (an interpreter's), when set.
    std::function<void(int32_t, int32_t)> variableSink;

private:
    bool Opened(const char* name) {
        opened.emplace_back(name);
        return opensScreens;
    }
};

class LaunchMgrHost : public FakeMgrHost {
public:
    CScreenLaunchHost& Launchers() override { return launch; }
    FakeLaunchHost launch;
};

class TitleMenuFixture {
public:
    TitleMenuFixture() {
        plat::UseHeadlessBackend();
        plat::headless::Reset();
        dir.MakeFolder("GGD");
        for (auto* draw : {&tldemo::DrawConfirmPictures, &tldemo::DrawTitleMenuPictures})
            for (const tlpack::PackEntry& entry : (*draw)()) dir.Write("GGD/" + entry.name, entry.data);
        pack = std::make_unique<CGfxPackFile>(dir.Path() + "/", "GGD");
        host.screens.gfxPack = pack.get();
        // The game picture in VRAM slot 0, shown: what the menu captures and the
        // title's closing picture goes to.
        vram.Init();
        vram.GetSlot(0)->FillRectRGB({0, 0, 640, 480}, 0x20, 0x30, 0x40);
        vram.DisplaySlot(0, 0, 0);
        host.screens.vram = &vram;
        mgr = std::make_unique<CSysScreenMgr>(host);
        host.screens.mgr = mgr.get();
    }
    ~TitleMenuFixture() {
        mgr.reset();
        plat::headless::Reset();
    }

    void TickAt(uint32_t t) { mgr->Tick(now = t); }
    // Ticks every 10 ms up to `t`.
    void RunTo(uint32_t t) {
        while (now + 10 <= t) TickAt(now + 10);
        if (now < t) TickAt(t);
    }
    CSysScreen& Screen(int id) { return *mgr->GetScreen(id); }
    // The middle of a button's area in the screen's hit mask, as found while the
    // screen was last open.
    plat::POINT PointOf(int id, int button) {
        const int key = id * 256 + button;
        if (const std::optional<plat::POINT> middle = test::MiddleOf(Screen(id).GetHitMask(), button))
            found[key] = *middle;
        const auto known = found.find(key);
        EXPECT_NE(known, found.end()) << "no button " << button << " in screen " << id;
        return known != found.end() ? known->second : plat::POINT{0, 0};
    }
    // A pixel of the screens' shared picture.
    uint32_t Shown(plat::POINT p) { return PixelOf(*mgr->GetSnapshot(), p.x, p.y); }
    // Two colours alike but for rounding in the blends.
    static bool Alike(uint32_t a, uint32_t b) {
        for (int shift : {0, 8, 16})
            if (std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)) > 4) return false;
        return true;
    }

    ScratchDir dir;
    std::unique_ptr<CGfxPackFile> pack;
    CVramManager vram;
    LaunchMgrHost host;
    std::unique_ptr<CSysScreenMgr> mgr;
    uint32_t now = 1000;
    std::map<int, plat::POINT> found;
};

}  // namespace screentest
