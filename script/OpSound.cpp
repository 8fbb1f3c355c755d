// Sound, music, CD and movie instructions, and the voice and music operations the
// message windows and the picture transitions use.
//
// Channels: 0..31 sound effects ("SE" kind), 32 the voice ("VOICE"), 33 the music
// stream ("WMSC"), 41 the silent keep-alive loop. Without a sound manager (or
// without its channel manager) the instructions only keep the interpreter's bytes
// and end; the interpreter itself runs without a main window in the tests.
#include <strings.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <string>

#include "io/File.h"
#include "io/PackFile.h"
#include "platform/Input.h"
#include "platform/Sjis.h"
#include "platform/TextCodec.h"
#include "platform/Types.h"
#include "res/SoundOpText.h"
#include "script/GameFlags.h"
#include "script/ScriptVM.h"
#include "sound/BgmStream.h"
#include "sound/CDAudio.h"
#include "sound/DSoundMgr.h"
#include "sound/MixerControl.h"
#include "sound/MoviePlayer.h"
#include "sound/SoundChannels.h"
#include "sound/SoundEffectMgr.h"

namespace {

constexpr int kMixerMusicLine = 1;
constexpr int kMixerCdLine = 2;
// Channel states kept by the interpreter.
constexpr uint8_t kStateIdle = 0;
constexpr uint8_t kStateLoaded = 1;
// This is the state that SCP id 4 answers with 1 and that makes ReloadSounds start an effect
// again. A voice that nobody waits for is given it too, although it plays without a loop.
constexpr uint8_t kStateLooping = 2;
constexpr uint8_t kStateOnce = 4;
// Music sources.
constexpr uint8_t kSourceOther = 1;
constexpr uint8_t kSourceStream = 2;
// Chosen by OpML when there is no folder for wave music, and by OpDAP in every case.
constexpr uint8_t kSourceCd = 4;
// The cursor shown while the script waits for a sound; -2 hides it for a movie.
constexpr int kWaitCursor = 1;
constexpr int kHiddenCursor = -2;

bool EndsWith(const std::string& name, const char* extension) {
    // The length is compared first, because stepping back from the end of a shorter name would
    // point before its start. Case does not matter, so "a.wav" and "A.WAV" are both accepted.
    const size_t n = std::char_traits<char>::length(extension);
    return name.size() >= n && strcasecmp(name.c_str() + name.size() - n, extension) == 0;
}

bool IsStreamName(const std::string& name) { return EndsWith(name, ".WAV") || EndsWith(name, ".ogg"); }

// Scenario data names are bare: a path of its own would leave the data folder.
bool IsBareName(const std::string& name) {
    // The colon keeps out drive prefixes. Two dots are refused wherever they stand, so a name like
    // "a..b" is turned down as well.
    return !name.empty() && name.find_first_of("/\\:") == std::string::npos &&
           name.find("..") == std::string::npos;
}

// Any dot counts, not only one before a known ending: "clip.v2" is taken to have an extension, and
// OpAVIP adds none.
bool HasExtension(const std::string& name) { return name.find('.') != std::string::npos; }

}  // namespace

void CScriptVM::SetMixerLine(int line, uint8_t level) {
    if (CMixerVolume* mixer = host_->Mixer()) mixer->SetLevel(line, level);
}

// Both mutes follow the music switch: the stream's and the CD line's.
void CScriptVM::ApplyMusicMutes() {
    // The switch says "on" while both outputs expect "muted", so it is turned round once here.
    // Either output may be absent without affecting the other.
    const uint8_t mute = Settings().bgmOn ? 0 : 1;
    if (CDSoundMgr* ds = Channels()) ds->MuteBgm(mute);
    if (CMixerVolume* mixer = host_->Mixer()) mixer->SetCdMute(mute);
}

// Starts the CD track at the music level, rising from silence over fadeMs. A
// fade-in is only set up while nothing plays, so a playing track gives way
// first; the line goes to silence only when a fade will bring it back (without
// a CD line the track plays at the level it has).
void CScriptVM::PlayCdTrack(CCDAudio* cd, int track, bool loop, int fadeMs) {
    SetMixerLine(kMixerCdLine, Settings().bgmLevel);
    cd->SetTrack(track, loop ? 1 : 0);
    if (fadeMs > 0) {
        if (cd->IsPlaying()) cd->Close();
        if (cd->FadeIn(static_cast<uint32_t>(fadeMs)) && cd->IsFading()) SetMixerLine(kMixerCdLine, 0);
    }
    // Play comes last, so the track begins with its range of settings and any fade already in
    // place.
    cd->Play();
}

