// The system, dialog and timer opcodes: MSGBOX answered on the confirmation
// screen both ways and when it cannot open, the timed wait across the clock's
// wrap, the permissions, and the time counter standing still while paused.
#include <gtest/gtest.h>

#include "VmFixture.h"
#include "platform/Clock.h"
#include "screens/ConfirmScreen.h"
#include "screens/ScreenMgrFixture.h"
#include "script/GameInfo.h"
#include "support/HitMask.h"
#include "support/ScratchDir.h"

namespace {

constexpr const char* kAsk =
    "HS 3, 9\n"
    " MSGBOX 3, \"Really?\", 0\n"
    " HS 4, 1\n"
    "stop: JP stop\n";

class MsgBoxTest : public ::testing::Test, public screentest::ScreenMgrFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(mgr->Init());
        vmf.host.SetScreens(mgr.get());
        vmf.AddScenario("START", kAsk);
    }
    // Passes with a manager tick each, as the game loop runs them.
    void Passes(int n) {
        for (int i = 0; i < n; ++i) {
            vmf.Pass();
            TickAt(now + 10);
        }
    }
    plat::POINT PointOf(int button) {
        return test::FirstPixelOf(mgr->GetScreen(CSysScreenMgr::kConfirm)->GetHitMask(), button)
            .value_or(plat::POINT{-1, -1});
    }
    VmFixture vmf;
};

TEST_F(MsgBoxTest, TheAnswerIsStoredAndTheScriptGoesOn) {
    for (int button : {0, 1}) {
        SCOPED_TRACE(button);
        vmf.vm->LoadScenario("START");
        vmf.vm->EndOp();
        Passes(6);
        ASSERT_TRUE(mgr->IsScreenOpen(CSysScreenMgr::kConfirm));
        EXPECT_EQ(vmf.vm->GetVariable(3), 9);  // not answered yet
        EXPECT_EQ(vmf.vm->GetVariable(4), 0);  // the script waits
        mgr->OnLButtonDown(0, PointOf(button));
        Passes(6);
        EXPECT_EQ(vmf.vm->GetVariable(3), button == 0 ? 1 : 0);
        EXPECT_EQ(vmf.vm->GetVariable(4), 1);
        EXPECT_FALSE(mgr->IsAnyScreenOpen());
        vmf.vm->SetVariable(4, 0);
    }
}

TEST_F(MsgBoxTest, AQuestionThatCannotOpenIsANo) {
    std::remove(dir.File("GGD/end_k.gg3").c_str());
    vmf.vm->LoadScenario("START");
    vmf.vm->EndOp();
    Passes(6);
    EXPECT_EQ(vmf.vm->GetVariable(3), 0);
    EXPECT_EQ(vmf.vm->GetVariable(4), 1);
}

TEST(OpSystem, AwaitHoldsUntilTheDeadlineAcrossTheWrap) {
    VmFixture h;
    h.AddScenario("START", "ATIMES 500\n AWAIT\n HS 1, 1\nstop: JP stop\n");
    h.vm->LoadScenario("START");
    h.vm->EndOp();
    const uint32_t start = 0xFFFFFF00u;
    h.SetNow(start);
    h.Pass();  // ATIMES
    h.Pass();  // AWAIT begins
    for (uint32_t t : {start + 1, start + 255, start + 256, start + 499}) {
        h.SetNow(t);
        h.Pass();
        EXPECT_EQ(h.vm->GetVariable(1), 0) << t - start;
    }
    h.SetNow(start + 500);
    h.Pass();
    h.Pass();
    EXPECT_EQ(h.vm->GetVariable(1), 1);
}

TEST(OpSystem, PermissionsAndTheSaveTitle) {
    VmFixture h;
    h.host.loadAllowed = false;
    h.AddScenario("START", "PPF 1\n SVF 1\n SETGAMEINFO \"Chapter\"\n");
    h.Run(20);
    EXPECT_TRUE(h.host.menuAllowed);
    EXPECT_TRUE(h.host.saveAllowed);
    EXPECT_TRUE(h.host.loadAllowed);  // SVF 1 grants quick load too
    GameInfo info{};
    h.vm->GetGameInfo(&info);
    EXPECT_STREQ(info.title, "Chapter");

    VmFixture w;
    w.host.menuAllowed = w.host.saveAllowed = true;
    w.AddScenario("START", "PPF 0\n SVF 0\n");
    w.Run(20);
    EXPECT_FALSE(w.host.menuAllowed);
    EXPECT_FALSE(w.host.saveAllowed);
    EXPECT_TRUE(w.host.loadAllowed);  // SVF 0 withdraws quick save only
}

