/*
 * Decodes a whole Ogg Vorbis stream from memory into one block of 16-bit PCM. The static callbacks
 * give vorbisfile a file-like view of the caller's block through a cursor in MemorySource. The
 * order is Open, then GetFormat and GetPcmSize to prepare the output, then Decode, which works
 * once because it closes the stream. The block is not copied, so it must outlive the decoding.
 */
#include "sound/OggMemDecoder.h"

#include <algorithm>
#include <climits>
#include <cstring>

COggMemDecoder::COggMemDecoder() : callbacks{Read, Seek, Close, Tell} {}

COggMemDecoder::~COggMemDecoder() {
    if (open) ov_clear(&state);
}

size_t COggMemDecoder::Read(void* ptr, size_t size, size_t count, void* src) {
    auto* s = static_cast<MemorySource*>(src);
    if (size == 0 || s->current >= s->end) return 0;
    const size_t left = static_cast<size_t>(s->end - s->current);
    const size_t n = std::min(left, size * count);
    std::memcpy(ptr, s->current, n);
    s->current += n;
    // Counts whole items, not bytes; 0 at the end of the block tells vorbisfile that the data is
    // over.
    return n / size;
}

int COggMemDecoder::Seek(void* src, ogg_int64_t offset, int whence) {
    auto* s = static_cast<MemorySource*>(src);
    const uint8_t* base = nullptr;
    switch (whence) {
        case SEEK_SET: base = s->begin; break;
        case SEEK_CUR: base = s->current; break;
        case SEEK_END: base = s->end; break;
        default: return -1;
    }
    // Only targets inside the block: a damaged stream must not point us elsewhere.
    const ogg_int64_t from = base - s->begin;
    const ogg_int64_t target = from + offset;
    // A target equal to the end is allowed, because vorbisfile seeks there and calls Tell to learn
    // the length.
    if (target < 0 || target > s->end - s->begin) return -1;
    s->current = s->begin + target;
    return 0;
}

int COggMemDecoder::Close(void*) { return 0; }

long COggMemDecoder::Tell(void* src) {
    auto* s = static_cast<MemorySource*>(src);
    return static_cast<long>(s->current - s->begin);
}

plat::BOOL COggMemDecoder::Open(const void* data, uint32_t size) {
    if (open || !data || size < 4 || std::memcmp(data, "OggS", 4) != 0) return plat::FALSE;
    source.begin = source.current = static_cast<const uint8_t*>(data);
    source.end = source.begin + size;
    if (ov_open_callbacks(&source, &state, nullptr, 0, callbacks) != 0) return plat::FALSE;
    // Set before the format check, so the destructor also clears a stream refused there.
    open = true;
    const vorbis_info* info = ov_info(&state, -1);
    if (!info || info->channels < 1 || info->channels > 2 || info->rate <= 0) return plat::FALSE;
    format =
        plat::MakePcmFormat(static_cast<uint16_t>(info->channels), static_cast<uint32_t>(info->rate), 16);
    return plat::TRUE;
}

plat::WAVEFORMATEX* COggMemDecoder::GetFormat() { return &format; }

uint32_t COggMemDecoder::GetPcmSize() {
    if (!open) return 0;
    const ogg_int64_t samples = ov_pcm_total(&state, -1);
    // A negative total is an error, and no sound of ours needs 4 GB.
    if (samples <= 0) return 0;
    // The total counts samples per channel: 44100 stereo samples of 4 bytes make 176400 bytes.
    const uint64_t bytes = static_cast<uint64_t>(samples) * format.nBlockAlign;
    return bytes > UINT32_MAX ? 0 : static_cast<uint32_t>(bytes);
}

plat::BOOL COggMemDecoder::Decode(uint8_t* out, uint32_t size) {
    if (!open) return plat::FALSE;
    uint32_t done = 0;
    bool error = false;
    while (done < size) {
        const int want = static_cast<int>(std::min<uint32_t>(size - done, INT_MAX));
        // Asks for little-endian, 2-byte, signed samples. One call may deliver far less than
        // wanted, hence the loop.
        const long r = ov_read(&state, reinterpret_cast<char*>(out + done), want, 0, 2, 1, nullptr);
        if (r == 0) break;
        if (r < 0) {
            error = true;
            break;
        }
        done += static_cast<uint32_t>(r);
    }
    // Whatever ended the loop early, the caller's block holds no stale bytes past the decoded
    // part.
    if (done < size) std::memset(out + done, 0, size - done);
    ov_clear(&state);
    open = false;
    return error ? plat::FALSE : plat::TRUE;
}
