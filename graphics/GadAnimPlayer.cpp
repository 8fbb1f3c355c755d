#include "graphics/GadAnimPlayer.h"

// No ".GAD" file can be opened before the player's reader and frame loop exist;
// the tables stay empty and every operation sees them so.

CSurface* CGadAnimPlayer::OpenGad(int32_t, const char*) { return nullptr; }

void CGadAnimPlayer::CloseGad() {
    open = 0;
    for (CAnimSlot& d : definitions) d = CAnimSlot{};
}

bool CGadAnimPlayer::LoadSlot(int32_t, int32_t, int32_t, int32_t) { return false; }

void CGadAnimPlayer::StartRange(int32_t, int32_t) {}
void CGadAnimPlayer::ResumeRange(int32_t, int32_t) {}
void CGadAnimPlayer::StopRange(int32_t, int32_t, int32_t) {}
void CGadAnimPlayer::SetLoop(int32_t, int32_t) {}
void CGadAnimPlayer::SetSlotPos(int32_t, int32_t, int32_t) {}
void CGadAnimPlayer::TickAll(int32_t) {}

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
