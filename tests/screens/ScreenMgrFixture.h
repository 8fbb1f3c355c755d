// A screen manager over recording hosts: the screens' host answers the
// manager's snapshot as plane kind 0, the manager's host records captures, posted
// keys, clicks, drains and the confirmation's main-window requests. The graphics
// pack is a scratch folder holding the demo's confirmation pictures.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "graphics/GfxPackFile.h"
#include "graphics/Surface.h"
#include "platform/Backend.h"
#include "platform/headless/Headless.h"
#include "screens/ScreenFixture.h"
#include "screens/SysScreenMgr.h"
#include "screens/SysScreenMgrHost.h"
#include "support/ScratchDir.h"
#include "tools/demo/ConfirmArt.h"

namespace screentest {

class MgrScreenHost : public FakeHost {
public:
    CSurface* GetSnapshotSurface() override { return mgr ? mgr->GetSnapshot() : nullptr; }
    CSurface* GetThumbnailSurface() override { return mgr ? mgr->GetThumbnails() : nullptr; }
    CSysScreenMgr* mgr = nullptr;
};

class FakeMgrHost : public CSysScreenMgrHost {
public:
    CSysScreenHost& ScreenHost() override { return screens; }
    CSurface* CaptureScreen() override {
        ++captures;
        if (failCapture) return nullptr;
        auto* s = new CSurface;
        s->Create32(640, 480, false);
        s->Fill(uint8_t(captureColour >> 16), uint8_t(captureColour >> 8), uint8_t(captureColour));
        return s;
    }
    plat::POINT CursorClientPos() override { return cursor; }
    void PostKey(bool down, uint32_t vk) override { keys.emplace_back(down, vk); }
    void ClickAdvance() override { ++clicks; }
    bool LoadAllThumbnails() override {
        ++thumbnailLoads;
        return true;
    }
    void ScreensDrained(plat::POINT point) override { drains.push_back(point); }
    CDSoundMgr* Channels() override { return nullptr; }
    void WaitForClickSound() override { ++clickSoundWaits; }
    void WithdrawQuickSaveLoad() override { ++withdrawals; }

    std::vector<std::pair<bool, uint32_t>> TakeKeys() { return std::exchange(keys, {}); }

    MgrScreenHost screens;
    bool failCapture = false;
    uint32_t captureColour = 0x203040;
    int captures = 0, clicks = 0, thumbnailLoads = 0, clickSoundWaits = 0, withdrawals = 0;
    plat::POINT cursor{5, 5};
    std::vector<std::pair<bool, uint32_t>> keys;
    std::vector<plat::POINT> drains;
};

// The manager with its real screens and the demo's confirmation pictures.
class ScreenMgrFixture {
public:
    ScreenMgrFixture() {
        plat::UseHeadlessBackend();
        plat::headless::Reset();
        dir.MakeFolder("GGD");
        for (const tlpack::PackEntry& entry : tldemo::DrawConfirmPictures())
            dir.Write("GGD/" + entry.name, entry.data);
        pack = std::make_unique<CGfxPackFile>(dir.Path() + "/", "GGD");
        host.screens.gfxPack = pack.get();
        mgr = std::make_unique<CSysScreenMgr>(host);
        host.screens.mgr = mgr.get();
    }
    ~ScreenMgrFixture() {
        mgr.reset();
        plat::headless::Reset();
    }

    // Runs one manager tick at `t`.
    void TickAt(uint32_t t) { mgr->Tick(now = t); }

    ScratchDir dir;
    std::unique_ptr<CGfxPackFile> pack;
    FakeMgrHost host;
    std::unique_ptr<CSysScreenMgr> mgr;
    uint32_t now = 1000;
};

}  // namespace screentest
