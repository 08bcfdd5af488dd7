#include "platform/png/png.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace platform {

namespace {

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

uint8_t ColourType(PngColours colours) {
  switch (colours) {
    case PngColours::Rgb:
      return 2;
    case PngColours::Rgba:
      return 6;
    case PngColours::Palette:
      return 3;
  }
  return 2;
}

enum Filter : uint8_t { None = 0, Sub = 1, Up = 2, Average = 3, Paeth = 4 };

uint8_t PaethPredictor(int left, int above, int aboveLeft) {
  const int p = left + above - aboveLeft;
  const int pa = std::abs(p - left), pb = std::abs(p - above), pc = std::abs(p - aboveLeft);
  if (pa <= pb && pa <= pc) return static_cast<uint8_t>(left);
  return static_cast<uint8_t>(pb <= pc ? above : aboveLeft);
}

// Byte i of the row under the filter; previous is the row above (zeros
// above the first row).
uint8_t Filtered(Filter filter, const uint8_t* row, const uint8_t* previous, size_t i, size_t bpp) {
  const int left = i >= bpp ? row[i - bpp] : 0, above = previous[i], aboveLeft = i >= bpp ? previous[i - bpp] : 0;
  switch (filter) {
    case None:
      return row[i];
    case Sub:
      return static_cast<uint8_t>(row[i] - left);
    case Up:
      return static_cast<uint8_t>(row[i] - above);
    case Average:
      return static_cast<uint8_t>(row[i] - (left + above) / 2);
    case Paeth:
      return static_cast<uint8_t>(row[i] - PaethPredictor(left, above, aboveLeft));
  }
  return row[i];
}

// The filter of a colour row: the one whose bytes, read as signed numbers,
// sum smallest in size (the first of those on a tie), as libpng chooses.
Filter ChooseFilter(const uint8_t* row, const uint8_t* previous, size_t rowBytes, size_t bpp) {
  Filter best = None;
  uint64_t bestSum = std::numeric_limits<uint64_t>::max();
  for (Filter filter : {None, Sub, Up, Average, Paeth}) {
    uint64_t sum = 0;
    for (size_t i = 0; i < rowBytes && sum < bestSum; ++i) {
      const uint8_t v = Filtered(filter, row, previous, i, bpp);
      sum += v < 128 ? v : 256 - v;
    }
    if (sum < bestSum) best = filter, bestSum = sum;
  }
  return best;
}

void Put32(uint8_t* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

// A chunk whose data is already in place at `at + 8`: its length, type
// and CRC around it. Returns where the next chunk starts.
uint8_t* CloseChunk(uint8_t* at, const char* type, size_t length) {
  Put32(at, static_cast<uint32_t>(length));
  std::memcpy(at + 4, type, 4);
  Put32(at + 8 + length, static_cast<uint32_t>(crc32(0, at + 4, static_cast<uInt>(length + 4))));
  return at + 12 + length;
}

uint8_t* PutChunk(uint8_t* at, const char* type, const uint8_t* data, size_t length) {
  if (length > 0) std::memcpy(at + 8, data, length);
  return CloseChunk(at, type, length);
}

// The two bytes before the deflate stream, as zlib writes them for a 32 KB
// window at the level (its FLEVEL hint, and a check that makes the pair a
// multiple of 31).
void PutZlibHeader(uint8_t* at, int level) {
  const unsigned hint = level < 2 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3;
  unsigned header = (Z_DEFLATED + ((15 - 8) << 4)) << 8 | hint << 6;
  header += 31 - header % 31;
  at[0] = static_cast<uint8_t>(header >> 8);
  at[1] = static_cast<uint8_t>(header);
}

// The Adler-32 of what was summed before (`adler`) followed by each of the
// n bytes `times` times over, as zlib's adler32 of the widened bytes would
// give it, from one pass of adler32 over the bytes themselves: a row
// widened for the scale costs its checksum the row, not the widened row.
// With A and B the checksum's two sums, S1 the sum of the bytes b1..bn and
// S2 the sum of (n - j + 1) bj, the widened bytes add times S1 to A, and
// n times A + times^2 S2 - times (times - 1) / 2 S1 to B.
uLong AdlerOfRepeats(uLong adler, const uint8_t* bytes, size_t n, uint64_t times) {
  constexpr uint64_t Base = 65521;
  const uLong alone = adler32(1, bytes, static_cast<uInt>(n));  // A = 1 + S1, B = n + S2
  const uint64_t s1 = ((alone & 0xFFFF) + Base - 1) % Base, s2 = ((alone >> 16) + Base - n % Base) % Base;
  const uint64_t t = times % Base, a0 = adler & 0xFFFF, b0 = adler >> 16;
  const uint64_t a = (a0 + t * s1) % Base;
  const uint64_t added = (n % Base * t % Base * a0 + t * t % Base * s2) % Base;
  const uint64_t taken = times * (times - 1) / 2 % Base * s1 % Base;
  const uint64_t b = (b0 + added + Base - taken) % Base;
  return static_cast<uLong>(b << 16 | a);
}

// Each of the n indices `scale` times over, into `to`, which has room for
// 8 bytes past the last.
template <size_t Scale>
void WidenIndicesBy(uint8_t* to, const uint8_t* from, size_t n) {
  // A count known here: the compiler makes the loop vector stores.
  for (size_t x = 0; x < n; ++x)
    for (size_t k = 0; k < Scale; ++k) to[x * Scale + k] = from[x];
}

void WidenIndices(uint8_t* to, const uint8_t* from, size_t n, int64_t scale) {
  if (scale == 2) return WidenIndicesBy<2>(to, from, n);
  if (scale == 4) return WidenIndicesBy<4>(to, from, n);
  if (scale <= 8) {
    // One 8-byte store a pixel, of its index eight times, the next pixel's
    // written over the rest: a store of a count known only here would be a
    // call a pixel.
    for (size_t x = 0; x < n; ++x, to += scale) {
      const uint64_t eight = from[x] * uint64_t{0x0101010101010101};
      std::memcpy(to, &eight, 8);
    }
    return;
  }
  for (size_t x = 0; x < n; ++x, to += scale) std::memset(to, from[x], static_cast<size_t>(scale));
}

constexpr uint8_t Signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

}  // namespace

// The zlib stream, made at the first picture and reset for every other at
// the same level and memory.
struct PngEncoder::Stream {
  z_stream z{};
  int level = -1;  // none made yet
  int memory = 0;
  ~Stream() {
    if (level >= 0) deflateEnd(&z);
  }
  void Start(int wantedLevel, int wantedMemory, const PngSearch& search) {
    if (level == wantedLevel && memory == wantedMemory) {
      deflateReset(&z);
    } else {
      if (level >= 0) deflateEnd(&z);
      level = -1;
      z = z_stream{};
      // The window and strategy libpng gives a filtered picture. The
      // stream is raw deflate, its zlib header and Adler-32 written here: a
      // row that repeats the one above then costs its checksum nothing (see
      // Encode), where zlib would sum half the bytes of a scaled picture.
      if (deflateInit2(&z, wantedLevel, Z_DEFLATED, -15, wantedMemory, Z_FILTERED) != Z_OK)
        throw std::runtime_error("zlib cannot start: no memory");
      level = wantedLevel, memory = wantedMemory;
    }
    // A reset goes back to the level's own search, so the search is set
    // for every picture.
    if (search != PngSearch{}) deflateTune(&z, search.good, search.lazy, search.nice, search.chain);
  }
};

PngEncoder::PngEncoder() : stream_(std::make_unique<Stream>()) {}
PngEncoder::~PngEncoder() = default;

std::span<const uint8_t> PngEncoder::Encode(const PngPicture& picture) {
  const size_t bpp = BytesPerPixel(picture.colours);
  const size_t rowBytes = static_cast<size_t>(std::max(picture.width, 0)) * bpp;
  const bool paletted = picture.colours == PngColours::Palette;
  if (picture.width <= 0 || picture.height <= 0 ||
      picture.pixels.size() != rowBytes * static_cast<size_t>(picture.height))
    throw std::invalid_argument("EncodePng: the pixels do not match the size");
  // The file's size, each pixel scale x scale; its rows, each with its
  // filter byte, are counted by zlib in 32 bits.
  constexpr int64_t Most = std::numeric_limits<int32_t>::max();
  const int64_t scale = picture.scale, width = picture.width * scale, height = picture.height * scale;
  if (scale < 1 || scale > Most / picture.width || scale > Most / picture.height ||
      height > static_cast<int64_t>(std::numeric_limits<uInt>::max() / 2 / (rowBytes * scale + 1)))
    throw std::invalid_argument("EncodePng: a scale of 1 or more that keeps the file within 2^31 pixels a side");
  const size_t fileRowBytes = rowBytes * static_cast<size_t>(scale);
  if (paletted && (picture.palette.empty() || picture.palette.size() > 256 * 3 || picture.palette.size() % 3 != 0))
    throw std::invalid_argument("EncodePng: a palette has 1 to 256 entries of 3 bytes");
  if (picture.compression < 0 || picture.compression > 9)
    throw std::invalid_argument("EncodePng: zlib's levels are 0 to 9");
  if (picture.memory < 1 || picture.memory > 9)
    throw std::invalid_argument("EncodePng: zlib's memory levels are 1 to 9");
  const PngSearch& search = picture.search;
  if (search != PngSearch{} && !(search.good >= 1 && search.good <= 258 && search.lazy >= 1 && search.lazy <= 258 &&
                                 search.nice >= 3 && search.nice <= 258 && search.chain >= 1 && search.chain <= 4096))
    throw std::invalid_argument("EncodePng: zlib's search is all 0, or lengths of 1 to 258 and 1 to 4096 places");

  Stream& stream = *stream_;
  stream.Start(picture.compression, picture.memory, search);
  const size_t rawBytes = static_cast<size_t>(height) * (fileRowBytes + 1);
  // Room for the whole file as deflate bounds it. The buffer is not
  // cleared, here or between pictures: only the pages written are touched.
  const size_t chunksMost = 8 + (12 + 13) + (12 + 1) + (12 + 256 * 3) + (12 + 1) + 12 + 12;
  const size_t most = chunksMost + 2 + deflateBound(&stream.z, static_cast<uLong>(rawBytes)) + 4;
  if (outRoom_ < most) {
    out_ = std::make_unique_for_overwrite<uint8_t[]>(most);
    outRoom_ = most;
  }
  uint8_t* at = out_.get();
  std::memcpy(at, Signature, sizeof Signature);
  at += sizeof Signature;
  uint8_t header[13] = {};
  Put32(header, static_cast<uint32_t>(width));
  Put32(header + 4, static_cast<uint32_t>(height));
  header[8] = 8;  // bits a component (or an index)
  header[9] = ColourType(picture.colours);
  // compression 0 (deflate), filter method 0, no interlacing
  at = PutChunk(at, "IHDR", header, sizeof header);
  if (picture.markedSrgb) {
    const uint8_t perceptual = 0;
    at = PutChunk(at, "sRGB", &perceptual, 1);
  }
  if (paletted) {
    at = PutChunk(at, "PLTE", picture.palette.data(), picture.palette.size());
    if (picture.firstEntryTransparent) {
      const uint8_t transparent = 0;
      at = PutChunk(at, "tRNS", &transparent, 1);
    }
  }

  // The rows go to deflate one by one, each its filter byte and its
  // bytes, with no copy of the whole picture: a palette row copied (or
  // widened, when scaled) after its filter byte into the row kept, or the
  // zeros of a row that repeats the one above; a colour row filtered into
  // the row kept.
  PutZlibHeader(at + 8, picture.compression);
  stream.z.next_out = at + 8 + 2;
  stream.z.avail_out = static_cast<uInt>(
      std::min<size_t>(static_cast<size_t>(out_.get() + outRoom_ - (at + 8 + 2)), std::numeric_limits<uInt>::max()));
  uLong adler = adler32(0, nullptr, 0);
  const auto feed = [&stream](const uint8_t* bytes, size_t length) {
    stream.z.next_in = const_cast<uint8_t*>(bytes);
    stream.z.avail_in = static_cast<uInt>(length);
    // Within deflate's bound every byte is taken at once.
    if (deflate(&stream.z, Z_NO_FLUSH) != Z_OK || stream.z.avail_in != 0)
      throw std::runtime_error("zlib cannot encode the picture");
  };
  // The checksum of a row of zeros under the Up filter, combined in for
  // each such row instead of summed again.
  upRow_.resize(fileRowBytes + 1);  // all zeros after the filter byte: never written
  upRow_[0] = Up;
  const uLong upAdler = paletted ? adler32(adler, upRow_.data(), static_cast<uInt>(fileRowBytes + 1)) : 0;
  const uint8_t* pixels = picture.pixels.data();
  if (paletted) {
    // Room for a whole 8-byte store past the last pixel (see below).
    row_.resize(fileRowBytes + 1 + 8);
    row_[0] = None;
    for (size_t y = 0; y < static_cast<size_t>(picture.height); ++y) {
      const uint8_t* source = pixels + y * rowBytes;
      // A row of the same pixels as the one before repeats the file's row
      // above, as does every copy of a scaled row after the first.
      int64_t repeats = scale;
      if (y == 0 || std::memcmp(source, source - rowBytes, rowBytes) != 0) {
        // One call of deflate a row: the filter byte and the row together,
        // the row widened straight after the filter byte.
        uint8_t* to = row_.data() + 1;
        if (scale == 1) {
          std::memcpy(to, source, rowBytes);
          adler = adler32(adler, row_.data(), static_cast<uInt>(rowBytes + 1));
        } else {
          WidenIndices(to, source, rowBytes, scale);
          adler = AdlerOfRepeats(adler32(adler, row_.data(), 1), source, rowBytes, static_cast<uint64_t>(scale));
        }
        feed(row_.data(), fileRowBytes + 1);
        --repeats;
      }
      for (; repeats > 0; --repeats) {
        adler = adler32_combine(adler, upAdler, static_cast<z_off_t>(fileRowBytes + 1));
        feed(upRow_.data(), fileRowBytes + 1);
      }
    }
  } else {
    if (zeros_.size() < fileRowBytes) zeros_.resize(fileRowBytes);  // stays zeros: never written
    if (scale > 1) {
      wide_.resize(fileRowBytes);
      wideAbove_.resize(fileRowBytes);
    }
    row_.resize(fileRowBytes + 1);
    const uint8_t* above = zeros_.data();  // the file's row above
    for (size_t y = 0; y < static_cast<size_t>(picture.height); ++y) {
      const uint8_t* row = pixels + y * rowBytes;
      if (scale > 1) {
        std::swap(wide_, wideAbove_);  // the row above stays where it was widened
        uint8_t* to = wide_.data();
        for (size_t x = 0; x < rowBytes; x += bpp)
          for (int64_t k = 0; k < scale; ++k, to += bpp) std::memcpy(to, row + x, bpp);
        row = wide_.data();
      }
      for (int64_t copy = 0; copy < scale; ++copy) {
        const Filter filter = ChooseFilter(row, above, fileRowBytes, bpp);
        row_[0] = filter;
        for (size_t i = 0; i < fileRowBytes; ++i) row_[1 + i] = Filtered(filter, row, above, i, bpp);
        adler = adler32(adler, row_.data(), static_cast<uInt>(fileRowBytes + 1));
        feed(row_.data(), fileRowBytes + 1);
        above = row;
      }
    }
  }
  stream.z.avail_in = 0;
  if (deflate(&stream.z, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("zlib cannot encode the picture");
  Put32(at + 8 + 2 + stream.z.total_out, static_cast<uint32_t>(adler));
  at = CloseChunk(at, "IDAT", 2 + stream.z.total_out + 4);
  at = CloseChunk(at, "IEND", 0);
  return {out_.get(), static_cast<size_t>(at - out_.get())};
}

std::vector<uint8_t> EncodePng(const PngPicture& picture) {
  PngEncoder encoder;
  const std::span<const uint8_t> bytes = encoder.Encode(picture);
  return {bytes.begin(), bytes.end()};
}

}  // namespace platform
