// The decoder of the PNG module, through libpng, in a file of its own: a
// program that only writes PNGs links none of it, and loads no libpng.
#include <png.h>

#include <string>

#include "platform/png/png.h"

namespace platform {

namespace {

// Frees what libpng holds for a reading image on every way out.
class ImageReader {
 public:
  ImageReader() { image_.version = PNG_IMAGE_VERSION; }
  ~ImageReader() { png_image_free(&image_); }
  ImageReader(const ImageReader&) = delete;
  ImageReader& operator=(const ImageReader&) = delete;
  png_image* operator->() { return &image_; }
  png_image* get() { return &image_; }

 private:
  png_image image_{};
};

}  // namespace

Result<DecodedPng> DecodePng(std::span<const uint8_t> bytes, size_t maxPixels) {
  const auto refuse = [](const std::string& why) { return Fail(Error{"cannot read the PNG: " + why}); };
  ImageReader png;
  if (!png_image_begin_read_from_memory(png.get(), bytes.data(), bytes.size())) return refuse(png->message);
  if (png->width == 0 || png->height == 0 || png->width > maxPixels / png->height)
    return Fail(
        Error{"a PNG of " + std::to_string(png->width) + " x " + std::to_string(png->height) + " pixels is too large"});
  DecodedPng out;
  out.width = static_cast<int>(png->width);
  out.height = static_cast<int>(png->height);
  const size_t pixels = static_cast<size_t>(png->width) * png->height;
  out.colourMapped = (png->format & PNG_FORMAT_FLAG_COLORMAP) != 0;
  out.rgba.resize(pixels * 4);
  if (out.colourMapped) {
    png->format = PNG_FORMAT_RGBA_COLORMAP;
    out.entries.resize(pixels);
    out.colourMap.assign(256 * 4, 0);  // the most a map can have
    if (!png_image_finish_read(png.get(), nullptr, out.entries.data(), 0, out.colourMap.data()))
      return refuse(png->message);
    out.colourMap.resize(static_cast<size_t>(png->colormap_entries) * 4);
    for (size_t i = 0; i < pixels; ++i) {
      const size_t entry = out.entries[i];
      // An entry past the map (a damaged file) reads as transparent black.
      if (entry * 4 + 4 > out.colourMap.size()) continue;
      for (size_t c = 0; c < 4; ++c) out.rgba[4 * i + c] = out.colourMap[4 * entry + c];
    }
  } else {
    png->format = PNG_FORMAT_RGBA;
    if (!png_image_finish_read(png.get(), nullptr, out.rgba.data(), 0, nullptr)) return refuse(png->message);
  }
  return out;
}

}  // namespace platform
