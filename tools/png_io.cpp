#include "png_io.h"

#include <png.h>

#include <array>
#include <optional>

#include "byte_file.h"
#include "tool_error.h"

namespace mbkassets {

namespace {

// Frees what libpng holds for a reading image on every way out.
class ImageReader {
 public:
  ImageReader() { image_.version = PNG_IMAGE_VERSION; }
  ~ImageReader() { png_image_free(&image_); }
  ImageReader(const ImageReader&) = delete;
  ImageReader& operator=(const ImageReader&) = delete;
  png_image& operator*() { return image_; }
  png_image* operator->() { return &image_; }

 private:
  png_image image_{};
};

std::optional<uint8_t> FirstEntryOf(const Palette& palette, uint8_t r, uint8_t g, uint8_t b) {
  for (int i = 0; i < 256; ++i)
    if (To8Bit(palette[i].r) == r && To8Bit(palette[i].g) == g && To8Bit(palette[i].b) == b)
      return static_cast<uint8_t>(i);
  return std::nullopt;
}

[[noreturn]] void FailPixel(const std::filesystem::path& file, int x, int y, const uint8_t* rgba,
                            const std::string& paletteName) {
  if (rgba[3] != 255)
    Fail(file.string() + ": pixel " + std::to_string(x) + "," + std::to_string(y) + " is not opaque (alpha " +
         std::to_string(rgba[3]) + ")");
  Fail(file.string() + ": pixel " + std::to_string(x) + "," + std::to_string(y) + " has colour (" +
       std::to_string(rgba[0]) + "," + std::to_string(rgba[1]) + "," + std::to_string(rgba[2]) + "), which is not in " +
       paletteName);
}

void WritePng(const std::filesystem::path& file, png_image& image, const void* pixels, int rowStride,
              const void* colourMap) {
  WriteReplacing(file, [&](const std::filesystem::path& temporary) {
    if (!png_image_write_to_file(&image, temporary.c_str(), 0, pixels, rowStride, colourMap)) {
      std::string message = image.message;
      png_image_free(&image);
      Fail(file.string() + ": cannot write the PNG: " + message);
    }
  });
}

}  // namespace

void WriteIndexedPng(const std::filesystem::path& file, const IndexedImage& image, const Palette& palette) {
  std::array<uint8_t, 256 * 3> colourMap{};
  for (int i = 0; i < 256; ++i) {
    colourMap[3 * i] = To8Bit(palette[i].r);
    colourMap[3 * i + 1] = To8Bit(palette[i].g);
    colourMap[3 * i + 2] = To8Bit(palette[i].b);
  }
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width);
  png.height = static_cast<png_uint_32>(image.height);
  png.format = PNG_FORMAT_RGB_COLORMAP;
  png.colormap_entries = 256;
  WritePng(file, png, image.indices.data(), image.width, colourMap.data());
}

void WriteRgbPng(const std::filesystem::path& file, const RgbImage& image) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width);
  png.height = static_cast<png_uint_32>(image.height);
  png.format = PNG_FORMAT_RGB;
  WritePng(file, png, image.rgb.data(), image.width * 3, nullptr);
}

void WriteRgbaPng(const std::filesystem::path& file, const RgbaImage& image) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width);
  png.height = static_cast<png_uint_32>(image.height);
  png.format = PNG_FORMAT_RGBA;
  WritePng(file, png, image.rgba.data(), image.width * 4, nullptr);
}

IndexedImage ReadPngAsIndices(const std::filesystem::path& file, const Palette& palette, const std::string& paletteName,
                              const std::function<void(int width, int height)>& checkSize) {
  ImageReader png;
  if (!png_image_begin_read_from_file(&*png, file.c_str()))
    Fail(file.string() + ": cannot read the PNG: " + png->message);
  // Larger than any picture strip or sheet by far; keeps a damaged header
  // from asking for gigabytes.
  constexpr png_uint_32 MaxPixels = 1u << 24;
  if (png->width == 0 || png->height == 0 || png->width > MaxPixels / png->height)
    Fail(file.string() + ": a PNG of " + std::to_string(png->width) + " x " + std::to_string(png->height) +
         " pixels is too large");
  IndexedImage out;
  out.width = static_cast<int>(png->width);
  out.height = static_cast<int>(png->height);
  if (checkSize) checkSize(out.width, out.height);
  out.indices.resize(static_cast<size_t>(out.width) * out.height);
  const bool colourMapped = (png->format & PNG_FORMAT_FLAG_COLORMAP) != 0;

  if (colourMapped) {
    png->format = PNG_FORMAT_RGBA_COLORMAP;
    std::vector<uint8_t> entries(out.indices.size());
    std::array<uint8_t, 256 * 4> colourMap{};
    if (!png_image_finish_read(&*png, nullptr, entries.data(), out.width, colourMap.data()))
      Fail(file.string() + ": cannot read the PNG: " + png->message);
    std::array<std::optional<uint8_t>, 256> toPalette{};
    for (unsigned e = 0; e < png->colormap_entries && e < 256; ++e) {
      const uint8_t* c = &colourMap[4 * e];
      if (c[3] != 255) continue;
      const Rgb same = palette[e];
      if (To8Bit(same.r) == c[0] && To8Bit(same.g) == c[1] && To8Bit(same.b) == c[2])
        toPalette[e] = static_cast<uint8_t>(e);
      else
        toPalette[e] = FirstEntryOf(palette, c[0], c[1], c[2]);
    }
    for (int y = 0; y < out.height; ++y)
      for (int x = 0; x < out.width; ++x) {
        const size_t at = static_cast<size_t>(y) * out.width + x;
        const auto index = toPalette[entries[at]];
        if (!index) FailPixel(file, x, y, &colourMap[4 * entries[at]], paletteName);
        out.indices[at] = *index;
      }
  } else {
    png->format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> rgba(out.indices.size() * 4);
    if (!png_image_finish_read(&*png, nullptr, rgba.data(), out.width * 4, nullptr))
      Fail(file.string() + ": cannot read the PNG: " + png->message);
    for (int y = 0; y < out.height; ++y)
      for (int x = 0; x < out.width; ++x) {
        const size_t at = static_cast<size_t>(y) * out.width + x;
        const uint8_t* c = &rgba[4 * at];
        const auto index = c[3] == 255 ? FirstEntryOf(palette, c[0], c[1], c[2]) : std::nullopt;
        if (!index) FailPixel(file, x, y, c, paletteName);
        out.indices[at] = *index;
      }
  }
  return out;
}

}  // namespace mbkassets
