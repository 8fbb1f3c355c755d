/*
 * Fills the four-row font table and looks for the voice and wave music folders inside folder[1];
 * folder[1] must be set before either test.
 */
#include "io/GameAppSettings.h"

#include <algorithm>
#include <cstring>

#include "io/FileUtil.h"
#include "platform/Sjis.h"
#include "res/AppText.h"

namespace {

void CopyFace(char (&dst)[30], const std::string& face) {
    std::memset(dst, 0, sizeof dst);
    // At most 29 bytes are copied, so the last byte stays zero.
    std::memcpy(dst, face.data(), std::min(face.size(), sizeof dst - 1));
}

}  // namespace

void GameAppSettings::InitFonts() {
    struct Row {
        std::string face;
        int charSet;
    } rows[4] = {
        {plat::Sjis(res::app::kFontGothic), SHIFTJIS_CHARSET},
        {"MingLiU", CHINESEBIG5_CHARSET},
        {"Times New Roman", ANSI_CHARSET},
        {"GulimChe", HANGUL_CHARSET},
    };
    for (int i = 0; i < 4; ++i) {
        CopyFace(fonts[i].face, rows[i].face);
        CopyFace(fonts[i].altFace, rows[i].face);
        fonts[i].charSet = rows[i].charSet;
    }
}

FontEntry* GameAppSettings::GetFontEntry(int n) { return n >= 0 && n < 4 ? &fonts[n] : nullptr; }

plat::BOOL GameAppSettings::HasVoiceFolder() {
    return EntryExists(folder[1], "VOICE") ? plat::TRUE : plat::FALSE;
}

plat::BOOL GameAppSettings::HasWaveMusicFolder() {
    // The first answer is kept, so a later change of folder[1] or of the disk goes unnoticed;
    // HasVoiceFolder looks afresh at each call.
    if (!wmscChecked) {
        wmscExists = EntryExists(folder[1], "WMSC") ? plat::TRUE : plat::FALSE;
        wmscChecked = plat::TRUE;
    }
    return wmscExists;
}
