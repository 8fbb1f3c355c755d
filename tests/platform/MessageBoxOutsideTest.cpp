// Message boxes outside the game window's picture: their texts on stderr, the box
// drawn in a window of its own before the game window exists, in the hidden game
// window while its creation asks, and the missing-font notice.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "HeadlessFixture.h"
#include "platform/MessageBox.h"
#include "platform/Signals.h"
#include "platform/Sjis.h"
#include "platform/Window.h"
#include "platform/WindowSystem.h"
#include "platform/gfx/Font.h"
#include "support/FakeFont.h"

namespace {

namespace h = plat::headless;

// Pixels are compared whole, so the top byte of the frame's pixels must be 0 as well.
constexpr uint32_t kCaptionBlue = 0x000080;

// A single pixel of the caption colour counts as a box, so this tells something only while nothing
// else in the picture uses that colour. The frame must hold kScreenWidth * kScreenHeight pixels.
bool ShowsCaptionBar(const uint32_t* pixels) {
    for (int i = 0; i < plat::kScreenWidth * plat::kScreenHeight; ++i)
        if (pixels[i] == kCaptionBlue) return true;
    return false;
}

using MessageBoxOutsideTest = HeadlessTest;

TEST_F(MessageBoxOutsideTest, EveryBoxAlsoWritesItsTextToStderr) {
    // Answers the next box without any input, so the test needs no keys.
    h::QueueMessageBoxAnswer(plat::IDNO);
    testing::internal::CaptureStderr();
    EXPECT_EQ(plat::MessageBox(plat::Sjis("音の出る機器がありません。\n続けますか？"), plat::Sjis("警告"),
                               plat::MB_YESNO),
              plat::IDNO);
    // The line is caption, colon, text and a final newline. The texts went in through Sjis, yet
    // stderr must show them as they are written in this source.
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("警告: 音の出る機器がありません。\n続けますか？\n"), std::string::npos) << err;
}

TEST_F(MessageBoxOutsideTest, BeforeTheGameWindowTheBoxOpensAWindowOfItsOwn) {
    // Makes the boxes take their answer from the scheduled input instead of a queued answer.
    h::SetInteractiveMessageBoxes(true);
    ASSERT_EQ(plat::WindowSystem::Get().TopLevel(), nullptr);
    const uint32_t t = plat::NowMs();
    struct Case {
        int vk;
        unsigned flags;
        int want;
    };
    // Answers other than the default one, so a box nobody could answer fails.
    for (const Case& c :
         {Case{'N', plat::MB_YESNO, plat::IDNO}, Case{plat::VK_ESCAPE, plat::MB_OKCANCEL, plat::IDCANCEL},
          Case{plat::VK_LEFT, plat::MB_YESNO | plat::MB_DEFBUTTON2, plat::IDYES}}) {
        bool drawn = false, openWhileUp = false;
        // Whether the window is open must be sampled while the box is up, since it is closed again
        // once MessageBox returns.
        h::SetFrameObserver([&](const uint32_t* px) {
            drawn = drawn || ShowsCaptionBar(px);
            openWhileUp = openWhileUp || h::WindowOpen();
        });
        h::ScheduleKey(t, c.vk, true);
        h::ScheduleKey(t, c.vk, false);
        // The second button, No, is the default here. Left moves to Yes and only Enter presses it.
        if (c.vk == plat::VK_LEFT) {
            h::ScheduleKey(t, plat::VK_RETURN, true);
            h::ScheduleKey(t, plat::VK_RETURN, false);
        }
        EXPECT_EQ(plat::MessageBox(plat::Sjis("ゲームを始められません。"), plat::Sjis("警告"), c.flags),
                  c.want);
        EXPECT_TRUE(drawn && openWhileUp) << "the box is drawn in a window of its own";
        EXPECT_FALSE(h::WindowOpen()) << "and the window goes with it";
        EXPECT_EQ(plat::WindowSystem::Get().TopLevel(), nullptr);
    }
    // The observer refers to drawn and openWhileUp, which end with each turn of the loop, so it
    // must not stay set for the boxes below.
    h::SetFrameObserver({});

    // The mouse: press and release on the left button (Yes) of a No-default box.
    h::ScheduleClick(t, 0, 270, 264, true);
    h::ScheduleClick(t, 0, 270, 264, false);
    EXPECT_EQ(plat::MessageBox("click", "t", plat::MB_YESNO | plat::MB_DEFBUTTON2), plat::IDYES);

    // Closing the box's window answers as Esc does.
    h::ScheduleClose(t);
    // A Yes/No box has no Cancel button, so the answer is No.
    EXPECT_EQ(plat::MessageBox("close", "t", plat::MB_YESNO), plat::IDNO);
}

