/*
 * Writes images as PNG files and reads a PNG back as palette indices. The three writers differ
 * only in pixel layout and meet in WritePng. Reading decodes the file, lets the caller refuse its
 * size, then finds an index for each pixel by exact 8-bit colour, going through a per-entry table
 * when the PNG is colour-mapped. The first pixel without an index ends the read with an error.
 */
#include "png_io.h"

#include <array>
#include <optional>

#include "byte_file.h"
#include "platform/png/png.h"
#include "tool_error.h"

namespace mbkassets {

namespace {

// Compares after To8Bit, the conversion WriteIndexedPng also applies, so a written colour is found
// again. If entries 3 and 9 share a colour, the answer is 3.
std::optional<uint8_t> FirstEntryOf(const Palette& palette, uint8_t r, uint8_t g, uint8_t b) {
  for (int i = 0; i < 256; ++i)
    if (To8Bit(palette[i].r) == r && To8Bit(palette[i].g) == g && To8Bit(palette[i].b) == b)
      return static_cast<uint8_t>(i);
  return std::nullopt;
}

// Alpha is tested first because a pixel that is not opaque is refused whatever its colour.
[[noreturn]] void FailPixel(const std::filesystem::path& file, int x, int y, const uint8_t* rgba,
                            const std::string& paletteName) {
  if (rgba[3] != 255)
    Fail(file.string() + ": pixel " + std::to_string(x) + "," + std::to_string(y) + " is not opaque (alpha " +
         std::to_string(rgba[3]) + ")");
  Fail(file.string() + ": pixel " + std::to_string(x) + "," + std::to_string(y) + " has colour (" +
       std::to_string(rgba[0]) + "," + std::to_string(rgba[1]) + "," + std::to_string(rgba[2]) + "), which is not in " +
       paletteName);
}

// Marked sRGB, as the tool's pictures always were.
void WritePng(const std::filesystem::path& file, platform::PngPicture picture) {
  picture.markedSrgb = true;
  WriteBytes(file, platform::EncodePng(picture));
}

}  // namespace

void WriteIndexedPng(const std::filesystem::path& file, const IndexedImage& image, const Palette& palette) {
  std::array<uint8_t, 256 * 3> colourMap{};
  for (int i = 0; i < 256; ++i) {
    colourMap[3 * i] = To8Bit(palette[i].r);
    colourMap[3 * i + 1] = To8Bit(palette[i].g);
    colourMap[3 * i + 2] = To8Bit(palette[i].b);
  }
  WritePng(file, {image.width, image.height, platform::PngColours::Palette, image.indices, colourMap});
}

void WriteRgbPng(const std::filesystem::path& file, const RgbImage& image) {
  WritePng(file, {image.width, image.height, platform::PngColours::Rgb, image.rgb});
}

void WriteRgbaPng(const std::filesystem::path& file, const RgbaImage& image) {
  WritePng(file, {image.width, image.height, platform::PngColours::Rgba, image.rgba});
}

IndexedImage ReadPngAsIndices(const std::filesystem::path& file, const Palette& palette, const std::string& paletteName,
                              const std::function<void(int width, int height)>& checkSize) {
  // Larger than any picture strip or sheet by far.
  constexpr size_t MaxPixels = size_t{1} << 24;
  auto decoded = platform::DecodePng(ReadBytes(file), MaxPixels);
  if (!decoded) Fail(file.string() + ": " + decoded.error().message);
  const platform::DecodedPng& png = *decoded;
  IndexedImage out;
  out.width = png.width;
  out.height = png.height;
  // The callback returns nothing, so it refuses a size by throwing, here before the index buffer
  // is allocated.
  if (checkSize) checkSize(out.width, out.height);
  out.indices.resize(static_cast<size_t>(out.width) * out.height);

  // A colour-mapped PNG keeps an entry whose palette entry has its colour.
  std::array<std::optional<uint8_t>, 256> toPalette{};
  if (png.colourMapped) {
    // The decoded map has four bytes an entry; the bound of 256 keeps e inside both the palette
    // and toPalette.
    for (size_t e = 0; e < png.colourMap.size() / 4 && e < 256; ++e) {
      const uint8_t* c = &png.colourMap[4 * e];
      // The slot stays empty, which becomes an error only if a pixel uses this entry.
      if (c[3] != 255) continue;
      // The entry's own number is tried before the search: with one colour in entries 3 and 9,
      // entry 9 stays 9, where FirstEntryOf would give 3.
      const Rgb same = palette[e];
      if (To8Bit(same.r) == c[0] && To8Bit(same.g) == c[1] && To8Bit(same.b) == c[2])
        toPalette[e] = static_cast<uint8_t>(e);
      else
        toPalette[e] = FirstEntryOf(palette, c[0], c[1], c[2]);
    }
  }
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x) {
      const size_t at = static_cast<size_t>(y) * out.width + x;
      const uint8_t* c = &png.rgba[4 * at];
      const auto index = png.colourMapped ? toPalette[png.entries[at]]
                         : c[3] == 255    ? FirstEntryOf(palette, c[0], c[1], c[2])
                                          : std::nullopt;
      // c holds the pixel's colour even in a colour-mapped file, so the message can name it.
      if (!index) FailPixel(file, x, y, c, paletteName);
      out.indices[at] = *index;
    }
  return out;
}

}  // namespace mbkassets
