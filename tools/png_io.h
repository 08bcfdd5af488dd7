// PNG files of the tool's images, through the programs' PNG module
// (platform/png): encoded in memory and written as every output is, read
// whole and decoded.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "palette.h"

namespace mbkassets {

struct IndexedImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> indices;  // row-major palette indices
};

struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;  // row-major, 3 bytes a pixel
};

struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // row-major, 4 bytes a pixel, alpha last
};

// A colour-mapped PNG whose colour map is the palette at 8 bits.
void WriteIndexedPng(const std::filesystem::path& file, const IndexedImage& image, const Palette& palette);
void WriteRgbPng(const std::filesystem::path& file, const RgbImage& image);
void WriteRgbaPng(const std::filesystem::path& file, const RgbaImage& image);

// Reads any PNG and gives each pixel the first palette entry of exactly its
// colour. A colour-mapped PNG keeps its own index where that entry of the
// palette has the same colour, so a picture written by WriteIndexedPng comes
// back unchanged even where the palette repeats a colour. A pixel that is
// not opaque or whose colour is in no entry is an error naming it.
// `checkSize` sees the width and height before any pixel is read.
IndexedImage ReadPngAsIndices(const std::filesystem::path& file, const Palette& palette, const std::string& paletteName,
                              const std::function<void(int width, int height)>& checkSize = nullptr);

}  // namespace mbkassets
