// A started headless game for the input tests: its window, interpreter and clock,
// with helpers that deliver scripted input and look at what the window posted.
#pragma once

#include <vector>

#include "platform/WindowSystem.h"
#include "platform/audio/AudioDevice.h"
#include "script/ScriptVM.h"
#include "support/GameWndFixture.h"

class InputGameTest : public GameFolderTest {
protected:
    void SetUp() override {
        GameFolderTest::SetUp();
        plat::SetAudioBackend(plat::AudioBackend::kHeadless);
    }
    void StartWith(const char* scenario) {
        WriteScenario("START", scenario);
        ASSERT_TRUE(Start());
        wnd = g_pGameWnd;
        ASSERT_NE(wnd, nullptr);
        vm = wnd->GetVm();
        ASSERT_NE(vm, nullptr);
        DispatchAll();
        TakePosted();
    }
    // Pumps the scripted input due now and dispatches everything queued.
    static void DispatchAll() {
        plat::WindowSystem& ws = plat::WindowSystem::Get();
        ws.PumpBackend(true);
        plat::WindowSystem::Entry entry;
        while (ws.Take(&entry)) ws.Dispatch(entry);
    }
    // Pumps the scripted input due now and dispatches it; what the handlers post
    // is kept for TakePosted.
    void DeliverInput() {
        plat::WindowSystem& ws = plat::WindowSystem::Get();
        ws.PumpBackend(true);
        plat::WindowSystem::Entry entry;
        while (ws.Take(&entry)) {
            if (entry.fromInput)
                ws.Dispatch(entry);
            else
                posted_.push_back(entry.msg);
        }
    }
    // The messages posted so far and not dispatched.
    std::vector<plat::MSG> TakePosted() {
        std::vector<plat::MSG> posted = std::move(posted_);
        posted_.clear();
        plat::WindowSystem::Entry entry;
        while (plat::WindowSystem::Get().Take(&entry)) posted.push_back(entry.msg);
        return posted;
    }
    static int CountCommand(const std::vector<plat::MSG>& posted, uint16_t id) {
        int n = 0;
        for (const plat::MSG& m : posted)
            if (m.message == plat::WM_COMMAND && plat::LoWord(m.wParam) == id) ++n;
        return n;
    }
    // Real key and button input through the platform, dispatched at once.
    void Key(int vk, bool down) {
        plat::headless::ScheduleKey(clock->Now(), vk, down);
        DeliverInput();
    }
    void Button(int button, int x, int y, bool down) {
        plat::headless::ScheduleClick(clock->Now(), button, x, y, down);
        DeliverInput();
    }
    void Click(int x, int y) {
        Button(0, x, y, true);
        Button(0, x, y, false);
    }
    // One idle pass of the game loop, `ms` after the last one.
    void Pass(uint32_t ms = 1) {
        clock->Set(clock->Now() + ms);
        theApp.OnIdle(0);
    }

    CGameWnd* wnd = nullptr;
    CScriptVM* vm = nullptr;

private:
    std::vector<plat::MSG> posted_;
};
