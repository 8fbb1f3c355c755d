/*
 * Loads the pictures of the command windows and keeps the settings given to them. The icon sheet
 * and the wait icon are each held with a number that describes them, the cell size or the frame
 * count, and the two change together. A failed load drops the old icon sheet but leaves the old
 * wait icon in place.
 */
#include "textwnd/CmdWnd.h"

#include <cstdio>
#include <new>

#include "graphics/GfxPackFile.h"
#include "graphics/Surface.h"
#include "io/GameAppSettings.h"
#include "platform/TextCodec.h"

// ---- CCmdWnd ----------------------------------------------------------------------

CCmdWnd::CCmdWnd(CGfxPackFile* pictures) : CNVEWnd(pictures), framePack(pictures) {}

CCmdWnd::~CCmdWnd() = default;

bool CCmdWnd::LoadFrameOrReport(int32_t kind, const char* name) {
    if (LoadFrame(kind, name)) return true;
    const std::string shown = name ? plat::Cp932ToUtf8(name) : std::string();
    const char* why = "is not in the graphics pack";
    if (!framePack) {
        why = "cannot be read: there is no graphics pack";
    } else if (name && framePack->Open(name, 1)) {
        // The load failed yet the entry opens, so the picture exists and its data is at fault. The
        // entry was opened just to find that out and is closed again.
        framePack->Close();
        why = "is damaged and cannot be decoded";
    }
    std::fprintf(stderr, "taleloom: the command-window picture \"%s\" %s; the game stops\n", shown.c_str(),
                 why);
    return false;
}

bool CCmdWnd::LoadIconSheet(const char* name, int32_t cellSize) {
    iconSheet = LoadPicture(name);
    iconCellSize = iconSheet ? cellSize : 0;
    return iconSheet != nullptr;
}

void CCmdWnd::SetItemIcon(int32_t item, int32_t row, int32_t x, int32_t y) {
    if (item < 0 || item >= kItemCount) return;
    CmdItem& it = items[size_t(item)];
    it.active = 1;
    it.iconRow = row;
    it.x = x;
    it.y = y;
}

// ---- CCmdTextWnd ------------------------------------------------------------------

CCmdTextWnd::CCmdTextWnd(const GameAppSettings& settings, CGfxPackFile* pictures)
    : CCmdWnd(pictures), typingDelay(settings.messageSpeed / 4) {}

CCmdTextWnd::~CCmdTextWnd() = default;

void CCmdTextWnd::SetSize(int32_t width, int32_t height) {
    // The base goes first, so that the text rectangle read next belongs to the new size.
    CCmdWnd::SetSize(width, height);
    const plat::RECT text = GetTextRect();
    textCursor = plat::POINT{text.left, text.top};
}

bool CCmdTextWnd::LoadWaitIcon(const char* name) {
    std::unique_ptr<CSurface> picture = LoadPicture(name);
    if (!picture) return false;
    waitIcon = std::move(picture);
    // Whole frames count: a picture 70 pixels wide gives 4, one narrower than 16 gives 0.
    waitIconFrames = waitIcon->GetSize().cx / kWaitIconFrameWidth;
    return true;
}

void CCmdTextWnd::FreeWaitIcon() {
    waitIcon.reset();
    waitIconFrames = 0;
}

void CCmdTextWnd::SetWaitIconPos(int32_t x, int32_t y, int32_t value) {
    waitIconX = x;
    waitIconY = y;
    // Keeps the low 16 bits: 65537 becomes 1.
    waitIconValue = uint16_t(value);
}

bool CCmdTextWnd::AllocNameTable(int32_t entrySize) {
    nameTable.clear();
    // Asks for the old memory back before the new table is allocated. The entry size stays 0 until
    // that succeeds, so it does not describe a table that is gone.
    nameTable.shrink_to_fit();
    nameEntrySize = 0;
    if (entrySize < 0) return false;
    try {
        nameTable.assign(size_t(kNameEntries) * size_t(entrySize), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    nameEntrySize = entrySize;
    return true;
}

// ---- CCmdLogWnd -------------------------------------------------------------------

CCmdLogWnd::CCmdLogWnd() : lines(kLineCount) {}
