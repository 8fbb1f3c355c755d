#include "platform/Signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <thread>

#include "platform/WindowSystem.h"

namespace plat {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM};

// Written by the handler, read by the watcher. Made once, never closed: a handler
// may run at any moment, also while the program ends.
int g_pipe[2] = {-1, -1};
std::once_flag g_started;
std::mutex g_installMutex;
int g_depth = 0;  // under g_installMutex
struct sigaction g_previous[2];
std::atomic<bool> g_installed{false};
std::atomic<uint64_t> g_posted{0};

extern "C" void OnTerminationSignal(int sig) {
    const int saved = errno;
    const char byte = static_cast<char>(sig);
    // A full pipe already holds a wake-up; nothing is lost by dropping this one.
    [[maybe_unused]] const ssize_t n = write(g_pipe[1], &byte, 1);
    errno = saved;
}

void Watch() {
    for (;;) {
        char bytes[64];
        const ssize_t n = read(g_pipe[0], bytes, sizeof bytes);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        // Under the installation lock: once the last holder has gone, no post is
        // under way (the window system may be torn down after the run).
        std::lock_guard lock(g_installMutex);
        if (!g_installed.load()) continue;  // a late byte from a run that has ended
        for (ssize_t i = 0; i < n; ++i) {
            WindowSystem::Get().PostQuit(0);
            g_posted.fetch_add(1);
        }
    }
}

bool StartWatcher() {
    std::call_once(g_started, [] {
        if (pipe2(g_pipe, O_CLOEXEC) != 0) {
            g_pipe[0] = g_pipe[1] = -1;
            return;
        }
        // The handler must never block.
        fcntl(g_pipe[1], F_SETFL, fcntl(g_pipe[1], F_GETFL) | O_NONBLOCK);
        std::thread(Watch).detach();
    });
    return g_pipe[1] >= 0;
}

}  // namespace

TerminationSignals::TerminationSignals() {
    std::lock_guard lock(g_installMutex);
    if (g_depth++ > 0 || !StartWatcher()) return;
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    g_installed.store(true);
    for (size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &action, &g_previous[i]);
}

TerminationSignals::~TerminationSignals() {
    std::lock_guard lock(g_installMutex);
    if (--g_depth > 0 || !g_installed.load()) return;
    for (size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &g_previous[i], nullptr);
    g_installed.store(false);
}

uint64_t TerminationSignalsPosted() { return g_posted.load(); }

}  // namespace plat
