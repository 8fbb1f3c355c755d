#include "tools/demo/DemoSound.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <fstream>
#include <iterator>

#include "tools/wave/Wave.h"

extern char** environ;

namespace tldemo {
namespace {

// A buffer of samples that notes are mixed into.
class Track {
public:
    explicit Track(double seconds) : mix_(size_t(seconds * kSoundRate), 0.0) {}

    // A note with a soft attack and an exponential decay; `harmonics` adds the
    // second and third partials for a bell or a voice.
    void Note(double startS, double lengthS, double hz, double amplitude, double decay,
              double harmonics = 0) {
        const size_t first = size_t(startS * kSoundRate), n = size_t(lengthS * kSoundRate);
        for (size_t i = 0; i < n && first + i < mix_.size(); ++i) {
            const double t = double(i) / kSoundRate;
            const double attack = std::min(1.0, t / 0.01), release = std::min(1.0, (lengthS - t) / 0.02);
            const double env = amplitude * attack * release * std::exp(-decay * t);
            const double w = 2 * M_PI * hz * t;
            mix_[first + i] +=
                env * (std::sin(w) + harmonics * (0.5 * std::sin(2 * w) + 0.25 * std::sin(3 * w)));
        }
    }
    std::vector<int16_t> Samples() const {
        std::vector<int16_t> out(mix_.size());
        for (size_t i = 0; i < mix_.size(); ++i)
            out[i] = int16_t(std::lround(std::clamp(mix_[i], -32000.0, 32000.0)));
        return out;
    }

private:
    std::vector<double> mix_;
};

// The theme: four chords of 1.6 s (C, Am, F, G) with a plucked melody above;
// it loops seamlessly because every note ends inside its bar.
std::vector<int16_t> Theme() {
    const double bar = 1.6;
    const double chords[4][3] = {
        {261.63, 329.63, 392.0}, {220.0, 261.63, 329.63}, {174.61, 220.0, 261.63}, {196.0, 246.94, 293.66}};
    const double melody[8] = {523.25, 659.25, 587.33, 523.25, 440.0, 523.25, 587.33, 493.88};
    Track t(bar * 4);
    for (int c = 0; c < 4; ++c) {
        for (double hz : chords[c]) t.Note(c * bar, bar, hz, 2200, 0.4);
        t.Note(c * bar, bar / 2, melody[2 * c], 1400, 2.5, 0.6);
        t.Note(c * bar + bar / 2, bar / 2, melody[2 * c + 1], 1400, 2.5, 0.6);
    }
    return t.Samples();
}

std::vector<int16_t> Ending() {
    Track t(4.0);
    t.Note(0, 4.0, kEndingHz, 4000, 0.3);
    t.Note(0, 4.0, kEndingHz / 2, 1500, 0.3);
    return t.Samples();
}

std::vector<int16_t> Chime() {
    Track t(0.8);
    t.Note(0, 0.8, kChimeHz, 7000, 3.0, 0.5);
    return t.Samples();
}

// A short "voice": a sung syllable on one pitch with a little vibrato of loudness.
std::vector<int16_t> Voice() {
    Track t(0.7);
    for (int k = 0; k < 7; ++k) t.Note(k * 0.1, 0.1, kVoiceHz, 5000, 0.5, 0.8);
    return t.Samples();
}

// The bell of the choice: rings for four seconds and fades.
std::vector<int16_t> Bell() {
    Track t(4.0);
    t.Note(0, 4.0, kBellHz, 6000, 0.8, 0.4);
    return t.Samples();
}

std::vector<int16_t> Click(double hz) {
    Track t(0.08);
    t.Note(0, 0.08, hz, 5000, 30);
    return t.Samples();
}

bool ReadAll(const std::string& path, std::vector<uint8_t>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

}  // namespace

std::vector<uint8_t> PcmWave(const std::vector<int16_t>& mono, uint32_t rate) {
    return tlwave::PcmWave(mono, rate);
}

bool EncodeOgg(const std::vector<uint8_t>& wave, const std::string& workDir, std::vector<uint8_t>& ogg,
               std::string& error) {
    const std::string in = workDir + "/encode.wav", out = workDir + "/encode.ogg";
    {
        std::ofstream f(in, std::ios::binary);
        f.write(reinterpret_cast<const char*>(wave.data()), std::streamsize(wave.size()));
        if (!f) {
            error = "cannot write " + in;
            return false;
        }
    }
    const char* argv[] = {"oggenc", "-Q", "-q", "4", "-o", out.c_str(), in.c_str(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "oggenc", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
        error = "cannot run oggenc (vorbis-tools)";
        return false;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) break;
    }
    const bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && ReadAll(out, ogg);
    unlink(in.c_str());
    unlink(out.c_str());
    if (!ok) error = "oggenc failed";
    return ok;
}

bool MakeSounds(const std::string& workDir, SoundKinds& out, std::string& error) {
    out = SoundKinds{};
    for (auto [name, samples] : {std::pair{"THEME.ogg", Theme()}, std::pair{"ENDING.ogg", Ending()}}) {
        std::vector<uint8_t> ogg;
        if (!EncodeOgg(PcmWave(samples), workDir, ogg, error)) return false;
        out.music.push_back({name, std::move(ogg)});
    }
    out.se.push_back({"CHIME", PcmWave(Chime())});
    out.se.push_back({"BELL", PcmWave(Bell())});
    // The system screens' click, cancel and hover sounds.
    out.se.push_back({"TITLE01", PcmWave(Click(1200))});
    out.se.push_back({"TITLE02", PcmWave(Click(600))});
    out.se.push_back({"TITLE03", PcmWave(Click(1800))});
    out.voice.push_back({"AKA0001", PcmWave(Voice())});
    // The settings sheet's effect test and its seven voice tests.
    out.se.push_back({"SETEST", PcmWave(Click(900))});
    for (int n = 0; n < 7; ++n) out.voice.push_back({"VTEST" + std::to_string(n), PcmWave(Voice())});
    // The keep-alive loop of the main window: 100 ms of silence.
    out.data.push_back({"MUON.WAV", PcmWave(std::vector<int16_t>(kSoundRate / 10, 0))});
    return true;
}

}  // namespace tldemo
