// Termination signals while the application runs. SIGINT and SIGTERM each post
// WM_QUIT, in either backend, so the run ends in order (ExitInstance still writes
// the settings and the save file) from wherever the loop is: an idle wait, a click
// wait, a modal loop, a message box before the game window exists.
//
// The handler does the one thing that is safe in it: it writes a byte to a pipe.
// A watcher thread reads the pipe and posts WM_QUIT; posting from another thread
// wakes the loop's wait through the backend's own wake-up (an SDL user event, the
// headless condition variable). So a signal is never lost, whether it arrives
// just before the loop starts to wait or on another of our threads.
//
// Outside App::Run the signals keep whatever action they had (a test program
// still ends on Ctrl+C). SDL is told to install no handlers of its own.
#pragma once

#include <cstdint>

namespace plat {

// Installs the handlers for its lifetime; App::Run holds one for the whole run.
// Nested holders share one installation; the last to go puts the previous
// actions back.
class TerminationSignals {
public:
    TerminationSignals();
    ~TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;
};

// How many termination signals have been turned into WM_QUIT so far.
uint64_t TerminationSignalsPosted();

}  // namespace plat