// Two results are given back because callers treat the failures differently: opened stays false
// when the entry is not in the pack, and is true when it was found but could not be loaded.
// LoadEffect reports only the second case.
bool CScriptVM::LoadFromPack(CPackFile* pack, const std::string& name, int channel, bool* opened) {
    *opened = false;
    CSoundEffectMgr* mgr = host_->SoundMgr();
    if (!pack || !mgr) return false;
    CFile* file = pack->Open(name.c_str(), 0);
    if (!file) return false;
    *opened = true;
    const int64_t length = pack->GetLength();
    // The length is checked before it is narrowed to 32 bits; 4294967297 would otherwise be passed
    // on as 1. The entry is closed through the pack afterwards, whether or not the load worked.
    const bool loaded = length >= 0 && length <= UINT32_MAX &&
                        mgr->LoadSound(file, static_cast<uint32_t>(length), channel) != 0;
    pack->Close();
    return loaded;
}

// Takes the first run of digits and ignores the rest, which is how a music name stands for a CD
// track: "BGM_07b2" gives 7. A null text or one without digits gives 0.
int CScriptVM::ParseFirstNumber(const char* text) {
    if (!text) return 0;
    const char* p = text;
    while (*p && (*p < '0' || *p > '9')) ++p;
    int64_t value = 0;
    // The value is held to INT_MAX after every digit, so the next multiplication cannot overflow
    // 64 bits however long the run is.
    for (; *p >= '0' && *p <= '9'; ++p) value = std::min<int64_t>(value * 10 + (*p - '0'), INT_MAX);
    return static_cast<int>(value);
}

// ---------------------------------------------------------------------------
// Music

void CScriptVM::CloseMusicEntry() {
    // Closes the pack entry only if the interpreter has marked it open. The mark is cleared in any
    // case, so a second call does nothing more.
    CPackFile* pack = host_->SoundPack(ScriptSoundPack::kMusic);
    if (sound_.bgmEntryOpen && pack) pack->Close();
    sound_.bgmEntryOpen = 0;
}

// Opens and loads the piece named in bgmName. Callers close the previous entry first; bgmEntryOpen
// is set only on success, and OpMP, StartBgmFadeIn and ReloadSounds take it as the sign that there
// is something to play.
bool CScriptVM::LoadMusicEntry() {
    CDSoundMgr* ds = Channels();
    CPackFile* pack = host_->SoundPack(ScriptSoundPack::kMusic);
    CFile* file = pack ? pack->Open(sound_.bgmName.c_str(), 0) : nullptr;
    const int64_t length = file ? pack->GetLength() : 0;
    // The stream opens its own descriptors by name; the open entry only says
    // that a piece is loaded.
    if (!file || !ds ||
        ds->LoadWave(file, static_cast<uint32_t>(std::max<int64_t>(length, 0)), sound_channel::kMusic,
                     sound_.bgmName.c_str()) == 0) {
        ShowMessage(plat::Sjis(res::sound::kMusicLoadFailed), plat::MB_OK);
        if (file) pack->Close();
        // OpML has already set the state its mode asks for, so a failed load has to take it back.
        SetChannelState(sound_channel::kMusic, kStateIdle);
        return false;
    }
    sound_.bgmEntryOpen = 1;
    return true;
}

