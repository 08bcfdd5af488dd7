// Whole-file reads and writes. A write goes to a temporary file that is
// renamed over the target only when complete, so a failed run never leaves
// a half-written data file that the build would take as up to date.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace mbkassets {

using Bytes = std::vector<uint8_t>;

Bytes ReadBytes(const std::filesystem::path& file);
void WriteBytes(const std::filesystem::path& file, const Bytes& bytes);
// Writes through `write`, which is given the temporary path, then renames.
template <typename WriteTo>
void WriteReplacing(const std::filesystem::path& file, WriteTo write);

void ReplaceWith(const std::filesystem::path& temporary, const std::filesystem::path& file);
std::filesystem::path TemporaryBeside(const std::filesystem::path& file);

template <typename WriteTo>
void WriteReplacing(const std::filesystem::path& file, WriteTo write) {
  auto temporary = TemporaryBeside(file);
  try {
    write(temporary);
  } catch (...) {
    std::error_code ec;
    std::filesystem::remove(temporary, ec);
    throw;
  }
  ReplaceWith(temporary, file);
}

}  // namespace mbkassets
