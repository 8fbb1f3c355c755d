// Writes the values the game keeps at exit. A registry key path "SOFTWARE\<product>"
// names the settings store's folder for <product>; the values themselves are opaque
// bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace plat {
class SettingsStore;
}

inline constexpr uint32_t REG_BINARY = 3;
inline constexpr uint32_t KEY_WRITE = 0x20006;
inline constexpr long ERROR_SUCCESS = 0;

class CRegKeyWriter {
public:
    CRegKeyWriter();
    ~CRegKeyWriter();
    CRegKeyWriter(const CRegKeyWriter&) = delete;
    CRegKeyWriter& operator=(const CRegKeyWriter&) = delete;

    // 0 when the key can be written to; an errno code otherwise.
    long Open(const char* subKey, uint32_t access = KEY_WRITE);
    void Close();
    bool IsOpen() const { return open; }
    // Opens the sub-key for this call when no key is open. 0 on success.
    long SetValue(const char* subKey, const char* name, uint32_t type, const void* data, uint32_t size);
    // The same, argument order of the wallpaper writer.
    long SetValueEx(const char* subKey, const char* name, const void* data, uint32_t size, uint32_t type);

    // The store folder a key path leads to ("SOFTWARE\" dropped; the rest nests).
    static std::string ProductOf(const char* subKey);

private:
    bool open = false;
    std::unique_ptr<plat::SettingsStore> key;
};