TEST(OpSystem, TheTimeCounterStandsStillWhilePaused) {
    plat::ManualClock clock(50000);
    VmFixture h;
    h.AddScenario("START", "TIMERGET 2\n TIMERSET 1000\n");
    h.Run(20);
    EXPECT_EQ(h.vm->GetVariable(2), 0);  // stopped: 0
    EXPECT_TRUE(h.vm->IsTimeCounterRunning());
    clock.Set(52000);
    EXPECT_EQ(h.vm->GetTimeCounter(), 3000u);
    h.vm->PauseTimeCounter(true);
    clock.Set(60000);
    EXPECT_EQ(h.vm->GetTimeCounter(), 3000u);
    h.vm->PauseTimeCounter(true);  // no change: nothing counted twice
    h.vm->PauseTimeCounter(false);
    clock.Set(60500);
    EXPECT_EQ(h.vm->GetTimeCounter(), 3500u);
    h.vm->StopTimeCounter();
    EXPECT_EQ(h.vm->GetTimeCounter(), 0u);
}

}  // namespace

namespace {

// CNF: another scenario archive is taken when it is usable; a name that is not a
// plain name, or an archive that cannot be used, ends the game with its message.
TEST(OpSystem, CnfTakesAPlainNamedArchiveAndStopsOnAnythingElse) {
    ScratchDir dir;
    const std::string saved = theApp.folder[0];
    theApp.folder[0] = dir.Path() + "/";
    dir.MakeFolder("OTHER");
    dir.Write("OTHER/NEXT", tlasm::AssembleOrThrow("HS 7, 5\n ED\n"));
    struct Case {
        const char* name;
        bool replaced;
    } cases[] = {{"OTHER", true}, {"MISSING", false}, {"../OTHER", false}, {"/tmp", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VmFixture h;
        h.AddScenario("START", std::string("CNF 0, \"") + c.name + "\"\n LS \"NEXT\"\n");
        h.Run(50);
        EXPECT_EQ(h.vm->IsStopped(), !c.replaced);
        EXPECT_EQ(h.vm->GetVariable(7), c.replaced ? 5 : 0);
        if (!c.replaced) {
            EXPECT_NE(h.vm->GetLastMessage().find(c.name), std::string::npos);
        }
    }
    theApp.folder[0] = saved;
}

}  // namespace

TEST(GrpOutTest, TheRequestIsRewrittenAndHandedToTheWindow) {
    VmFixture vmf;
    vmf.AddScenario("START",
                    "HS 5, 2\n"
                    " GRPOUT v5, \"SHOT\", 4, 7, \"LOGO\", \"LOGOMASK\"\n"
                    " GRPOUT 300, \"B\", 0, 0, \"\", \"\"\n"
                    " ED\n");
    vmf.vm->LoadScenario("START");
    vmf.Pass();
    vmf.Pass();
    const GrpOutRequest* r = vmf.host.screenSaveRequest;
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->plane, 2u);
    EXPECT_STREQ(r->prefix, "SHOT");
    EXPECT_EQ(r->digits, 4u);
    EXPECT_EQ(r->hexadecimal, 1);
    EXPECT_STREQ(r->overlay, "LOGO");
    EXPECT_STREQ(r->mask, "LOGOMASK");
    EXPECT_EQ(vmf.vm->GetCurrentOp(), CScriptVM::kWaitIdle);  // ended at once
    vmf.Pass();
    ASSERT_EQ(vmf.host.screenSaveRequest, r);  // one request, rewritten
    EXPECT_EQ(r->plane, 300u);
    EXPECT_STREQ(r->prefix, "B");
    EXPECT_EQ(r->hexadecimal, 0);
    EXPECT_STREQ(r->overlay, "");
    EXPECT_STREQ(r->mask, "");
}
