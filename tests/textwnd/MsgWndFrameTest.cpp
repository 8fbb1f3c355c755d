// The frame layer and its button panel: pictures, open / close / show / hide,
// moves and their repaints, name slots, faces, composing onto the picture, and
// the panel's buttons drawn into the frame image of their own window.
#include <gtest/gtest.h>

#include <cstring>

#include "textwnd/MsgWndFrame.h"
#include "textwnd/MsgWndFrameFixture.h"

using namespace msgtest;

namespace {

// Drives a frame window against a fake host and checks three things: its public state fields, the
// repaint rectangles the host collects, and pixels of the resulting images. Almost everything the
// window does depends on its pictures, so several tests first show a call being ignored and then
// repeat it after Load. TakeRepaints empties the host's list, so a test drains it just before the
// step whose repaints it measures. The panel tests add a second window on the same host, which
// shows that buttons, repaints and hover looks belong to the right window.
bool SameRect(const plat::RECT& a, const plat::RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

class MsgWndFrameTest : public ::testing::Test, public MsgWndPictures {
protected:
    // The ASSERT leaves this helper only, so a failed load is recorded but the calling test goes
    // on without pictures. The first button picture serves the auto button and the second the skip
    // button, as the panel tests read them back.
    void Load(CMsgWndFrame& frame) {
        ASSERT_TRUE(frame.LoadParts("FRAME.gg2", "PART1.gg2", "MASK.GGD", "PART2.gg2"));
        frame.SetButtonImageNames("BTNA.gg2", "BTNB.gg2");
    }
    // Coordinates are relative to the frame image, not the screen, so moving the window does not
    // change them. The frame must be loaded, because the image pointer is dereferenced unchecked.
    uint32_t At(const CMsgWndFrame& frame, int32_t x, int32_t y) {
        return PixelOf(*frame.GetFrameImage(), x, y);
    }

    CMsgWndFrame frame{&host};
};

TEST_F(MsgWndFrameTest, NameSlotsOnlyAfterTheFrameIsLoaded) {
    frame.SetCharName(3, "\x88\xa4");
    EXPECT_EQ(frame.GetCharName(3), nullptr);
    Load(frame);
    frame.SetCharName(3, "\x88\xa4");
    // The pointer is kept to compare addresses later: storing an equal text must not replace the
    // copy, or callers holding the pointer would lose it.
    const char* first = frame.GetCharName(3);
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first, "\x88\xa4");
    frame.SetCharName(3, "\x88\xa4");
    EXPECT_EQ(frame.GetCharName(3), first) << "an equal text keeps the stored copy";
    frame.SetCharName(3, "Bob");
    EXPECT_STREQ(frame.GetCharName(3), "Bob");
    // 255 is the highest slot; 256 and -1 are ignored when written and give null when read.
    frame.SetCharName(255, "Last");
    EXPECT_STREQ(frame.GetCharName(255), "Last");
    frame.SetCharName(256, "Out");
    frame.SetCharName(-1, "Out");
    EXPECT_EQ(frame.GetCharName(256), nullptr);
    EXPECT_EQ(frame.GetCharName(-1), nullptr);
}

TEST_F(MsgWndFrameTest, OpenCloseShowAndHideFollowTheFlags) {
    frame.OpenFrame();
    EXPECT_EQ(frame.frameOpen, 0) << "a frame without pictures does not open";
    Load(frame);
    EXPECT_EQ(frame.created, 1);
    // The first argument asks for hiding (true) or showing (false), the second for a repaint. The
    // result tells whether the visibility changed.
    EXPECT_FALSE(frame.ShowHide(true, true)) << "a closed window cannot be hidden";
    host.TakeRepaints();

    frame.OpenFrame();
    EXPECT_EQ(frame.frameOpen, 1);
    EXPECT_EQ(frame.shown, 1);
    EXPECT_EQ(frame.open, 1) << "the panel opened with the frame";
    EXPECT_EQ(frame.state, CSysScreen::kRunning);
    // Must stop the test here, since back() on an empty list is undefined. Only the last rectangle
    // is compared, so opening may ask for more than one.
    ASSERT_FALSE(host.repaints.empty());
    EXPECT_TRUE(SameRect(host.repaints.back(), plat::RECT{0, 0, 200, 100}));
    host.TakeRepaints();
    frame.OpenFrame();
    EXPECT_TRUE(host.TakeRepaints().empty()) << "opening an open frame does nothing";

    // Hidden without a repaint: the flag changes but the host hears nothing.
    EXPECT_TRUE(frame.ShowHide(true, false));
    EXPECT_EQ(frame.shown, 0);
    EXPECT_TRUE(host.TakeRepaints().empty());
    EXPECT_FALSE(frame.ShowHide(true, true)) << "already hidden";
    EXPECT_TRUE(host.TakeRepaints().empty());
    EXPECT_TRUE(frame.ShowHide(false, true));
    EXPECT_EQ(frame.shown, 1);
    EXPECT_EQ(host.TakeRepaints().size(), 1u);

    frame.CloseFrame();
    EXPECT_EQ(frame.frameOpen, 0);
    EXPECT_EQ(frame.shown, 0);
    EXPECT_EQ(frame.open, 0) << "the panel closed with the frame";
    // Drops whatever the first close requested, so that the second close is measured alone.
    host.TakeRepaints();
    frame.CloseFrame();
    EXPECT_TRUE(host.TakeRepaints().empty()) << "closing a closed frame does nothing";
}

TEST_F(MsgWndFrameTest, MoveRepaintsTheOnScreenUnionAndKeepsThePositionUnclipped) {
    frame.Move(10, 10);
    EXPECT_EQ(frame.x, 0) << "no move before the pictures";
    Load(frame);
    host.TakeRepaints();
    // The frame is 200x100. Its old place (0, 0, 200, 100) joined with the new one (500, 420, 700,
    // 520) gives (0, 0, 700, 520), cut to the 640x480 screen. The window is still closed, yet the
    // move asks for its repaint.
    frame.Move(500, 420);
    ASSERT_EQ(host.repaints.size(), 1u);
    EXPECT_TRUE(SameRect(host.repaints[0], plat::RECT{0, 0, 640, 480}));
    host.TakeRepaints();
    // Here the union is (500, 420, 800, 550), cut to (500, 420, 640, 480). The stored position
    // stays 600, 450 even though the frame now reaches past the screen.
    frame.Move(600, 450);
    ASSERT_EQ(host.repaints.size(), 1u);
    EXPECT_TRUE(SameRect(host.repaints[0], plat::RECT{500, 420, 640, 480}));
    EXPECT_EQ(frame.x, 600);
    EXPECT_EQ(frame.y, 450);
    EXPECT_EQ(frame.homeX, 600);
    EXPECT_EQ(frame.homeY, 450);
    EXPECT_EQ(frame.posX, 600) << "the panel follows";

    // Reloading the parts closes the window and brings it back to (0, 0).
    frame.OpenFrame();
    Load(frame);
    EXPECT_EQ(frame.frameOpen, 0);
    EXPECT_EQ(frame.open, 0);
    EXPECT_EQ(frame.x, 0);
    EXPECT_EQ(frame.posX, 0);
}

TEST_F(MsgWndFrameTest, AMissingPartLeavesTheWindowWithoutPictures) {
    Load(frame);
    frame.OpenFrame();
    // One missing picture fails the whole load, and the pictures of the earlier successful load
    // are gone as well. The open window and its panel are closed with them.
    EXPECT_FALSE(frame.LoadParts("FRAME.gg2", "PART1.gg2", "MASK.GGD", "NONE.gg2"));
    EXPECT_EQ(frame.created, 0);
    EXPECT_EQ(frame.GetFrameImage(), nullptr);
    EXPECT_EQ(frame.GetTextLayer(), nullptr);
    EXPECT_EQ(frame.frameOpen, 0);
    EXPECT_EQ(frame.open, 0) << "the panel let go of the pictures";
    EXPECT_FALSE(plat::headless::MessageBoxes().empty()) << "the pack reports the missing picture";
    frame.OpenFrame();
    EXPECT_EQ(frame.frameOpen, 0);
}

TEST_F(MsgWndFrameTest, FacePicturesAndTheirUnderlay) {
    Load(frame);
    CSurface target;
    target.Create32(100, 100, true);
    EXPECT_FALSE(frame.DrawFacePicture(0, 0, 0, nullptr, false));
    // Id 5000 falls back to face 0, whose file does not exist yet. The same id succeeds once the
    // file is written, so the failure is not remembered.
    EXPECT_FALSE(frame.DrawFacePicture(5000, 0, 0, &target, false)) << "no face 0 yet";

    // Face 0 is 10x10 red; an out-of-range id draws it.
    dir.Write("GGD/FW000.gg2", SolidPicture(10, 10, 0xFF0000));
    EXPECT_TRUE(frame.DrawFacePicture(5000, 20, 30, &target, true));
    EXPECT_EQ(PixelOf(target, 20, 30), 0xFF0000u);
    // The face covers x 20 to 29, so x = 30 is the first column outside it.
    EXPECT_EQ(PixelOf(target, 30, 30), 0u);
    ASSERT_FALSE(host.repaints.empty());
    EXPECT_TRUE(SameRect(host.repaints.back(), plat::RECT{20, 30, 30, 40}));

    // The variant names "FW007B.gg2": a 6x6 green face drawn over the 10x10 underlay
    // clipped to the face's size.
    theApp.facePictureVariant = 1;
    dir.Write("GGD/FW007B.gg2", SolidPicture(6, 6, 0x00FF00));
    CSurface second;
    second.Create32(100, 100, true);
    EXPECT_TRUE(frame.DrawFacePicture(7, 0, 0, &second, false));
    EXPECT_EQ(PixelOf(second, 5, 5), 0x00FF00u);
    // (7, 7) lies inside the 10x10 underlay but outside the 6x6 face, so a colour here would mean
    // the underlay was not clipped.
    EXPECT_EQ(PixelOf(second, 7, 7), 0u);
    EXPECT_EQ(frame.faceCache, nullptr);
    // Counted before the call because a missing frame part does raise a message box, while a
    // missing face must add none.
    const size_t messages = plat::headless::MessageBoxes().size();
    EXPECT_FALSE(frame.DrawFacePicture(8, 0, 0, &second, false));
    EXPECT_EQ(plat::headless::MessageBoxes().size(), messages) << "faces are looked up quietly";
}

TEST_F(MsgWndFrameTest, DrawOntoComposesFrameAndTextAtTheWindowPosition) {
    Load(frame);
    frame.Move(100, 50);
    CSurface target;
    target.Create32(640, 480, true);
    frame.DrawOnto(&target, plat::POINT{0, 0}, plat::RECT{0, 0, 640, 480});
    EXPECT_EQ(PixelOf(target, 150, 100), 0u) << "a closed window is not drawn";

    frame.OpenFrame();
    frame.SetColour(0, plat::Rgb(255, 255, 0));
    frame.SetFontStyle(2, 0, 0);
    EXPECT_GT(frame.DrawText(120, 60, "A"), 0);
    frame.DrawOnto(&target, plat::POINT{0, 0}, plat::RECT{0, 0, 640, 480});
    // The window covers x 100 to 299 and y 50 to 149, so (290, 140) is inside and (99, 50) is one
    // pixel to its left.
    EXPECT_EQ(PixelOf(target, 100 + 190, 50 + 90), kFrameColour);
    EXPECT_EQ(PixelOf(target, 99, 50), 0u);
    // The mask drops the low four bits of each channel, so a blend that rounds 0xFF down a little
    // still counts as yellow, while any strong blue fails.
    EXPECT_EQ(PixelOf(target, 100 + 122, 50 + 64) & 0xF0F0F0u, 0xF0F000u) << "yellow text over the frame";

    // Only the requested area is drawn: here the top-left quarter of the screen.
    CSurface part;
    part.Create32(640, 480, true);
    // Window and area overlap in x 100 to 199 and y 50 to 99. (199, 99) is the last pixel drawn;
    // (200, 99) belongs to the window but not to the area.
    frame.DrawOnto(&part, plat::POINT{0, 0}, plat::RECT{0, 0, 200, 100});
    EXPECT_EQ(PixelOf(part, 199, 99), kFrameColour);
    EXPECT_EQ(PixelOf(part, 200, 99), 0u);

    // The frame is still open here, so hiding alone must keep it off the fresh surface.
    frame.SetHidden(true);
    CSurface hidden;
    hidden.Create32(640, 480, true);
    frame.DrawOnto(&hidden, plat::POINT{0, 0}, plat::RECT{0, 0, 640, 480});
    EXPECT_EQ(PixelOf(hidden, 150, 100), 0u);
}

TEST_F(MsgWndFrameTest, FontStyleAndSizeChangesRebuildTheFont) {
    EXPECT_EQ(frame.GetFont()->Spec().weight, plat::FW_HEAVY);
    EXPECT_EQ(frame.GetFont()->Spec().height, 16);
    frame.SetFontSize(24);
    EXPECT_EQ(frame.fontSize, 16) << "only after the frame is loaded";
    Load(frame);
    frame.SetFontSize(24);
    EXPECT_EQ(frame.GetFont()->Spec().height, 24);
    // The bits replace all three flags together: 2 turns italic on and clears bold and shadow,
    // which drops the weight from heavy to normal.
    frame.SetFontStyleBits(2);
    EXPECT_EQ(frame.bold, 0);
    EXPECT_EQ(frame.italic, 1);
    EXPECT_EQ(frame.shadow, 0);
    EXPECT_EQ(frame.GetFont()->Spec().weight, plat::FW_NORMAL);
    EXPECT_TRUE(frame.GetFont()->Spec().italic);
    // The flags and the font can disagree: after this call bold reads 1 while the font keeps its
    // normal weight. The next call rebuilds it.
    frame.SetFontStyle(0, 1, 0);
    EXPECT_EQ(frame.bold, 1);
    EXPECT_EQ(frame.GetFont()->Spec().weight, plat::FW_NORMAL) << "stored without a rebuild";
    frame.SetFontStyle(1, 0, 1);
    EXPECT_EQ(frame.GetFont()->Spec().weight, plat::FW_HEAVY);
    EXPECT_FALSE(frame.GetFont()->Spec().italic);
}

// ---- the panel ----

class MsgWndPanelTest : public MsgWndFrameTest {
protected:
    // The windows occupy y 0 to 99 and 300 to 399, so the top of a repaint rectangle tells which
    // one asked for it.
    void SetUp() override {
        Load(frame);
        Load(second);
        second.Move(0, 300);
    }
    CMsgWndFrame second{&host};
};

TEST_F(MsgWndPanelTest, EachPanelDrawsIntoItsOwnFrameImage) {
    host.vm.SetSkip(1);
    second.OpenFrame();
    // The panel's plane 0 is the frame image itself, so a button drawn by the panel changes the
    // picture that is later composed.
    EXPECT_EQ(second.GetPlaneSurface(0), second.GetFrameImage());
    // Opened while skipping: the skip button pressed (row 3 = image cell 3), the
    // others normal (image cell 1).
    EXPECT_EQ(At(second, kSkipX, kButtonY), CellColour(kButtonBBase, 3));
    EXPECT_EQ(At(second, kAutoX, kButtonY), CellColour(kButtonABase, 1));
    EXPECT_EQ(At(second, kMenuX, kButtonY), CellColour(kPart1Base, 1));
    EXPECT_EQ(At(frame, kSkipX, kButtonY), kFrameColour) << "window 0 untouched";
    EXPECT_EQ(At(frame, kMenuX, kButtonY), kFrameColour);

    // The skip ends; on the next tick the button goes back to normal, or to its
    // hover look when the cursor is on it (the hit mask is in client coordinates).
    // Its repaint is on the second window.
    host.vm.SetSkip(0);
    host.cursor = plat::POINT{kSkipX + 5, kButtonY + 5};
    host.TakeRepaints();
    second.Update(2000, host.cursor);
    EXPECT_EQ(At(second, kSkipX, kButtonY), CellColour(kButtonBBase, 2));
    EXPECT_EQ(second.skipShownPressed, 0);
    bool repaintedBelow = false;
    for (const plat::RECT& r : host.TakeRepaints()) repaintedBelow = repaintedBelow || r.top >= 300;
    EXPECT_TRUE(repaintedBelow);
    EXPECT_EQ(At(frame, kSkipX, kButtonY), kFrameColour);
}

TEST_F(MsgWndPanelTest, TheClickWaitAnimationCyclesOnlyWhileSkippingOrWaiting) {
    frame.OpenFrame();
    // Outside both windows, so no button takes its hover look.
    host.cursor = plat::POINT{600, 450};
    frame.Update(1000, host.cursor);
    EXPECT_EQ(At(frame, kAnimX, kAnimY), CellColour(kPart2Base, 1)) << "idle: cell 1";

    host.vm.SetSkip(1);
    // While skipping the frames step every 50 ms: 1..5, then 1 again.
    const struct {
        uint32_t now;
        int cell;
    } steps[] = {{1001, 1}, {1020, 1}, {1052, 2}, {1103, 3}, {1154, 4}, {1205, 5}, {1256, 1}};
    // The ticks from 1001 to 1052 and onwards are 51 ms apart, just past the step, so each moves
    // one cell; 1020 comes too early and stays on cell 1.
    for (const auto& s : steps) {
        frame.Update(s.now, host.cursor);
        EXPECT_EQ(At(frame, kAnimX, kAnimY), CellColour(kPart2Base, s.cell)) << s.now;
    }
    host.vm.SetSkip(0);
    frame.Update(1260, host.cursor);
    EXPECT_EQ(At(frame, kAnimX, kAnimY), CellColour(kPart2Base, 1));
}

TEST_F(MsgWndPanelTest, ButtonsSendTheirCommandsAndAnEmptyClickStopsSkipOnlyWithTheSwitch) {
    frame.OpenFrame();
    frame.Update(1000, host.cursor);
    frame.OnLButtonDown(0, plat::POINT{kSkipX + 1, kButtonY + 1});
    frame.OnLButtonDown(0, plat::POINT{kAutoX + 1, kButtonY + 1});
    frame.OnLButtonDown(0, plat::POINT{kMenuX + 1, kButtonY + 1});
    // Three clicks give two commands, because the menu button calls the host directly instead of
    // sending one.
    EXPECT_EQ(host.commands,
              (std::vector<uint32_t>{CMsgWndScreen::kCmdMessageSkip, CMsgWndScreen::kCmdAutoMode}));
    EXPECT_EQ(host.menuOpened, 1);

    // The already-read skip kind sends its own command.
    theSystemData.block.skipButtonKind = 1;
    host.commands.clear();
    frame.OnLButtonDown(0, plat::POINT{kSkipX + 1, kButtonY + 1});
    EXPECT_EQ(host.commands, (std::vector<uint32_t>{CMsgWndScreen::kCmdReadSkip}));
    // The setting is global, so it is put back before the later clicks.
    theSystemData.block.skipButtonKind = 0;

    host.vm.SetSkip(1);
    host.commands.clear();
    const plat::POINT empty{150, 50};
    frame.OnLButtonDown(0, empty);
    EXPECT_TRUE(host.commands.empty()) << "the switch is off";
    // An empty click stops the skip when both hold: the switch is on and a skip is running. The
    // checks around this line take away one condition at a time.
    theApp.panelSwitch = 1;
    frame.OnLButtonDown(0, empty);
    EXPECT_EQ(host.commands, (std::vector<uint32_t>{CMsgWndScreen::kCmdMessageSkip}));
    host.vm.SetSkip(0);
    host.commands.clear();
    frame.OnLButtonDown(0, empty);
    EXPECT_TRUE(host.commands.empty()) << "nothing to stop";

    // Keys and the right button do nothing on the panel.
    frame.OnKeyDown(plat::VK_RETURN, 0, 0);
    frame.OnRButtonDown(0, plat::POINT{kSkipX + 1, kButtonY + 1});
    EXPECT_TRUE(host.commands.empty());
}

}  // namespace
