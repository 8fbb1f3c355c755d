// The sound readers: the in-memory RIFF walk, the Ogg memory decoder, the effect
// loader (WAVE, compressed WAVE and Ogg through a file) and the channel manager's
// own WAVE walk. The whole input is the sound file.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "FuzzSupport.h"
#include "io/File.h"
#include "io/GameAppSettings.h"
#include "platform/audio/AudioDevice.h"
#include "sound/DSoundMgr.h"
#include "sound/OggMemDecoder.h"
#include "sound/SoundEffectMgr.h"

namespace {

GameAppSettings* settings = nullptr;
CSoundEffectMgr* effects = nullptr;
int nextChannel = 0;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    plat::SetAudioBackend(plat::AudioBackend::kHeadless);
    settings = new GameAppSettings();
    effects = new CSoundEffectMgr(*settings);
    if (effects->Init(nullptr) != 0) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 20) return 0;
    const uint32_t size32 = static_cast<uint32_t>(size);
    CSoundEffectMgr::WaveInfo info;
    if (CSoundEffectMgr::ParseRiffWave(data, size32, &info)) {
        if (uint64_t(info.dataOffset) + info.dataSize > size) std::abort();
    }
    {
        COggMemDecoder decoder;
        if (decoder.Open(data, size32)) {
            const uint32_t pcm = std::min<uint32_t>(decoder.GetPcmSize(), 1 << 20);
            std::vector<uint8_t> out(pcm);
            decoder.Decode(out.data(), pcm);
        }
    }
    const std::string path = fuzzsupport::WriteScratch("in.snd", data, size);
    {
        CFile file;
        if (!file.Open(path)) std::abort();
        effects->LoadSound(&file, size32, nextChannel);
        nextChannel = (nextChannel + 1) % 32;
    }
    {
        CFile file;
        if (!file.Open(path)) std::abort();
        plat::WAVEFORMATEX format{};
        std::vector<uint8_t> pcm;
        uint32_t pcmSize = 0;
        CDSoundMgr::ParseWave(&file, 0xFFFFFFFFu, &format, &pcm, &pcmSize);
        if (pcm.size() > size) std::abort();
    }
    return 0;
}
