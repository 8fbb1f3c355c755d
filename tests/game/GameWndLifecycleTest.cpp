// The main window's creation and its failures, activation in window and full
// screen, and closing with the quit question.
#include "platform/Sjis.h"
#include "platform/WindowSystem.h"
#include "platform/audio/AudioDevice.h"
#include "platform/audio/Codec.h"
#include "res/AppText.h"
#include "script/ScriptVM.h"
#include "sound/MoviePlayer.h"
#include "support/GameWndFixture.h"
#include "support/MovieFixture.h"

// Fixture for a game folder whose START scenario runs and whose sound goes to the headless device,
// so each test removes or breaks just the one thing it is about.
class GameWndTest : public GameFolderTest {
protected:
    // The base comes first because WriteScenario needs the game folder.
    void SetUp() override {
        GameFolderTest::SetUp();
        plat::SetAudioBackend(plat::AudioBackend::kHeadless);
        WriteScenario("START", kCountingScenario);
    }
    // The audio backend and the conversion path are switches outside the fixture object, so a test
    // that turned one off would otherwise pass that state on to the next.
    void TearDown() override {
        plat::SetAudioBackend(plat::AudioBackend::kHeadless);
        plat::SetConversionPathUsable(true);
        GameFolderTest::TearDown();
    }
    // Boxes stand in the order they were shown: index 0 is the first question of a start, back()
    // the latest report.
    const std::vector<plat::headless::MessageBoxRecord>& Boxes() { return plat::headless::MessageBoxes(); }
};

TEST_F(GameWndTest, StartsWithItsObjectsAndAHeadlessWindow) {
    // Larger than 640x480 in both directions, so the game starts in a window.
    plat::headless::SetDesktop(1024, 768, 32);
    ASSERT_TRUE(Start());
    ASSERT_NE(g_pGameWnd, nullptr);
    EXPECT_TRUE(g_pGameWnd->HasWindow());
    EXPECT_TRUE(plat::headless::WindowOpen());
    EXPECT_FALSE(plat::headless::WindowFullScreen());
    EXPECT_NE(g_pGameWnd->GetVm(), nullptr);
    EXPECT_NE(g_pGameWnd->GetVram(), nullptr);
    EXPECT_NE(g_pGameWnd->GetCursors(), nullptr);
    EXPECT_NE(g_pGameWnd->GetScreenMgr(), nullptr);
    EXPECT_EQ(g_pGameWnd->lifecycle.created, 1);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(g_pGameWnd->GetVm()->GetChannelState(41), 2);  // the keep-alive sound loops
    EXPECT_EQ(plat::headless::WindowTitleUtf8(), "カヴェル体験版");
}

// Both answers see the same question and lose voice and effects; the answer only decides whether
// Start succeeds and a window exists. Music stays switched on in either case.
TEST_F(GameWndTest, NoSoundDeviceAsksAndNoEndsStartUp) {
    for (int answer : {plat::IDYES, plat::IDNO}) {
        plat::headless::Reset();
        theApp.ResetToConstructed();
        plat::SetAudioBackend(plat::AudioBackend::kNone);
        plat::headless::QueueMessageBoxAnswer(answer);
        bool ok = Start();
        EXPECT_EQ(ok, answer == plat::IDYES);
        ASSERT_FALSE(Boxes().empty());
        const std::string& text = Boxes()[0].textCp932;
        // rfind with position 0 is a prefix test: the fixed text must open the message, while the
        // code after it is left open.
        EXPECT_EQ(text.rfind(plat::Sjis(res::app::kNoDirectSound), 0), 0u);
        EXPECT_NE(text.find(" ( CODE = "), std::string::npos);
        EXPECT_EQ(Boxes()[0].captionCp932, plat::Sjis(res::app::kWarningCaption));
        EXPECT_EQ(theApp.voiceOn, 0);
        EXPECT_EQ(theApp.seOn, 0);
        EXPECT_EQ(theApp.bgmOn, 1);
        EXPECT_EQ(g_pGameWnd != nullptr, ok);
        theApp.ExitInstance();
        EXPECT_EQ(g_pGameWnd, nullptr);
    }
    // Each pass has already called ExitInstance itself, so the fixture must not count the game as
    // running.
    started = false;
}

