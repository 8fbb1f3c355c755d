// Builds the archives the packed-file reader takes: the sized form ("TL2MPX10",
// directory sorted by case-insensitive name as its lookup needs) or the headerless
// form (directory in the given order, ended by its terminating entry). Used by the
// tlpack command and by tests to make fixtures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tlpack {

enum class ArchiveForm { kSized, kHeaderless };

struct PackEntry {
    std::string name;  // at most 12 bytes, stored as given
    std::vector<uint8_t> data;
};

// The lookup's order: byte by byte after ASCII lower-casing, a shorter name first.
int CompareNames(const std::string& a, const std::string& b);

// The archive's bytes; false (with a reason) for a name longer than 12 bytes, an
// empty or duplicate name (case-insensitively), an empty file in the headerless
// form (its sizes are offset differences, which must grow), or a size the form
// cannot hold.
bool BuildArchive(std::vector<PackEntry> entries, ArchiveForm form, std::vector<uint8_t>& out,
                  std::string& error);

// Every regular file directly inside the folder, in sorted order.
bool ReadFolder(const std::string& folder, std::vector<PackEntry>& entries, std::string& error);
// Each file under its own base name.
bool ReadFiles(const std::vector<std::string>& paths, std::vector<PackEntry>& entries, std::string& error);

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error);

}  // namespace tlpack
