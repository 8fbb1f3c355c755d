// One idle pass of the game loop: whole 17 ms ticks with the rest carried, the
// game clock standing still while inactive, no script step while hidden or
// minimised, the end of the script, and the skip keys released behind a dialog.
#include <functional>
#include <vector>

#include "graphics/VramManager.h"
#include "platform/WindowSystem.h"
#include "platform/audio/AudioDevice.h"
#include "script/ScriptVM.h"
#include "sound/DSoundMgr.h"
#include "sound/SoundChannels.h"
#include "sound/SoundEffectMgr.h"
#include "support/GameWndFixture.h"

class LoopTest : public GameFolderTest {
protected:
    void SetUp() override {
        GameFolderTest::SetUp();
        plat::SetAudioBackend(plat::AudioBackend::kHeadless);
    }
    void StartWith(const char* scenario) {
        WriteScenario("START", scenario);
        ASSERT_TRUE(Start());
        ASSERT_NE(g_pGameWnd, nullptr);
        vm = g_pGameWnd->GetVm();
        ASSERT_NE(vm, nullptr);
    }
    bool PassAt(uint32_t now) {
        clock->Set(now);
        return theApp.OnIdle(0);
    }
    CScriptVM* vm = nullptr;
};

TEST_F(LoopTest, TicksAreWhole17MsStepsAndTheRestCarries) {
    StartWith(kCountingScenario);
    struct Case {
        uint32_t start;
        uint32_t elapsed;
        uint32_t tickClockAfter;  // relative to start
    } cases[] = {
        {200000, 17, 0},        // exactly 17 ms is not yet a tick
        {200000, 18, 17},       // one tick, 1 ms carried
        {200000, 34, 34},       // two ticks
        {200000, 52, 51},       // three ticks, 1 ms carried
        {0xFFFFFFF8u, 18, 17},  // across the wrap of the clock
        {0xFFFFFFF8u, 5, 0},
    };
    for (const Case& c : cases) {
        theApp.tickClock = c.start;
        ASSERT_TRUE(PassAt(c.start + c.elapsed));
        EXPECT_EQ(theApp.tickClock, c.start + c.tickClockAfter) << c.start << "+" << c.elapsed;
    }
}

TEST_F(LoopTest, GameClockStandsStillExactlyWhileInactive) {
    StartWith(kCountingScenario);
    PassAt(300000);
    uint32_t before = theApp.GameClock();
    g_pGameWnd->SendMessage(plat::WM_ACTIVATEAPP, 0);
    EXPECT_EQ(g_pGameWnd->activation.appActive, 0);
    int steps = vm->GetVariable(0);
    for (uint32_t t = 300010; t <= 300500; t += 10) ASSERT_TRUE(PassAt(t));
    EXPECT_EQ(theApp.GameClock(), before);
    EXPECT_EQ(vm->GetVariable(0), steps);  // nothing but the clocks moved
    // The tick grid kept its phase while inactive.
    EXPECT_EQ(plat::TimeDiff(300500, theApp.tickClock) % 17, plat::TimeDiff(300500, theApp.tickClock));

    g_pGameWnd->SendMessage(plat::WM_ACTIVATEAPP, 1);
    PassAt(300507);
    EXPECT_EQ(theApp.GameClock(), before + 7);
}

TEST_F(LoopTest, NoStepWhileHiddenOrMinimised) {
    StartWith(kCountingScenario);
    for (uint32_t t = 1; t <= 10; ++t) PassAt(400000 + t);
    int running = vm->GetVariable(0);
    EXPECT_GT(running, 0);

    g_pGameWnd->ShowWindow(plat::SW_HIDE);
    for (uint32_t t = 11; t <= 20; ++t) ASSERT_TRUE(PassAt(400000 + t));
    EXPECT_EQ(vm->GetVariable(0), running);

    g_pGameWnd->ShowWindow(plat::SW_SHOW);
    g_pGameWnd->ShowWindow(plat::SW_MINIMIZE);
    for (uint32_t t = 21; t <= 30; ++t) ASSERT_TRUE(PassAt(400000 + t));
    EXPECT_EQ(vm->GetVariable(0), running);

    g_pGameWnd->ShowWindow(plat::SW_RESTORE);
    g_pGameWnd->SendMessage(plat::WM_ACTIVATEAPP, 1);
    for (uint32_t t = 31; t <= 40; ++t) PassAt(400000 + t);
    EXPECT_GT(vm->GetVariable(0), running);
}

