#include "platform/png/png.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <stdexcept>
#include <string>

namespace platform {

namespace {

void AppendBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

void NoFlush(png_structp) {}

size_t BytesPerPixel(PngColours colours) {
  switch (colours) {
    case PngColours::Rgb:
      return 3;
    case PngColours::Rgba:
      return 4;
    case PngColours::Palette:
      return 1;
  }
  return 1;
}

int ColourType(PngColours colours) {
  switch (colours) {
    case PngColours::Rgb:
      return PNG_COLOR_TYPE_RGB;
    case PngColours::Rgba:
      return PNG_COLOR_TYPE_RGB_ALPHA;
    case PngColours::Palette:
      return PNG_COLOR_TYPE_PALETTE;
  }
  return PNG_COLOR_TYPE_RGB;
}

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

std::vector<uint8_t> EncodePng(const PngPicture& picture) {
  const size_t rowBytes = static_cast<size_t>(picture.width) * BytesPerPixel(picture.colours);
  const bool paletted = picture.colours == PngColours::Palette;
  if (picture.width <= 0 || picture.height <= 0 ||
      picture.pixels.size() != rowBytes * static_cast<size_t>(picture.height))
    throw std::invalid_argument("EncodePng: the pixels do not match the size");
  if (paletted && (picture.palette.empty() || picture.palette.size() > 256 * 3 || picture.palette.size() % 3 != 0))
    throw std::invalid_argument("EncodePng: a palette has 1 to 256 entries of 3 bytes");
  if (picture.compression < 0 || picture.compression > 9)
    throw std::invalid_argument("EncodePng: zlib's levels are 0 to 9");

  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png == nullptr ? nullptr : png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    throw std::runtime_error("libpng cannot start");
  }
  png_color palette[256];
  const int entries = static_cast<int>(picture.palette.size() / 3);
  for (int i = 0; i < entries; ++i)
    palette[i] = {picture.palette[3 * i], picture.palette[3 * i + 1], picture.palette[3 * i + 2]};
  png_byte transparent = 0;
  // libpng reports its errors by a jump back here; nothing between owns a
  // resource.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("libpng cannot encode the picture");
  }
  png_set_write_fn(png, &out, AppendBytes, NoFlush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width), static_cast<png_uint_32>(picture.height), 8,
               ColourType(picture.colours), PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (picture.markedSrgb) png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
  if (paletted) {
    png_set_PLTE(png, info, palette, entries);
    if (picture.firstEntryTransparent) png_set_tRNS(png, info, &transparent, 1, nullptr);
  }
  png_set_compression_level(png, picture.compression);
  // Palette indices are not filtered (differences of indices mean nothing),
  // except that a row equal to the one above it is sent as its difference
  // with that row, all zeros: a picture scaled up repeats every row, and
  // zlib then spends next to nothing on the copies. Other pictures get
  // libpng's own choice per row.
  if (paletted) png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE | PNG_FILTER_UP);
  png_write_info(png, info);
  const uint8_t* previous = nullptr;
  for (int y = 0; y < picture.height; ++y) {
    const uint8_t* row = picture.pixels.data() + static_cast<size_t>(y) * rowBytes;
    // The first row is written with both filters allowed, so that libpng
    // keeps the row above from the start (the two are the same there).
    if (paletted && previous != nullptr) {
      const bool repeated = std::memcmp(row, previous, rowBytes) == 0;
      png_set_filter(png, PNG_FILTER_TYPE_BASE, repeated ? PNG_FILTER_UP : PNG_FILTER_NONE);
    }
    png_write_row(png, const_cast<png_bytep>(row));
    previous = row;
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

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
