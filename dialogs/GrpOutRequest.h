// The screenshot request of the GRPOUT instruction: which picture to save and how
// its file is named. The interpreter keeps one and rewrites it at each GRPOUT; the
// main window's screen-save dialog reads a copy of it.
#pragma once

#include <cstdint>

struct GrpOutRequest {
    static constexpr int kNameBytes = 260;
    uint32_t plane = 0;             // VRAM slot of the picture
    char prefix[kNameBytes] = {};   // file-name prefix, a plain name
    uint32_t digits = 0;            // digits of the file number, 0..255
    uint8_t hexadecimal = 0;        // 1: the number in lowercase hexadecimal
    char overlay[kNameBytes] = {};  // picture laid over a lower corner, "" for none
    char mask[kNameBytes] = {};     // its mask picture, "" for none
};