TEST_F(LoopTest, ScriptEndDestroysTheWindowAndTheNextPassEndsTheLoop) {
    StartWith(" HINC 0\n ED\n");
    uint32_t t = 500000;
    while (g_pGameWnd->HasWindow() && t < 500100) ASSERT_TRUE(PassAt(++t));
    EXPECT_FALSE(g_pGameWnd->HasWindow());
    EXPECT_EQ(g_quitRequested, 1);
    EXPECT_FALSE(PassAt(++t));
}

TEST_F(LoopTest, ReleasedCtrlAndShiftEndTheirSkipsWithoutAKeyUp) {
    StartWith(kCountingScenario);
    PassAt(600000);
    vm->SetKeySkip(1);
    vm->SetShiftSkip(1);
    ASSERT_TRUE(vm->IsKeySkip());
    // Neither key is down: their key-up went elsewhere (a dialog had the focus).
    PassAt(600001);
    EXPECT_FALSE(vm->IsKeySkip());
    EXPECT_FALSE(vm->IsShiftSkip());
}

// The idle wait a pass chooses: the time the running wait or effect needs the next
// pass, none at all while only the player can move the game on.
class IdleWakeTest : public LoopTest {
protected:
    // The wait after a pass at `now`; 0 when the pass ran an instruction.
    uint32_t WaitAfterPassAt(uint32_t now) {
        clock->Set(now);
        EXPECT_TRUE(theApp.RunIdlePass(0));
        return theApp.PassWasIdle() ? theApp.IdleWaitMs(now) : 0;
    }
    // Passes 1 ms apart from `*now` until `ready`.
    void PassUntil(uint32_t* now, const std::function<bool()>& ready) {
        for (int pass = 0; pass < 50 && !ready(); ++pass) WaitAfterPassAt(++*now);
        ASSERT_TRUE(ready());
    }
};

TEST_F(IdleWakeTest, ATimedWaitSleepsToItsDeadlineAndEndsOnTime) {
    StartWith(" ATIMES 300\n AWAIT\n HINC 1\nstop:\n JP stop\n");
    uint32_t now = 0xFFFFFF00u;  // the deadline lies past the clock's wrap
    PassUntil(&now, [&] { return vm->GetCurrentOp() == 0xF2; });
    const uint32_t deadline = vm->GetWaitDeadline();
    for (uint32_t before : {250u, 17u, 1u}) EXPECT_EQ(WaitAfterPassAt(deadline - before), before) << before;
    EXPECT_EQ(vm->GetVariable(1), 0);
    EXPECT_EQ(WaitAfterPassAt(deadline), 0u);  // the wait ends and the script runs on
    EXPECT_EQ(vm->GetVariable(1), 1);
}

TEST_F(IdleWakeTest, ARunningFadeIsServedSoonAndAClickWaitOnlyByEvents) {
    StartWith(
        " VSET 5, 640, 480\n GC 5, 0, 200, 0\n GN 0, 0, 0\n GP 2, 5, 0, 0, 640, 480, 2000, 0, 0\n"
        " CLK 1, 0\n HINC 1\nstop:\n JP stop\n");
    uint32_t now = 700000;
    PassUntil(&now, [&] { return g_pGameWnd->GetVram()->IsEffectRunning(); });
    EXPECT_LE(WaitAfterPassAt(now + 10), plat::kIdleWaitMs);
    now += 10;
    // Past the fade the script reaches its click wait: nothing is due any more.
    now += 2000;
    PassUntil(&now, [&] { return vm->GetCurrentOp() == CScriptVM::kWaitClick; });
    EXPECT_EQ(WaitAfterPassAt(++now), plat::kIdleBackstopMs);
    EXPECT_EQ(WaitAfterPassAt(now + 5000), plat::kIdleBackstopMs);
    EXPECT_EQ(vm->GetVariable(1), 0);
}

