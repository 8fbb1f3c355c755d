// The system sounds of the screens on channels 35-40 and the volume and mute
// switches the options screen drives, all through the host's sound manager.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "io/File.h"
#include "io/GameAppSettings.h"
#include "io/PackFile.h"
#include "platform/Clock.h"
#include "platform/Sjis.h"
#include "res/ScreenText.h"
#include "screens/SysScreen.h"
#include "screens/SysScreenHost.h"
#include "sound/DSoundMgr.h"
#include "sound/MixerControl.h"
#include "sound/SoundChannels.h"
#include "sound/SoundEffectMgr.h"

namespace {

constexpr int kSeTestChannel = sound_channel::kScreenEffectTest;
constexpr int kVoiceTestChannel = sound_channel::kScreenVoiceTest;
// The last effect channel itself, not one past it, which is why SetSeVolume loops with <=.
constexpr int kLastEffectChannel = sound_channel::kFirstEffect + sound_channel::kEffectCount - 1;

enum class SoundPack { kSe, kVoice };

// Loads entries of one pack into a system channel and plays them once.
class SysSoundPlayer {
public:
    // Keeps only a reference to the host and is built anew for each call, so anything that must
    // last between sounds, such as the name cache, lives in the screen.
    explicit SysSoundPlayer(CSysScreenHost& host) : host(host) {}

    // Null when the host has no sound manager; the methods below use this as their test for
    // whether sound is available at all.
    CDSoundMgr* DSound() const {
        CSoundEffectMgr* manager = host.GetSoundMgr();
        return manager ? manager->GetDSoundMgr() : nullptr;
    }
    CPackFile* Pack(SoundPack which) const {
        return which == SoundPack::kSe ? host.GetSePack() : host.GetVoicePack();
    }
    // An optional sound is skipped (and counts as played) while effects are muted,
    // voices included.
    bool SkippedAsMuted(bool optional) const { return optional && host.AreEffectsMuted(); }

    // Opens the entry (quietly or not), loads it whole into the channel and plays
    // it; an entry that will not open reports false without loading.
    bool OpenAndPlay(SoundPack which, const char* name, int quiet, int channel, uint8_t level,
                     const char* failureText) {
        CPackFile* pack = Pack(which);
        CDSoundMgr* dsound = DSound();
        if (!pack || !dsound || !name) return false;
        CFile* file = pack->Open(name, quiet);
        if (!file) return false;
        // The length is checked before the cast to 32 bits: an empty entry or one over UINT32_MAX
        // never reaches LoadSound and counts as a failed load.
        const int64_t length = pack->GetLength();
        const bool loaded = length > 0 && length <= int64_t(UINT32_MAX) &&
                            host.GetSoundMgr()->LoadSound(file, uint32_t(length), channel) != 0;
        if (loaded) {
            Replay(channel, level);
        } else {
            // The message appears only for an entry that opened but did not load, since a missing
            // one has already returned above.
            host.ShowAppMessage(plat::Sjis(failureText).c_str());
        }
        // Reached after success and failure alike, so an opened entry is closed on both paths.
        pack->Close();
        return loaded;
    }

    // Plays what the channel already holds. DSound() is used unchecked here, so callers must have
    // seen it non-null first.
    void Replay(int channel, uint8_t level) const {
        CDSoundMgr* dsound = DSound();
        dsound->SetVolume(channel, level);
        dsound->Play(channel, 0, 0);
    }

    bool Play(SoundPack which, const char* name, bool optional, int channel, uint8_t level,
              const char* failureText) {
        // Sound availability is tested before muting: without a sound manager even a muted
        // optional sound answers false.
        if (!DSound()) return false;
        if (SkippedAsMuted(optional)) return true;
        return OpenAndPlay(which, name, 0, channel, level, failureText);
    }

    // Tries prefix1..prefixN from a number that changes with the time, so the
    // player hears a different sample each time; the bare prefix when none opens.
    bool PlayVoiceTest(const char* prefix, bool optional, uint8_t level) {
        if (!DSound() || !prefix) return false;
        if (SkippedAsMuted(optional)) return true;
        const int32_t count = host.Settings().voiceTestCount;
        if (count > 0) {
            // k lies in 1..count, and the loop then tries every number once, wrapping at the end.
            // With count 5 and a clock value of 11, k is 12 % 5 + 1 = 3, and the numbers tried are
            // 4, 5, 1, 2, 3.
            const uint32_t k = (plat::NowMs() + 1) % uint32_t(count) + 1;
            for (int32_t i = 0; i < count; ++i) {
                char name[260];
                std::snprintf(name, sizeof name, "%s%u", prefix, (k + uint32_t(i)) % uint32_t(count) + 1);
                CPackFile* pack = Pack(SoundPack::kVoice);
                // This quiet open only probes for the entry. It is closed again at once because
                // OpenAndPlay opens the entry itself.
                if (!pack || !pack->Open(name, 1)) continue;
                pack->Close();
                return OpenAndPlay(SoundPack::kVoice, name, 1, kVoiceTestChannel, level,
                                   res::screen::kTestLoadFailed);
            }
        }
        // Reached when the count is zero or negative, or no numbered sample opened; this time the
        // open is not quiet.
        return OpenAndPlay(SoundPack::kVoice, prefix, 0, kVoiceTestChannel, level,
                           res::screen::kTestLoadFailed);
    }

