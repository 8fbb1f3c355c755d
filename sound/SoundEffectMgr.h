// The sound manager the main window owns: it sets up the channel manager, checks
// the IMA ADPCM codec, and loads whole sound files into channels — Ogg Vorbis
// when the file begins with "OggS", else RIFF WAVE (PCM as it is, the compressed
// tags a system codec converts through the codec service).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "io/GameAppSettings.h"
#include "platform/Types.h"
#include "platform/audio/WaveFormat.h"

class CFile;
class CDSoundMgr;
class CSoundChannelListener;

class CSoundEffectMgr {
public:
    // GetStatus answers.
    static constexpr uint8_t kStatusReady = 0;     // device and codec usable
    static constexpr uint8_t kStatusNoCodec = 1;   // compressed WAVE files cannot be loaded
    static constexpr uint8_t kStatusNoDevice = 2;  // nothing can be played

    // The channel manager made by Init reads `settings` and reports to
    // `listener` (see CDSoundMgr); both must outlive this manager.
    explicit CSoundEffectMgr(const GameAppSettings& settings, CSoundChannelListener* listener = nullptr);
    virtual ~CSoundEffectMgr();
    CSoundEffectMgr(const CSoundEffectMgr&) = delete;
    CSoundEffectMgr& operator=(const CSoundEffectMgr&) = delete;

    // (channel manager result << 4) | status. `code` (may be null) receives the
    // device's result when it failed, else 0.
    uint8_t Init(uint32_t* code);
    uint8_t GetStatus() const;
    // Reads `size` bytes from the file's current position and loads them into
    // the channel; 1 when the channel now holds the sound.
    uint8_t LoadSound(CFile* file, uint32_t size, int channel);

    // Null when the device is unusable.
    CDSoundMgr* GetDSoundMgr() const { return dsound.get(); }

    // What the RIFF walk found (public for the loader's tests).
    struct WaveInfo {
        std::vector<uint8_t> format;  // the "fmt " body, at least 18 bytes
        uint32_t formatSize = 0;      // 16 for PCM, else 18 + cbSize
        bool hasData = false;
        uint32_t dataOffset = 0;
        uint32_t dataSize = 0;
        uint32_t sampleCount = 0;
        const plat::WAVEFORMATEX& Format() const {
            return *reinterpret_cast<const plat::WAVEFORMATEX*>(format.data());
        }
    };
    // Walks an in-memory RIFF WAVE image; false on anything malformed.
    static bool ParseRiffWave(const uint8_t* data, uint32_t size, WaveInfo* info);

private:
    const GameAppSettings& settings;
    CSoundChannelListener* listener;
    std::unique_ptr<CDSoundMgr> dsound;
    uint8_t dsoundUsable = 0;
    uint8_t acmUsable = 0;
};

// 1 when the data is an Ogg Vorbis file and the channel now holds it.
int LoadOggSound(CDSoundMgr* manager, int channel, const void* data, uint32_t size);