TEST_F(IdleWakeTest, TheVoiceHeldAfterAReturnWakesTheLoopWhenItIsLetGo) {
    StartWith(" CLK 1, 0\n HINC 1\nstop:\n JP stop\n");
    uint32_t now = 800000;
    PassUntil(&now, [&] { return vm->GetCurrentOp() == CScriptVM::kWaitClick; });
    CDSoundMgr* ds = g_pGameWnd->GetSoundMgr() ? g_pGameWnd->GetSoundMgr()->GetDSoundMgr() : nullptr;
    ASSERT_NE(ds, nullptr);
    const std::vector<int16_t> tone(22050, 3000);
    const auto format = plat::MakePcmFormat(1, 22050, 16);
    ASSERT_TRUE(ds->CreateChannelBuffers(sound_channel::kVoice, &format, tone.data(), 2 * 22050));
    // The game returns to the foreground; the resume step makes the voice wait.
    g_pGameWnd->SendMessage(plat::WM_ACTIVATEAPP, 0);
    g_pGameWnd->SendMessage(plat::WM_ACTIVATEAPP, 1);
    g_pGameWnd->SendMessage(plat::WM_ACTIVATE, plat::WA_ACTIVE);
    ASSERT_EQ(g_pGameWnd->activation.resumeVolumeDelay, 1);
    clock->Set(++now);
    const uint32_t changed = now;
    ds->SetVolume(sound_channel::kVoice, 255);
    ds->Play(sound_channel::kVoice, 0, 0);
    EXPECT_EQ(clock->Now(), changed) << "the window's thread does not sleep";
    EXPECT_EQ(g_pGameWnd->activation.resumeVolumeDelay, 0);
    EXPECT_EQ(WaitAfterPassAt(changed + 100), 300u);
    EXPECT_EQ(WaitAfterPassAt(changed + 399), 1u);
    EXPECT_TRUE(ds->IsHeld(sound_channel::kVoice));
    EXPECT_EQ(WaitAfterPassAt(changed + 400), plat::kIdleBackstopMs) << "let go: nothing due any more";
    EXPECT_FALSE(ds->IsHeld(sound_channel::kVoice));
    EXPECT_TRUE(ds->IsPlaying(sound_channel::kVoice));
    std::vector<int16_t> out(2);
    ds->GetDevice()->RenderFrames(out.data(), 1);
    EXPECT_EQ(out[0], 3000) << "heard at its new level";
}

TEST_F(IdleWakeTest, AVoiceTheScriptWaitsForIsNotPolledItsEndWakesTheLoop) {
    StartWith(" CLK 1, 0\n HINC 1\nstop:\n JP stop\n");
    uint32_t now = 900000;
    PassUntil(&now, [&] { return vm->GetCurrentOp() == CScriptVM::kWaitClick; });
    CDSoundMgr* ds = g_pGameWnd->GetSoundMgr() ? g_pGameWnd->GetSoundMgr()->GetDSoundMgr() : nullptr;
    ASSERT_NE(ds, nullptr);
    const std::vector<int16_t> tone(100, 3000);
    const auto format = plat::MakePcmFormat(1, 22050, 16);
    ASSERT_TRUE(ds->CreateChannelBuffers(sound_channel::kVoice, &format, tone.data(), 2 * 100));
    ds->SetVolume(sound_channel::kVoice, 255);
    ds->Play(sound_channel::kVoice, 0, 0);
    vm->SetVoiceState(1);
    EXPECT_EQ(WaitAfterPassAt(++now), plat::kIdleBackstopMs) << "nothing to poll while the voice plays";
    EXPECT_EQ(vm->GetVoiceState(), 1);
    plat::WindowSystem& system = plat::WindowSystem::Get();
    plat::WindowSystem::Entry entry;
    while (system.Take(&entry)) system.Dispatch(entry);
    std::vector<int16_t> out(2 * 200);
    ds->GetDevice()->RenderFrames(out.data(), 200);  // the voice ends in this mix
    EXPECT_FALSE(system.QueueEmpty()) << "the end woke the loop";
    while (system.Take(&entry)) system.Dispatch(entry);
    WaitAfterPassAt(++now);
    EXPECT_EQ(vm->GetVoiceState(), 0) << "the pass it woke saw the end";

    // A voice over before a pass looked (it never started) is seen soon, even
    // after a pass in the same millisecond that skipped the housekeeping.
    vm->SetVoiceState(1);
    ASSERT_TRUE(theApp.RunIdlePass(1));
    ASSERT_TRUE(theApp.PassWasIdle());
    EXPECT_EQ(vm->GetVoiceState(), 1) << "not seen in this pass";
    EXPECT_LE(theApp.IdleWaitMs(now), plat::kIdleWaitMs);
    EXPECT_EQ(WaitAfterPassAt(++now), plat::kIdleBackstopMs);
    EXPECT_EQ(vm->GetVoiceState(), 0);
}
