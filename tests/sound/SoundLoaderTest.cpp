/*
 * Checks how sound files become playable channels: bytes are written to a scratch folder, loaded
 * through the effect manager, played on the headless device, and the rendered samples compared
 * with known values or with what sox decodes. The RIFF parser is also run alone on images built in
 * memory, and the last tests start the manager with a listener, without a device and without a
 * codec. The audio backend and the codec switches are shared by all tests, so a test sets them
 * before the Init it examines and turns a switch back on afterwards. Several tests need sox, and
 * one needs oggenc, as commands.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "SoundFixture.h"
#include "io/File.h"
#include "io/GameAppSettings.h"
#include "platform/Clock.h"
#include "platform/audio/Codec.h"
#include "sound/DSoundMgr.h"
#include "sound/SoundChannelListener.h"
#include "sound/SoundEffectMgr.h"

using namespace soundtest;
using plat::MakePcmFormat;

namespace {

// The "data" body of a PCM WAVE file.
std::vector<uint8_t> DataOf(const std::vector<uint8_t>& wav) {
    // The offset found by the parser counts from the start of the file, not from the chunk.
    CSoundEffectMgr::WaveInfo info;
    EXPECT_TRUE(CSoundEffectMgr::ParseRiffWave(wav.data(), static_cast<uint32_t>(wav.size()), &info));
    return std::vector<uint8_t>(wav.begin() + info.dataOffset, wav.begin() + info.dataOffset + info.dataSize);
}

// A copy of a RIFF image without the named chunk.
std::vector<uint8_t> WithoutChunk(const std::vector<uint8_t>& wav, const char* id) {
    std::vector<std::pair<std::string, std::vector<uint8_t>>> chunks;
    // Starts at 12, behind "RIFF", the size and "WAVE". Sizes are used as read, so the input must
    // be a well-formed image.
    for (size_t at = 12; at + 8 <= wav.size();) {
        uint32_t size;
        std::memcpy(&size, &wav[at + 4], 4);
        std::string name(wav.begin() + at, wav.begin() + at + 4);
        if (name != id) chunks.push_back({name, std::vector<uint8_t>(&wav[at + 8], &wav[at + 8] + size)});
        // Bodies are padded to an even length that the size field does not count: a size of 3
        // moves on by 8 + 4 = 12 bytes. Riff puts the pad byte back and works out the outer size
        // anew.
        at += 8 + ((size + 1) & ~1u);
    }
    return Riff(chunks);
}

class SoundLoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::SetAudioBackend(plat::AudioBackend::kHeadless);
        // Together with level 255 in PlayAndRender this leaves the samples unscaled, which the
        // exact comparisons rely on.
        settings.sePercent = 100;
        ASSERT_EQ(mgr.Init(nullptr), 0);
        ds = mgr.GetDSoundMgr();
    }
    // Runs even when a test stops at a failed assertion, so the switch never stays off for the
    // tests that follow.
    void TearDown() override { plat::SetConversionPathUsable(true); }

    uint8_t LoadFile(const std::string& name, const std::vector<uint8_t>& bytes, int channel) {
        CFile file;
        EXPECT_TRUE(file.Open(dir.Write(name, bytes)));
        return mgr.LoadSound(&file, static_cast<uint32_t>(bytes.size()), channel);
    }

    // Plays the channel once at full volume and renders `frames` stereo frames.
    std::vector<int16_t> PlayAndRender(int channel, uint32_t frames) {
        ds->SetVolume(channel, 255);
        ds->Play(channel, 0, 0);
        return Render(*ds->GetDevice(), frames);
    }

    // The device renders stereo, so each mono sample is written twice to line up with it. Bytes
    // are low first, and the cast brings back the sign: FF FF becomes -1.
    static std::vector<int16_t> AsStereo(const std::vector<uint8_t>& pcm16, int channels) {
        std::vector<int16_t> out;
        for (size_t i = 0; i + 1 < pcm16.size(); i += 2) {
            const int16_t s = static_cast<int16_t>(pcm16[i] | (pcm16[i + 1] << 8));
            out.push_back(s);
            if (channels == 1) out.push_back(s);
        }
        return out;
    }

    ScratchDir dir;
    GameAppSettings settings;
    CSoundEffectMgr mgr{settings};
    // Owned by mgr and valid only after its Init.
    CDSoundMgr* ds = nullptr;
};

TEST_F(SoundLoaderTest, PcmLoadsExactlyItsDataBytes) {
    const auto f = MakePcmFormat(2, 22050, 16);
    // Three stereo frames, with both ends of the 16-bit range to show that nothing is clipped or
    // scaled.
    const std::vector<int16_t> samples{1, -1, 300, -300, 32767, -32768};
    // Odd-sized chunks around "data" must be skipped with their pad byte.
    const auto wav = Riff(
        {{"fmt ", FormatBody(f)}, {"odd ", {9, 9, 9}}, {"data", Samples16(samples)}, {"tail", {5, 5, 5, 5}}});
    ASSERT_EQ(LoadFile("pcm.wav", wav, 4), 1);
    auto expected = samples;
    // Four frames are rendered but only three were loaded. The fourth must be silent; bytes of the
    // "tail" chunk would show up here.
    expected.insert(expected.end(), {0, 0});
    EXPECT_EQ(PlayAndRender(4, 4), expected);
}

TEST_F(SoundLoaderTest, ImaAdpcmWithFactDecodesLikeAnIndependentDecoder) {
    ASSERT_TRUE(
        RunQuiet("sox -n -r 22050 -c 1 -e ima-adpcm " + dir.File("ima.wav") + " synth 0.3 sine 440 gain -3"));
    ASSERT_TRUE(RunQuiet("sox " + dir.File("ima.wav") + " -e signed-integer -b 16 " + dir.File("ref.wav")));
    const auto ima = dir.Read("ima.wav");
    const auto reference = AsStereo(DataOf(dir.Read("ref.wav")), 1);
    ASSERT_EQ(LoadFile("ima.wav", ima, 5), 1);
    // Two frames more than the reference holds, that is four values, to catch samples decoded
    // beyond the real end.
    const auto out = PlayAndRender(5, static_cast<uint32_t>(reference.size() / 2) + 2);
    EXPECT_EQ(std::vector<int16_t>(out.begin(), out.end() - 4), reference);
    EXPECT_EQ(std::vector<int16_t>(out.end() - 4, out.end()), std::vector<int16_t>(4, 0))
        << "nothing after the reference's last sample";

    EXPECT_EQ(LoadFile("nofact.wav", WithoutChunk(ima, "fact"), 5), 0) << "a compressed file needs its fact";
}

TEST_F(SoundLoaderTest, RefusedTagEmptiesTheChannelButGarbageLeavesIt) {
    const auto pcm = PcmWav(MakePcmFormat(1, 22050, 16), Samples16({1000, 1000, 1000, 1000}));
    plat::WAVEFORMATEX mp3 = MakePcmFormat(1, 22050, 16);
    // The MP3 tag on a format that is otherwise plain PCM, with a "fact" chunk present, so the tag
    // is the reason for the refusal.
    mp3.wFormatTag = 0x0055;
    const auto refused =
        Riff({{"fmt ", FormatBody(mp3, 18)}, {"fact", {4, 0, 0, 0}}, {"data", {1, 2, 3, 4}}});

    ASSERT_EQ(LoadFile("a.wav", pcm, 6), 1);
    EXPECT_EQ(LoadFile("three.bin", {'R', 'I', 'F'}, 6), 0);
    // IsPlaying after Play tells whether the channel still holds a sound, as an empty channel does
    // not start.
    ds->Play(6, 0, 0);
    EXPECT_TRUE(ds->IsPlaying(6)) << "a file that is no sound at all leaves the channel as it was";

    EXPECT_EQ(LoadFile("mp3.wav", refused, 6), 0);
    ds->Play(6, 0, 0);
    EXPECT_FALSE(ds->IsPlaying(6)) << "a refused tag leaves the channel empty";
}

TEST_F(SoundLoaderTest, WithoutTheCodecPathCompressedFilesFailAndPcmLoads) {
    plat::SetConversionPathUsable(false);
    // A second manager is needed because the fixture's own ran its Init while the codec path still
    // worked.
    CSoundEffectMgr poor(settings);
    // Status 1 is a partial start: the manager still loads PCM, as the last load into channel 3
    // shows.
    EXPECT_EQ(poor.Init(nullptr), 1);
    EXPECT_EQ(poor.GetStatus(), 1);
    ASSERT_TRUE(RunQuiet("sox -n -r 22050 -c 2 -e ms-adpcm " + dir.File("ms.wav") + " synth 0.2 sine 300"));
    const auto ms = dir.Read("ms.wav");
    CFile file;
    ASSERT_TRUE(file.Open(dir.File("ms.wav")));
    EXPECT_EQ(poor.LoadSound(&file, static_cast<uint32_t>(ms.size()), 3), 0);
    const auto pcm = PcmWav(MakePcmFormat(1, 22050, 16), Samples16({1, 2}));
    CFile pcmFile;
    ASSERT_TRUE(pcmFile.Open(dir.Write("p.wav", pcm)));
    EXPECT_EQ(poor.LoadSound(&pcmFile, static_cast<uint32_t>(pcm.size()), 3), 1);

    // The same MS ADPCM file loads where the codec works, as stereo PCM.
    plat::SetConversionPathUsable(true);
    EXPECT_EQ(LoadFile("ms.wav", ms, 3), 1);
}

TEST_F(SoundLoaderTest, CodecTagsLibsndfileReadsBecomePcm) {
    struct Case {
        const char* encoding;
        uint8_t loads;
    };
    for (const Case& c : {Case{"floating-point -b 32", 1}, Case{"ima-adpcm", 1}, Case{"gsm-full-rate", 0}}) {
        // The first letter of the encoding names the file, giving cf.wav, ci.wav and cg.wav; a new
        // case needs a letter of its own.
        const std::string name = std::string("c") + c.encoding[0] + ".wav";
        ASSERT_TRUE(RunQuiet("sox -n -r 8000 -c 1 -e " + std::string(c.encoding) + " " + dir.File(name) +
                             " synth 0.2 sine 300"))
            << c.encoding;
        EXPECT_EQ(LoadFile(name, dir.Read(name), 2), c.loads) << c.encoding;
    }
}

TEST_F(SoundLoaderTest, OggWithADamagedTailPlaysUpToTheDamageThenSilence) {
    // Noise has no silent stretch, so zeros at the end of the damaged copy can only mean that
    // nothing was decoded there.
    ASSERT_TRUE(
        RunQuiet("sox -n -r 22050 -c 1 -b 16 " + dir.File("tone.wav") + " synth 4 pinknoise gain -6"));
    ASSERT_TRUE(RunQuiet("oggenc -Q -o " + dir.File("tone.ogg") + " " + dir.File("tone.wav")));
    auto ogg = dir.Read("tone.ogg");
    ASSERT_EQ(LoadFile("tone.ogg", ogg, 7), 1);
    const auto whole = PlayAndRender(7, 22050 * 4);
    ds->StopChannel(7, 1);

    // Damage pages in the later part, keeping the last page so the length is known.
    for (size_t i = ogg.size() * 6 / 10; i < ogg.size() * 8 / 10; ++i) ogg[i] ^= 0x5A;
    ASSERT_EQ(LoadFile("damaged.ogg", ogg, 7), 1);
    const auto out = PlayAndRender(7, 22050 * 4);
    ASSERT_EQ(out.size(), whole.size());
    // 22050 values are 11025 stereo frames, the first half second, well before the damage at 60
    // percent.
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + 22050, whole.begin())) << "the start decodes as before";
    // The last 11025 values, about a quarter of a second, come from pages behind the damage that
    // were left intact. They are silent all the same: decoding does not pick up again.
    EXPECT_TRUE(std::all_of(out.end() - 2 * 22050 / 4, out.end(), [](int16_t s) { return s == 0; }))
        << "the missing end is silence";
}

TEST(RiffWaveParseTest, WalksChunksWithinTheRiffAndTheBytesRead) {
    const auto f = MakePcmFormat(1, 22050, 16);
    const auto good = PcmWav(f, {1, 2, 3, 4});
    auto dataPastRiff = good;
    // The low byte of the RIFF size goes from 40 to 38, so the RIFF ends at byte 46 while "data"
    // runs to byte 48.
    dataPastRiff[4] -= 2;  // the RIFF now ends inside "data"
    auto truncated = good;
    // Here the sizes still agree with each other, but only 47 of the 48 bytes are there.
    truncated.resize(truncated.size() - 1);
    plat::WAVEFORMATEX adpcm = f;
    adpcm.wFormatTag = 0x0011;
    adpcm.cbSize = 40;  // more extra bytes than the chunk holds
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool ok;
    };
    const Case cases[] = {
        {"plain PCM", good, true},
        {"data past the RIFF end", dataPastRiff, false},
        {"data past the bytes read", truncated, false},
        {"no fmt", Riff({{"data", {1, 2}}}), false},
        {"not WAVE", {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'A', 'V', 'I', ' '}, false},
        {"cbSize beyond the chunk", Riff({{"fmt ", FormatBody(adpcm, 18)}, {"fact", {1, 0, 0, 0}}}), false},
    };
    for (const Case& c : cases) {
        CSoundEffectMgr::WaveInfo info;
        EXPECT_EQ(
            CSoundEffectMgr::ParseRiffWave(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()), &info),
            c.ok)
            << c.what;
    }
    CSoundEffectMgr::WaveInfo info;
    ASSERT_TRUE(CSoundEffectMgr::ParseRiffWave(good.data(), static_cast<uint32_t>(good.size()), &info));
    // There is no "fact" chunk, so the count follows from the data: 4 bytes at 2 bytes a sample.
    EXPECT_EQ(info.sampleCount, 2u);
    EXPECT_EQ(info.formatSize, 16u);
}

TEST(SoundManagerInitTest, TheChannelManagerGetsTheSettingsAndTheListener) {
    struct Listener final : CSoundChannelListener {
        void OnChannelFreed(int channel) override { freed.push_back(channel); }
        bool TakeResumeVolumeDelay(bool) override { return false; }
        std::vector<int> freed;
    } listener;
    plat::SetAudioBackend(plat::AudioBackend::kHeadless);
    GameAppSettings settings;
    // Differs from the 200 set on the channel below, so finding 77 afterwards proves that the
    // level came from the settings.
    settings.seLevel = 77;
    CSoundEffectMgr mgr(settings, &listener);
    ASSERT_EQ(mgr.Init(nullptr), 0);
    CDSoundMgr& ds = *mgr.GetDSoundMgr();
    const auto f = MakePcmFormat(1, 22050, 16);
    const auto data = Samples16(std::vector<int16_t>(2205, 1000));
    ASSERT_TRUE(ds.CreateChannelBuffers(4, &f, data.data(), static_cast<uint32_t>(data.size())));
    ds.SetVolume(4, 200);
    ds.Play(4, 1, 0);
    // A fade of zero length is finished by a single UpdateFades, which frees the channel, tells
    // the listener once and puts the level back.
    ds.FadeOut(4, 0);
    ds.UpdateFades(plat::NowMs());
    EXPECT_EQ(ds.GetLevel(4), 77) << "the effects level of the settings handed in";
    EXPECT_EQ(listener.freed, std::vector<int>{4});
}

TEST(SoundManagerInitTest, NoDeviceReportsStatusTwoAndLoadsNothing) {
    plat::SetAudioBackend(plat::AudioBackend::kNone);
    GameAppSettings settings;
    CSoundEffectMgr mgr(settings);
    uint32_t code = 0;
    // The result packs two numbers: the status in the low four bits and a second code above them,
    // here 2 and 1.
    EXPECT_EQ(mgr.Init(&code) & 0x0F, 2);
    EXPECT_EQ(mgr.Init(&code) >> 4, 1);
    EXPECT_NE(code, 0u);
    EXPECT_EQ(mgr.GetStatus(), 2);
    EXPECT_EQ(mgr.GetDSoundMgr(), nullptr);
    EXPECT_EQ(mgr.LoadSound(nullptr, 10, 0), 0);
    plat::SetAudioBackend(plat::AudioBackend::kHeadless);
    // With the headless backend chosen again, the missing codec is the only thing that can make
    // this Init fail.
    plat::SetImaAdpcmCodecPresent(false);
    CSoundEffectMgr noCodec(settings);
    EXPECT_EQ(noCodec.Init(&code) & 0x0F, 2) << "the channel manager refuses to start without the codec";
    plat::SetImaAdpcmCodecPresent(true);
}

}  // namespace
