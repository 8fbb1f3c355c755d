/*
 * Decodes a WAVE image held in memory through libsndfile into interleaved 16-bit PCM.
 * ConvertWaveToPcm16 wraps the caller's bytes in a MemoryFile, which the Mem callbacks read for
 * the library, then pulls blocks of floats that FloatToPcm16 turns into samples. Two process-wide
 * atomic switches gate the conversion. The output parameters are written only once the whole
 * stream has decoded.
 */
#include "platform/audio/Codec.h"

#include <sndfile.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

namespace plat {
namespace {

// Clearing this one also makes IsConversionPathUsable false; clearing g_pathUsable leaves
// HasImaAdpcmCodec true.
std::atomic<bool> g_imaPresent{true};
std::atomic<bool> g_pathUsable{true};

// A read-only memory file for libsndfile's virtual I/O.
struct MemoryFile {
    const uint8_t* data;
    sf_count_t size;
    sf_count_t pos;
};

sf_count_t MemLength(void* user) { return static_cast<MemoryFile*>(user)->size; }

// A target outside 0..size answers -1 and leaves the position alone; size itself is allowed, as
// the end of the data.
sf_count_t MemSeek(sf_count_t offset, int whence, void* user) {
    auto* f = static_cast<MemoryFile*>(user);
    sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? f->pos : f->size;
    const sf_count_t target = base + offset;
    if (target < 0 || target > f->size) return -1;
    f->pos = target;
    return f->pos;
}

sf_count_t MemRead(void* ptr, sf_count_t count, void* user) {
    auto* f = static_cast<MemoryFile*>(user);
    // Cut to what is left: size 100, position 96 and count 8 give 4 bytes, and at the end 0.
    const sf_count_t n = std::clamp<sf_count_t>(f->size - f->pos, 0, std::max<sf_count_t>(count, 0));
    std::memcpy(ptr, f->data + f->pos, static_cast<size_t>(n));
    f->pos += n;
    return n;
}

sf_count_t MemWrite(const void*, sf_count_t, void*) { return 0; }
sf_count_t MemTell(void* user) { return static_cast<MemoryFile*>(user)->pos; }

// Full scale 1.0 is 32768; beyond it the sample clips. NaN becomes silence.
int16_t FloatToPcm16(float x) {
    // NaN must leave here, since the clamp would pass it through and its cast to an integer is
    // undefined.
    if (!(x == x)) return 0;
    // 0.5 gives 16384 and -1.0 gives -32768, but 1.0 gives 32768 and is clipped to 32767.
    const double scaled = std::nearbyint(double(x) * 32768.0);
    return static_cast<int16_t>(std::clamp(scaled, -32768.0, 32767.0));
}

}  // namespace

bool HasImaAdpcmCodec() { return g_imaPresent.load(); }
bool IsConversionPathUsable() { return g_imaPresent.load() && g_pathUsable.load(); }
void SetImaAdpcmCodecPresent(bool present) { g_imaPresent.store(present); }
void SetConversionPathUsable(bool usable) { g_pathUsable.store(usable); }

bool ConvertWaveToPcm16(const uint8_t* image, size_t size, const WAVEFORMATEX& source, size_t maxOutputBytes,
                        WAVEFORMATEX* outFormat, std::vector<uint8_t>* outData) {
    if (!image || size == 0 || !IsConversionPathUsable()) return false;
    MemoryFile mem{image, static_cast<sf_count_t>(size), 0};
    SF_VIRTUAL_IO io{MemLength, MemSeek, MemRead, MemWrite, MemTell};
    SF_INFO info{};
    // The library keeps calling back with &mem, so mem has to live until sf_close.
    SNDFILE* sf = sf_open_virtual(&io, SFM_READ, &info, &mem);
    if (!sf) return false;
    bool ok = info.channels == source.nChannels &&
              info.samplerate == static_cast<int>(source.nSamplesPerSec) && info.channels > 0;
    std::vector<uint8_t> out;
    if (ok) {
        // Every codec is read as floats in -1..1 (libsndfile gives integer and ADPCM
        // data as sample / 32768, so those come back exactly) and scaled to 16 bits
        // with clipping: IEEE float data may run past full scale.
        sf_command(sf, SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);
        std::vector<float> block(4096 * static_cast<size_t>(info.channels));
        for (;;) {
            const sf_count_t frames = sf_readf_float(sf, block.data(), 4096);
            if (frames <= 0) break;
            const size_t samples = static_cast<size_t>(frames) * static_cast<size_t>(info.channels);
            // Tested before the resize, so the output never outgrows the limit; a longer sound
            // fails instead of being cut short.
            if (out.size() + 2 * samples > maxOutputBytes) {
                ok = false;
                break;
            }
            const size_t at = out.size();
            out.resize(at + 2 * samples);
            // Little-endian PCM, whatever the host.
            for (size_t i = 0; i < samples; ++i) {
                const uint16_t s = static_cast<uint16_t>(FloatToPcm16(block[i]));
                out[at + 2 * i] = static_cast<uint8_t>(s & 0xFF);
                out[at + 2 * i + 1] = static_cast<uint8_t>(s >> 8);
            }
        }
        // A read of no frames can mean the end or a failure; the handle's error state tells them
        // apart and has to be asked before sf_close.
        if (sf_error(sf) != SF_ERR_NO_ERROR) ok = false;
    }
    sf_close(sf);
    if (!ok || out.empty()) return false;
    *outFormat =
        MakePcmFormat(static_cast<uint16_t>(info.channels), static_cast<uint32_t>(info.samplerate), 16);
    *outData = std::move(out);
    return true;
}

}  // namespace plat
