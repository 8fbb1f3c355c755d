/*
 * Proposes numbered .bmp names for a folder and checks the names and times of files.
 * ProposeFileName scans the folder through ProposeNumber, then builds the path with
 * FormatShotFileName. Reading and writing names share the same clamped digit width, so a name
 * written here is recognised on the next scan. Nothing is created or reserved, so a proposed name
 * can be taken by the time it is used.
 */
#include "dialogs/ShotFiles.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <map>

#include "io/FileUtil.h"

namespace shot_files {

namespace {

constexpr char kExtension[] = ".bmp";
constexpr size_t kExtensionLength = sizeof kExtension - 1;

// Width of the number in a name: the clamped digits, one at least.
uint32_t NumberWidth(uint32_t digits, bool hexadecimal) {
    // With 0 digits the highest number is 0, which still needs one character in the name.
    const uint32_t d = ClampDigits(digits, hexadecimal);
    return d == 0 ? 1 : d;
}

int DigitValue(char c, bool hexadecimal) {
    if (c >= '0' && c <= '9') return c - '0';
    if (!hexadecimal) return -1;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;  // names compare without case
    return -1;
}

// The number of a name of the scheme (prefix and extension without case, the
// digits exactly as wide as the scheme writes them); none for another name.
std::optional<uint64_t> NumberOfName(const char* name, const std::string& prefix, uint32_t width,
                                     bool hexadecimal) {
    const size_t length = std::char_traits<char>::length(name);
    // The exact length keeps the indexing below inside the name. For prefix "cg" and width 3,
    // "CG012.BMP" gives 12, while "cg12.bmp" is turned away.
    if (length != prefix.size() + width + kExtensionLength) return std::nullopt;
    if (strncasecmp(name, prefix.c_str(), prefix.size()) != 0) return std::nullopt;
    if (strcasecmp(name + length - kExtensionLength, kExtension) != 0) return std::nullopt;
    uint64_t n = 0;
    for (uint32_t i = 0; i < width; ++i) {
        const int v = DigitValue(name[prefix.size() + i], hexadecimal);
        if (v < 0) return std::nullopt;
        n = n * (hexadecimal ? 16 : 10) + uint64_t(v);
    }
    return n;
}

// An empty folder stays empty; adding a slash would turn a relative path into one at the root.
std::string WithSlash(std::string folder) {
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

}  // namespace

uint32_t ClampDigits(uint32_t digits, bool hexadecimal) {
    const uint32_t most = hexadecimal ? kMaxHexDigits : kMaxDecimalDigits;
    return digits > most ? most : digits;
}

// Three decimal digits give 999, two hexadecimal ones 255, and none gives 0.
uint64_t MaxFileNumber(uint32_t digits, bool hexadecimal) {
    const uint32_t d = ClampDigits(digits, hexadecimal);
    uint64_t power = 1;
    for (uint32_t i = 0; i < d; ++i) power *= hexadecimal ? 16 : 10;
    return power - 1;
}

// `folder` is joined as it stands and must already end in '/' unless it is empty.
std::string FormatShotFileName(const std::string& folder, const std::string& prefix, uint32_t digits,
                               bool hexadecimal, uint64_t n) {
    static constexpr char kDigits[] = "0123456789abcdef";
    const uint32_t width = NumberWidth(digits, hexadecimal);
    const uint64_t base = hexadecimal ? 16 : 10;
    // Numbers past the highest wrap round: with three decimal digits 1000 becomes "000". The loop
    // fills from the right over zeros, so 47 becomes "047".
    uint64_t value = n % (MaxFileNumber(digits, hexadecimal) + 1);
    std::string number(width, '0');
    for (uint32_t i = width; i-- > 0 && value != 0; value /= base) number[i] = kDigits[value % base];
    return folder + prefix + number + kExtension;
}

Proposal ProposeNumber(const std::string& folder, const std::string& prefix, uint32_t digits,
                       bool hexadecimal) {
    const uint32_t width = NumberWidth(digits, hexadecimal);
    const uint64_t max = MaxFileNumber(digits, hexadecimal);
    // Number -> last-write time of the files of the scheme that are there.
    std::map<uint64_t, int64_t> taken;
    const std::string dirPath = WithSlash(folder);
    // A folder that cannot be opened counts as empty, and number 0 is proposed.
    if (DIR* dir = opendir(dirPath.empty() ? "." : dirPath.c_str())) {
        while (dirent* entry = readdir(dir)) {
            const auto n = NumberOfName(entry->d_name, prefix, width, hexadecimal);
            if (!n || *n > max) continue;
            const auto time = GetFileWriteTime(dirPath + entry->d_name);
            if (!time) continue;  // a folder, or gone meanwhile
            // Two names differing in case only: the older counts.
            auto [it, inserted] = taken.emplace(*n, *time);
            if (!inserted && *time < it->second) it->second = *time;
        }
        closedir(dir);
    }
    // The first free number lies at most one past the files found.
    uint64_t expected = 0;
    // The map is in ascending order, so the first mismatch is the lowest gap: 0, 1 and 3 give 2.
    for (const auto& [n, time] : taken) {
        if (n != expected) break;
        ++expected;
    }
    if (expected <= max) return Proposal{expected, false};
    // Every number is in use, so the file written longest ago is offered for replacement. On equal
    // times the lowest number wins.
    Proposal oldest{0, true};
    int64_t oldestTime = 0;
    bool first = true;
    for (const auto& [n, time] : taken) {
        if (first || time < oldestTime) {
            oldest.number = n;
            oldestTime = time;
            first = false;
        }
    }
    return oldest;
}

std::string ProposeFileName(const std::string& folder, const std::string& prefix, uint32_t digits,
                            bool hexadecimal) {
    const Proposal p = ProposeNumber(folder, prefix, digits, hexadecimal);
    return FormatShotFileName(WithSlash(folder), prefix, digits, hexadecimal, p.number);
}

bool IsPlainName(const std::string& cp932Name) {
    const char* p = cp932Name.c_str();
    const char* end = p + cp932Name.size();
    if (cp932Name.find("..") != std::string::npos) return false;
    while (p < end) {
        const auto c = static_cast<unsigned char>(*p);
        if (c < 0x20 || c == 0x7F || c == '/' || c == '\\') return false;
        // Steps over whole characters, because the second byte of a CP932 character can be 0x5C,
        // the code of a backslash. An empty name passes.
        p += CharLengthSjis(p);
    }
    return true;
}

// Nanoseconds since the epoch. stat follows symbolic links, so a link to a regular file counts as
// one.
std::optional<int64_t> GetFileWriteTime(const std::string& path) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    return int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
}

}  // namespace shot_files