OpResult CScriptVM::OpML() {
    sound_.bgmName = ReadName();
    // Mode 0 plays in a loop, 1 only loads, and 2 plays once. Any higher mode still loads the
    // piece but does not start it, and leaves the channel state idle.
    const uint8_t mode = ReadByte();
    const bool plays = mode == 0 || mode == 2;
    const bool loop = mode == 0;
    static constexpr uint8_t kStateOfMode[3] = {kStateLooping, kStateLoaded, kStateOnce};
    SetChannelState(sound_channel::kMusic, mode < 3 ? kStateOfMode[mode] : kStateIdle);
    CDSoundMgr* ds = Channels();
    CCDAudio* cd = host_->Cd();

    // The old stream is let go while bgmSource still names it; once the new source is stored, this
    // test could no longer find it.
    if (sound_.bgmSource == kSourceStream && ds) {
        ds->StopChannel(sound_channel::kMusic, 0);
        CloseMusicEntry();
        ds->FreeChannel(sound_channel::kMusic);
    }
    // The ending of the name picks the stream, but a missing wave music folder overrides that:
    // "BGM05.WAV" then becomes track 5 of the CD.
    uint8_t source = IsStreamName(sound_.bgmName) ? kSourceStream : kSourceOther;
    if (!Settings().HasWaveMusicFolder()) source = kSourceCd;
    // The CD is closed only on a change to another source. From CD to CD it is left to PlayCdTrack
    // or goes on playing.
    if (sound_.bgmSource == kSourceCd && source != kSourceCd && cd && cd->IsPlaying()) cd->Close();
    sound_.bgmSource = source;

    if (source == kSourceCd && cd) {
        ApplyMusicMutes();
        if (plays) PlayCdTrack(cd, ParseFirstNumber(sound_.bgmName.c_str()), loop, 0);
    } else if (source == kSourceStream && ds) {
        // A failed load has already shown its message, so the instruction just ends, before
        // bgmPlaying is set for a piece that does not exist.
        if (!LoadMusicEntry()) {
            EndOp();
            return OpResult::Next;
        }
        if (plays) {
            sound_.bgmLoop = loop ? 1 : 0;
            // With the music switched off the piece stays loaded but is not started. The loop byte
            // is stored before this test, so a later start can still use it.
            if (Settings().bgmOn) {
                SetMixerLine(kMixerMusicLine, Settings().bgmLevel);
                ds->SetVolume(sound_channel::kMusic, Settings().bgmLevel);
                ds->Play(sound_channel::kMusic, sound_.bgmLoop, 0);
            }
        }
    }
    // This byte records what the script asked for, not what is heard. It is set even when the
    // music is switched off or there is no device.
    if (plays) sound_.bgmPlaying = 1;
    EndOp();
    return OpResult::Next;
}

OpResult CScriptVM::OpMP() {
    const uint8_t flag = ReadByte();
    const int fadeMs = ReadValue();
    // A flag of 0 means loop, in the same sense as mode 0 of OpML.
    sound_.bgmLoop = flag == 0 ? 1 : 0;
    CDSoundMgr* ds = Channels();
    CCDAudio* cd = host_->Cd();
    if (sound_.bgmSource == kSourceCd && cd) {
        ApplyMusicMutes();
        PlayCdTrack(cd, ParseFirstNumber(sound_.bgmName.c_str()), sound_.bgmLoop != 0, fadeMs);
    } else if (sound_.bgmSource == kSourceStream && ds) {
        // Unlike OpML, this starts the stream even when the music is switched off, and relies on
        // the mute to keep it silent.
        ds->MuteBgm(Settings().bgmOn ? 0 : 1);
        // Channel 33 itself never reports that it plays, so a piece already
        // playing is not stopped here; the stream starts only a newly loaded one.
        if (sound_.bgmEntryOpen) {
            SetMixerLine(kMixerMusicLine, Settings().bgmLevel);
            ds->SetVolume(sound_channel::kMusic, Settings().bgmLevel);
            // The fade is set up before Play, so the first sound already belongs to it. The same
            // order is kept wherever a channel fades in.
            if (fadeMs > 0) ds->FadeIn(sound_channel::kMusic, static_cast<uint32_t>(fadeMs));
            ds->Play(sound_channel::kMusic, sound_.bgmLoop, 0);
        }
    }
    sound_.bgmPlaying = 1;
    EndOp();
    return OpResult::Next;
}

OpResult CScriptVM::OpMF() {
    const int ms = ReadValue();
    StartBgmFadeOut(ms);
    EndOp();
    return OpResult::Next;
}

OpResult CScriptVM::OpMS() {
    StartBgmFadeOut(0);
    EndOp();
    return OpResult::Next;
}

