/*
 * Plays sprite animations over the displayed picture: OpenGad fills the definitions from a pack
 * entry and returns the frame sheet, LoadSlot copies a definition into a slot while the file is
 * open, and the range calls work only after CloseGad. From then on TickAll counts time for the
 * running slots and moves them on. Frames are drawn from the sheet the manager holds in the slot's
 * source slot, so it must be there by then; the frame number is published even when nothing could
 * be drawn.
 */
#include "graphics/GadAnimPlayer.h"

#include <algorithm>
#include <string>
#include <vector>

#include "graphics/GfxPackFile.h"
#include "graphics/ImageReader.h"
#include "graphics/Surface.h"
#include "graphics/VramManager.h"
#include "platform/Random.h"
#include "platform/gfx/Bitmap.h"

namespace {

// The name's base name without folder and extension, with ".GAD".
std::string GadName(const char* name) {
    std::string base = name ? name : "";
    // The folder goes first, so a dot in it is not taken for the extension: "a.b/walk" gives
    // "walk.GAD". A null name gives ".GAD".
    const size_t slash = base.find_last_of("/\\:");
    if (slash != std::string::npos) base = base.substr(slash + 1);
    const size_t dot = base.find_last_of('.');
    if (dot != std::string::npos) base = base.substr(0, dot);
    return base + ".GAD";
}

}  // namespace

CSurface* CGadAnimPlayer::OpenGad(int32_t vramSlot, const char* name) {
    if (open) return nullptr;  // a second open while one is open changes nothing
    CloseGad();
    open = 1;
    if ((vramSlot & 0xFF) == 0) {
        open = 0;  // slot 0 only closes
        return nullptr;
    }
    CGfxPackFile* pack = vram_ ? vram_->GfxPack() : nullptr;
    const std::string file = GadName(name);
    if (!pack || !pack->Open(file.c_str(), 0)) {
        open = 0;
        return nullptr;
    }
    const int64_t length = pack->GetLength();
    std::vector<uint8_t> bytes;
    if (length > 0 && length <= int64_t(UINT32_MAX)) {
        bytes.resize(size_t(length));
        bytes.resize(pack->Read(bytes.data(), uint32_t(length)));
    }
    pack->Close();
    // A file that does not read leaves the player open (a GACLOSE clears it).
    MemoryImageStream stream(bytes);
    CImageReader reader;
    // The definitions are filled before the sheet is decoded, so a null result can still leave
    // definitions behind.
    return reader.ReadGad(stream, definitions.data(), (vramSlot & 0xFF) % CVramManager::kSlotCount);
}

void CGadAnimPlayer::CloseGad() {
    open = 0;
    for (CAnimSlot& d : definitions) d = CAnimSlot{};
}

// The slot gets its own copy, so CloseGad clearing the definitions does not touch it. Whatever the
// slot held, its loop flag and saved background included, is reset first, so SetLoop belongs after
// this call.
bool CGadAnimPlayer::LoadSlot(int32_t slot, int32_t definition, int32_t startFrame, int32_t variable) {
    const int32_t n = slot & 0xFF, d = definition & 0xFF;
    if (!open || n >= kAnimTableSize || d >= kAnimTableSize || !definitions[d].defined) return false;
    const CAnimSlot& def = definitions[d];
    CAnimSlot& s = slots[n];
    s = CAnimSlot{};
    s.variable = uint16_t(variable);
    s.sourceSlot = def.sourceSlot;
    s.defined = def.defined;
    s.fileByte = def.fileByte;
    s.capture = def.capture;
    s.frameCount = def.frameCount;
    s.x = def.x, s.y = def.y, s.width = def.width, s.height = def.height;
    s.frames = def.frames;
    const int32_t start = startFrame & 0xFF;
    // With 4 frames, a start of 3 is kept and 4 becomes 0.
    s.startFrame = uint8_t(start < s.frameCount ? start : 0);
    if (s.capture) Capture(s);
    return true;
}

bool CGadAnimPlayer::RangeOk(int32_t first, int32_t last) const {
    return !open && first >= 0 && last >= 0 && first < kAnimTableSize && last < kAnimTableSize &&
           first <= last;
}

void CGadAnimPlayer::StartRange(int32_t first, int32_t last) {
    if (!RangeOk(first, last)) return;
    for (int32_t i = first; i <= last; ++i) {
        CAnimSlot& s = slots[i];
        if (!Playable(s)) continue;
        s.running = 1;
        s.currentFrame = s.startFrame;
        NewDuration(s);
        Publish(s);
        Draw(s);
    }
}

void CGadAnimPlayer::ResumeRange(int32_t first, int32_t last) {
    if (!RangeOk(first, last)) return;
    for (int32_t i = first; i <= last; ++i) {
        CAnimSlot& s = slots[i];
        if (!Playable(s)) continue;
        s.running = 1;
        // A slot resting on its last frame starts over at frame 0, not at its start frame: of 4
        // frames, 3 becomes 0 while 1 stays 1.
        if (s.currentFrame + 1 >= s.frameCount) s.currentFrame = 0;
        NewDuration(s);
        Publish(s);
        Draw(s);
    }
}

void CGadAnimPlayer::StopRange(int32_t keepFrame, int32_t first, int32_t last) {
    if (!RangeOk(first, last)) return;
    for (int32_t i = first; i <= last; ++i) {
        CAnimSlot& s = slots[i];
        if (!s.defined || !s.running) continue;
        s.running = 0;
        if (!keepFrame) s.currentFrame = s.startFrame;
        Publish(s);
        Draw(s);
    }
}

