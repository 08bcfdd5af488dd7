// A PNG encoder small enough to need no library: 8-bit RGB, every row
// unfiltered, the image data in stored (uncompressed) deflate blocks. The
// files are larger than a compressing encoder's, which matters little for
// screenshots of a 320 x 200 or 640 x 400 screen.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace platform {

// rgb holds width * height pixels of three bytes, row by row from the top.
std::vector<uint8_t> EncodePng(int width, int height, std::span<const uint8_t> rgb);

// Writes EncodePng's bytes to path; throws std::runtime_error naming the
// file and the reason when it cannot be written.
void WritePng(const std::filesystem::path& path, int width, int height, std::span<const uint8_t> rgb);

uint32_t Crc32(std::span<const uint8_t> bytes);
uint32_t Adler32(std::span<const uint8_t> bytes);

}  // namespace platform
