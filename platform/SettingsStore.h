// The store of the values the game writes at exit (the registry's stand-in): one
// file per value under $XDG_CONFIG_HOME/taleloom/<product>/ (~/.config when the
// variable is unset or not absolute). The product is a folder name; "A\B" or "A/B"
// nest. Empty: the values lie directly in taleloom/.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

class SettingsStore {
public:
    explicit SettingsStore(std::string_view product);

    // The folder of the values; empty when no folder can be named (no HOME, or a
    // product with "." or ".." parts).
    const std::string& Folder() const { return folder_; }

    // Writes a binary value, creating the folders; replaced as a whole (a crash never
    // leaves half a value). 0 on success, else an errno code (EINVAL for a value name
    // that is empty or holds '/', '\' or is "." or ".."). Callers may ignore it.
    int SetBinary(std::string_view name, const void* data, size_t size);
    // Reads a value back (at most 64 KiB); nothing when missing or unreadable.
    std::optional<std::vector<uint8_t>> GetBinary(std::string_view name) const;

    // $XDG_CONFIG_HOME/taleloom or its fall-back; empty when neither can be found.
    static std::string BaseFolder();

private:
    std::string PathOf(std::string_view name) const;
    std::string folder_;
};

}  // namespace plat
