// The main window's clickable areas: hit tests by rectangle and hit map, the poll
// that writes the area and state variables, the hover wait and its highlight,
// keyboard navigation by table and by geometry, and the hit map's loading and
// painting.
#include <fstream>

#include "graphics/Surface.h"
#include "graphics/VramManager.h"
#include "platform/Input.h"
#include "platform/Sjis.h"
#include "res/InputText.h"
#include "script/GameFlags.h"
#include "script/VarArray.h"
#include "support/InputFixture.h"
#include "tools/picenc/PicEnc.h"

namespace {

constexpr int kVarArea = 10, kVarState = 11;
// Variables 100.. enable the areas laid out below (condition kind 1).
constexpr int kEnableBase = 100;

picenc::Bytes MapPicture(int32_t w, int32_t h, uint8_t (*value)(int32_t x, int32_t y)) {
    return picenc::EncodeValueMap(w, h, value);
}

}  // namespace

class AreaInputTest : public InputGameTest {
protected:
    void SetUp() override {
        InputGameTest::SetUp();
        StartWith(kCountingScenario);
    }

    void Area(int i, int32_t l, int32_t t, int32_t r, int32_t b, bool enabled = true) {
        ClickArea& a = wnd->areas.clickAreas[i];
        a = ClickArea{};
        a.left = l, a.top = t, a.right = r, a.bottom = b;
        a.conditionKind = 1;
        a.number = uint16_t(kEnableBase + i);
        a.red = 0x40, a.green = 0x80, a.blue = 0xC0;
        Enable(i, enabled);
    }
    void Enable(int i, bool on) { vm->Variables().Set(kEnableBase + i, on ? 1 : 0); }
    int Var(int i) { return vm->Variables().Get(i); }
    void MoveTo(int x, int y) {
        plat::headless::ScheduleMove(clock->Now(), x, y);
        DeliverInput();
    }
    void WriteGgd(const std::string& name, const picenc::Bytes& bytes) {
        std::ofstream out(game + "/GGD/" + name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    // A displayed 640x480 slot of one colour.
    CSurface* ShowPlainPicture() {
        CVramManager* vram = wnd->GetVram();
        EXPECT_TRUE(vram->SetupSlot(0, 640, 480));
        vram->ClearSlot(0, 10, 20, 30);
        vram->DisplaySlot(0, 0, 0);
        return vram->GetSlot(0);
    }
    static uint32_t Pixel(const CSurface* s, int x, int y) {
        const uint8_t* p = s->GetBits() + size_t(y) * size_t(s->GetStride()) + size_t(x) * 4;
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
    }
};

TEST_F(AreaInputTest, HitTestTakesTheLowestEnabledAreaByRectangleOrHitMap) {
    Area(0, 100, 100, 200, 200);
    Area(1, 150, 150, 250, 250);
    Area(2, 300, 300, 400, 400, false);
    wnd->areas.areaCount = 3;
    struct Case {
        int x, y, want;
    } cases[] = {
        {160, 160, 0},                                  // overlap: the lower index
        {220, 220, 1},  {199, 100, 0}, {200, 100, -1},  // right edge is outside
        {350, 350, -1},                                 // disabled
        {-5, 10, -1},   {700, 10, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wnd->HitTestArea(plat::POINT{c.x, c.y}), c.want) << c.x << "," << c.y;
    // Areas beyond the count are not considered.
    wnd->areas.areaCount = 1;
    EXPECT_EQ(wnd->HitTestArea(plat::POINT{220, 220}), -1);
    wnd->areas.areaCount = 3;

    // A hit map: area 2 painted at (500..509, 50..59) by value; area 2 disabled is
    // never hit through it, enabled it is.
    WriteGgd("MAP.GG0", MapPicture(10, 10, [](int32_t, int32_t) -> uint8_t { return 2; }));
    ASSERT_TRUE(wnd->LoadHitMap("MAP", 500, 50));
    EXPECT_EQ(wnd->HitMapAt(505, 55), 2);
    EXPECT_EQ(wnd->HitTestArea(plat::POINT{505, 55}), -1);
    Enable(2, true);
    EXPECT_EQ(wnd->HitTestArea(plat::POINT{505, 55}), 2);
    // The map starts zero-filled: every pixel nothing painted belongs to area 0.
    EXPECT_EQ(wnd->HitMapAt(10, 470), 0);
    EXPECT_EQ(wnd->HitTestArea(plat::POINT{10, 470}), 0);
    Enable(0, false);
    EXPECT_EQ(wnd->HitTestArea(plat::POINT{10, 470}), -1);
    EXPECT_EQ(wnd->HitMapAt(640, 0), -1);
    EXPECT_EQ(wnd->HitMapAt(0, -1), -1);
    wnd->ClearHitMap();
    EXPECT_EQ(wnd->HitMapAt(505, 55), -1);
    EXPECT_EQ(wnd->HitTestArea(plat::POINT{505, 55}), -1);
}

TEST_F(AreaInputTest, LoadHitMapClipsAtTheEdgesAndRefusesBadPlaces) {
    WriteGgd("MAP.GG0",
             MapPicture(20, 20, [](int32_t x, int32_t y) -> uint8_t { return uint8_t(1 + x + y); }));
    EXPECT_FALSE(wnd->LoadHitMap(nullptr, 0, 0));
    EXPECT_FALSE(wnd->LoadHitMap("", 0, 0));
    EXPECT_FALSE(wnd->LoadHitMap("MAP", 641, 0));
    EXPECT_FALSE(wnd->LoadHitMap("MAP", 0, -1));
    EXPECT_FALSE(wnd->LoadHitMap("NOSUCH", 0, 0));
    EXPECT_EQ(wnd->HitMapAt(0, 0), -1);  // no map was made by the refusals
    ASSERT_TRUE(wnd->LoadHitMap("MAP", 630, 470));
    EXPECT_EQ(wnd->HitMapAt(630, 470), 1);
    EXPECT_EQ(wnd->HitMapAt(639, 479), 1 + 9 + 9);
    // The edge itself is allowed and copies nothing.
    EXPECT_TRUE(wnd->LoadHitMap("MAP", 640, 480));
}

TEST_F(AreaInputTest, PaintHitMapLaysASlotRectangleOnTheMap) {
    CVramManager* vram = wnd->GetVram();
    ASSERT_TRUE(vram->SetupSlot(5, 8, 8));
    vram->ClearSlot(5, 0, 0, 0);
    vram->FillRect(5, 255, 255, 255, 2, 2, 2, 2, false);  // a white 2x2 square at (2,2)
    // Everything under the 8x8 source becomes 7 or 0.
    int32_t all[9] = {5, 0, 0, 8, 8, 100, 200, 7, 0};
    wnd->PaintHitMap(all);
    EXPECT_EQ(wnd->HitMapAt(102, 202), 7);
    EXPECT_EQ(wnd->HitMapAt(103, 203), 7);
    EXPECT_EQ(wnd->HitMapAt(100, 200), 0);
    // maskOnly leaves the cells under black source pixels alone.
    int32_t masked[9] = {5 + 128, 0, 0, 8, 8, 101, 201, 9, 1};
    wnd->PaintHitMap(masked);
    EXPECT_EQ(wnd->HitMapAt(103, 203), 9);
    EXPECT_EQ(wnd->HitMapAt(102, 202), 7);  // black source at (1,1): kept
    EXPECT_EQ(wnd->HitMapAt(104, 204), 9);
    // A source rectangle off the slot and a target off the map change nothing.
    int32_t off[9] = {5, 6, 6, 10, 10, 635, 475, 3, 0};
    wnd->PaintHitMap(off);
    EXPECT_EQ(wnd->HitMapAt(639, 479), 0);
    // An empty slot does nothing.
    int32_t empty[9] = {6, 0, 0, 8, 8, 100, 200, 1, 0};
    wnd->PaintHitMap(empty);
    EXPECT_EQ(wnd->HitMapAt(102, 202), 7);
}

TEST_F(AreaInputTest, PollWritesTheAreaAndTheStateOfTheButtonsAndKeys) {
    Area(0, 100, 100, 200, 200);
    Area(1, 300, 100, 400, 200, false);
    MoveTo(150, 150);
    wnd->PollAreaInput(kVarArea, kVarState, 2, true, false);
    EXPECT_EQ(Var(kVarArea), 0);
    EXPECT_EQ(Var(kVarState), 0);
    EXPECT_EQ(wnd->areas.areaCount, 2);

    // The count is a byte of the script: more than 64 areas do not exist.
    wnd->PollAreaInput(kVarArea, kVarState, 200, true, false);
    EXPECT_EQ(wnd->areas.areaCount, kClickAreaCount);

    // Held buttons and keys, each overriding the ones before.
    Button(0, 150, 150, true);
    wnd->PollAreaInput(kVarArea, kVarState, 2, true, false);
    EXPECT_EQ(Var(kVarState), 2);  // pressed on an enabled area
    Button(0, 150, 150, false);
    MoveTo(350, 150);
    Button(0, 350, 150, true);
    wnd->PollAreaInput(kVarArea, kVarState, 2, true, false);
    EXPECT_EQ(Var(kVarArea), -1);
    EXPECT_EQ(Var(kVarState), 1);  // pressed, but not on an enabled area
    Button(0, 350, 150, false);
    Button(1, 350, 150, true);
    wnd->PollAreaInput(kVarArea, kVarState, 2, true, false);
    EXPECT_EQ(Var(kVarState), -1);
    wnd->PollAreaInput(kVarArea, kVarState, 2, false, false);
    EXPECT_EQ(Var(kVarState), 0);  // no cancel allowed
    Button(1, 350, 150, false);
    plat::headless::SetJoystick(true, 1u << 4);
    wnd->PollAreaInput(kVarArea, kVarState, 2, true, false);
    EXPECT_EQ(Var(kVarState), 2);
    plat::headless::SetJoystick(true, (1u << 4) | (1u << 5));
    wnd->PollAreaInput(kVarArea, kVarState, 2, true, false);
    EXPECT_EQ(Var(kVarState), -1);
    plat::headless::SetJoystick(false, 0);

    // Outside the picture with nothing current: -2.
    MoveTo(700, 150);
    wnd->PollAreaInput(kVarArea, kVarState, 2, true, false);
    EXPECT_EQ(Var(kVarArea), -2);
    EXPECT_EQ(Var(kVarState), 0);
}

TEST_F(AreaInputTest, PollWithTheRecordedClickReadsItOnceAndForgetsIt) {
    Area(0, 100, 100, 200, 200);
    MoveTo(500, 400);
    wnd->StartAreaClickWait();
    Click(150, 150);
    MoveTo(500, 400);  // the recorded point is used, not the cursor
    wnd->PollAreaInput(kVarArea, kVarState, 1, true, true);
    EXPECT_EQ(Var(kVarArea), 0);
    EXPECT_EQ(Var(kVarState), 2);
    wnd->PollAreaInput(kVarArea, kVarState, 1, true, true);
    EXPECT_EQ(Var(kVarArea), -1);  // the cursor again, over nothing
    EXPECT_EQ(Var(kVarState), 0);

    Click(50, 50);  // a click on no area
    wnd->PollAreaInput(kVarArea, kVarState, 1, true, true);
    EXPECT_EQ(Var(kVarState), 1);

    Button(1, 150, 150, true);
    Button(1, 150, 150, false);
    wnd->PollAreaInput(kVarArea, kVarState, 1, true, true);
    EXPECT_EQ(Var(kVarArea), 0);
    EXPECT_EQ(Var(kVarState), -1);

    Key(plat::VK_ESCAPE, true);
    Key(plat::VK_ESCAPE, false);
    wnd->PollAreaInput(kVarArea, kVarState, 1, true, true);
    EXPECT_EQ(Var(kVarState), -1);
    EXPECT_EQ(wnd->areas.escReleased, 0);
    wnd->StopAreaClickWait();
    EXPECT_EQ(wnd->areas.areaWaitActive, 0);
}

TEST_F(AreaInputTest, HighlightDrawnTwiceRestoresThePicture) {
    const CSurface* slot = ShowPlainPicture();
    ASSERT_NE(slot, nullptr);
    Area(0, 100, 100, 200, 150);
    const uint32_t before = Pixel(slot, 120, 120);
    wnd->DrawAreaHighlight(0);
    EXPECT_NE(Pixel(slot, 120, 120), before);
    EXPECT_EQ(Pixel(slot, 99, 120), before);
    EXPECT_EQ(Pixel(slot, 200, 120), before);
    wnd->DrawAreaHighlight(0);
    EXPECT_EQ(Pixel(slot, 120, 120), before);
}

TEST_F(AreaInputTest, HoverFollowsTheMouseAndTheAnswerEndsTheInstruction) {
    const CSurface* slot = ShowPlainPicture();
    const uint32_t plain = Pixel(slot, 0, 0);
    Area(0, 100, 100, 200, 200);
    Area(1, 300, 100, 400, 200);
    MoveTo(150, 150);
    wnd->StartAreaHover(kVarArea, kVarState, 2, false, false);
    EXPECT_EQ(wnd->areas.areaHoverMode, 1);
    EXPECT_EQ(wnd->areas.clickAreas[0].highlighted, 1);
    EXPECT_NE(Pixel(slot, 150, 150), plain);
    MoveTo(350, 150);
    EXPECT_EQ(wnd->areas.clickAreas[0].highlighted, 0);
    EXPECT_EQ(wnd->areas.clickAreas[1].highlighted, 1);
    EXPECT_EQ(Pixel(slot, 150, 150), plain);
    EXPECT_NE(Pixel(slot, 350, 150), plain);
    // The arrow keys move the drawn highlight as the mouse does.
    Key(plat::VK_LEFT, true);
    EXPECT_EQ(wnd->areas.currentArea, 0);
    EXPECT_NE(Pixel(slot, 150, 150), plain);
    EXPECT_EQ(Pixel(slot, 350, 150), plain);
    // Enter answers with the area the keys chose.
    Key(plat::VK_RETURN, true);
    Key(plat::VK_RETURN, false);
    EXPECT_EQ(wnd->areas.areaHoverMode, 0);
    EXPECT_EQ(Var(kVarArea), 0);
    EXPECT_EQ(Var(kVarState), 1);
    EXPECT_EQ(Pixel(slot, 150, 150), plain);
    EXPECT_EQ(Pixel(slot, 350, 150), plain);

    // Mode 2: the right button answers -1 with the area under it (when it does not
    // hide the message windows instead).
    theApp.rightClickHidesWindows = 0;
    wnd->StartAreaHover(kVarArea, kVarState, 2, true, false);
    EXPECT_EQ(wnd->areas.areaHoverMode, 2);
    Button(1, 350, 150, true);
    Button(1, 350, 150, false);
    EXPECT_EQ(wnd->areas.areaHoverMode, 0);
    EXPECT_EQ(Var(kVarArea), 1);
    EXPECT_EQ(Var(kVarState), -1);

    // A left click on nothing answers -1, 1.
    wnd->StartAreaHover(kVarArea, kVarState, 2, false, false);
    Click(250, 300);
    EXPECT_EQ(Var(kVarArea), -1);
    EXPECT_EQ(Var(kVarState), 1);
    EXPECT_EQ(Pixel(slot, 150, 150), plain);
    EXPECT_EQ(Pixel(slot, 350, 150), plain);
}

TEST_F(AreaInputTest, GeometricNavigationFindsTheNearestAndWrapsAround) {
    // A column of three and one area off to the side that overlaps nothing.
    Area(0, 100, 100, 200, 150);
    Area(1, 120, 200, 220, 250);
    Area(2, 90, 300, 180, 350);
    Area(3, 500, 200, 600, 250);
    wnd->areas.areaCount = 4;
    struct Case {
        int from;
        int key;
        int want;
    } cases[] = {
        {0, plat::VK_DOWN, 1},
        {1, plat::VK_DOWN, 2},
        {2, plat::VK_DOWN, 0},  // the lowest wraps to the
                                // topmost that overlaps it
        {0, plat::VK_UP, 2},
        {2, plat::VK_UP, 1},
        {1, plat::VK_RIGHT, 3},
        {3, plat::VK_LEFT, 1},
        {3, plat::VK_RIGHT, 1},  // wraps to the leftmost
        {3, plat::VK_DOWN, 3},   // nothing overlaps it across
        {-1, plat::VK_DOWN, -1},
        {64, plat::VK_DOWN, 64},
    };
    for (const Case& c : cases) EXPECT_EQ(wnd->NavigateByGeometry(c.from, uint32_t(c.key)), c.want) << c.from;
    Enable(1, false);
    EXPECT_EQ(wnd->NavigateByGeometry(0, plat::VK_DOWN), 2);
    EXPECT_EQ(wnd->NavigateByGeometry(1, plat::VK_DOWN), 1);  // a disabled start stays
}

TEST_F(AreaInputTest, TableNavigationFollowsTheChainPastDisabledAreas) {
    for (int i = 0; i < 5; ++i) Area(i, i * 100, 0, i * 100 + 50, 50);
    auto entry = [&](int i, uint8_t right, uint8_t rightNext) {
        AreaNavEntry& e = wnd->areas.areaNav[i];
        e = AreaNavEntry{};
        e.right = right, e.rightNext = rightNext, e.valid = 1;
    };
    entry(0, 1, 0);
    entry(1, 2, 2);
    entry(2, 3, 3);
    entry(3, 4, 0);
    int area = 0;
    EXPECT_TRUE(wnd->NavigateByTable(&area, plat::VK_RIGHT));
    EXPECT_EQ(area, 1);
    Enable(1, false);
    Enable(2, false);
    area = 0;
    EXPECT_TRUE(wnd->NavigateByTable(&area, plat::VK_RIGHT));
    EXPECT_EQ(area, 3);  // 1 -> 2 -> 3 along the next-fields
    // Every target disabled and the chain back at the start: the area stays.
    Enable(3, false);
    entry(1, 2, 2);
    entry(2, 3, 3);
    entry(3, 4, 0);
    area = 0;
    EXPECT_TRUE(wnd->NavigateByTable(&area, plat::VK_RIGHT));
    EXPECT_EQ(area, 0);
    // A chain that never comes back leaves it unchanged after 64 steps.
    entry(3, 4, 1);
    area = 0;
    EXPECT_TRUE(wnd->NavigateByTable(&area, plat::VK_RIGHT));
    EXPECT_EQ(area, 0);
    // No entry, or out of range: the geometry decides.
    area = 4;
    EXPECT_FALSE(wnd->NavigateByTable(&area, plat::VK_RIGHT));
    area = -1;
    EXPECT_FALSE(wnd->NavigateByTable(&area, plat::VK_RIGHT));
}

TEST_F(AreaInputTest, ArrowKeysStartAtTheDefaultAndSkipDisabledAreasWithWrap) {
    Area(0, 0, 0, 50, 50);
    Area(1, 100, 0, 150, 50, false);
    Area(2, 200, 0, 250, 50);
    Area(63, 600, 400, 630, 450);
    wnd->areas.areaCount = 64;
    MoveTo(400, 300);  // over nothing
    wnd->SetNavDefault(1);
    EXPECT_EQ(wnd->areas.currentArea, -1);
    Key(plat::VK_RIGHT, true);
    // From nothing: the default 1, disabled, so the next enabled going right.
    EXPECT_EQ(wnd->areas.currentArea, 2);
    EXPECT_EQ(wnd->areas.keyNavActive, 1);
    EXPECT_EQ(wnd->areas.clickAreas[2].highlighted, 1);
    wnd->SetNavDefault(-1);  // keeps the default
    EXPECT_EQ(wnd->areas.defaultArea, 1);
    wnd->SetNavDefault(0);
    Key(plat::VK_LEFT, true);
    // From the default 0 down-wards and wrapping below 0 to 63 when 0 is off.
    EXPECT_EQ(wnd->areas.currentArea, 0);
    Enable(0, false);
    wnd->SetNavDefault(0);
    Key(plat::VK_LEFT, true);
    EXPECT_EQ(wnd->areas.currentArea, 63);
    // Nothing enabled: the current area stays.
    for (int i : {2, 63}) Enable(i, false);
    Key(plat::VK_RIGHT, true);
    EXPECT_EQ(wnd->areas.currentArea, 63);
    // The mouse takes over again.
    Enable(2, true);
    MoveTo(210, 10);
    EXPECT_EQ(wnd->areas.keyNavActive, 0);
    EXPECT_EQ(wnd->areas.currentArea, 2);
}

TEST_F(AreaInputTest, EnabledOutsideTheTableIsFalse) {
    Area(0, 0, 0, 10, 10);
    wnd->areas.clickAreas[1].conditionKind = 0;
    wnd->areas.clickAreas[1].number = 5;
    vm->Flags().SetBit(5, 1);
    EXPECT_TRUE(wnd->IsAreaEnabled(1));
    EXPECT_FALSE(wnd->IsAreaEnabled(-1));
    EXPECT_FALSE(wnd->IsAreaEnabled(64));
    wnd->areas.areaCount = 1;
    EXPECT_TRUE(wnd->IsAreaEnabledInRange(0));
    EXPECT_FALSE(wnd->IsAreaEnabledInRange(1));
}

// The input opcodes from a scenario: a polling loop over a hit-mapped area ends
// on a click, and a hover wait on the keys.
class AreaScriptTest : public InputGameTest {
protected:
    // A pass runs one instruction of the script.
    void Run(int passes) {
        for (int i = 0; i < passes; ++i) Pass(10);
    }
    int Var(int i) { return vm->Variables().Get(i); }
    void WriteGgd(const std::string& name, const picenc::Bytes& bytes) {
        std::ofstream out(game + "/GGD/" + name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
};

TEST_F(AreaScriptTest, PollingLoopSeesTheClickOnTheHitMap) {
    // Area 1 has an empty rectangle: only the hit map makes it clickable.
    WriteGgd("MAP.GG0", MapPicture(40, 40, [](int32_t, int32_t) -> uint8_t { return 1; }));
    StartWith(
        " HS 101, 1\n"
        " IH 1, 0, 0, 0, 0, 1, 101, 255, 0, 0\n"
        " IHGL \"MAP\", 300, 200\n"
        " IGINIT\n"
        "poll: HINC 30\n"
        " IG 10, 11, 2, 5\n"
        " IF v11 == 0 goto poll\n"
        " HS 20, 1\n"
        "done: JP done\n");
    Run(40);
    EXPECT_TRUE(plat::headless::MessageBoxes().empty());  // the hit map loaded
    EXPECT_GT(Var(30), 5);                                // the loop runs and reads the state each time round
    EXPECT_EQ(Var(20), 0);
    EXPECT_EQ(Var(10), -1);
    Click(310, 210);
    Run(10);
    EXPECT_EQ(Var(20), 1);
    EXPECT_EQ(Var(10), 1);
    EXPECT_EQ(Var(11), 2);
}

TEST_F(AreaScriptTest, MissingHitMapPictureIsReportedAndTheScriptGoesOn) {
    StartWith(
        " IHGL \"NOMAP\", 0, 0\n"
        " HS 20, 1\n"
        "done: JP done\n");
    Run(5);
    EXPECT_EQ(Var(20), 1);
    bool reported = false;
    for (const auto& box : plat::headless::MessageBoxes())
        if (box.textCp932 == plat::Sjis(res::input::kHitMapLoadFailed)) reported = true;
    EXPECT_TRUE(reported);
}

TEST_F(AreaScriptTest, HoverWaitIsAnsweredByTheKeys) {
    StartWith(
        " HS 100, 1\n"
        " HS 101, 1\n"
        " IH 0, 100, 100, 200, 200, 1, 100, 255, 0, 0\n"
        " IH 1, 300, 100, 400, 200, 1, 101, 0, 255, 0\n"
        " IHKDEF 0\n"
        " IG 10, 11, 2, 2\n"
        " HS 20, 1\n"
        "done: JP done\n");
    Run(20);
    EXPECT_EQ(wnd->areas.areaHoverMode, 1);
    EXPECT_EQ(Var(20), 0);
    Key(plat::VK_RIGHT, true);
    Key(plat::VK_RIGHT, false);
    EXPECT_EQ(wnd->areas.currentArea, 0);  // from nothing: the default
    Key(plat::VK_RIGHT, true);
    Key(plat::VK_RIGHT, false);
    EXPECT_EQ(wnd->areas.currentArea, 1);
    Key(plat::VK_RETURN, true);
    Key(plat::VK_RETURN, false);
    Run(5);
    EXPECT_EQ(Var(20), 1);
    EXPECT_EQ(Var(10), 1);
    EXPECT_EQ(Var(11), 1);
}
