// A small Ogg Vorbis decoder over a memory block, through libvorbisfile with our
// own read, seek, close and tell callbacks. It lives on the stack of one load.
#pragma once

#include <vorbis/vorbisfile.h>

#include <cstdint>

#include "platform/Types.h"
#include "platform/audio/WaveFormat.h"

class COggMemDecoder {
public:
    COggMemDecoder();
    virtual ~COggMemDecoder();
    COggMemDecoder(const COggMemDecoder&) = delete;
    COggMemDecoder& operator=(const COggMemDecoder&) = delete;

    // FALSE unless the data begins with "OggS" and vorbisfile accepts it.
    virtual plat::BOOL Open(const void* data, uint32_t size);
    // 16-bit PCM with the stream's channels and rate.
    virtual plat::WAVEFORMATEX* GetFormat();
    // Bytes of 16-bit PCM for the whole stream; 0 when unknown or too large.
    virtual uint32_t GetPcmSize();
    // Fills `out`; what the stream does not deliver is zero. TRUE at the end of
    // the stream or with a full block, FALSE after a decoding error.
    virtual plat::BOOL Decode(uint8_t* out, uint32_t size);

    struct MemorySource {
        const uint8_t* begin = nullptr;
        const uint8_t* current = nullptr;
        const uint8_t* end = nullptr;
    };

private:
    static size_t Read(void* ptr, size_t size, size_t count, void* source);
    static int Seek(void* source, ogg_int64_t offset, int whence);
    static int Close(void* source);
    static long Tell(void* source);

    plat::WAVEFORMATEX format{};
    MemorySource source;
    ov_callbacks callbacks;
    OggVorbis_File state{};
    bool open = false;
};
