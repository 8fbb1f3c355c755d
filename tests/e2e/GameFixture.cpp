/*
 * Runs the application object inside the test process on the headless backend and moves it forward
 * one loop pass at a time. Construction redirects the folders, backends and clock, and has to come
 * before Start, which creates the window and interpreter. The RunUntil overloads alternate between
 * advancing the manual clock and calling Pass, which renders the sound due, delivers messages and
 * gives the game its idle step. Input is only scheduled, so it takes effect in later passes. The
 * queries read the backend's records, the collected samples, the save file or the live game.
 */
#include "GameFixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "game/GameApp.h"
#include "game/GameWnd.h"
#include "io/FileUtil.h"
#include "io/SystemDataFile.h"
#include "platform/Backend.h"
#include "platform/WindowSystem.h"
#include "platform/audio/AudioDevice.h"
#include "script/GameFlags.h"
#include "script/ScriptVM.h"
#include "sound/BgmStream.h"
#include "sound/CDAudio.h"
#include "sound/DSoundMgr.h"
#include "sound/MoviePlayer.h"
#include "sound/SoundEffectMgr.h"
#include "support/ScratchDir.h"
#include "support/SoundGameFixture.h"

namespace e2e {
namespace {

constexpr uint32_t kClockStart = 300000;
constexpr uint32_t kPressMs = 30;

plat::AudioDevice* Device() {
    if (!g_pGameWnd || !g_pGameWnd->GetSoundMgr()) return nullptr;
    CDSoundMgr* channels = g_pGameWnd->GetSoundMgr()->GetDSoundMgr();
    return channels ? channels->GetDevice() : nullptr;
}

}  // namespace

GameFixture::GameFixture(std::string gameDir) : game_(std::move(gameDir)) {
    plat::UseHeadlessBackend();
    plat::headless::Reset();
    plat::SetAudioBackend(plat::AudioBackend::kHeadless);
    scratch_ = std::make_unique<ScratchDir>();
    const std::string run = scratch_->File("run");
    scratch_->MakeFolder("run");
    // The XDG base directory rules require a runtime folder that only its owner can access.
    chmod(run.c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
    setenv("XDG_CONFIG_HOME", scratch_->File("config").c_str(), 1);
    SetGameDirectory(game_);
    clock_ = std::make_unique<plat::ManualClock>(kClockStart);
    // With both at the clock's start, Elapsed begins at 0 and the first pass has no sound due.
    start_ = rendered_ = kClockStart;
    theApp.ResetToConstructed();
}

GameFixture::~GameFixture() {
    if (started_) theApp.ExitInstance();
    SetGameDirectory("");
    if (chdir("/") != 0) std::perror("chdir");
    clock_.reset();
    plat::headless::Reset();
}

bool GameFixture::Start() {
    // Set before InitInstance, so the destructor calls ExitInstance even after a failed start.
    started_ = true;
    if (!theApp.InitInstance() || !g_pGameWnd || !g_pGameWnd->GetVm()) return false;
    Pass();
    return true;
}

void GameFixture::Click(uint32_t atMs, int x, int y) {
    // The move shares the press's time and is queued ahead of it. A click at 100 presses at clock
    // time 300100 and releases at 300130, three passes later at the default step.
    plat::headless::ScheduleMove(start_ + atMs, x, y);
    plat::headless::ScheduleClick(start_ + atMs, 0, x, y, true);
    plat::headless::ScheduleClick(start_ + atMs + kPressMs, 0, x, y, false);
}

void GameFixture::Key(uint32_t atMs, int vk) {
    plat::headless::ScheduleKey(start_ + atMs, vk, true);
    plat::headless::ScheduleKey(start_ + atMs + kPressMs, vk, false);
}

uint32_t GameFixture::Elapsed() const { return clock_->Now() - start_; }

void GameFixture::Pass() {
    // Blocking effects advance the manual clock themselves; the audio catches up
    // with whatever time has gone. The music's fade first takes the step the
    // clock has come to: its thread would step on the steady clock, far behind.
    if (plat::AudioDevice* device = Device()) {
        if (CBgmStream* stream = g_pGameWnd->GetSoundMgr()->GetDSoundMgr()->GetBgmStream())
            stream->WaitForFadeStep(2000);
        // Counted in frames since a fixed time, so the fractions of a millisecond
        // never add up to more sound than time.
        const uint32_t now = clock_->Now();
        // A new rate counts from the time already rendered, so earlier milliseconds are not
        // rendered again at the new rate.
        if (device->OutputRate() != renderRate_) {
            renderRate_ = device->OutputRate();
            renderFrom_ = rendered_;
            renderedFrames_ = 0;
        }
        // At 22050 Hz and 10 ms a pass, 220 frames are due after the first pass and 441 after the
        // second, so the passes render 220 and then 221.
        const uint64_t due = uint64_t(now - renderFrom_) * renderRate_ / 1000;
        const uint32_t frames = uint32_t(due - renderedFrames_);
        if (frames > 0) {
            // Frames are interleaved stereo; only the even samples, the left side, are kept.
            std::vector<int16_t> out(size_t(frames) * 2);
            device->RenderFrames(out.data(), frames);
            for (uint32_t i = 0; i < frames; ++i) heard_.push_back(out[2 * size_t(i)]);
        }
        renderedFrames_ = due;
        rendered_ = now;
        if (CBgmStream* stream = g_pGameWnd->GetSoundMgr()->GetDSoundMgr()->GetBgmStream())
            stream->WaitForRefills(2000);
        if (CBgmStream* cdVoice = g_pGameWnd->GetCd() ? g_pGameWnd->GetCd()->GetVoice() : nullptr)
            cdVoice->WaitForRefills(2000);
    } else {
        // Time without a device adds nothing to heard_. The zero rate makes the next device start
        // a fresh count from here.
        rendered_ = clock_->Now();
        renderRate_ = 0;
    }
    if (CMoviePlayer* movie = g_pGameWnd ? g_pGameWnd->GetMovie() : nullptr) movie->WaitForDecoder(2000);
    plat::WindowSystem& ws = plat::WindowSystem::Get();
    ws.PumpBackend(true);
    plat::WindowSystem::Entry entry;
    while (ws.Take(&entry)) ws.Dispatch(entry);
    // Checked again because a dispatched message may have closed the window.
    if (g_pGameWnd) theApp.OnIdle(0);
}

void GameFixture::RunUntil(uint32_t atMs) {
    // The signed difference survives clock wraparound, and a time already past returns without a
    // pass.
    while (int32_t(start_ + atMs - clock_->Now()) > 0) {
        clock_->Advance(stepMs);
        Pass();
    }
}

bool GameFixture::RunUntil(const std::function<bool()>& done, uint32_t limitMs) {
    const uint32_t deadline = clock_->Now() + limitMs;
    while (!done()) {
        // The condition is evaluated once more on giving up, so a predicate with side effects runs
        // twice there.
        if (plat::TimeDiff(clock_->Now(), deadline) >= 0 || !g_pGameWnd) return done();
        clock_->Advance(stepMs);
        Pass();
    }
    return true;
}

const std::vector<uint32_t>& GameFixture::Frame() const { return plat::headless::LastFrame(); }

uint32_t GameFixture::Pixel(int x, int y) const {
    const std::vector<uint32_t>& f = Frame();
    // A negative coordinate wraps here, but the range test below comes before any read. Pixel
    // (433, 13) is index 13 * 640 + 433 = 8753; outside the frame the result is black.
    const size_t at = size_t(y) * kWidth + size_t(x);
    return x >= 0 && y >= 0 && x < kWidth && y < kHeight && at < f.size() ? f[at] & 0xFFFFFF : 0;
}

std::array<double, 3> GameFixture::MeanColour(int x, int y, int w, int h) const {
    std::array<double, 3> sum{};
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i) {
            const uint32_t p = Pixel(i, j);
            sum[0] += (p >> 16) & 0xFF, sum[1] += (p >> 8) & 0xFF, sum[2] += p & 0xFF;
        }
    // An empty rectangle divides by 1 and gives zeros.
    for (double& s : sum) s /= double(std::max(1, w * h));
    return sum;
}

uint32_t GameFixture::AudioRate() const {
    const plat::AudioDevice* device = Device();
    return device ? device->OutputRate() : 22050;
}

double GameFixture::ToneShare(double hz, uint32_t fromMs, uint32_t lengthMs) const {
    const uint32_t rate = AudioRate();
    // The 64-bit product matters in long runs: 22050 * 200000 ms already exceeds 32 bits. The
    // offsets assume heard_ has run at the current rate since the start.
    return soundgame::ToneShare(heard_, size_t(uint64_t(rate) * fromMs / 1000),
                                size_t(uint64_t(rate) * lengthMs / 1000), hz, rate);
}

double GameFixture::Rms(uint32_t fromMs, uint32_t lengthMs) const {
    const uint32_t rate = AudioRate();
    const size_t first = size_t(uint64_t(rate) * fromMs / 1000), n = size_t(uint64_t(rate) * lengthMs / 1000);
    double sum = 0;
    for (size_t i = first; i < first + n && i < heard_.size(); ++i) sum += double(heard_[i]) * heard_[i];
    // Dividing by the full window length counts samples beyond the end of heard_ as silence.
    return n ? std::sqrt(sum / double(n)) : 0;
}

bool GameFixture::IsChannelPlaying(int channel) const {
    CDSoundMgr* channels =
        g_pGameWnd && g_pGameWnd->GetSoundMgr() ? g_pGameWnd->GetSoundMgr()->GetDSoundMgr() : nullptr;
    return channels && channels->IsPlaying(channel);
}

CScriptVM& GameFixture::Vm() const {
    if (!g_pGameWnd || !g_pGameWnd->GetVm()) throw std::logic_error("the game is not running");
    return *g_pGameWnd->GetVm();
}

int32_t GameFixture::Variable(int index) const { return Vm().GetVariable(index); }
bool GameFixture::Flag(int index) const { return Vm().Flags().TestBit(index); }
int GameFixture::CurrentOp() const { return Vm().GetCurrentOp(); }

const std::vector<plat::headless::MessageBoxRecord>& GameFixture::MessageBoxes() const {
    return plat::headless::MessageBoxes();
}

std::string GameFixture::SaveFilePath() const { return game_ + "/" + CSystemDataFile::kFileName; }

std::vector<uint8_t> GameFixture::SaveFile() const {
    // A file that cannot be opened gives an empty vector.
    std::ifstream in(SaveFilePath(), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace e2e
