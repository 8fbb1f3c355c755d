// The screen manager with its save and load screens over save slots kept in
// memory: the slots record what the screens ask of them and can be told to fail a
// save or a load. The graphics pack is a scratch folder holding the demo's slot
// screen pictures; fades show at once, so plane 0 is what the player would see.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

#include "screens/SaveSlotAccess.h"
#include "screens/ScreenMgrFixture.h"
#include "screens/SlotScreen.h"
#include "support/HitMask.h"
#include "tools/demo/SlotScreenArt.h"

namespace screentest {

class FakeSlots : public CSaveSlotAccess {
public:
    bool IsUsed(int slot) override { return times.count(slot) != 0; }
    int FindLatest() override {
        int best = -1;
        for (const auto& [slot, t] : times)
            if (slot < 50 && (best < 0 || Key(t) > Key(times[best]))) best = slot;
        return best;
    }
    bool ReadTime(int slot, SaveSlotTime& out) override {
        if (slot == kCurrentGame) return out = now, true;
        auto it = times.find(slot);
        return it != times.end() && (out = it->second, true);
    }
    bool ReadInfo(int slot, SaveSlotInfo& out) override {
        if (slot == kCurrentGame) return out = current, true;
        if (!IsUsed(slot)) return false;
        out = infos[slot];
        return true;
    }
    bool Save(int slot) override {
        saves.push_back(slot);
        if (failSave) return false;
        now.second = uint16_t(now.second + 1);
        times[slot] = now;
        infos[slot] = current;
        return true;
    }
    bool Load(int slot) override {
        loads.push_back(slot);
        return !failLoad;
    }
    bool ReloadThumbnail(int slot) override {
        reloads.push_back(slot);
        return true;
    }
    // A save at this time of day (2026-12-19).
    void Put(int slot, uint16_t hour, uint16_t minute = 0) {
        times[slot] = SaveSlotTime{2026, 12, 19, hour, minute, 0};
    }

    std::map<int, SaveSlotTime> times;
    std::map<int, SaveSlotInfo> infos;
    SaveSlotTime now{2026, 12, 19, 23, 0, 0};
    SaveSlotInfo current{};
    bool failSave = false, failLoad = false;
    std::vector<int> saves, loads, reloads;

private:
    static std::tuple<int, int, int, int, int, int> Key(const SaveSlotTime& t) {
        return {t.year, t.month, t.day, t.hour, t.minute, t.second};
    }
};

class SlotScreenHost : public MgrScreenHost {
public:
    CSaveSlotAccess* SaveSlots() override { return &slots; }
    FakeSlots slots;
};

class SlotMgrHost : public FakeMgrHost {
public:
    CSysScreenHost& ScreenHost() override { return slotScreens; }
    SlotScreenHost slotScreens;
};

class SlotScreenFixture {
public:
    SlotScreenFixture() {
        plat::UseHeadlessBackend();
        plat::headless::Reset();
        dir.MakeFolder("GGD");
        for (const tlpack::PackEntry& entry : tldemo::DrawSlotScreenPictures())
            dir.Write("GGD/" + entry.name, entry.data);
        pack = std::make_unique<CGfxPackFile>(dir.Path() + "/", "GGD");
        Screens().gfxPack = pack.get();
        Screens().effectSpeed = 100;
        mgr = std::make_unique<CSysScreenMgr>(host);
        Screens().mgr = mgr.get();
        mgr->Init();
    }
    ~SlotScreenFixture() {
        mgr.reset();
        plat::headless::Reset();
    }

    SlotScreenHost& Screens() { return host.slotScreens; }
    FakeSlots& Slots() { return host.slotScreens.slots; }
    CSlotScreen& Screen(int id) { return *dynamic_cast<CSlotScreen*>(mgr->GetScreen(id)); }

    // Opens the screen and runs its opening.
    void Open(int id) {
        ASSERT_TRUE(id == CSysScreenMgr::kSave ? mgr->OpenSave() : mgr->OpenLoad());
        Tick();
        ASSERT_EQ(Screen(id).state, CSysScreen::kRunning);
    }
    void Tick() { mgr->Tick(now += 20); }

    // The middle of the area of a value of the mask the screen shows now.
    std::optional<plat::POINT> Area(int id, int value) {
        return test::MiddleOf(Screen(id).GetHitMask(), value);
    }
    // A press and release of the left button over that area, the cursor resting there.
    void Click(int id, int value) {
        const std::optional<plat::POINT> at = Area(id, value);
        ASSERT_TRUE(at.has_value()) << "no area " << value;
        host.cursor = *at;
        Tick();
        mgr->OnLButtonDown(0, *at);
        mgr->OnLButtonUp(0, *at);
    }
    void Key(uint32_t vk) {
        mgr->OnKeyDown(vk);
        mgr->OnKeyUp(vk);
    }
    // 0xRRGGBB of the screen's picture.
    uint32_t Shown(int id, int32_t x, int32_t y) { return PixelOf(*Screen(id).GetPlaneSurface(0), x, y); }
    // The "last saved" badge shows in row k of the page.
    bool BadgeIn(int id, int row) {
        const plat::POINT at = CSlotScreen::RowPosition(row);
        const uint32_t c = Shown(id, at.x + CSlotScreen::kBadgeX + 4, at.y + CSlotScreen::kBadgeY + 8);
        return ((c >> 8) & 0xFF) < 180 && (c >> 16) > 180;  // orange, not the row's cream
    }

    ScratchDir dir;
    std::unique_ptr<CGfxPackFile> pack;
    SlotMgrHost host;
    std::unique_ptr<CSysScreenMgr> mgr;
    uint32_t now = 1000;
};

}  // namespace screentest
