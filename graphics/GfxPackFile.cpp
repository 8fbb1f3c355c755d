#include "graphics/GfxPackFile.h"

#include "graphics/Surface.h"

CSurface* CGfxPackFile::LoadImage(const char* name, int quiet) {
    CFile* file = Open(name, quiet);
    if (!file) return nullptr;
    FileImageStream stream(*file);
    const int64_t start = stream.Tell();
    CSurface* picture = reader.ReadTaggedImage(stream);
    // Not a tagged picture ("HIGH" included), or one that failed to decode: the
    // same bytes may still be an untagged 32-bit picture.
    if (!picture && stream.Seek(start)) picture = reader.ReadRle32(stream);
    Close();
    return picture;
}

CSurface* CGfxPackFile::LoadRawImage(const char* name) {
    CFile* file = Open(name, 0);
    if (!file) return nullptr;
    FileImageStream stream(*file);
    CSurface* picture = reader.Read256GRaw(stream);
    Close();
    return picture;
}