    void Stop(int channel) const {
        if (CDSoundMgr* dsound = DSound()) dsound->StopChannel(channel, 0);
    }

private:
    CSysScreenHost& host;
};

// A negative level means the level from the settings, while 0 is kept as a real level. Values
// above 255 are held there before the cast, so 300 gives 255 instead of wrapping to 44.
uint8_t LevelOr(int level, uint8_t fallback) { return level < 0 ? fallback : uint8_t(std::min(level, 255)); }

}  // namespace

// Takes the first system channel and loads the entry on every call, without consulting the name
// cache that PlaySysSoundN keeps.
bool CSysScreen::PlaySysSound(const char* name, bool optional, int level) {
    return SysSoundPlayer(*host).Play(SoundPack::kSe, name, optional, kFirstSysChannel,
                                      LevelOr(level, host->Settings().seLevel), res::screen::kSeLoadFailed);
}

// Plays on system channel n and remembers the name loaded there, so repeating a sound, such as a
// button's hover sound, skips the pack and only restarts the channel.
bool CSysScreen::PlaySysSoundN(int n, const char* name, bool optional, int level) {
    if (n < 0 || n >= kSysChannelCount || !name) return false;
    SysSoundPlayer player(*host);
    // Needed before the cached path, which goes straight to Replay without another check.
    if (!player.DSound()) return false;
    if (player.SkippedAsMuted(optional)) return true;
    const int channel = kFirstSysChannel + n;
    const uint8_t volume = LevelOr(level, host->Settings().seLevel);
    std::array<char, 260>& cached = soundNameCache[size_t(n)];
    // The comparison covers the whole array. A name of 260 bytes or more is stored cut to 259, so
    // it never matches and is loaded again each time.
    if (std::strncmp(cached.data(), name, cached.size()) == 0) {
        player.Replay(channel, volume);
        return true;
    }
    std::snprintf(cached.data(), cached.size(), "%s", name);
    const bool played =
        player.OpenAndPlay(SoundPack::kSe, name, 0, channel, volume, res::screen::kSeLoadFailed);
    // Only a sound that is really in the channel may be replayed from the cache.
    if (!played) cached.fill(0);
    return played;
}

// Shares its channel with PlayVoiceTest, so SetVoiceVolume reaches both through kVoiceTestChannel.
bool CSysScreen::PlayVoiceSound(const char* name, bool optional, int level) {
    return SysSoundPlayer(*host).Play(SoundPack::kVoice, name, optional, kVoiceTestChannel,
                                      LevelOr(level, host->Settings().voiceLevel),
                                      res::screen::kTestLoadFailed);
}

bool CSysScreen::PlaySeTest(const char* name, bool optional, int level) {
    return SysSoundPlayer(*host).Play(SoundPack::kSe, name, optional, kSeTestChannel,
                                      LevelOr(level, host->Settings().seLevel), res::screen::kTestLoadFailed);
}

bool CSysScreen::PlayVoiceTest(const char* prefix, bool optional, int level) {
    return SysSoundPlayer(*host).PlayVoiceTest(prefix, optional, LevelOr(level, host->Settings().voiceLevel));
}

// The cached name is kept, so a later PlaySysSoundN with the same name restarts the channel
// without loading.
void CSysScreen::StopSysSound(int n) {
    if (n >= 0 && n < kSysChannelCount) SysSoundPlayer(*host).Stop(kFirstSysChannel + n);
}

void CSysScreen::StopOwnSysSound(int n) {
    if (n >= 0 && n < kSysChannelCount) SysSoundPlayer(*host).Stop(kFirstSysChannel + n);
}

// Sets the channels only; the level in the settings is not changed here. The answer is true even
// when there is no sound manager to act on.
bool CSysScreen::SetSeVolume(uint8_t level) {
    if (CDSoundMgr* dsound = SysSoundPlayer(*host).DSound()) {
        for (int channel = 0; channel <= kLastEffectChannel; ++channel) dsound->SetVolume(channel, level);
        dsound->SetVolume(kSeTestChannel, level);
    }
    return true;
}

// The mixer is optional, but it is reached only when the sound manager exists; without one neither
// level changes.
bool CSysScreen::SetBgmVolume(uint8_t level) {
    if (CDSoundMgr* dsound = SysSoundPlayer(*host).DSound()) {
        if (CMixerVolume* mixer = host->GetMixer()) mixer->SetLevel(2, level);
        dsound->SetVolume(sound_channel::kMusic, level);
    }
    return true;
}

bool CSysScreen::SetVoiceVolume(uint8_t level) {
    if (CDSoundMgr* dsound = SysSoundPlayer(*host).DSound()) {
        dsound->SetVolume(sound_channel::kVoice, level);
        dsound->SetVolume(kVoiceTestChannel, level);
    }
    return true;
}

bool CSysScreen::MuteSe(uint8_t mute) {
    if (CDSoundMgr* dsound = SysSoundPlayer(*host).DSound()) dsound->MuteEffects(mute);
    return true;
}

// Mutes in two places, the sound manager's music and the mixer's CD line, the latter only if the
// host has a mixer.
bool CSysScreen::MuteBgm(uint8_t mute) {
    if (CDSoundMgr* dsound = SysSoundPlayer(*host).DSound()) {
        dsound->MuteBgm(mute);
        if (CMixerVolume* mixer = host->GetMixer()) mixer->SetCdMute(mute);
    }
    return true;
}

bool CSysScreen::MuteVoice(uint8_t mute) {
    if (CDSoundMgr* dsound = SysSoundPlayer(*host).DSound()) dsound->MuteVoice(mute);
    return true;
}