void CGadAnimPlayer::SetLoop(int32_t slot, int32_t value) {
    const int32_t n = slot & 0xFF;
    if (n >= kAnimTableSize || (value != 0 && value != 1)) return;
    slots[n].loop = uint8_t(value);
}

void CGadAnimPlayer::SetSlotPos(int32_t slot, int32_t x, int32_t y) {
    const int32_t n = slot & 0xFF;
    if (n >= kAnimTableSize) return;
    CAnimSlot& s = slots[n];
    s.x = uint16_t(x), s.y = uint16_t(y);
    // The saved background belongs to the old place; without a new copy Draw would paint it at the
    // new one.
    if (s.capture) Capture(s);
}

void CGadAnimPlayer::TickAll(int32_t ticks) {
    for (CAnimSlot& s : slots) {
        if (!s.running || !Playable(s)) continue;
        s.elapsed = uint16_t(s.elapsed + uint32_t(ticks) * kTickMs);
        // A frame ends once the time exceeds its duration: at 50 ms, two ticks give 34 and it
        // stays, the third gives 51 and it moves on. The surplus is dropped, and one call moves a
        // slot by one frame at most, however many ticks it brings.
        if (s.elapsed <= s.duration) continue;
        s.elapsed = 0;
        s.currentFrame = uint8_t(s.currentFrame + 1 >= s.frameCount ? 0 : s.currentFrame + 1);
        NewDuration(s);
        Draw(s);
        // A slot that does not loop stops as soon as its last frame is reached and keeps showing
        // it. Clearing the flag before Publish lets the sink see the slot already stopped.
        if (s.currentFrame + 1 == s.frameCount && !s.loop) s.running = 0;
        Publish(s);
    }
}

bool CGadAnimPlayer::AnyRunning() const {
    for (const CAnimSlot& s : slots) {
        if (s.running) return true;
    }
    return false;
}

bool CGadAnimPlayer::UsesVramSlot(int32_t vramSlot) const {
    for (const CAnimSlot& s : slots) {
        if (s.defined && s.sourceSlot == vramSlot) return true;
    }
    return false;
}

void CGadAnimPlayer::ReleaseVramSlot(int32_t vramSlot) {
    for (CAnimSlot& s : slots) {
        if (s.defined && s.sourceSlot == vramSlot) s = CAnimSlot{};
    }
}

// For a random frame of 100, the remainder 0 to 99 plus one gives 1 to 100 ms; testing the length
// first avoids a division by zero.
void CGadAnimPlayer::NewDuration(CAnimSlot& s) {
    const CAnimFrame& f = s.frames[s.currentFrame % CAnimSlot::kMaxFrames];
    // A random frame of no length lasts no time.
    if (f.random)
        s.duration = f.duration ? uint16_t(plat::Random() % f.duration + 1) : 0;
    else
        s.duration = f.duration;
}

void CGadAnimPlayer::Publish(const CAnimSlot& s) {
    if (sink_) sink_(s.variable, s.currentFrame);
}

void CGadAnimPlayer::Draw(CAnimSlot& s) {
    if (!vram_) return;
    CSurface* shown = vram_->GetDisplaySurface();
    CSurface* sheet = vram_->slots[s.sourceSlot % CVramManager::kSlotCount];
    if (!shown || !sheet) return;  // nothing to draw from or into
    const CAnimFrame& f = s.frames[s.currentFrame % CAnimSlot::kMaxFrames];
    if (!s.capture) {
        vram_->CopySlot(s.sourceSlot, f.sx, f.sy, s.width, s.height, vram_->displayedSlot, s.x, s.y);
        return;
    }
    // The bitmap transfers clip the frame to the sheet and the place to the picture.
    if (s.background && s.background->IsCreated())
        plat::BitBlt(shown->ColourBitmap(), s.x, s.y, s.width, s.height, s.background.get(), 0, 0,
                     plat::SRCCOPY);
    // The masked frame goes over the restored background, so its transparent parts show the
    // picture and not the previous frame.
    plat::DC dc(&shown->ColourBitmap());
    const plat::RECT frame{f.sx, f.sy, f.sx + s.width, f.sy + s.height};
    sheet->MaskedBltToDC(&dc, &frame, {s.x, s.y});
    if (vram_->displayOn) {
        // Picture coordinates become window coordinates by taking off the origin: x 100 with
        // originX 40 lands at 60. Parts outside the screen are cut off before presenting.
        const int32_t l = s.x - vram_->originX, t = s.y - vram_->originY;
        vram_->PresentWindowRect(
            plat::IntersectRects(plat::RECT{l, t, l + s.width, t + s.height},
                                 plat::RECT{0, 0, CVramManager::kScreenWidth, CVramManager::kScreenHeight}));
    }
}

void CGadAnimPlayer::Capture(CAnimSlot& s) {
    if (!vram_ || s.width == 0 || s.height == 0) return;
    CSurface* shown = vram_->GetDisplaySurface();
    if (!shown) return;
    // The bitmap is made once and kept across moves, since the size changes only in LoadSlot,
    // which clears the slot first.
    if (!s.background) {
        s.background = std::make_unique<plat::Bitmap>();
        // Without a background the frames are still drawn.
        if (!s.background->Create32(s.width, s.height)) {
            s.background.reset();
            return;
        }
    }
    plat::BitBlt(*s.background, 0, 0, s.width, s.height, &shown->ColourBitmap(), s.x, s.y, plat::SRCCOPY);
}
