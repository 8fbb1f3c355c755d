// A screen and a host for the screen-base tests: the host stands in for the main
// window (a 640x480 snapshot, recorded repaints and messages, settable held
// buttons, effect speed and settings of its own), the probe screen draws each button look as a solid
// colour into plane 0 and records the calls it gets.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "graphics/GfxPackFile.h"
#include "graphics/Surface.h"
#include "io/GameAppSettings.h"
#include "screens/SysScreen.h"
#include "screens/SysScreenHost.h"

namespace screentest {

// Reads a 32-bit pixel stored as blue, green, red and an ignored fourth byte, and returns it as
// 0xRRGGBB: a surface filled with (0x12, 0x34, 0x56) gives 0x123456. There is no range check, so x
// and y must lie inside the surface.
inline uint32_t PixelOf(const CSurface& s, int32_t x, int32_t y) {
    const uint8_t* p = s.GetBits() + int64_t(y) * s.GetStride() + x * 4;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
}

// The pointers it hands out belong to the test, which must keep the objects alive as long as a
// screen uses them; those left unset are null.
class FakeHost : public CSysScreenHost {
public:
    FakeHost() {
        snapshot.Create32(640, 480, false);
        // A grey that none of ProbeScreen's looks uses, so an undrawn button can be told from a
        // drawn one.
        snapshot.Fill(10, 10, 10);
    }
    CSurface* GetSnapshotSurface() override { return hasSnapshot ? &snapshot : nullptr; }
    CSurface* GetThumbnailSurface() override { return nullptr; }
    CVramManager* GetVram() override { return vram; }
    CGfxPackFile* GetGfxPack() override { return gfxPack; }
    CPackFile* GetSePack() override { return sePack; }
    CPackFile* GetVoicePack() override { return voicePack; }
    CSoundEffectMgr* GetSoundMgr() override { return soundMgr; }
    CMixerVolume* GetMixer() override { return nullptr; }
    void Repaint(const plat::RECT& rect) override { repaints.push_back(rect); }
    void ReadHeldButtons(uint8_t* l, uint8_t* r, uint8_t* m) override {
        *l = leftHeld, *r = rightHeld, *m = 0;
    }
    uint8_t GetMenuAllowed() override { return menuAllowed; }
    void SetMenuAllowed(uint8_t allowed) override { menuAllowed = allowed; }
    int GetMessageWindowState() override { return 2; }
    int GetCursorShape() override { return cursor; }
    void SetCursorShape(int number) override { cursor = number; }
    int GetEffectSpeed() override { return effectSpeed; }
    bool AreEffectsMuted() override { return effectsMuted; }
    // Notes only the duration and reports success; nothing is drawn and the surface is not kept.
    // Tests that need the picture override this.
    bool Crossfade(CSurface*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, uint32_t ms) override {
        crossfades.push_back(ms);
        return true;
    }
    void ShowWindowMessage(const char* text) override { messages.emplace_back(text); }
    void ShowAppMessage(const char* text) override { messages.emplace_back(text); }
    GameAppSettings& Settings() override { return settings; }

    // Empties the list as it returns it, so the next call holds only the repaints made in between.
    std::vector<plat::RECT> TakeRepaints() { return std::exchange(repaints, {}); }

    CSurface snapshot;
    GameAppSettings settings{};
    bool hasSnapshot = true;
    CGfxPackFile* gfxPack = nullptr;
    CVramManager* vram = nullptr;
    CPackFile* sePack = nullptr;
    CPackFile* voicePack = nullptr;
    CSoundEffectMgr* soundMgr = nullptr;
    bool effectsMuted = false;
    std::vector<plat::RECT> repaints;
    std::vector<uint32_t> crossfades;
    std::vector<std::string> messages;
    uint8_t leftHeld = 0, rightHeld = 0;
    uint8_t menuAllowed = 1;
    int cursor = 7;
    // At 0 a fade keeps its time; at 100 FadeBlit draws the picture at once.
    int effectSpeed = 0;
};

// Buttons 0..3 sit side by side, 40x20 each, at (100 + 50 i, 100); the hit mask
// says so. Looks: normal dark grey, hover green, pressed red.
class ProbeScreen : public CSysScreen {
public:
    // Written as 0xRRGGBB, the form PixelOf returns, so LookOf can be compared with them directly.
    static constexpr uint32_t kNormal = 0x404040, kHover = 0x00FF00, kPressed = 0xFF0000;

