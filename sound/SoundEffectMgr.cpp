/*
 * Loads sound effects from a file into a channel of the sound manager, as Ogg Vorbis or RIFF WAVE.
 * Init creates the manager and records whether the device and the codec path are usable; without
 * the device LoadSound refuses everything, without the codecs it still takes Ogg and PCM.
 * LoadSound reads the entry into memory, tries LoadOggSound first, then ParseRiffWave, and
 * converts compressed audio to PCM. Both paths free the channel just before they create its new
 * buffers.
 */
#include "sound/SoundEffectMgr.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "io/File.h"
#include "platform/audio/Codec.h"
#include "sound/DSoundMgr.h"
#include "sound/OggMemDecoder.h"

namespace {

// Stands for a missing "fact" chunk, so a chunk that holds this very value is treated as absent.
constexpr uint32_t kNoSampleCount = UINT32_MAX;

// Reads little-endian byte by byte, so the chunk walk may use it at an unaligned offset.
uint32_t ReadU32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The compressed tags a system codec converts to PCM.
bool IsCodecTag(uint16_t tag) {
    switch (tag) {
        case 0x0002:
        case 0x0003:
        case 0x0010:
        case 0x0011:
        case 0x0012:
        case 0x0013:
        case 0x0014:
        case 0x0020:
        case 0x0040:
        case 0x0200: return true;
        default: return false;
    }
}

}  // namespace

CSoundEffectMgr::CSoundEffectMgr(const GameAppSettings& settings, CSoundChannelListener* listener)
    : settings(settings), listener(listener) {}

CSoundEffectMgr::~CSoundEffectMgr() {
    if (dsound) dsound->Release();
    dsound.reset();
}

uint8_t CSoundEffectMgr::Init(uint32_t* code) {
    dsoundUsable = acmUsable = 0;
    // This stays the answer when the device opens but the conversion path is unusable.
    uint8_t status = kStatusNoCodec;
    uint32_t result = 0;
    dsound = std::make_unique<CDSoundMgr>(settings, listener);
    const uint8_t managerResult = dsound->Init(&result, 0);
    if (managerResult != 0) {
        status = kStatusNoDevice;
        dsound.reset();
    } else {
        result = 0;
        dsoundUsable = 1;
        if (plat::IsConversionPathUsable()) {
            status = kStatusReady;
            acmUsable = 1;
        }
    }
    if (code) *code = result;
    // The manager's result goes in the high four bits and the status in the low four, so a result
    // of 2 gives 0x20 plus the status.
    return static_cast<uint8_t>((managerResult << 4) | status);
}

uint8_t CSoundEffectMgr::GetStatus() const {
    if (dsoundUsable == 0) return kStatusNoDevice;
    return acmUsable ? kStatusReady : kStatusNoCodec;
}

// Walks the chunks and keeps the first "fmt ", "data" and usable "fact". The caller's info is
// written only on success, and the data is given as an offset into the caller's bytes.
bool CSoundEffectMgr::ParseRiffWave(const uint8_t* data, uint32_t size, WaveInfo* info) {
    if (!data || size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0)
        return false;
    // The walk ends at the RIFF chunk's end or at the bytes we have, whichever
    // comes first.
    const uint64_t riffEnd = std::min<uint64_t>(uint64_t{ReadU32(data + 4)} + 8, size);
    WaveInfo out;
    bool haveFormat = false;
    uint32_t samples = kNoSampleCount;
    uint64_t at = 12;
    while (at + 8 <= riffEnd) {
        const uint8_t* id = data + at;
        const uint32_t chunkSize = ReadU32(data + at + 4);
        const uint64_t body = at + 8;
        // The sum is 64-bit, so a huge chunk size cannot wrap past this test; one overrunning
        // chunk refuses the whole file.
        if (body + chunkSize > riffEnd) return false;
        if (std::memcmp(id, "fmt ", 4) == 0 && !haveFormat) {
            // At least 18 bytes, so that a full WAVEFORMATEX can be read from a shorter chunk,
            // with zeros for the rest.
            out.format.assign(std::max<uint32_t>(chunkSize, 18), 0);
            std::memcpy(out.format.data(), data + body, chunkSize);
            haveFormat = true;
        } else if (std::memcmp(id, "data", 4) == 0 && !out.hasData) {
            out.hasData = true;
            out.dataOffset = static_cast<uint32_t>(body);
            out.dataSize = chunkSize;
        } else if (std::memcmp(id, "fact", 4) == 0 && samples == kNoSampleCount && chunkSize >= 4) {
            samples = ReadU32(data + body);
        }
        // Chunks are padded to an even length: a body at 20 with 5 bytes puts the next header at
        // 26.
        at = body + ((uint64_t{chunkSize} + 1) & ~uint64_t{1});
    }
    if (!haveFormat) return false;
    const plat::WAVEFORMATEX& f = out.Format();
    if (samples != kNoSampleCount) {
        out.sampleCount = samples;
    } else if (f.wFormatTag == plat::WAVE_FORMAT_PCM) {
        // Without a "fact" chunk PCM is counted from its size: 176400 bytes in blocks of 4 are
        // 44100 samples.
        out.sampleCount = f.nBlockAlign ? out.dataSize / f.nBlockAlign : 0;
    } else {
        return false;  // a compressed file says how many samples it holds
    }
    out.formatSize = f.wFormatTag == plat::WAVE_FORMAT_PCM ? 16 : 18u + f.cbSize;
    // For compressed formats cbSize comes from the file. If it claims 32 extra bytes, 50 must be
    // present, or a reader of the format would run past the block.
    if (out.formatSize > out.format.size()) return false;
    *info = std::move(out);
    return true;
}

