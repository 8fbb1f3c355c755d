/*
 * Looks up one value in an INI file, reading the file afresh on each call, so edits show at once
 * and nothing is cached. ReadFile loads the bytes, Lookup scans them line by line, and the string
 * form falls back to the default when either yields nothing. The buffer form wraps the string form
 * and truncates.
 */
#include "platform/Ini.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <optional>

namespace plat {
namespace {

// An INI file is a handful of lines; more than this is not one.
constexpr size_t kMaxIniSize = 1 << 20;

std::string_view Trim(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = char(x - 32);
        if (y >= 'a' && y <= 'z') y = char(y - 32);
        if (x != y) return false;
    }
    return true;
}

std::optional<std::string> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string data;
    char buf[4096];
    // The last block usually comes up short and fails the read, so gcount keeps its bytes from
    // being lost.
    while (in.read(buf, sizeof buf) || in.gcount() > 0) {
        data.append(buf, size_t(in.gcount()));
        if (data.size() > kMaxIniSize) {
            data.resize(kMaxIniSize);
            break;
        }
    }
    return data;
}

// The first matching key wins, and a section that appears twice is searched in both places. "key="
// gives an empty string, not nullopt, so the default is not used.
std::optional<std::string> Lookup(std::string_view text, std::string_view section, std::string_view key) {
    bool inSection = false;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = Trim(text.substr(pos, end - pos));
        pos = end + 1;
        if (line.empty() || line.front() == ';') continue;
        if (line.front() == '[') {
            const size_t close = line.find(']');
            // A header without ']' is skipped and leaves the current section in force.
            if (close == std::string_view::npos) continue;
            inSection = EqualNoCase(Trim(line.substr(1, close - 1)), Trim(section));
            continue;
        }
        if (!inSection) continue;
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        if (!EqualNoCase(Trim(line.substr(0, eq)), Trim(key))) continue;
        std::string_view value = Trim(line.substr(eq + 1));
        // The size test keeps a lone quote from pairing with itself, which would wrap size() - 2.
        // Blanks inside the quotes survive, as trimming came first.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        return std::string(value);
    }
    return std::nullopt;
}

}  // namespace

std::string GetPrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view defaultValue, const std::string& path) {
    if (auto text = ReadFile(path)) {
        if (auto value = Lookup(*text, section, key)) return *value;
    }
    return std::string(defaultValue);
}

uint32_t GetPrivateProfileString(std::string_view section, std::string_view key,
                                 std::string_view defaultValue, char* buffer, uint32_t size,
                                 const std::string& path) {
    if (!buffer || size == 0) return 0;
    const std::string value = GetPrivateProfileString(section, key, defaultValue, path);
    // Leaves room for the zero: "window" with size 4 copies "win" and returns 3.
    const size_t n = std::min<size_t>(value.size(), size - 1);
    std::memcpy(buffer, value.data(), n);
    buffer[n] = '\0';
    return uint32_t(n);
}

}  // namespace plat
