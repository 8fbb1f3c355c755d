// The pop-up window base of the command windows: what the command-window opcodes
// configure (position, size, frame pictures), whether the pictures they name could
// be loaded, and the window's look: a background picture, or a frame built from a
// sheet's corner and edge cells, in a back buffer that the main window paints over
// the picture while the window is shown. They take no input.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/Types.h"

class CGfxPackFile;
class CSurface;
namespace plat {
class DC;
}

class CNVEWnd {
public:
    // Frame kinds.
    static constexpr uint8_t kFrameBackground = 0;
    static constexpr uint8_t kFrameSheet = 1;
    static constexpr uint8_t kFrameNone = 2;
    // A frame sheet holds edge cells of 16 x 20 pixels; a framed window keeps at
    // least three cells across and two down.
    static constexpr int32_t kCellWidth = 16;
    static constexpr int32_t kCellHeight = 20;
    static constexpr int32_t kMinFramedWidth = 48;
    static constexpr int32_t kMinFramedHeight = 40;
    static constexpr int32_t kFontSize = 16;

    // `pictures` is where frame and icon pictures are read (the main window's
    // graphics pack); without one every picture fails to load.
    explicit CNVEWnd(CGfxPackFile* pictures);
    virtual ~CNVEWnd();
    CNVEWnd(const CNVEWnd&) = delete;
    CNVEWnd& operator=(const CNVEWnd&) = delete;

    void SetMovable(bool movable);
    void SetHomePosition(int32_t x, int32_t y);
    // A window that is not movable accepts only its home position.
    void MoveTo(int32_t x, int32_t y);
    virtual void SetSize(int32_t width, int32_t height);
    // Kind 0: the picture is the background and gives the size; any other kind: it
    // is the frame sheet and the size is cut to whole cells. The old pictures go
    // first, so a failure leaves none (and false).
    bool LoadFrame(int32_t kind, const char* name);
    // Shown windows are painted by the main window; a window without a picture or
    // a size shows nothing even when shown.
    void SetShown(bool shown) { this->shown = shown; }
    bool IsShown() const { return shown; }
    // Paints the back buffer at the window's position into `dc` (window
    // coordinates) when shown.
    void Paint(plat::DC* dc) const;
    // Where the window's text goes, in window coordinates: inside the frame's
    // cells, or the whole background picture.
    plat::RECT GetTextRect() const { return textRect; }
    const CSurface* GetBackBuffer() const { return backBuffer.get(); }
    const CSurface* GetFramedBackground() const { return framedBackground.get(); }

    bool IsMovable() const { return movable != 0; }
    int32_t GetX() const { return x; }
    int32_t GetY() const { return y; }
    int32_t GetHomeX() const { return homeX; }
    int32_t GetHomeY() const { return homeY; }
    int32_t GetWidth() const { return width; }
    int32_t GetHeight() const { return height; }
    uint8_t GetFrameKind() const { return frameKind; }
    const CSurface* GetBackground() const { return background.get(); }
    const CSurface* GetFrameSheet() const { return frameSheet.get(); }
    int32_t GetFontSize() const { return fontSize; }

protected:
    // A new picture from the pack (the pack shows its message when it is missing).
    std::unique_ptr<CSurface> LoadPicture(const char* name) const;
    // The size a frame sheet allows: whole cells, at least the minimum.
    static int32_t FramedWidth(int32_t width);
    static int32_t FramedHeight(int32_t height);
    void ApplySize(int32_t width, int32_t height);

private:
    void ReturnHomeIfFixed();
    // The background of a framed window from the sheet's 3 x 3 cells (corners,
    // edges tiled along the sides, the centre tiled inside).
    void BuildFramedBackground();
    // The back buffer from the background, and the text rectangle.
    void RebuildBackBuffer();

    CGfxPackFile* pictures;
    uint8_t movable = 1;
    int32_t x = 0, y = 0;
    int32_t homeX = 0, homeY = 0;
    int32_t width = 0, height = 0;
    uint8_t frameKind = kFrameNone;
    std::unique_ptr<CSurface> background;
    std::unique_ptr<CSurface> frameSheet;
    std::unique_ptr<CSurface> framedBackground;
    std::unique_ptr<CSurface> backBuffer;
    plat::RECT textRect{};
    bool shown = false;
    int32_t fontSize = kFontSize;
};
