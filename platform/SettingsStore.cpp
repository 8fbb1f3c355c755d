/*
 * Stores each value as a file in a per-user folder. The constructor works out that folder once
 * from the environment and the product name; an empty folder_ marks a store that cannot be used,
 * and reading and writing test it first. A write fills a temporary file beside the target and then
 * renames it over the old value, so a failed write leaves the old one as it was.
 */
#include "platform/SettingsStore.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace plat {
namespace {

constexpr size_t kMaxValueSize = 64 * 1024;

// A backslash is refused too, as it parts folders in product names, and a zero byte because it
// would cut the path short at c_str().
bool ValidComponent(std::string_view c) {
    return !c.empty() && c != "." && c != ".." && c.find('/') == std::string_view::npos &&
           c.find('\\') == std::string_view::npos && c.find('\0') == std::string_view::npos;
}

// Creates every folder of an absolute path that does not exist yet.
int MakeFolders(const std::string& path) {
    // Starts at 1 so that the root is not made. For "/a/b" the prefixes are "/a" at i = 2 and
    // "/a/b" at i = 4, where the end of the string counts as a separator.
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != '/') continue;
        const std::string prefix = path.substr(0, i);
        if (mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return errno;
    }
    // EEXIST also comes back for a plain file, so the last part is checked to be a folder.
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return errno;
    return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

}  // namespace

std::string SettingsStore::BaseFolder() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // The XDG rules ignore a relative path.
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/taleloom";
    const char* home = std::getenv("HOME");
    std::string h = home && home[0] == '/' ? home : "";
    if (h.empty()) {
        if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/') h = pw->pw_dir;
    }
    if (h.empty()) return {};
    return h + "/.config/taleloom";
}

SettingsStore::SettingsStore(std::string_view product) {
    std::string folder = BaseFolder();
    if (folder.empty()) return;
    size_t start = 0;
    while (start <= product.size() && !product.empty()) {
        size_t end = product.find_first_of("\\/", start);
        if (end == std::string_view::npos) end = product.size();
        const std::string_view part = product.substr(start, end - start);
        // "A\\B" and a trailing separator leave empty parts; they add nothing.
        if (!part.empty()) {
            // Leaves folder_ empty, so later writes give ENOENT and reads give nothing.
            if (!ValidComponent(part)) return;
            folder += '/';
            folder += part;
        }
        start = end + 1;
    }
    folder_ = folder;
}

std::string SettingsStore::PathOf(std::string_view name) const { return folder_ + "/" + std::string(name); }

int SettingsStore::SetBinary(std::string_view name, const void* data, size_t size) {
    if (folder_.empty()) return ENOENT;
    // The validity test runs first because front() needs a non-empty name.
    if (!ValidComponent(name) || name.front() == '.') return EINVAL;
    if (int err = MakeFolders(folder_)) return err;
    const std::string path = PathOf(name);
    const std::string temp = path + ".new";
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return errno;
    const auto* p = static_cast<const uint8_t*>(data);
    size_t left = size;
    while (left > 0) {
        const ssize_t n = write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int err = errno;
            close(fd);
            unlink(temp.c_str());
            return err;
        }
        p += n;
        left -= size_t(n);
    }
    if (fsync(fd) != 0 || close(fd) != 0) {
        const int err = errno;
        unlink(temp.c_str());
        return err;
    }
    if (rename(temp.c_str(), path.c_str()) != 0) {
        const int err = errno;
        unlink(temp.c_str());
        return err;
    }
    return 0;
}

std::optional<std::vector<uint8_t>> SettingsStore::GetBinary(std::string_view name) const {
    if (folder_.empty() || !ValidComponent(name)) return std::nullopt;
    const int fd = open(PathOf(name).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::vector<uint8_t> out;
    uint8_t buf[4096];
    for (;;) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) break;
        // Tested before the append: exactly 64 KiB passes, one byte more refuses the whole value
        // instead of cutting it.
        if (n < 0 || out.size() + size_t(n) > kMaxValueSize) {
            close(fd);
            return std::nullopt;
        }
        out.insert(out.end(), buf, buf + n);
    }
    close(fd);
    return out;
}

}  // namespace plat
