// The frame layer of a message window: its pictures (frame image, two part images)
// and the transparent 32-bit text layer all its text is drawn into, the font and
// colours, 256 character-name slots, face pictures, position and visibility. The
// VRAM manager composes frame image and text layer over the game picture through
// DrawOnto.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "io/GameAppSettings.h"
#include "platform/Types.h"
#include "platform/gfx/Font.h"
#include "textwnd/MsgWndScreen.h"

class CSurface;

class CMsgWndFrame : public CMsgWndScreen {
public:
    static constexpr int kNameSlotCount = 256;
    static constexpr int32_t kFaceIdLimit = 4096;

    // The host is never null; it outlives the window.
    explicit CMsgWndFrame(CMsgWndHost* host);
    ~CMsgWndFrame() override;

    // Loads the pictures (null part names load no part) and makes the text layer;
    // the window is then closed at (0, 0). False leaves it without pictures.
    bool LoadParts(const char* frameName, const char* part1Name, const char* hitMaskName,
                   const char* part2Name);
    void OpenFrame();
    void CloseFrame();
    bool ShowHide(bool hide, bool repaint);
    void SetHidden(bool hide);
    uint8_t IsSliding() const { return sliding; }
    void Move(int32_t newX, int32_t newY);

    // Draws on the text layer with the window's font and colours; the width drawn.
    int32_t DrawText(int32_t atX, int32_t atY, const char* text);
    void SetFontStyle(int32_t which, int32_t value, int32_t rebuild);
    void SetFontStyleBits(int32_t bits);
    void SetFontSize(int32_t size);
    bool RebuildFont();
    void SetColour(int32_t slot, plat::COLORREF colour);
    void SetColourRGB(int32_t slot, uint8_t r, uint8_t g, uint8_t b);
    void SetCharName(int32_t slot, const char* text);
    // The name in a slot, or null (also for a slot out of range).
    const char* GetCharName(int32_t slot) const;
    bool DrawFacePicture(int32_t id, int32_t atX, int32_t atY, CSurface* target, bool repaint);

    // Repaints window-relative rectangles at once.
    void InvalidateScreenRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
    void RepaintRect(int32_t rx, int32_t ry, int32_t w, int32_t h);
    void RepaintWindow();
    // Composes the window onto `target`, whose top-left shows screen point `origin`
    // and which covers `rect`'s size.
    void DrawOnto(CSurface* target, plat::POINT origin, const plat::RECT& rect);

    CSurface* GetFrameImage() const { return frameImg.get(); }
    CSurface* GetTextLayer() const { return textLayer.get(); }
    // Made at first use, as the window was made (see fontRequest).
    plat::Font* GetFont() const;

    // Fields in their declaration order.
    std::unique_ptr<CSurface> frameImg;
    std::unique_ptr<CSurface> textLayer;
    std::unique_ptr<CSurface> part1Img;
    std::unique_ptr<CSurface> part2Img;
    uint8_t created = 0;
    uint8_t frameOpen = 0;
    uint8_t shown = 0;
    int32_t x = 0, y = 0;
    int32_t homeX = 0, homeY = 0;
    int32_t width = 0, height = 0;
    // The font the window is made with, kept as a request until the font is
    // first needed: making it waits for the system's font lookup, which runs
    // while the game starts. A rebuild replaces it.
    struct FontRequest {
        FontEntry entry;
        int32_t size;
        bool bold, italic;
    };
    mutable std::optional<FontRequest> fontRequest;
    mutable std::unique_ptr<plat::Font> font;
    uint8_t bold = 1, italic = 0, shadow = 1;
    int32_t fontSize = 16;
    plat::COLORREF textColour = plat::Rgb(255, 255, 255);
    plat::COLORREF colour2 = 0;
    plat::COLORREF shadowColour = 0;
    std::array<std::unique_ptr<char[]>, kNameSlotCount> charNames;
    int32_t faceX = 0, faceY = 0;
    std::unique_ptr<CSurface> faceCache;
    // Slides (the text engine moves the window in and out).
    int32_t savedX = 0, savedY = 0;
    int32_t fromX = 0, fromY = 0;
    int32_t toX = 0, toY = 0;
    int32_t slideDx = 0, slideDy = 0;
    uint32_t slideDuration = 0;
    uint32_t slideStart = 0;
    uint8_t sliding = 0;
    uint8_t closeAfter = 0;
    uint8_t hideKind = 0;

protected:
    // A window that holds the mouse capture gives it back when it is hidden; the
    // text engine, which takes the capture, answers this.
    virtual void ReleaseHeldCapture() {}
    // Repaints a screen rectangle, clipped to the 640x480 picture.
    void RepaintScreen(plat::RECT rect);

private:
    // The font as the window's fields ask for it now.
    FontRequest CurrentFontRequest() const;
    static std::unique_ptr<plat::Font> MakeFont(const FontRequest& request);
    void DropPictures();
};
