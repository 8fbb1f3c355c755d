// What the fuzz targets share: a private scratch folder for inputs that the engine
// reads from files, and writing bytes there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fuzzsupport {

// A folder made once per process under $TMPDIR (or /tmp), removed at exit.
const std::string& ScratchFolder();
// Writes the bytes as ScratchFolder()/name (folders on the way are made); the path.
std::string WriteScratch(const std::string& name, const uint8_t* data, size_t size);
bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace fuzzsupport
