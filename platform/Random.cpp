#include "platform/Random.h"

#include <atomic>

namespace plat {
namespace {
// Only the user-interface thread draws numbers; atomic keeps a stray reader defined.
std::atomic<uint32_t> g_state{1};
}  // namespace

void SeedRandom(uint32_t seed) { g_state.store(seed, std::memory_order_relaxed); }

int Random() {
    uint32_t s = g_state.load(std::memory_order_relaxed) * 214013u + 2531011u;
    g_state.store(s, std::memory_order_relaxed);
    return static_cast<int>((s >> 16) & 0x7FFF);
}

}  // namespace plat
