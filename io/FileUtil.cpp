/*
 * Builds the game folder path, counts files by wildcard pattern, tests for one name, creates
 * nested folders and measures CP932 characters. The game folder is the one piece of shared state:
 * SetGameDirectory stores it and GetExeDirectory falls back to the demo folder while it is empty,
 * so the choice must come before a path is built from it. FileExists rests on CountFiles, which
 * scans a single folder without descending and tests names through MatchPattern and the recursive
 * MatchName.
 */
#include "io/FileUtil.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>

namespace {

// Built on first use, so a call made during the start-up of another static object still finds a
// constructed string.
std::string& ChosenGameDirectory() {
    static std::string chosen;
    return chosen;
}

std::string WithSlash(std::string path) {
    if (path.empty() || path.back() != '/') path += '/';
    return path;
}

std::string ExecutableFolder() {
    char buffer[4096];
    // readlink writes no terminating zero, so the string is built from the returned length.
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return "./";
    std::string path(buffer, static_cast<size_t>(n));
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

// '*' any run, '?' one character, compared without case.
bool MatchName(const char* pattern, const char* name) {
    if (*pattern == '\0') return *name == '\0';
    if (*pattern == '*') {
        // The star is tried against each suffix of the name, the empty one included, so "a*"
        // accepts "a".
        for (const char* rest = name;; ++rest) {
            if (MatchName(pattern + 1, rest)) return true;
            if (*rest == '\0') return false;
        }
    }
    if (*name == '\0') return false;
    if (*pattern != '?' &&
        std::tolower(static_cast<unsigned char>(*pattern)) != std::tolower(static_cast<unsigned char>(*name)))
        return false;
    return MatchName(pattern + 1, name + 1);
}

// For "*.*" and "README" the first match fails for want of a dot; dropping ".*" leaves "*", which
// accepts the name.
bool MatchPattern(const std::string& pattern, const char* name) {
    if (MatchName(pattern.c_str(), name)) return true;
    // A trailing ".*" also takes a name with no extension at all.
    if (pattern.size() >= 2 && pattern.compare(pattern.size() - 2, 2, ".*") == 0 &&
        std::strchr(name, '.') == nullptr)
        return MatchName(pattern.substr(0, pattern.size() - 2).c_str(), name);
    return false;
}

}  // namespace

std::string GetExeDirectory() {
    const std::string& chosen = ChosenGameDirectory();
    if (!chosen.empty()) return chosen;
    return ExecutableFolder() + "demo-game/";
}

std::string GetExeBaseName() { return "taleloom"; }

void SetGameDirectory(const std::string& path) {
    ChosenGameDirectory() = path.empty() ? path : WithSlash(path);
}

int CountFiles(const char* pattern) {
    if (pattern == nullptr || *pattern == '\0') return 0;
    std::string full(pattern);
    size_t slash = full.rfind('/');
    // The slash stays on the folder, so "/x*" scans "/" and not an empty path.
    std::string folder = slash == std::string::npos ? std::string(".") : full.substr(0, slash + 1);
    std::string namePattern = slash == std::string::npos ? full : full.substr(slash + 1);
    if (namePattern.empty()) return 0;
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return 0;
    int count = 0;
    while (dirent* entry = readdir(dir)) {
        if (!MatchPattern(namePattern, entry->d_name)) continue;
        struct stat info;
        std::string path = WithSlash(folder) + entry->d_name;
        if (stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode)) ++count;
    }
    closedir(dir);
    return count;
}

bool FileExists(const char* pattern) { return CountFiles(pattern) > 0; }

bool EntryExists(const std::string& folder, const char* name) {
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (dir == nullptr) return false;
    bool found = false;
    while (dirent* entry = readdir(dir)) {
        if (strcasecmp(entry->d_name, name) == 0) {
            found = true;
            break;
        }
    }
    closedir(dir);
    return found;
}

plat::BOOL CreateDirectoryPath(const char* path) {
    if (path == nullptr) return plat::FALSE;
    std::string full(path);
    for (size_t i = 1; i <= full.size(); ++i) {
        // "a/b" makes "a" at i = 1 and "a/b" at i = 3; a prefix ending in '/', from a doubled or
        // final slash, is skipped.
        if (i < full.size() && full[i] != '/') continue;
        std::string prefix = full.substr(0, i);
        if (prefix.empty() || prefix.back() == '/') continue;
        if (mkdir(prefix.c_str(), 0755) != 0 && errno != EEXIST) return plat::FALSE;
    }
    return plat::TRUE;
}

void ZeroBytes(void* p, size_t n) {
    if (n != 0) std::memset(p, 0, n);
}

int CharLengthSjis(const char* p) {
    auto lead = static_cast<unsigned char>(p[0]);
    bool isLead = (lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC);
    if (!isLead) return 1;
    // A lead byte is not zero, so p[1] is at worst the terminator, which is no trail byte: a cut
    // character counts as 1 and a walk cannot step over the end.
    auto trail = static_cast<unsigned char>(p[1]);
    bool isTrail = (trail >= 0x40 && trail <= 0x7E) || (trail >= 0x80 && trail <= 0xFC);
    return isTrail ? 2 : 1;
}
