/*
 * Builds a 16-bit mono PCM file in memory, header first and then the samples, through helpers that
 * append low byte first; the silent variant feeds it zeros and writes the bytes to disk.
 */
#include "tools/wave/Wave.h"

#include <fstream>

namespace tlwave {
namespace {

void Put16(std::vector<uint8_t>& w, uint32_t v) {
    w.push_back(uint8_t(v));
    w.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>& w, uint32_t v) {
    Put16(w, v & 0xFFFF);
    Put16(w, v >> 16);
}
void PutTag(std::vector<uint8_t>& w, const char* tag) {
    for (int i = 0; i < 4; ++i) w.push_back(uint8_t(tag[i]));
}

}  // namespace

std::vector<uint8_t> PcmWave(const std::vector<int16_t>& mono, uint32_t rate) {
    std::vector<uint8_t> w;
    const uint32_t dataSize = uint32_t(mono.size() * 2);
    PutTag(w, "RIFF");
    // The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the format chunk and 8
    // for the data header make 36.
    Put32(w, 36 + dataSize);
    PutTag(w, "WAVE");
    PutTag(w, "fmt ");
    Put32(w, 16);
    Put16(w, 1);  // PCM
    Put16(w, 1);  // mono
    Put32(w, rate);
    Put32(w, rate * 2);
    Put16(w, 2);
    Put16(w, 16);
    PutTag(w, "data");
    Put32(w, dataSize);
    for (int16_t s : mono) Put16(w, uint16_t(s));
    return w;
}

bool WriteSilentWave(const std::string& path, uint32_t ms, uint32_t rate) {
    // Widening rate first keeps the product from wrapping at 32 bits where size_t is 64-bit; 22050
    // * 100 / 1000 gives 2205 samples.
    const std::vector<uint8_t> wave = PcmWave(std::vector<int16_t>(size_t(rate) * ms / 1000, 0), rate);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(wave.data()), std::streamsize(wave.size()));
    return bool(out);
}

}  // namespace tlwave