// A game window during its creation: made, not yet shown.
class HalfMadeWindow : public plat::Window {
public:
    // Counts gains of activation only; a loss adds nothing.
    int activations = 0;
    int users = 0;
    void OnActivateApp(bool active) override { activations += active ? 1 : 0; }
    plat::LRESULT OnUser(uint32_t, plat::WPARAM, plat::LPARAM) override {
        ++users;
        return 0;
    }
};

TEST_F(MessageBoxOutsideTest, TheHiddenGameWindowShowsTheBoxAndHearsOfItsEventsAfterwards) {
    h::SetInteractiveMessageBoxes(true);
    HalfMadeWindow w;
    ASSERT_TRUE(w.Create("game", 0, 0, false, false));
    ASSERT_FALSE(w.IsWindowVisible());
    // Queued before the box opens, so the box's own loop meets it and has to leave it for later.
    w.PostMessage(plat::WM_USER + 3, 0, 0);
    bool drawn = false;
    h::SetFrameObserver([&](const uint32_t* px) { drawn = drawn || ShowsCaptionBar(px); });
    h::ScheduleKey(plat::NowMs(), 'N', true);
    h::ScheduleKey(plat::NowMs(), 'N', false);
    EXPECT_EQ(plat::MessageBox("no sound", "t", plat::MB_YESNO), plat::IDNO);
    h::SetFrameObserver({});
    EXPECT_TRUE(drawn);
    // The box borrowed this window rather than making one, so it stays open afterwards, while w
    // still counts as not visible.
    EXPECT_TRUE(h::WindowOpen());
    EXPECT_FALSE(w.IsWindowVisible());
    EXPECT_EQ(w.users + w.activations, 0) << "nothing reaches the half-made window inside the box";

    plat::WindowSystem& ws = plat::WindowSystem::Get();
    // Dispatches by hand what the box held back; Take returns false once the queue is empty.
    plat::WindowSystem::Entry e;
    while (ws.Take(&e)) ws.Dispatch(e);
    EXPECT_EQ(w.users, 1) << "its messages wait for it";
    EXPECT_EQ(w.activations, 1) << "and it hears of the focus the box's showing brought";
    w.DestroyWindow();
}

TEST_F(MessageBoxOutsideTest, ASignalEndsTheBoxAndTheQuitGoesOn) {
    h::SetInteractiveMessageBoxes(true);
    // Must be in place before the raise: by default SIGTERM would end the test process.
    const plat::TerminationSignals installed;
    bool raised = false;
    h::SetFrameObserver([&](const uint32_t*) {
        // The observer runs for each frame, so the flag keeps the signal to one.
        if (!raised) raise(SIGTERM);
        raised = true;
    });
    EXPECT_EQ(plat::MessageBox("waiting", "t", plat::MB_YESNO), plat::IDNO);
    h::SetFrameObserver({});
    EXPECT_TRUE(raised);
    // The box ends because of the quit but must not use it up, or the loop around it would go on
    // running.
    EXPECT_TRUE(plat::WindowSystem::Get().QuitQueued());
    EXPECT_FALSE(h::WindowOpen());
}

TEST_F(MessageBoxOutsideTest, AMissingJapaneseFontIsNamedOnStderr) {
    // A factory that returns null stands for a system without the font.
    plat::SetFontFactory([](const plat::FontSpec&) { return std::unique_ptr<plat::Font>(); });
    testing::internal::CaptureStderr();
    EXPECT_FALSE(plat::CheckJapaneseFont());
    const std::string missing = testing::internal::GetCapturedStderr();
    EXPECT_NE(missing.find("fonts-ipafont-gothic"), std::string::npos) << missing;

    // Takes the failing factory out before the fake fonts are set up.
    plat::SetFontFactory({});
    const test::ScopedFakeFonts fonts;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(plat::CheckJapaneseFont());
    // With a font found, the check must write nothing at all.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
