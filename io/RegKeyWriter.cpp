/*
 * Maps a registry-style key path to a settings store and writes values into it. SetValue uses the
 * key held open by Open, or opens and closes one for the single call; SetValueEx only reorders the
 * arguments.
 */
#include "io/RegKeyWriter.h"

#include <cerrno>
#include <cstring>

#include "platform/SettingsStore.h"

CRegKeyWriter::CRegKeyWriter() = default;
CRegKeyWriter::~CRegKeyWriter() { Close(); }

std::string CRegKeyWriter::ProductOf(const char* subKey) {
    std::string path = subKey ? subKey : "";
    static const char kSoftware[] = "SOFTWARE\\";
    // "SOFTWARE\Foo\" becomes "Foo"; the prefix is matched with case.
    if (path.compare(0, sizeof kSoftware - 1, kSoftware) == 0) path.erase(0, sizeof kSoftware - 1);
    while (!path.empty() && (path.back() == '\\' || path.back() == '/')) path.pop_back();
    return path;
}

long CRegKeyWriter::Open(const char* subKey, uint32_t) {
    // The old key goes first, so a failed Open leaves no key open.
    Close();
    auto store = std::make_unique<plat::SettingsStore>(ProductOf(subKey));
    if (store->Folder().empty()) return ENOENT;
    key = std::move(store);
    open = true;
    return ERROR_SUCCESS;
}

void CRegKeyWriter::Close() {
    key.reset();
    open = false;
}

long CRegKeyWriter::SetValue(const char* subKey, const char* name, uint32_t, const void* data,
                             uint32_t size) {
    bool openedHere = false;
    // While a key is open, subKey is ignored and the value goes to that key.
    if (!open) {
        long result = Open(subKey, KEY_WRITE);
        if (result != ERROR_SUCCESS) return result;
        openedHere = true;
    }
    long result = key->SetBinary(name ? name : "", data, size);
    if (openedHere) Close();
    return result;
}

long CRegKeyWriter::SetValueEx(const char* subKey, const char* name, const void* data, uint32_t size,
                               uint32_t type) {
    return SetValue(subKey, name, type, data, size);
}