    explicit ProbeScreen(FakeHost* host) : CSysScreen(host) {}

    // Right and bottom are exclusive: button 2 covers x 200 to 239 and y 100 to 119. The ten
    // pixels between neighbours belong to no button.
    static plat::RECT ButtonRect(int b) { return plat::RECT{100 + 50 * b, 100, 140 + 50 * b, 120}; }
    static plat::POINT Inside(int b) { return plat::POINT{110 + 50 * b, 110}; }

    bool Open() override {
        if (!CSysScreen::Open()) return false;
        // Plane 0 is the host's snapshot itself, so what Draw paints shows up there. If either
        // step fails, Reset undoes what the base Open had set up.
        if (!AttachPlane(0, kPlaneSnapshot) || !CreateHitMask()) {
            Reset();
            return false;
        }
        // Writes each button's number into its rectangle of the mask, row by row; pixels outside
        // keep what CreateHitMask put there.
        for (int b = 0; b < 4; ++b) {
            const plat::RECT r = ButtonRect(b);
            for (int32_t y = r.top; y < r.bottom; ++y)
                std::fill_n(hitMask.get() + y * kWidth + r.left, r.right - r.left, uint8_t(b));
        }
        return true;
    }
    void OnOpening() override {
        CSysScreen::OnOpening();
        // Set after the base call so that it has the last word: the probe has no opening animation
        // and takes input at once.
        state = kRunning;
    }
    // Buttons a test puts into disabled are refused, the others pass unchanged.
    int FilterButton(int b) override { return disabled.count(b) ? kNoButton : b; }
    void OnClick(int b) override { log.push_back("click " + std::to_string(b)); }
    void DrawButtonNormal(int b, bool s) override { Draw(b, kNormal, "normal", s); }
    void DrawButtonHover(int b, bool s) override { Draw(b, kHover, "hover", s); }
    void DrawButtonPressed(int b, bool s) override { Draw(b, kPressed, "pressed", s); }

    uint32_t LookOf(int b) const { return PixelOf(*GetPlaneSurface(0), Inside(b).x, Inside(b).y); }
    std::vector<std::string> TakeLog() { return std::exchange(log, {}); }
    // Counts the clicks in the log without taking it.
    int Clicks() const {
        int n = 0;
        // rfind with position 0 only matches at the start of the line, so this adds 1 for "click
        // 2" and 0 for "hover 2".
        for (const std::string& line : log) n += line.rfind("click", 0) == 0;
        return n;
    }

    std::set<int> disabled;
    std::vector<std::string> log;

private:
    void Draw(int b, uint32_t colour, const char* look, bool sound) {
        // Logged before the range check, so a call for a button outside 0 to 3 still leaves a line
        // though nothing is painted. A hover over button 2 with sound reads "hover 2 +sound".
        log.push_back(std::string(look) + " " + std::to_string(b) + (sound ? " +sound" : ""));
        if (b < 0 || b > 3) return;
        CSurface patch;
        patch.Create32(40, 20, false);
        patch.Fill(uint8_t(colour >> 16), uint8_t(colour >> 8), uint8_t(colour));
        // Plane 31 only borrows the local patch for the Blit. It must be released before the
        // function returns, or the plane would refer to a destroyed surface.
        AttachSurface(31, &patch);
        Blit(0, 31, 0, 0, 40, 20, 0, ButtonRect(b).left, ButtonRect(b).top);
        ReleasePlane(31);
    }
};

}  // namespace screentest