void CScriptVM::StopCdBgm(int ms) {
    CCDAudio* cd = host_->Cd();
    // If the CD is not the source nothing happens at all, and bgmPlaying keeps its value, so a DAS
    // does not disturb a playing stream.
    if (sound_.bgmSource != kSourceCd || !cd) return;
    if (ms <= 0) {
        cd->Close();
    } else {
        cd->FadeOut(static_cast<uint32_t>(ms));
    }
    sound_.bgmPlaying = 0;
}

// The track number matters only for the CD; a stream plays the entry that is already loaded. The
// loop and playing bytes are set even with the music switched off, so they show the script's wish
// in that case too.
void CScriptVM::StartBgmFadeIn(int ms, bool loop, int track) {
    sound_.bgmLoop = loop ? 1 : 0;
    CDSoundMgr* ds = Channels();
    CCDAudio* cd = host_->Cd();
    if (Settings().bgmOn) {
        if (sound_.bgmSource == kSourceCd && cd) {
            PlayCdTrack(cd, track, loop, ms);
        } else if (sound_.bgmSource == kSourceStream && ds && sound_.bgmEntryOpen) {
            // Stopping channel 33 first would also close the piece just loaded;
            // the stream replaces (or cross-fades) the playing one itself.
            SetMixerLine(kMixerMusicLine, Settings().bgmLevel);
            ds->SetVolume(sound_channel::kMusic, Settings().bgmLevel);
            if (ms > 0) ds->FadeIn(sound_channel::kMusic, static_cast<uint32_t>(ms));
            ds->Play(sound_channel::kMusic, sound_.bgmLoop, 0);
        }
    }
    sound_.bgmPlaying = 1;
}

void CScriptVM::StartBgmFadeOut(int ms) {
    // Cleared when the fade begins, not when it ends. If ReloadSounds runs during the fade, it
    // loads the piece again but does not restart it.
    sound_.bgmPlaying = 0;
    CDSoundMgr* ds = Channels();
    CCDAudio* cd = host_->Cd();
    if (sound_.bgmSource == kSourceCd && cd) {
        StopCdBgm(ms);
    } else if (sound_.bgmSource == kSourceStream && ds) {
        if (ms <= 0) {
            ds->StopChannel(sound_channel::kMusic, 0);
        } else {
            ds->FadeOut(sound_channel::kMusic, static_cast<uint32_t>(ms));
        }
    }
}

OpResult CScriptVM::OpDAE() {
    const int first = ReadValue();
    const int last = ReadValue();
    if (CCDAudio* cd = host_->Cd()) cd->SetTrackRange(first, last);
    EndOp();
    return OpResult::Next;
}

OpResult CScriptVM::OpDAP() {
    const int track = ReadValue();
    const bool loop = ReadByte() != 0;
    const int fadeMs = ReadValue();
    CDSoundMgr* ds = Channels();
    // The stream has to be released before the source changes to the CD, because OpML cleans up a
    // stream only while bgmSource still names one.
    if (sound_.bgmSource == kSourceStream && ds) {
        ds->StopChannel(sound_channel::kMusic, 0);
        ds->FreeChannel(sound_channel::kMusic);
        CloseMusicEntry();
    }
    // Set even without a CD device, so later music instructions no longer address the stream.
    sound_.bgmSource = kSourceCd;
    if (CCDAudio* cd = host_->Cd()) {
        ApplyMusicMutes();
        PlayCdTrack(cd, track, loop, fadeMs);
    }
    sound_.bgmPlaying = 1;
    EndOp();
    return OpResult::Next;
}

OpResult CScriptVM::OpDAS() {
    StopCdBgm(ReadValue());
    EndOp();
    return OpResult::Next;
}

// ---------------------------------------------------------------------------
// Sound effects

void CScriptVM::LoadEffect(int channel) {
    CDSoundMgr* ds = Channels();
    if (!ds) return;
    // The channel is emptied before the load, so if that fails it does not keep the earlier sound.
    // An effect missing from the pack is passed over in silence; one that is there but cannot be
    // loaded is reported.
    ds->FreeChannel(channel);
    bool opened = false;
    CPackFile* pack = host_->SoundPack(ScriptSoundPack::kEffects);
    if (!LoadFromPack(pack, sound_.seNames[channel], channel, &opened) && opened)
        ShowMessage(plat::Sjis(res::sound::kEffectLoadFailed), plat::MB_OK);
}

