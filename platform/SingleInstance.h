// One running copy per title. The first copy holds an flock on
// <dir>/taleloom-<title>.lock and listens on the Unix socket
// <dir>/taleloom-<title>.sock; <dir> is $XDG_RUNTIME_DIR, else a private folder
// taleloom-<uid> in the temp folder. A later copy finds the lock taken, sends the
// one request the socket accepts ("raise"), and should then exit. The first copy
// answers the request by posting WM_PLAT_RAISE to the application's main window.
// A lock or socket left by a dead process never blocks start-up: the kernel drops
// the flock with its holder, and the socket is made anew by the new holder.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace plat {

class SingleInstance {
public:
    enum class Result {
        kFirst,           // this is the running copy now
        kAlreadyRunning,  // another copy holds the lock (it was asked to raise its window)
        kError,           // no lock could be made; the caller may run anyway
    };

    SingleInstance();
    ~SingleInstance();  // releases the lock and removes the socket
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // title: the window title in CP932, made into a file name.
    Result Acquire(std::string_view titleCp932);
    void Release();
    bool IsHeld() const { return lockFd_ >= 0; }

    // The file-name form of a title (UTF-8, '/' and control characters replaced,
    // at most 48 bytes).
    static std::string FileNameOf(std::string_view titleCp932);
    // The folder of the lock and socket; empty when none is usable.
    static std::string Folder();
    const std::string& LockPath() const { return lockPath_; }
    const std::string& SocketPath() const { return socketPath_; }

private:
    bool StartListening();
    void Listen();
    static bool SendRaise(const std::string& socketPath);

    int lockFd_ = -1;
    int listenFd_ = -1;
    int wakePipe_[2] = {-1, -1};
    std::string lockPath_;
    std::string socketPath_;
    struct Listener;
    std::unique_ptr<Listener> listener_;
};

}  // namespace plat