TEST_F(GameWndTest, UnusableCodecPathAsksAndNoEndsStartUp) {
    for (int answer : {plat::IDYES, plat::IDNO}) {
        plat::headless::Reset();
        theApp.ResetToConstructed();
        // Has to be set before Start, which is where the question is asked. It stays off for both
        // passes, and TearDown turns it on again.
        plat::SetConversionPathUsable(false);
        plat::headless::QueueMessageBoxAnswer(answer);
        bool ok = Start();
        EXPECT_EQ(ok, answer == plat::IDYES);
        ASSERT_FALSE(Boxes().empty());
        EXPECT_EQ(Boxes()[0].textCp932.rfind(plat::Sjis(res::app::kNoAdpcm) + " ( CODE = 0:", 0), 0u);
        EXPECT_EQ(Boxes()[0].captionCp932, plat::Sjis(res::app::kWarningCaption));
        // The mask keeps only the button set, so icon or default-button flags do not disturb the
        // comparison.
        EXPECT_EQ(Boxes()[0].flags & plat::MB_TYPEMASK, plat::MB_YESNO);
        // Unlike a missing device, the sound settings stay as they were.
        EXPECT_EQ(theApp.seOn, 1);
        EXPECT_EQ(g_pGameWnd != nullptr, ok);
        if (ok) {
            EXPECT_EQ(g_pGameWnd->GetVm()->GetChannelState(41), 2) << "PCM still plays";
        }
        theApp.ExitInstance();
        EXPECT_EQ(g_pGameWnd, nullptr);
    }
    started = false;
}

// Start succeeds without asking anything about the sound: channel 41 reads 0 here, where a normal
// start leaves it looping at 2.
TEST_F(GameWndTest, MissingKeepAliveSoundIsReportedAndTheGameRuns) {
    std::filesystem::remove(game + "/DATA/MUON.WAV");
    ASSERT_TRUE(Start());
    ASSERT_FALSE(Boxes().empty());
    EXPECT_EQ(Boxes().back().textCp932, plat::Sjis(res::app::kKeepAliveFailed));
    EXPECT_EQ(g_pGameWnd->GetVm()->GetChannelState(41), 0);
}

TEST_F(GameWndTest, MissingGraphicsKindShowsString30001AndFails) {
    std::filesystem::remove(game + "/GGD");
    EXPECT_FALSE(Start());
    EXPECT_EQ(g_pGameWnd, nullptr);
    // The message is looked for among all boxes, as its place in the sequence does not matter
    // here.
    bool shown = false;
    for (const auto& box : Boxes())
        if (box.textCp932 == plat::Sjis("連結ファイル GGD が使用できません。")) shown = true;
    EXPECT_TRUE(shown);
}

TEST_F(GameWndTest, MissingStartScenarioEndsTheRunCleanly) {
    std::filesystem::remove(game + "/ISF/START");
    // The window opens: the start scenario is first asked for by the first pass,
    // which finds none, and the game ends.
    ASSERT_TRUE(Start());
    ASSERT_NE(g_pGameWnd, nullptr);
    // One millisecond per pass and at most 49 passes, so a game that fails to end makes the test
    // fail and not hang.
    for (uint32_t t = 1; t < 50 && g_pGameWnd->HasWindow(); ++t) {
        clock->Set(700000 + t);
        theApp.OnIdle(0);
    }
    EXPECT_FALSE(g_pGameWnd->HasWindow());
    // Later than any time the loop can reach (700049). With the window gone, OnIdle must report
    // that there is nothing more to do.
    clock->Set(700100);
    EXPECT_FALSE(theApp.OnIdle(0));
    // The scenario pack has said which entry it could not open.
    bool said = false;
    for (const auto& box : Boxes())
        if (box.textCp932 == plat::Sjis("START がオープンできません。")) said = true;
    EXPECT_TRUE(said);
}