OpResult CScriptVM::OpSER() {
    const std::string name = ReadName();
    // Numbers past the last channel wrap round, so 33 means channel 1. A negative number keeps its
    // sign in the remainder: -1 stays -1 and is ignored by the test below.
    const int channel = ReadValue() % sound_channel::kEffectCount;
    if (channel >= 0) {
        // The name is kept because ReloadSounds needs it to load the effect again after a change
        // of output rate.
        sound_.seNames[channel] = name;
        SetChannelState(channel, kStateLoaded);
        LoadEffect(channel);
    }
    EndOp();
    return OpResult::Next;
}

OpResult CScriptVM::OpSEP() {
    const int selector = ReadValue();
    const int fadeMs = ReadValue();
    if (selector < 0 || selector > 95) {
        EndOp();
        return OpResult::Next;
    }
    // The selector carries both channel and manner: 0 to 31 play once and make the script wait, 32
    // to 63 play once without waiting, and 64 to 95 loop. 70 is channel 6 in a loop, 38 the same
    // channel once.
    const int channel = selector % sound_channel::kEffectCount;
    const bool awaited = selector < 32;
    const uint8_t loop = selector >= 64 ? 1 : 0;
    // Recorded before the device is looked for, so the script sees the same state with or without
    // sound.
    SetChannelState(channel, loop ? kStateLooping : kStateOnce);
    CDSoundMgr* ds = Channels();
    if (!ds) {
        EndOp();
        return OpResult::Next;
    }
    ds->SetLoopFlag(channel, loop);
    ds->MuteEffects(Settings().seOn ? 0 : 1);
    // While text is being skipped, an effect the script would wait for is left out, since it would
    // hold up the skipping. Effects without a wait and loops still start.
    if (awaited && (IsSkipping(false) || IsReadSkipActive(false))) {
        EndOp();
        return OpResult::Next;
    }
    ds->SetVolume(channel, Settings().seLevel);
    if (fadeMs > 0) ds->FadeIn(channel, static_cast<uint32_t>(fadeMs));
    ds->Play(channel, loop, awaited ? 1 : 0);
    // Cleared for every effect that starts, so one without a wait does not leave an earlier
    // channel marked as awaited.
    sound_.awaitedSeChannel = -1;
    if (awaited) {
        // The main window's update ends the instruction once the channel is silent.
        sound_.awaitedSeChannel = static_cast<int8_t>(channel);
        host_->SetCursorOverride(kWaitCursor);
        return OpResult::Next;
    }
    EndOp();
    return OpResult::Next;
}

OpResult CScriptVM::OpSED() {
    const int channel = ReadValue() % sound_channel::kEffectCount;
    if (channel >= 0) {
        if (CDSoundMgr* ds = Channels()) ds->FreeChannel(channel);
        // Idle makes ReloadSounds pass over the channel; otherwise the removed effect would be
        // loaded again by its kept name.
        SetChannelState(channel, kStateIdle);
    }
    EndOp();
    return OpResult::Next;
}

OpResult CScriptVM::OpSES() {
    const int channel = ReadValue() % sound_channel::kEffectCount;
    const int ms = ReadValue();
    CDSoundMgr* ds = Channels();
    if (channel >= 0 && ds) {
        // Zero and negative times stop the effect at once, so only a positive time reaches the
        // unsigned conversion.
        if (ms < 1) {
            ds->StopChannel(channel, 0);
        } else {
            ds->FadeOut(channel, static_cast<uint32_t>(ms));
        }
    }
    EndOp();
    return OpResult::Next;
}

// ---------------------------------------------------------------------------
// Voice

