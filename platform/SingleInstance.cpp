/*
 * Lets one process per title hold a file lock and lets later ones ask it to show its window.
 * Acquire takes the lock without waiting; the winner starts a thread that serves a Unix socket,
 * and a loser sends its request there and reports kAlreadyRunning. The lock alone decides who is
 * first, so the socket may fail without changing the result. Release stops the thread, then
 * removes the socket and last gives up the lock.
 */
#include "platform/SingleInstance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/App.h"
#include "platform/Clock.h"
#include "platform/TextCodec.h"
#include "platform/Types.h"

namespace plat {
namespace {

constexpr char kRequest[] = "raise";
constexpr size_t kMaxNameBytes = 48;

// A folder we own alone: made with mode 0700 when missing, refused when it is a
// link, someone else's, or open to others (the temp folder is shared).
bool PrivateFolder(const std::string& path) {
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return false;
    // 077 covers the group and other bits: 0700 passes, 0750 leaves 050 and is refused.
    return S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & 077) == 0;
}

bool FillAddress(const std::string& path, sockaddr_un* addr) {
    std::memset(addr, 0, sizeof *addr);
    addr->sun_family = AF_UNIX;
    // The closing zero must fit as well, so a path that fills sun_path exactly is refused.
    if (path.size() >= sizeof addr->sun_path) return false;
    std::memcpy(addr->sun_path, path.c_str(), path.size() + 1);
    return true;
}

}  // namespace

struct SingleInstance::Listener {
    std::thread thread;
};

std::string SingleInstance::FileNameOf(std::string_view titleCp932) {
    const std::string utf8 = Cp932ToUtf8(titleCp932);
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        // The length comes from the lead byte; a stray byte counts as one and becomes '_' below.
        size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        if (i + len > utf8.size()) len = 1;
        if (out.size() + len > kMaxNameBytes) break;  // never cut a character in half
        if (len == 1) {
            // "My Game!" gives "My_Game_"; a leading dot is replaced too.
            const bool safe = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                              c == '-' || c == '_' || (c == '.' && !out.empty());
            out += safe ? char(c) : '_';
        } else {
            out.append(utf8, i, len);
        }
        i += len;
    }
    if (out.empty()) out.push_back('_');
    return out;
}

std::string SingleInstance::Folder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/') {
        struct stat st;
        if (stat(runtime, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid()) return runtime;
    }
    const char* tmp = std::getenv("TMPDIR");
    std::string base = tmp && tmp[0] == '/' ? tmp : "/tmp";
    const std::string folder = base + "/taleloom-" + std::to_string(getuid());
    return PrivateFolder(folder) ? folder : std::string();
}

// Defined here because unique_ptr needs the complete Listener.
SingleInstance::SingleInstance() = default;
SingleInstance::~SingleInstance() { Release(); }

SingleInstance::Result SingleInstance::Acquire(std::string_view titleCp932) {
    Release();
    const std::string folder = Folder();
    if (folder.empty()) return Result::kError;
    const std::string base = folder + "/taleloom-" + FileNameOf(titleCp932);
    lockPath_ = base + ".lock";
    socketPath_ = base + ".sock";
    // O_CLOEXEC matters: a child that inherited the descriptor would keep the flock after this
    // process ended.
    const int fd = open(lockPath_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return Result::kError;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        close(fd);
        if (err != EWOULDBLOCK) return Result::kError;
        // The holder may be starting and not listen yet: try for about a second.
        for (int attempt = 0; attempt < 20; ++attempt) {
            if (SendRaise(socketPath_)) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        // Given even when no request got through, since the lock is taken either way.
        return Result::kAlreadyRunning;
    }
    lockFd_ = fd;
    // Running without the raise channel is still one instance.
    StartListening();
    return Result::kFirst;
}

bool SingleInstance::StartListening() {
    sockaddr_un addr;
    if (!FillAddress(socketPath_, &addr)) return false;
    // We hold the lock, so whatever socket is there was left by a dead holder.
    unlink(socketPath_.c_str());
    listenFd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) return false;
    if (bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(listenFd_, 4) != 0 ||
        pipe2(wakePipe_, O_CLOEXEC) != 0) {
        close(listenFd_);
        listenFd_ = -1;
        return false;
    }
    chmod(socketPath_.c_str(), 0600);
    listener_ = std::make_unique<Listener>();
    // Started last, since the thread reads listenFd_ and wakePipe_ without a lock.
    listener_->thread = std::thread([this] { Listen(); });
    return true;
}

void SingleInstance::Listen() {
    for (;;) {
        pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakePipe_[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // Tested first, so Release wins over a waiting request.
        if (fds[1].revents) return;
        if (!(fds[0].revents & POLLIN)) continue;
        const int client = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        // Only our own user may ask, and only for this one thing.
        ucred cred{};
        socklen_t len = sizeof cred;
        bool ok = getsockopt(client, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == getuid();
        char buf[16];
        size_t got = 0;
        // Ends when the sender closes or a read fails, after 500 ms of silence, or with 16 bytes,
        // which can match neither accepted text.
        while (ok && got < sizeof buf) {
            pollfd p{client, POLLIN, 0};
            if (poll(&p, 1, 500) <= 0) break;
            const ssize_t n = read(client, buf + got, sizeof buf - got);
            if (n <= 0) break;
            got += size_t(n);
        }
        close(client);
        const std::string_view text(buf, got);
        if (ok && (text == kRequest || text == std::string_view("raise\n"))) {
            // With no application or no main window the request is dropped.
            if (App* app = App::Current(); app && app->GetMainWindow()) {
                app->GetMainWindow()->PostMessage(WM_PLAT_RAISE);
            }
        }
    }
}

bool SingleInstance::SendRaise(const std::string& socketPath) {
    sockaddr_un addr;
    if (!FillAddress(socketPath, &addr)) return false;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    // Five bytes, without the closing zero. MSG_NOSIGNAL turns a vanished reader into an error
    // instead of a SIGPIPE. True means sent, not acted on.
    if (ok) ok = send(fd, kRequest, sizeof kRequest - 1, MSG_NOSIGNAL) == ssize_t(sizeof kRequest - 1);
    close(fd);
    return ok;
}

// Each handle is reset as it goes, so a second call, or one with nothing held, does nothing.
void SingleInstance::Release() {
    if (listener_) {
        const char b = 1;
        (void)!write(wakePipe_[1], &b, 1);
        // The thread must be gone before the descriptors it polls are closed, or their numbers
        // could be reused under it.
        listener_->thread.join();
        listener_.reset();
    }
    for (int& fd : wakePipe_) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
    // listenFd_ is set only in the lock holder, so a copy that lost does not delete the holder's
    // socket. This comes while the lock is still held; later it could remove the socket of the
    // next holder.
    if (listenFd_ >= 0) {
        close(listenFd_);
        listenFd_ = -1;
        unlink(socketPath_.c_str());
    }
    if (lockFd_ >= 0) {
        close(lockFd_);  // drops the flock; the file stays for the next holder
        lockFd_ = -1;
    }
}

}  // namespace plat
