/*
 * Decodes a PNG through libpng's simplified API in two stages: the header first for a size check,
 * then the pixels into a buffer of exactly that size.
 */
#include <png.h>

#include <cstring>

#include "tools/picenc/PicEnc.h"

namespace picenc {

bool ReadPng(const std::string& path, Image& image, std::string& error) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) {
        error = path + ": " + png.message;
        return false;
    }
    png.format = PNG_FORMAT_BGRA;
    if (png.width == 0 || png.height == 0 || png.width > 16384 || png.height > 16384) {
        // Leaving between the two stages needs an explicit free of libpng's read state.
        png_image_free(&png);
        error = path + ": picture size out of range";
        return false;
    }
    image = Image(int32_t(png.width), int32_t(png.height));
    // Row stride 0 means tightly packed rows, as Image stores them.
    if (!png_image_finish_read(&png, nullptr, image.bgra.data(), 0, nullptr)) {
        error = path + ": " + png.message;
        png_image_free(&png);
        return false;
    }
    return true;
}

}  // namespace picenc