bool CScriptVM::LoadVoice(const char* name) {
    CDSoundMgr* ds = Channels();
    // A voice in progress is stopped before its channel is freed for the new one.
    if (sound_.voiceState != 0) {
        if (ds) ds->StopChannel(sound_channel::kVoice, 0);
        sound_.voiceState = 0;
        SetChannelState(sound_channel::kVoice, kStateIdle);
    }
    if (ds) ds->FreeChannel(sound_channel::kVoice);
    // Cleared before the attempt, so after a failed load the name is empty and does not claim the
    // old voice.
    sound_.voiceName.clear();
    CSoundEffectMgr* mgr = host_->SoundMgr();
    // Without a usable device there is nothing to load, which is not an error.
    if (!mgr || mgr->GetStatus() == CSoundEffectMgr::kStatusNoDevice) return true;
    if (!ds || !Settings().voiceAvailable) return false;
    // The name is cut before it is used, so the pack is searched for the same text that is stored.
    // A null name becomes an empty one.
    const std::string wanted = std::string(name ? name : "").substr(0, SoundOpState::kVoiceNameMax);
    bool opened = false;
    if (!LoadFromPack(host_->SoundPack(ScriptSoundPack::kVoice), wanted, sound_channel::kVoice, &opened))
        return false;
    sound_.voiceName = wanted;
    return true;
}

// Any earlier voice is stopped first, even if the new one is then held back because voices are
// off, text is being skipped or there is no device. The result tells whether the voice really
// started, which OpPCMON needs to decide if there is anything to wait for.
bool CScriptVM::StartVoice(bool notAwaited, bool honourCtrl) {
    CDSoundMgr* ds = Channels();
    if (sound_.voiceState != 0) {
        if (ds) ds->StopChannel(sound_channel::kVoice, 0);
        sound_.voiceState = 0;
        SetChannelState(sound_channel::kVoice, kStateIdle);
    }
    if (!Settings().voiceOn || IsSkipping(false) || IsReadSkipActive(false) || !ds) return false;
    // Only OpPCMON asks for this check: a held Ctrl key keeps the voice from starting.
    if (honourCtrl && (plat::GetKeyState(plat::VK_CONTROL) & 0x8000) != 0) return false;
    ds->SetVolume(sound_channel::kVoice, Settings().voiceLevel);
    ds->Play(sound_channel::kVoice, 0, 0);
    host_->SetCursorOverride(kWaitCursor);
    // Voice state 0 means none, 1 one that plays beside the script, and 2 one the script waits
    // for. OpPCMEND turns 1 into 2.
    sound_.voiceState = notAwaited ? 1 : 2;
    SetChannelState(sound_channel::kVoice, notAwaited ? kStateLooping : kStateOnce);
    return true;
}

bool CScriptVM::PlayVoice(bool notAwaited) {
    // The result of StartVoice is dropped: the caller gets true even if the voice was held back. A
    // held Ctrl key is not considered here.
    StartVoice(notAwaited, false);
    return true;
}

void CScriptVM::StopVoice(int ms) {
    CDSoundMgr* ds = Channels();
    // With a fade the voice goes on sounding for a while, so voiceState is left as it is and the
    // channel stays loaded. Only an immediate stop frees the channel and clears the state.
    if (ms > 0) {
        if (ds) ds->FadeOut(sound_channel::kVoice, static_cast<uint32_t>(ms));
        return;
    }
    if (ds) {
        ds->StopChannel(sound_channel::kVoice, 0);
        ds->FreeChannel(sound_channel::kVoice);
    }
    sound_.voiceState = 0;
}

bool CScriptVM::IsSameVoice() const {
    // An empty name on either side counts as the same voice; only two known names that differ give
    // false. The kept name is the one OpPCMCN stored.
    return sound_.voiceName.empty() || sound_.keptVoiceName.empty() ||
           sound_.voiceName == sound_.keptVoiceName;
}

OpResult CScriptVM::OpPCML() {
    const std::string name = ReadName();
    // The result is not looked at, so a voice that is missing or cannot be loaded does not halt
    // the script.
    LoadVoice(name.c_str());
    EndOp();
    return OpResult::Next;
}

OpResult CScriptVM::OpPCMON() {
    // Only the value 1 means "do not wait"; 0 and every other value make the script wait for the
    // voice.
    const bool notAwaited = ReadByte() == 1;
    // An awaited voice stays in progress until the main window's update sees
    // channel 32 silent; a voice that did not start ends the instruction at once.
    if (!StartVoice(notAwaited, true) || notAwaited) EndOp();
    return OpResult::Next;
}