TEST_F(GameWndTest, DeactivationInFullScreenLeavesItAndReactivationReturns) {
    // A desktop of exactly 640x480 is not larger than the game's picture, which selects full
    // screen.
    plat::headless::SetDesktop(640, 480, 32);
    ASSERT_TRUE(Start());
    CGameWnd* w = g_pGameWnd;
    ASSERT_EQ(theApp.fullScreen, 1);
    // Activation takes two messages, first the application's and then the window's. For
    // deactivation the application's message alone is enough to leave the display mode and
    // minimise.
    w->SendMessage(plat::WM_ACTIVATEAPP, 1);
    w->SendMessage(plat::WM_ACTIVATE, plat::WA_ACTIVE);
    EXPECT_EQ(w->display.appliedDisplayMode, 1);

    w->SendMessage(plat::WM_ACTIVATEAPP, 0);
    EXPECT_EQ(w->activation.appActive, 0);
    EXPECT_EQ(w->display.appliedDisplayMode, 0);
    EXPECT_TRUE(w->IsIconic());  // full screen minimises when the game loses the foreground
    EXPECT_EQ(w->activation.mediaResumed, 0);

    // The window is still minimised from the deactivation, so it is restored before the activation
    // messages arrive.
    w->ShowWindow(plat::SW_RESTORE);
    w->SendMessage(plat::WM_ACTIVATEAPP, 1);
    w->SendMessage(plat::WM_ACTIVATE, plat::WA_ACTIVE);
    EXPECT_EQ(w->activation.appActive, 1);
    EXPECT_EQ(w->display.appliedDisplayMode, 1);
    EXPECT_EQ(w->activation.mediaResumed, 1);
    EXPECT_EQ(w->activation.resumeVolumeDelay, 1);
    EXPECT_TRUE(plat::headless::WindowFullScreen());
}

TEST_F(GameWndTest, ModalUiKeepsFullScreenOnDeactivation) {
    plat::headless::SetDesktop(640, 480, 32);
    ASSERT_TRUE(Start());
    CGameWnd* w = g_pGameWnd;
    w->SendMessage(plat::WM_ACTIVATE, plat::WA_ACTIVE);
    // With modalUi set, the same WM_ACTIVATEAPP that minimises the game in the test above leaves
    // both the window and the display mode alone.
    w->ui.modalUi = 1;
    w->SendMessage(plat::WM_ACTIVATEAPP, 0);
    EXPECT_FALSE(w->IsIconic());
    EXPECT_EQ(w->display.appliedDisplayMode, 1);
    // This flag still reads 1, so modalUi does not work by clearing it.
    EXPECT_EQ(w->activation.leaveFullScreenOnDeactivate, 1);
}

TEST_F(GameWndTest, DeactivationInAWindowPausesWithoutMinimising) {
    plat::headless::SetDesktop(1024, 768, 32);
    ASSERT_TRUE(Start());
    CGameWnd* w = g_pGameWnd;
    // Buttons pressed before the switch may be released over another program, and the game would
    // never hear of it. The held and captured states therefore have to be dropped on deactivation.
    w->mouse.leftHeld = w->mouse.rightHeld = 1;
    w->mouse.leftCaptured = 1;
    w->SendMessage(plat::WM_ACTIVATEAPP, 0);
    EXPECT_EQ(w->activation.appActive, 0);
    EXPECT_FALSE(w->IsIconic());
    EXPECT_EQ(w->mouse.leftHeld + w->mouse.rightHeld + w->mouse.leftCaptured, 0);
    w->SendMessage(plat::WM_ACTIVATEAPP, 1);
    w->SendMessage(plat::WM_ACTIVATE, plat::WA_ACTIVE);
    EXPECT_EQ(w->activation.appActive, 1);
    EXPECT_EQ(w->activation.mediaResumed, 1);
    EXPECT_EQ(w->activation.reactivationPending, 0);
}

TEST_F(GameWndTest, WindowMoveIsRecordedOnlyInAnActiveWindow) {
    plat::headless::SetDesktop(1024, 768, 32);
    ASSERT_TRUE(Start());
    g_pGameWnd->MoveTo(30, 40);
    // WM_MOVE carries x in the low word and y in the high word of its parameter. The test sends it
    // by hand after MoveTo.
    g_pGameWnd->SendMessage(plat::WM_MOVE, 0, plat::MakePointLParam(30, 40));
    EXPECT_EQ(theApp.windowX, 30);
    EXPECT_EQ(theApp.windowY, 40);
    g_pGameWnd->SendMessage(plat::WM_ACTIVATEAPP, 0);
    g_pGameWnd->MoveTo(50, 60);
    g_pGameWnd->SendMessage(plat::WM_MOVE, 0, plat::MakePointLParam(50, 60));
    // Still 30 and not 50: a move reported while the application is inactive does not replace the
    // position that SaveSettings would write.
    EXPECT_EQ(theApp.windowX, 30);
}

