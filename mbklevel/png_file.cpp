#include "mbklevel/png_file.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "mbklevel/cli.h"

namespace mbklevel {

namespace {

void AppendBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

void NoFlush(png_structp) {}

}  // namespace

std::vector<uint8_t> EncodePng(const Picture& picture) {
  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png == nullptr ? nullptr : png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    throw std::runtime_error("libpng cannot start");
  }
  const size_t rowBytes = static_cast<size_t>(picture.width);
  png_color palette[256];
  for (int i = 0; i < 256; ++i) palette[i] = {picture.colours[i][0], picture.colours[i][1], picture.colours[i][2]};
  png_byte transparent = 0;
  // libpng reports its errors by a jump back here; nothing between owns a
  // resource.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("libpng cannot encode the picture");
  }
  png_set_write_fn(png, &out, AppendBytes, NoFlush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width), static_cast<png_uint_32>(picture.height), 8,
               PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, palette, 256);
  if (picture.transparentZero) png_set_tRNS(png, info, &transparent, 1, nullptr);
  // zlib's level 3 instead of its default 6: the same pixels in about a
  // third more bytes (13 KB for a level at scale 2, against 10 KB), at less
  // than half the time, which is most of the time of a render.
  png_set_compression_level(png, 3);
  png_write_info(png, info);
  for (int y = 0; y < picture.height; ++y)
    png_write_row(png, const_cast<png_bytep>(picture.pixels.data() + y * rowBytes));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

platform::Status WriteFileBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  const bool toStdout = path == "-";
  std::FILE* file = toStdout ? stdout : std::fopen(path.c_str(), "wb");
  if (file == nullptr) return platform::Fail(platform::Error{Shown(path) + ": " + std::strerror(errno)});
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  const int writeErrno = errno;
  const bool closed = toStdout ? std::fflush(file) == 0 : std::fclose(file) == 0;
  if (!written || !closed)
    return platform::Fail(platform::Error{(toStdout ? std::string("standard output") : Shown(path)) + ": " +
                                          std::strerror(written ? errno : writeErrno)});
  return {};
}

}  // namespace mbklevel