OpResult CScriptVM::OpPCMS() {
    StopVoice(ReadValue());
    EndOp();
    return OpResult::Next;
}

OpResult CScriptVM::OpPCMEND() {
    if (sound_.voiceState != 0) {
        // A voice still in progress becomes an awaited one, and the instruction stays open because
        // EndOp is not called. Without a voice it ends at once.
        sound_.voiceState = 2;
        return OpResult::Next;
    }
    EndOp();
    return OpResult::Next;
}

OpResult CScriptVM::OpPCMCN() {
    sound_.keptVoiceName = sound_.voiceName;
    EndOp();
    return OpResult::Next;
}

// ---------------------------------------------------------------------------
// Positions

void CScriptVM::StorePosition(uint32_t position) {
    // Reads the last two operands and ends the instruction itself. Callers must therefore have
    // read their own operands before, as OpSEGETPOS does with its channel, and must not call EndOp
    // afterwards.
    const uint8_t target = ReadByte();
    const uint16_t index = ReadWord();
    if (target != 0) {
        // The position is unsigned and is held to INT_MAX, since a larger one would turn negative
        // in the variable. With a target of 0 only a flag is stored: 1 for any position other than
        // 0.
        SetVariable(index, static_cast<int>(std::min<uint32_t>(position, INT_MAX)));
    } else {
        Flags().SetBit(index, position != 0 ? 1 : 0);
    }
    EndOp();
}

OpResult CScriptVM::OpBGMGETPOS() {
    uint32_t position = 0;
    CCDAudio* cd = host_->Cd();
    CDSoundMgr* ds = Channels();
    if (sound_.bgmSource == kSourceCd && cd && cd->IsPlaying()) {
        uint32_t ms = 0;
        // If the drive gives no position, 0 is stored, the same answer as for music that does not
        // play.
        if (cd->GetPositionMs(&ms)) position = ms;
    } else if (sound_.bgmSource == kSourceStream && ds) {
        // Channel 33 keeps no buffers of its own: the stream knows where it is.
        const CBgmStream* stream = ds->GetBgmStream();
        if (stream && stream->IsPlaying()) position = stream->GetPositionMs();
    }
    StorePosition(position);
    return OpResult::Next;
}

OpResult CScriptVM::OpSEGETPOS() {
    const int channel = ReadValue();
    uint32_t position = 0;
    // Channels outside 0..41 answer "not playing", so their position is 0.
    if (CDSoundMgr* ds = Channels(); ds && ds->IsPlaying(channel)) position = ds->GetPositionMs(channel);
    StorePosition(position);
    return OpResult::Next;
}

OpResult CScriptVM::OpPCMGETPOS() {
    uint32_t position = 0;
    if (CDSoundMgr* ds = Channels(); ds && ds->IsPlaying(sound_channel::kVoice)) {
        // A voice that plays is never at 0: the script tests "it has started".
        position = std::max<uint32_t>(ds->GetPositionMs(sound_channel::kVoice), 1);
    }
    StorePosition(position);
    return OpResult::Next;
}

// ---------------------------------------------------------------------------
// Levels and the output rate

OpResult CScriptVM::OpSETINSIDEVOL() {
    const uint8_t category = ReadByte();
    // Clamped before it is narrowed to a byte: 300 becomes 100, where a plain cast would give 44.
    const uint8_t percent = static_cast<uint8_t>(std::clamp(ReadValue(), 0, 100));
    CDSoundMgr* ds = Channels();
    switch (category) {
        case 0:
            Settings().voicePercent = percent;
            if (ds) ds->SetVolume(sound_channel::kVoice, Settings().voiceLevel);
            break;
        case 1:
            Settings().bgmPercent = percent;
            // Only the mixer line of the present source is moved. With any other source the
            // percentage is just stored.
            if (sound_.bgmSource == kSourceStream) {
                SetMixerLine(kMixerMusicLine, Settings().bgmLevel);
                if (ds) ds->SetVolume(sound_channel::kMusic, Settings().bgmLevel);
            } else if (sound_.bgmSource == kSourceCd) {
                SetMixerLine(kMixerCdLine, Settings().bgmLevel);
            }
            break;
        case 2:
            Settings().sePercent = percent;
            if (ds)
                for (int channel = 0; channel < sound_channel::kEffectCount; ++channel)
                    ds->SetVolume(channel, Settings().seLevel);
            break;
        default: break;
    }
    EndOp();
    return OpResult::Next;
}