// This game has no confirmation-screen pictures: the screen reports the missing
// picture and the quit question falls back to a Yes/No box.
TEST_F(GameWndTest, CloseAsksAndYesDestroysTheWindow) {
    ASSERT_TRUE(Start());
    // Answers are used in order: OK goes to the report of the missing picture, Yes to the quit
    // question. Swapped, the question would get the wrong one.
    plat::headless::QueueMessageBoxAnswer(plat::IDOK);
    plat::headless::QueueMessageBoxAnswer(plat::IDYES);
    g_pGameWnd->SendMessage(plat::WM_CLOSE);
    ASSERT_EQ(Boxes().size(), 2u);
    EXPECT_NE(Boxes()[0].textCp932.find("end_k.gg3"), std::string::npos);
    EXPECT_EQ(Boxes()[1].textCp932, plat::Sjis(res::app::kQuitQuestion));
    // Yes only marks the game as closing. The window goes with the next WM_CLOSE, which the test
    // sends itself since no message loop runs here, and the box count of 2 shows that this one
    // asks nothing.
    EXPECT_EQ(g_pGameWnd->lifecycle.closing, 1);
    EXPECT_EQ(g_pGameWnd->ui.modalUi, 0);
    // The confirmed close is posted; handling it destroys the window.
    g_pGameWnd->SendMessage(plat::WM_CLOSE);
    EXPECT_FALSE(g_pGameWnd->HasWindow());
    EXPECT_EQ(Boxes().size(), 2u);
}

// Here the run loop delivers the closes. The script waits for clicks forever, so only a confirmed
// close can end Run.
TEST_F(GameWndTest, CloseThroughTheLoopAsksOnceAndYesEndsTheRun) {
    WriteScenario("START", "wait: CLK 1, 0\n JP wait\n");
    const uint32_t start = plat::NowMs();
    plat::headless::ScheduleClose(start + 500);
    // Should the first close not end the game, the second would ask again.
    plat::headless::ScheduleClose(start + 2000);
    plat::headless::QueueMessageBoxAnswer(plat::IDOK);
    plat::headless::QueueMessageBoxAnswer(plat::IDYES);
    theApp.Run();
    ASSERT_EQ(Boxes().size(), 2u);
    EXPECT_EQ(Boxes()[1].textCp932, plat::Sjis(res::app::kQuitQuestion));
    // The No default was not what answered; the queued Yes was.
    EXPECT_FALSE(Boxes()[1].defaultAnswer);
    EXPECT_FALSE(plat::headless::WindowOpen());
    EXPECT_EQ(g_pGameWnd, nullptr);
    // Ending before the second close at 2000 ms shows that the first one was enough. The unsigned
    // difference stays right even if the millisecond counter wraps.
    EXPECT_LT(int32_t(plat::NowMs() - start), 2000);
}

