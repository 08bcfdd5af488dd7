// PNG pictures in memory: the one encoder and decoder of the level tool,
// the test host's screenshots and the data-file tool. The encoder writes
// the chunks itself over zlib (png.cpp), the decoder reads through libpng
// (png_decode.cpp): a program that only writes PNGs, as the level tool,
// loads no libpng. Kept out of the core library, as the hosts are, so that
// the page is built without either; it needs nothing of the machine
// either, so the data-file tool, which the core's build runs, can link it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/result.h"

namespace platform {

enum class PngColours {
  Rgb,      // 3 bytes a pixel
  Rgba,     // 4 bytes a pixel, alpha last
  Palette,  // 1 byte a pixel: an entry of the palette
};

// zlib's search for repeats in place of its level's own (deflateTune,
// whose names these are; all 0 keeps the level's). At levels 1 to 3: at
// most `chain` earlier places of the same three bytes are looked at, a
// repeat of `nice` bytes or more is taken at once, and the places inside a
// repeat of more than `lazy` bytes are not offered to later searches.
struct PngSearch {
  int good = 0, lazy = 0, nice = 0, chain = 0;
  bool operator==(const PngSearch&) const = default;
};

// A picture to encode: the pixels row by row from the top, each drawn as
// scale x scale pixels of the file.
struct PngPicture {
  int width = 0, height = 0;
  PngColours colours = PngColours::Rgb;
  std::span<const uint8_t> pixels;
  std::span<const uint8_t> palette = {};  // Palette: 3 bytes an entry, 1 to 256 entries
  bool firstEntryTransparent = false;     // Palette: entry 0 is not drawn
  // zlib's level: 0 stores, 9 packs tightest; zlib's own default is 6.
  int compression = 6;
  // An sRGB chunk tells a reader that the colours are sRGB (as libpng's
  // simple writer always says).
  bool markedSrgb = false;
  // A picture scaled up is not made first: the encoder widens each row and
  // repeats it.
  int scale = 1;
  // zlib's memory for its search for repeats (memLevel, 1 to 9: a table
  // of 2^(7 + memory) places); 8 is zlib's and libpng's default.
  int memory = 8;
  PngSearch search = {};
};

// An encoder that a batch keeps from one picture to the next: one zlib
// stream, reset between pictures instead of made and freed, and its
// buffers, which only grow. Each picture is a PNG of 8 bits a component,
// no interlacing, no chunk but those of the picture (IHDR, sRGB where
// asked, PLTE and tRNS for a palette, one IDAT, IEND). Rows are filtered
// as a paint program does: palette rows unfiltered (differences of
// indices mean nothing), except that a row that repeats the one above
// goes out Up-filtered, all zeros; RGB and RGBA rows each with the filter
// whose bytes sum smallest as signed numbers.
class PngEncoder {
 public:
  PngEncoder();
  ~PngEncoder();
  PngEncoder(const PngEncoder&) = delete;
  PngEncoder& operator=(const PngEncoder&) = delete;

  // The bytes of a PNG file of the picture, valid until the next Encode.
  // Throws std::invalid_argument when the pixels or the palette do not
  // fit the size, and std::runtime_error when zlib cannot encode (no
  // memory).
  std::span<const uint8_t> Encode(const PngPicture& picture);

 private:
  struct Stream;
  std::unique_ptr<Stream> stream_;
  std::vector<uint8_t> zeros_;             // a row of zeros: above the first row
  std::vector<uint8_t> row_;               // a row after its filter byte, filtered if a colour row
  std::vector<uint8_t> upRow_;             // a repeated row: the Up filter byte, then zeros
  std::vector<uint8_t> wide_, wideAbove_;  // a scaled colour row widened, and the one above it
  std::unique_ptr<uint8_t[]> out_;
  size_t outRoom_ = 0;
};

// The bytes of a PNG of one picture, by an encoder of its own.
std::vector<uint8_t> EncodePng(const PngPicture& picture);

// A PNG read back: every pixel as 8-bit RGBA and, for a colour-mapped
// file, also as its entry of the file's colour map (RGBA, 4 bytes an
// entry), so that a reader can keep the file's own indices.
struct DecodedPng {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
  bool colourMapped = false;
  std::vector<uint8_t> entries;    // colourMapped: one byte a pixel
  std::vector<uint8_t> colourMap;  // colourMapped: 4 bytes an entry
};

// Reads any PNG. A file that is not one, is damaged, or has more than
// maxPixels pixels (a damaged header must not ask for gigabytes) is an
// error that says why.
Result<DecodedPng> DecodePng(std::span<const uint8_t> bytes, size_t maxPixels = size_t{1} << 24);

}  // namespace platform