OpResult CScriptVM::OpSETSMPRATE() {
    const int rate = ReadValue();
    CDSoundMgr* ds = Channels();
    // Only rates 0 and 1 are accepted, and only a real change goes further, because the restart
    // drops the loaded sounds. The order below matters: the reload needs the manager set up again
    // at its new rate.
    if ((rate == 0 || rate == 1) && ds && rate != ds->GetRateIndex()) {
        ds->Release();
        ds->Init(nullptr, static_cast<uint8_t>(rate));
        ReloadSounds();
        host_->StartKeepAliveSound();
    }
    EndOp();
    return OpResult::Next;
}

void CScriptVM::ReloadSounds() {
    CDSoundMgr* ds = Channels();
    for (int channel = 0; channel < sound_channel::kEffectCount; ++channel) {
        const int state = GetChannelState(channel);
        // Idle channels have nothing to bring back. The others are all loaded again, but only
        // loops are restarted; an effect that was playing once stays silent.
        if (state == kStateIdle || !ds) continue;
        LoadEffect(channel);
        if (state == kStateLooping) {
            ds->SetVolume(channel, Settings().seLevel);
            ds->Play(channel, 1, 0);
        }
    }
    // The music comes back from what the last music instruction left: the name,
    // the source and the playing and loop bytes. A CD keeps playing as it was.
    if (sound_.bgmSource == kSourceStream && sound_.bgmEntryOpen && ds) {
        // The entry is closed first because LoadMusicEntry opens the same one again. The music
        // then starts only if the script still wants it and the switch is on.
        CloseMusicEntry();
        if (LoadMusicEntry() && sound_.bgmPlaying && Settings().bgmOn) {
            SetMixerLine(kMixerMusicLine, Settings().bgmLevel);
            ds->SetVolume(sound_channel::kMusic, Settings().bgmLevel);
            ds->Play(sound_channel::kMusic, sound_.bgmLoop, 0);
        }
    }
    EndOp();
}

// ---------------------------------------------------------------------------
// Movies

OpResult CScriptVM::OpAVIP() {
    const int x = ReadValue();
    const int y = ReadValue();
    const int width = ReadValue();
    const int height = ReadValue();
    const std::string name = ReadName();
    std::string path = Settings().folder[1] + name;
    if (!HasExtension(name)) path += ".AVI";
    // With movies switched off the instruction ends without a message, after all its operands have
    // been read.
    if (!Settings().movieEnabled) {
        EndOp();
        return OpResult::Next;
    }
    CMoviePlayer* movie = host_->Movie();
    // Used both for a name that is refused and for a movie that does not start. It shows the path,
    // cut to the size of the buffer if need be, and ends the instruction so the script goes on.
    auto playFailed = [&] {
        char text[512];
        std::snprintf(text, sizeof text, plat::Sjis(res::sound::kMoviePlayFailed).c_str(), path.c_str());
        ShowMessage(text, plat::MB_OK);
        EndOp();
        return OpResult::Next;
    };
    // Judged in UTF-8: a CP932 trail byte may look like a backslash.
    if (!movie || !IsBareName(plat::Cp932ToUtf8(name))) return playFailed();
    movie->SetVideoPosition(x, y, width, height);
    if (!movie->Open(path.c_str())) {
        ShowMessage(plat::Sjis(res::sound::kMovieInitFailed), plat::MB_OK);
        EndOp();
        return OpResult::Next;
    }
    // Our window is never above the others, so there is nothing to lower here.
    movie->SetVolume(Settings().bgmOn ? Settings().bgmLevel : 0);
    // Both must hold before the instruction is left open. A movie that was accepted but is not
    // running is treated as a failure, since the script would otherwise wait for its end.
    if (host_->PlayMovie(*movie) && movie->IsRunning()) {
        // The main window ends the instruction on the movie's end event.
        host_->ShowCursor(kHiddenCursor);
        return OpResult::Next;
    }
    return playFailed();
}
