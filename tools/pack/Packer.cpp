/*
 * Packs named blocks of bytes into one archive: a directory, then the files' data in directory
 * order without gaps. ReadFolder or ReadFiles gathers the entries, BuildArchive checks them and
 * lays them out in memory, and WriteFile stores the result. CompareNames decides both the sorting
 * and what counts as a duplicate, so the two follow the same case rule. Failures return false with
 * a reason in `error`, and BuildArchive then leaves its output untouched.
 */
#include "tools/pack/Packer.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace tlpack {
namespace {

constexpr size_t kNameBytes = 12;
constexpr uint64_t kMaxArchiveBytes = UINT32_MAX;  // offsets and sizes are u32
// The headerless directory size is a u16 and includes the terminating entry.
constexpr size_t kMaxHeaderlessEntries = 0xFFFF / 16 - 1;

// Changes ASCII letters alone, so the order doesn't depend on the locale.
unsigned char Lower(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; }

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int k = 0; k < 4; ++k) out.push_back(uint8_t(v >> (8 * k)));
}

// Pads with zeros to 12 bytes. A name of exactly 12 gets no terminator, and BuildArchive refuses
// longer ones before they get here.
void PutName(std::vector<uint8_t>& out, const std::string& name) {
    for (size_t k = 0; k < kNameBytes; ++k) out.push_back(k < name.size() ? uint8_t(name[k]) : 0);
}

}  // namespace

// Only the sign of the result has meaning. Length decides just when one name is a prefix of the
// other: "ab" comes before "ABC".
int CompareNames(const std::string& a, const std::string& b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t k = 0; k < n; ++k) {
        int d = int(Lower(static_cast<unsigned char>(a[k]))) - int(Lower(static_cast<unsigned char>(b[k])));
        if (d != 0) return d;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

bool BuildArchive(std::vector<PackEntry> entries, ArchiveForm form, std::vector<uint8_t>& out,
                  std::string& error) {
    for (const PackEntry& e : entries) {
        if (e.name.empty() || e.name.size() > kNameBytes || e.name.find('\0') != std::string::npos) {
            error = "name \"" + e.name + "\" is not 1 to 12 bytes";
            return false;
        }
    }
    if (form == ArchiveForm::kSized) {
        std::stable_sort(entries.begin(), entries.end(), [](const PackEntry& a, const PackEntry& b) {
            return CompareNames(a.name, b.name) < 0;
        });
    }
    // Compares every pair, because the headerless form keeps the caller's order and equal names
    // need not be neighbours.
    for (size_t i = 0; i < entries.size(); ++i) {
        for (size_t j = i + 1; j < entries.size(); ++j) {
            if (CompareNames(entries[i].name, entries[j].name) == 0) {
                error = "duplicate name \"" + entries[j].name + "\"";
                return false;
            }
        }
    }
    if (form == ArchiveForm::kHeaderless) {
        for (const PackEntry& e : entries) {
            if (e.data.empty()) {
                error = "\"" + e.name + "\" is empty: the headerless form has no empty entries";
                return false;
            }
        }
    }
    // The directory size, 16 * (n + 1), must fit 16 bits: 4094 files give 65520, one more would
    // give 65536.
    if (form == ArchiveForm::kHeaderless && entries.size() > kMaxHeaderlessEntries) {
        error = "a headerless archive holds at most " + std::to_string(kMaxHeaderlessEntries) + " files";
        return false;
    }
    // A sized entry is a 12-byte name, an offset and a size; a headerless one has no size. Two
    // files take 32 + 40 = 72 bytes or 2 + 48 = 50, which is also where the first file's data
    // starts.
    const uint64_t directoryBytes = form == ArchiveForm::kSized ? 32 + 20 * uint64_t(entries.size())
                                                                : 2 + 16 * (uint64_t(entries.size()) + 1);
    // Summed in 64 bits so that the limit check can't wrap; once it passes, the 32-bit offsets
    // below lose nothing.
    uint64_t total = directoryBytes;
    for (const PackEntry& e : entries) total += e.data.size();
    if (total > kMaxArchiveBytes) {
        error = "archive would exceed 4 GiB";
        return false;
    }

    out.clear();
    out.reserve(static_cast<size_t>(total));
    uint32_t offset = static_cast<uint32_t>(directoryBytes);
    if (form == ArchiveForm::kSized) {
        const char magic[8] = {'T', 'L', '2', 'M', 'P', 'X', '1', '0'};
        out.insert(out.end(), magic, magic + 8);
        PutU32(out, static_cast<uint32_t>(entries.size()));
        // Magic and count fill 12 bytes; zeros complete the 32-byte header.
        out.resize(32, 0);
        for (const PackEntry& e : entries) {
            PutName(out, e.name);
            PutU32(out, offset);
            PutU32(out, static_cast<uint32_t>(e.data.size()));
            offset += static_cast<uint32_t>(e.data.size());
        }
    } else {
        uint16_t t = static_cast<uint16_t>(16 * (entries.size() + 1));
        out.push_back(uint8_t(t));
        out.push_back(uint8_t(t >> 8));
        for (const PackEntry& e : entries) {
            PutName(out, e.name);
            PutU32(out, offset);
            offset += static_cast<uint32_t>(e.data.size());
        }
        PutName(out, "");  // the terminator: where the last file ends
        PutU32(out, offset);
    }
    for (const PackEntry& e : entries) out.insert(out.end(), e.data.begin(), e.data.end());
    return true;
}

static bool ReadWhole(const std::filesystem::path& path, std::vector<uint8_t>& data, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path.string();
        return false;
    }
    data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

bool ReadFolder(const std::string& folder, std::vector<PackEntry>& entries, std::string& error) {
    std::error_code ec;
    std::vector<std::filesystem::path> files;
    // If the folder can't be opened, the iterator starts at its end, so the loop is skipped and ec
    // is reported after it.
    for (const auto& item : std::filesystem::directory_iterator(folder, ec)) {
        if (item.is_regular_file()) files.push_back(item.path());
    }
    if (ec) {
        error = "cannot list " + folder + ": " + ec.message();
        return false;
    }
    // The file system lists files in no fixed order. Names that differ only in case fall back to
    // exact byte order, which keeps the result repeatable.
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) {
        int order = CompareNames(a.filename().string(), b.filename().string());
        return order != 0 ? order < 0 : a.filename().string() < b.filename().string();
    });
    entries.clear();
    for (const auto& path : files) {
        PackEntry e;
        e.name = path.filename().string();
        if (!ReadWhole(path, e.data, error)) return false;
        entries.push_back(std::move(e));
    }
    return true;
}

bool ReadFiles(const std::vector<std::string>& paths, std::vector<PackEntry>& entries, std::string& error) {
    entries.clear();
    for (const std::string& p : paths) {
        PackEntry e;
        e.name = std::filesystem::path(p).filename().string();
        if (!ReadWhole(p, e.data, error)) return false;
        entries.push_back(std::move(e));
    }
    return true;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    // A failed open, write or close leaves the stream in a failed state, so one test after closing
    // covers all three.
    if (!out) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace tlpack
