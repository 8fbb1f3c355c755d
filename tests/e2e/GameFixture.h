// Plays a whole game folder in the headless backend: a manual clock, a script of
// input events at given times, and what the player would see and hear — the
// window image, the mixed audio, the message boxes — besides the interpreter's
// variables and flags and the save file.
//
// The game runs in place (its save file is written into the folder), with its
// own settings and lock folders. One harness at a time: the application object
// is the process's one game.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/headless/Headless.h"

class CScriptVM;
class ScratchDir;

namespace e2e {

class GameFixture {
public:
    static constexpr int kWidth = 640, kHeight = 480;

    explicit GameFixture(std::string gameDir);
    ~GameFixture();
    GameFixture(const GameFixture&) = delete;
    GameFixture& operator=(const GameFixture&) = delete;

    // Starts the game (InitInstance); false when it did not start.
    bool Start();

    // The input script, in milliseconds from the start; events are delivered on the
    // first pass at or after their time.
    void Click(uint32_t atMs, int x, int y);  // left press, release 30 ms later
    void Key(uint32_t atMs, int vk);          // press, release 30 ms later

    // Passes of the game loop, each `stepMs` of game time, until the clock reaches
    // `atMs` from the start.
    void RunUntil(uint32_t atMs);
    // Passes until `done` holds or `limitMs` more of game time have gone; whether
    // it held.
    bool RunUntil(const std::function<bool()>& done, uint32_t limitMs);
    // Milliseconds of game time since the start.
    uint32_t Elapsed() const;

    // The window image as of the last present: 640 x 480 pixels 0x00RRGGBB.
    const std::vector<uint32_t>& Frame() const;
    uint32_t Pixel(int x, int y) const;
    // Mean colour of a rectangle of the frame, as {r, g, b}.
    std::array<double, 3> MeanColour(int x, int y, int w, int h) const;

    // The mixed output since the start (left side), at AudioRate().
    const std::vector<int16_t>& Heard() const { return heard_; }
    uint32_t AudioRate() const;
    // Share of the output's energy at `hz` in a window of the output (about 1 for a
    // pure tone, near 0 when absent), and the window's loudness.
    double ToneShare(double hz, uint32_t fromMs, uint32_t lengthMs) const;
    double Rms(uint32_t fromMs, uint32_t lengthMs) const;

    // Whether a sound channel (0..41) is playing.
    bool IsChannelPlaying(int channel) const;

    CScriptVM& Vm() const;
    int32_t Variable(int index) const;
    bool Flag(int index) const;
    // The instruction in progress or the wait state (CScriptVM::GetCurrentOp).
    int CurrentOp() const;
    const std::vector<plat::headless::MessageBoxRecord>& MessageBoxes() const;

    std::string SaveFilePath() const;
    std::vector<uint8_t> SaveFile() const;

    uint32_t stepMs = 10;

private:
    void Pass();

    std::string game_;
    std::unique_ptr<ScratchDir> scratch_;
    std::unique_ptr<plat::ManualClock> clock_;
    uint32_t start_ = 0;
    uint32_t rendered_ = 0;  // clock time up to which audio was rendered
    uint32_t renderFrom_ = 0;
    uint32_t renderRate_ = 0;
    uint64_t renderedFrames_ = 0;  // frames rendered since renderFrom_ at renderRate_
    bool started_ = false;
    std::vector<int16_t> heard_;
};

}  // namespace e2e