uint8_t CSoundEffectMgr::LoadSound(CFile* file, uint32_t size, int channel) {
    if (dsoundUsable != 1 || !dsound || !file) return 0;
    // Never more than the entry still holds: a position at or past its end (or a
    // file whose length is unknown) leaves nothing to read.
    const int64_t length = file->GetLength();
    const int64_t position = file->GetPosition();
    const int64_t left = (length >= 0 && position >= 0) ? std::max<int64_t>(length - position, 0) : 0;
    size = static_cast<uint32_t>(std::min<int64_t>(size, left));
    if (size == 0) return 0;
    std::vector<uint8_t> copy;
    try {
        copy.assign(uint64_t{size} + 1, 0);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    const uint32_t got = file->Read(copy.data(), size);
    // Data that does not begin with "OggS" is turned away before the channel is touched. From here
    // on the count is what was read, which may be less than size.
    if (LoadOggSound(dsound.get(), channel, copy.data(), got) == 1) return 1;

    WaveInfo info;
    if (!ParseRiffWave(copy.data(), got, &info)) return 0;
    const uint16_t tag = info.Format().wFormatTag;
    // PCM's 16-byte "fmt " has no cbSize: the block is zero-filled to 18 bytes.
    plat::WAVEFORMATEX format = info.Format();
    std::vector<uint8_t> converted;
    const uint8_t* audio = nullptr;
    uint32_t audioSize = 0;
    if (tag == plat::WAVE_FORMAT_PCM) {
        if (info.hasData) {
            audio = copy.data() + info.dataOffset;
            audioSize = info.dataSize;
        }
    } else if (IsCodecTag(tag) && acmUsable && info.hasData) {
        // Conversion expands ADPCM about four times; nothing legal needs more.
        const size_t maxOut = size_t{info.dataSize} * 4 + 128;
        // A copy of the compressed format, kept apart from the format that is handed to the
        // conversion by pointer and describes the buffers below.
        const plat::WAVEFORMATEX source = info.Format();
        if (plat::ConvertWaveToPcm16(copy.data(), got, source, maxOut, &format, &converted)) {
            audio = converted.data();
            audioSize = static_cast<uint32_t>(converted.size());
        }
    }
    // A WAVE file that parses but yields no audio still empties the channel, while the earlier
    // returns leave the old sound in place.
    dsound->FreeChannel(channel);
    if (!audio || audioSize == 0) return 0;
    return dsound->CreateChannelBuffers(channel, &format, audio, audioSize) ? 1 : 0;
}

// Returns 1 only when the channel has its new buffers. Failures up to the allocation leave the
// channel as it was; after FreeChannel the old sound is gone even if creating the buffers fails.
int LoadOggSound(CDSoundMgr* manager, int channel, const void* data, uint32_t size) {
    if (!manager) return 0;
    COggMemDecoder decoder;
    if (!decoder.Open(data, size)) return 0;
    const uint32_t pcmSize = decoder.GetPcmSize();
    if (pcmSize == 0) return 0;
    std::vector<uint8_t> block;
    try {
        block.assign(pcmSize, 0);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    // Copied out as a value, since GetFormat points into the decoder.
    const plat::WAVEFORMATEX format = *decoder.GetFormat();
    // A damaged stream plays up to the damage; the rest is silence.
    decoder.Decode(block.data(), pcmSize);
    manager->FreeChannel(channel);
    return manager->CreateChannelBuffers(channel, &format, block.data(), pcmSize) ? 1 : 0;
}
