// The graphics pack ("GGD"): a packed-file reader that turns its entries into
// surfaces. The content of an entry, never its name, chooses the decoder.
#pragma once

#include <string>

#include "graphics/ImageReader.h"
#include "io/PackFile.h"

class CSurface;

class CGfxPackFile : public CPackFile {
public:
    CGfxPackFile(const std::string& folder, const char* kindName, const char* tag = "GGD")
        : CPackFile(folder, kindName, tag) {}

    // Any picture, always as a new 32-bit surface owned by the caller; null when
    // the entry is missing (the pack's message unless quiet) or undecodable.
    CSurface* LoadImage(const char* name, int quiet);
    // A "256G" picture as the 8-bit surface itself, for pixel values used as
    // numbers (hit masks, click maps). A missing entry shows the pack's message.
    CSurface* LoadRawImage(const char* name);

    CImageReader& Reader() { return reader; }

private:
    CImageReader reader;
};