// The script marks its progress in variable 1: HS sets it to 1 once AVIP is over, and the script
// then rests at a click wait. The test follows the current instruction, 0xF3 while the movie
// plays, through a stray event, the real end and a second movie started by hand.
TEST_F(GameWndTest, MovieEndEventEndsOnlyTheMovieInstruction) {
    SKIP_WITHOUT_MOVIES();
    theApp.movieEnabled = 1;
    // A silent movie of 400 ms: its pictures run on the clock.
    tlmovie::MovieSpec spec = movietest::ThreeScenes();
    // One scene leaves 400 ms of movie, which is 20 passes of 20 ms; the loops below allow 40.
    spec.scenes.resize(1);
    spec.audio = false;
    ASSERT_TRUE(movietest::Written(game + "/op.avi", spec));
    WriteScenario("START", "AVIP 0, 0, 640, 480, \"OP\"\n HS 1, 1\nwait: CLK 1, 0\n JP wait\n");
    ASSERT_TRUE(Start());
    CGameWnd* w = g_pGameWnd;
    CMoviePlayer* movie = w->GetMovie();
    ASSERT_NE(movie, nullptr);
    CScriptVM* vm = w->GetVm();
    uint32_t t = 600000;
    // One turn of the game by hand: advance the clock, deliver every queued message, let the
    // decoder catch up, then run the idle step. Without the wait, the result would depend on how
    // fast the decoder works in real time.
    auto pass = [&] {
        clock->Set(t += 20);
        plat::WindowSystem::Entry entry;
        while (plat::WindowSystem::Get().Take(&entry)) plat::WindowSystem::Get().Dispatch(entry);
        ASSERT_TRUE(movie->WaitForDecoder(5000));
        theApp.OnIdle(0);
    };
    for (int i = 0; i < 20 && vm->GetCurrentOp() != 0xF3; ++i) pass();
    ASSERT_EQ(vm->GetCurrentOp(), 0xF3);
    ASSERT_TRUE(movie->IsRunning());

    // An event that is not the end leaves the movie playing.
    w->SendMessage(WM_USER_MOVIE_EVENT);
    pass();
    EXPECT_EQ(vm->GetCurrentOp(), 0xF3);
    EXPECT_EQ(vm->GetVariable(1), 0);
    // The end stops the movie and ends the instruction; the script goes on.
    for (int i = 0; i < 40 && movie->IsRunning(); ++i) pass();
    EXPECT_FALSE(movie->IsRunning());
    // The end of the movie and the next script instructions may fall in different passes, so a few
    // more are allowed before variable 1 is read.
    for (int i = 0; i < 5 && vm->GetCurrentOp() != CScriptVM::kWaitClick; ++i) pass();
    EXPECT_EQ(vm->GetVariable(1), 1);
    ASSERT_EQ(vm->GetCurrentOp(), CScriptVM::kWaitClick);

    // The end of a movie played outside the movie instruction leaves the
    // instruction in progress alone.
    ASSERT_TRUE(movie->Open("./OP.AVI"));
    // Started directly while the script sits in its click wait. The end event must only stop the
    // player, for ending the current instruction here would cut the wait short without a click.
    ASSERT_EQ(movie->Play(w, 0), 1);
    for (int i = 0; i < 40 && movie->IsRunning(); ++i) pass();
    EXPECT_FALSE(movie->IsRunning());
    EXPECT_EQ(vm->GetCurrentOp(), CScriptVM::kWaitClick);
}

TEST_F(GameWndTest, CloseAnsweredNoKeepsPlaying) {
    ASSERT_TRUE(Start());
    // Set beforehand so that the value after the question shows a restore and not merely a
    // default.
    g_pGameWnd->ui.rightClickMenuAllowed = 1;
    plat::headless::QueueMessageBoxAnswer(plat::IDOK);
    plat::headless::QueueMessageBoxAnswer(plat::IDNO);
    g_pGameWnd->SendMessage(plat::WM_CLOSE);
    EXPECT_TRUE(g_pGameWnd->HasWindow());
    // Back at 0, so the refused close leaves no trace.
    EXPECT_EQ(g_pGameWnd->lifecycle.closing, 0);
    EXPECT_EQ(g_pGameWnd->ui.rightClickMenuAllowed, 1);  // the modal bracket put it back
}

TEST_F(GameWndTest, AcceleratorsOfTable166) {
    std::vector<plat::Accel> table = CGameWnd::AcceleratorTable();
    // Returns the command of the first entry whose flags and key both match exactly, or -1. Table
    // order therefore decides between the entries for Ctrl+5, and Return without Alt finds nothing
    // although Alt+Return is in the table.
    auto commandFor = [&](uint8_t flags, uint16_t key) -> int {
        for (const plat::Accel& a : table)
            if (a.flags == flags && a.key == key) return a.cmd;
        return -1;
    };
    EXPECT_EQ(commandFor(plat::FVIRTKEY, plat::VK_F1), 32776);
    EXPECT_EQ(commandFor(plat::FVIRTKEY | plat::FALT, plat::VK_RETURN), 32804);
    EXPECT_EQ(commandFor(plat::FVIRTKEY, plat::VK_F11), 32786);
    EXPECT_EQ(commandFor(plat::FVIRTKEY | plat::FCONTROL, '5'), 32797);  // the first Ctrl+5 wins
    EXPECT_EQ(commandFor(plat::FVIRTKEY, plat::VK_RETURN), -1);
}
