// The title screen over the demo's pictures, on the manual clock: the intro's
// 125 ms steps and its final fade at each effect speed, clicks before the end of
// the intro doing nothing, the choices written as it closes, load and options
// leaving it waiting until a load is done, and F4's quick load.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "screens/ConfirmScreen.h"
#include "screens/TitleMenuFixture.h"
#include "screens/TitleScreen.h"

using screentest::TitleMenuFixture;

namespace {

// The script variable the title is opened with; its choice is looked up under this index in the
// launch host's record.
constexpr int kVariable = 7;

// The fixture base builds the hosts, the pictures and the manager in its constructor, so they
// exist by the time SetUp initialises the manager.
class TitleScreenTest : public ::testing::Test, public TitleMenuFixture {
public:
    void SetUp() override { ASSERT_TRUE(mgr->Init()); }
    CTitleScreen& Title() { return static_cast<CTitleScreen&>(Screen(CSysScreenMgr::kTitle)); }
    // Works from the opening on, intro included, because the hit mask is already there. Before the
    // title has ever been open it records a test failure.
    plat::POINT At(int button) { return PointOf(CSysScreenMgr::kTitle, button); }
    // Opens the title; the intro's clock starts at the returned time.
    uint32_t OpenTitle() {
        // Two ticks are needed, one for opening and one to start the intro, so the returned start
        // is 20 ms after the call. Step times must be counted from it.
        EXPECT_TRUE(mgr->OpenTitle(kVariable));
        TickAt(now + 10);  // opening
        TickAt(now + 10);  // the intro starts
        return now;
    }
    uint32_t OpenToButtons() {
        const uint32_t start = OpenTitle();
        // Eight steps of 125 ms make 1000 ms: seven for the cells of the name and the eighth for
        // the final picture.
        RunTo(start + 1000);
        EXPECT_TRUE(Title().ButtonsLive());
        return start;
    }
    void Click(int button) {
        mgr->OnLButtonDown(0, At(button));
        mgr->OnLButtonUp(0, At(button));
    }
    // Sends the press as well as the release, despite the name.
    void KeyUp(uint32_t vk) {
        mgr->OnKeyDown(vk);
        mgr->OnKeyUp(vk);
    }
};

TEST_F(TitleScreenTest, IntroStepsEvery125MsOnTheClock) {
    const uint32_t start = OpenTitle();
    EXPECT_EQ(Title().introFrame, 0);
    EXPECT_EQ(host.screens.crossfades, std::vector<uint32_t>{2}) << "the intro picture fades in";
    // Cell k of the name appears at step k, at its own place.
    for (int32_t step = 1; step <= 7; ++step) {
        SCOPED_TRACE(step);
        ScreenCell cell;
        ASSERT_TRUE(Title().GetCell(&cell, 3, step));
        const plat::RECT r{cell.dx, cell.dy, cell.dx + cell.width, cell.dy + cell.height};
        // Counts the pixels in the cell's area whose red part is above 200, so a newly drawn piece
        // of the name shows up as a jump in the count.
        auto lit = [&] {
            int n = 0;
            for (int32_t y = r.top; y < r.bottom; ++y)
                for (int32_t x = r.left; x < r.right; ++x) n += (Shown(plat::POINT{x, y}) >> 16 & 0xFF) > 200;
            return n;
        };
        // One millisecond before the step the frame must still be the old one. For step 3 that is
        // start + 374, with the change at start + 375.
        TickAt(start + 125 * uint32_t(step) - 1);
        EXPECT_EQ(Title().introFrame, step - 1);
        const int before = lit();
        TickAt(start + 125 * uint32_t(step));
        EXPECT_EQ(Title().introFrame, step);
        EXPECT_GT(lit(), before + 20);
    }
    TickAt(start + 999);
    EXPECT_FALSE(Title().ButtonsLive());
    // The buttons go live on the tick that starts the 1000 ms fade, without waiting for the fade
    // to end.
    TickAt(start + 1000);
    EXPECT_TRUE(Title().ButtonsLive());
    EXPECT_EQ(host.screens.crossfades, (std::vector<uint32_t>{2, 1000})) << "the final picture fades in";
}

TEST_F(TitleScreenTest, FinalFadeShortensWithTheEffectSpeed) {
    struct Case {
        int speed;
        std::vector<uint32_t> fades;
    };
    // At speed 50 the final fade drops from 1000 to 250, a quarter rather than a half. At speed
    // 100 it is not run as a crossfade at all, and the intro's fade is the single entry.
    for (const Case& c : {Case{0, {2, 1000}}, Case{50, {1, 250}}, Case{100, {1}}}) {
        SCOPED_TRACE(c.speed);
        // The host lives through all the cases, so its record has to be emptied before each
        // opening.
        host.screens.crossfades.clear();
        host.screens.effectSpeed = c.speed;
        const uint32_t start = OpenTitle();
        RunTo(start + 1000);
        EXPECT_EQ(host.screens.crossfades, c.fades);
        // The final picture is let go as soon as it is shown or its fade has it.
        EXPECT_EQ(Title().GetPlaneSurface(10), nullptr);
        if (c.speed == 100) {
            // Shown at once: the final picture's buttons are there.
            const plat::POINT p = At(CTitleScreen::kStart);
            std::unique_ptr<CSurface> final(host.screens.gfxPack->LoadImage("tit_h9.gg0", 1));
            ASSERT_NE(final, nullptr);
            EXPECT_EQ(Shown(p), screentest::PixelOf(*final, p.x, p.y));
        }
        // Closes the title so that the next case can open it afresh.
        Click(CTitleScreen::kStart);
        RunTo(now + 30);
        ASSERT_FALSE(mgr->IsAnyScreenOpen());
    }
}

TEST_F(TitleScreenTest, ClicksDuringTheIntroDoNothing) {
    const uint32_t start = OpenTitle();
    const uint32_t before = Shown(At(CTitleScreen::kStart));
    for (uint32_t t : {100u, 500u, 990u}) {
        // The target is counted from the start, so the extra 1 ms tick at the end of a round does
        // not add up. The last tick falls at start + 991, still before the buttons go live at
        // 1000.
        RunTo(start + t);
        mgr->OnMouseMove(0, At(CTitleScreen::kSecondStart));
        Click(CTitleScreen::kStart);
        Click(CTitleScreen::kQuit);
        KeyUp(plat::VK_RETURN);
        TickAt(now + 1);
        EXPECT_EQ(Title().state, CSysScreen::kRunning) << t;
    }
    EXPECT_EQ(host.launch.closeRequests, 0);
    EXPECT_EQ(Shown(At(CTitleScreen::kStart)), before) << "no look drawn";
    EXPECT_TRUE(host.launch.variables.empty());
}

TEST_F(TitleScreenTest, ALateTickStillEndsTheIntro) {
    const uint32_t start = OpenTitle();
    TickAt(start + 300);
    // 300 / 125 is 2.4, so the intro goes straight to step 2. The frame follows the elapsed time,
    // not the number of ticks.
    EXPECT_EQ(Title().introFrame, 2);
    TickAt(start + 60000);  // the game was away for a minute
    EXPECT_TRUE(Title().ButtonsLive());
}

TEST_F(TitleScreenTest, StartChoicesCloseAndWriteTheVariable) {
    struct Case {
        int button;
        int32_t choice;
    };
    // The order is useful: the choice outlives a closing, so writing 0 after a run that wrote 2
    // shows that the plain start really sets its own value.
    for (const Case& c : {Case{CTitleScreen::kSecondStart, 2}, Case{CTitleScreen::kStart, 0}}) {
        SCOPED_TRACE(c.button);
        host.launch.variables.clear();
        // The closing title leaves its picture in slot 0, so the game picture is painted again
        // before each opening.
        vram.GetSlot(0)->FillRectRGB({0, 0, 640, 480}, 0x20, 0x30, 0x40);
        OpenToButtons();
        mgr->OnMouseMove(0, At(c.button));
        Click(c.button);
        EXPECT_EQ(Title().state, CSysScreen::kClosing);
        EXPECT_TRUE(host.launch.variables.empty()) << "written as it closes";
        const plat::POINT p = At(c.button);
        // Taken before the closing ticks, to be compared with slot 0 once the screens are gone.
        const uint32_t shown = Shown(p);
        RunTo(now + 30);
        EXPECT_FALSE(mgr->IsAnyScreenOpen());
        EXPECT_EQ(host.launch.variables, (std::map<int32_t, int32_t>{{kVariable, c.choice}}));
        EXPECT_EQ(screentest::PixelOf(*vram.GetSlot(0), p.x, p.y), shown) << "the title is the picture now";
    }
}

TEST_F(TitleScreenTest, LoadWaitsUntilAGameIsLoadedThenCloses) {
    OpenToButtons();
    Click(CTitleScreen::kSecondStart);  // the choice is kept from an earlier press
    RunTo(now + 30);
    // Forgets the 2 written by the first opening, so that what is found later was written by the
    // second.
    host.launch.variables.clear();
    OpenToButtons();
    // When the title wakes from waiting no mouse message arrives, so the hover has to come from
    // the host's cursor.
    host.cursor = At(CTitleScreen::kLoad);
    Click(CTitleScreen::kLoad);
    EXPECT_EQ(host.launch.opened, std::vector<std::string>{"load"});
    EXPECT_EQ(Title().state, CSysScreen::kWaiting);
    // The load screen closed without loading: the title runs on, the load button
    // lit under the mouse.
    TickAt(now + 10);
    EXPECT_EQ(Title().state, CSysScreen::kRunning);
    EXPECT_EQ(Title().hover, CTitleScreen::kLoad);
    EXPECT_TRUE(host.launch.variables.empty());
    // This time a game was loaded there.
    Click(CTitleScreen::kLoad);
    // Stands in for the load screen, which the fake launcher records but does not open.
    mgr->SetLoadDone();
    TickAt(now + 10);
    EXPECT_EQ(Title().state, CSysScreen::kClosing);
    RunTo(now + 30);
    EXPECT_FALSE(mgr->IsAnyScreenOpen());
    // Loading makes no choice of its own, so the 2 from the earlier opening is written again.
    EXPECT_EQ(host.launch.variables, (std::map<int32_t, int32_t>{{kVariable, 2}}));
    EXPECT_FALSE(mgr->IsLoadDone()) << "cleared when the screens are gone";
}

TEST_F(TitleScreenTest, QuitAsksTheWindowToCloseAndOptionsWaits) {
    OpenToButtons();
    Click(CTitleScreen::kQuit);
    EXPECT_EQ(host.launch.closeRequests, 1);
    TickAt(now + 10);
    EXPECT_EQ(Title().state, CSysScreen::kRunning) << "the title stays until the game ends";
    Click(CTitleScreen::kOptions);
    EXPECT_EQ(host.launch.opened, std::vector<std::string>{"options"});
    // A request for the title made while the options are up also ends the waiting title, on the
    // next tick.
    mgr->SetTitleRequested();
    TickAt(now + 10);
    EXPECT_EQ(Title().state, CSysScreen::kClosing);
}

TEST_F(TitleScreenTest, F4LoadsTheNewestQuickSave) {
    struct Case {
        const char* name;
        bool used, confirm, works, confirmOpen;
        int loads, questions;
        bool closes;
    };
    // The first row reads: a quick save exists, no question is wanted, the load works and no
    // confirmation is open, so one load runs, no question is asked and the title closes.
    const std::vector<Case> cases = {
        {"loads at once", true, false, true, false, 1, 0, true},
        {"a failed load keeps the title", true, false, false, false, 1, 0, false},
        {"asks first", true, true, true, false, 0, 1, false},
        {"no quick save", false, false, true, false, 0, 0, false},
        {"the question is up", true, false, true, true, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Assigning over the member clears the counters and keeps the object in place, so
        // references the manager has to it stay valid. The withdrawal count belongs to the outer
        // host and is reset separately.
        host.launch = screentest::FakeLaunchHost{};
        host.launch.quickSlotUsed = c.used;
        host.launch.quickConfirm = c.confirm;
        host.launch.quickLoadWorks = c.works;
        host.withdrawals = 0;
        vram.GetSlot(0)->FillRectRGB({0, 0, 640, 480}, 0x20, 0x30, 0x40);
        OpenToButtons();
        if (c.confirmOpen) {
            mgr->SetScreenKind(CSysScreenMgr::kConfirm, 1);
            ASSERT_TRUE(mgr->OpenConfirm("", nullptr));
            TickAt(now + 10);
        }
        // The key goes straight to one screen instead of through the manager. With the
        // confirmation up, F4 must neither load nor ask.
        CSysScreen& target = c.confirmOpen ? Screen(CSysScreenMgr::kConfirm) : Title();
        target.OnKeyDown(plat::VK_F4, 1, 0);
        target.OnKeyUp(plat::VK_F4, 1, 0);
        EXPECT_EQ(host.launch.quickLoads, c.loads);
        EXPECT_EQ(host.launch.quickLoadQuestions, c.questions);
        EXPECT_EQ(Title().state == CSysScreen::kClosing, c.closes);
        EXPECT_EQ(host.withdrawals, c.closes ? 1 : 0);
        if (c.confirmOpen) Screen(CSysScreenMgr::kConfirm).Reset();
        // In these cases nothing has closed the title, so it is pushed into closing by hand;
        // otherwise the next case would start with it still open.
        if (!c.closes) Title().state = CSysScreen::kClosing;
        RunTo(now + 40);
        ASSERT_FALSE(mgr->IsAnyScreenOpen());
        if (c.closes) {
            // This is the colour filled in before opening. After a normal start the title's
            // picture would be in slot 0, but here it must not cover what the quick load brought.
            EXPECT_EQ(screentest::PixelOf(*vram.GetSlot(0), 5, 5), 0x203040u) << "the loaded picture stays";
        }
    }
}

TEST_F(TitleScreenTest, AYesToTheQuickLoadQuestionClosesTheTitle) {
    OpenToButtons();
    mgr->SetScreenKind(CSysScreenMgr::kConfirm, 4);
    ASSERT_TRUE(mgr->OpenConfirm("", nullptr));
    TickAt(now + 10);
    // The press alone answers the question; no release is sent. The ticks that follow must take
    // down both the confirmation and the title beneath it.
    mgr->OnLButtonDown(0, PointOf(CSysScreenMgr::kConfirm, CConfirmScreen::kButtonYes));
    RunTo(now + 40);
    EXPECT_FALSE(mgr->IsAnyScreenOpen());
}

}  // namespace
