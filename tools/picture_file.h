// The editor's picture files: plain runs of 10 x 10 picture records, each a
// 16-bit little-endian width and height, then 100 palette indices row-major.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "byte_file.h"

namespace mbkassets {

constexpr int PictureSide = 10;
constexpr int PictureRecordBytes = 4 + PictureSide * PictureSide;  // 104

struct Picture {
  std::array<uint8_t, PictureSide * PictureSide> pixels{};  // row-major
  uint8_t At(int x, int y) const { return pixels[y * PictureSide + x]; }
};

// The sixteen files the editor reads, in the order it reads them.
const std::vector<std::string>& PictureFileBases();

// How many pictures the editor takes from the file with this base name;
// nullopt for a name the editor does not read.
std::optional<int> RequiredPictureCount(std::string_view base);

Bytes EncodePictures(const std::vector<Picture>& pictures);
// Refuses a file that is not a whole number of 10 x 10 records.
std::vector<Picture> DecodePictures(const Bytes& bytes, const std::filesystem::path& file);

}  // namespace mbkassets
