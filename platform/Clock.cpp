/*
 * Answers the time either from the system's steady clock or from a hand-set counter, chosen on
 * each call by g_manualActive. ManualClock objects hold no time of their own: they share the one
 * global counter, and destroying one switches back to the steady clock.
 */
#include "platform/Clock.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace plat {
namespace {

std::atomic<bool> g_manualActive{false};
std::atomic<uint32_t> g_manualNow{0};

uint32_t SteadyMs() {
    using namespace std::chrono;
    // Fixed at the first call, so time counts from then, not from program start.
    static const auto start = steady_clock::now();
    // Start a little above zero so the first times of a run are never 0.
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now() - start).count()) + 1000u;
}

}  // namespace

uint32_t NowMs() { return g_manualActive.load(std::memory_order_acquire) ? g_manualNow.load() : SteadyMs(); }

void SleepMs(uint32_t ms) {
    if (g_manualActive.load(std::memory_order_acquire)) {
        g_manualNow.fetch_add(ms);
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

bool IsManualClockActive() { return g_manualActive.load(std::memory_order_acquire); }

ManualClock::ManualClock(uint32_t start) {
    g_manualNow.store(start);
    // Set after the start time, with release order: a thread that sees the flag through an acquire
    // load also sees that time.
    g_manualActive.store(true, std::memory_order_release);
}

ManualClock::~ManualClock() { g_manualActive.store(false, std::memory_order_release); }

uint32_t ManualClock::Now() const { return g_manualNow.load(); }
void ManualClock::Set(uint32_t ms) { g_manualNow.store(ms); }
void ManualClock::Advance(uint32_t ms) { g_manualNow.fetch_add(ms); }

}  // namespace plat
