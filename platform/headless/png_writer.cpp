/*
 * Builds a PNG in memory and optionally writes it to disk. EncodePng puts a filter byte before
 * each pixel row, StoredZlib wraps the result without compressing it, and PutChunk frames each
 * part with its length and CRC. Two checksums are involved: Adler32 covers the raw rows inside the
 * zlib stream, Crc32 covers each chunk around it.
 */
#include "platform/headless/png_writer.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>

namespace platform {

namespace {

// Entry n is the CRC remainder of the single byte n, worked out bit by bit from the low end, so
// Crc32 can take a whole byte per step.
std::array<uint32_t, 256> MakeCrcTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}

void PutBigEndian(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

// The length counts the data alone, while the CRC covers type and data but not the length; hence
// start is taken after the length is written.
void PutChunk(std::vector<uint8_t>& out, const char type[4], std::span<const uint8_t> data) {
  PutBigEndian(out, static_cast<uint32_t>(data.size()));
  size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  PutBigEndian(out, Crc32(std::span(out).subspan(start)));
}

// A zlib stream of stored deflate blocks, at most 65,535 bytes each.
std::vector<uint8_t> StoredZlib(std::span<const uint8_t> raw) {
  constexpr size_t MaxBlock = 65535;
  std::vector<uint8_t> out{0x78, 0x01};  // deflate, 32 KiB window, no dictionary
  size_t at = 0;
  // The loop body runs at least once, so empty input still gets the final block a deflate stream
  // needs. A 320 x 200 image has 192,200 raw bytes and takes blocks of 65,535, 65,535 and 61,130.
  do {
    size_t length = std::min(MaxBlock, raw.size() - at);
    bool last = at + length == raw.size();
    out.push_back(last ? 1 : 0);
    // Length and its complement go low byte first, unlike the big-endian checksum at the end.
    out.push_back(static_cast<uint8_t>(length));
    out.push_back(static_cast<uint8_t>(length >> 8));
    out.push_back(static_cast<uint8_t>(~length));
    out.push_back(static_cast<uint8_t>(~length >> 8));
    out.insert(out.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
               raw.begin() + static_cast<std::ptrdiff_t>(at + length));
    at += length;
  } while (at < raw.size());
  PutBigEndian(out, Adler32(raw));
  return out;
}

}  // namespace

uint32_t Crc32(std::span<const uint8_t> bytes) {
  static const std::array<uint32_t, 256> table = MakeCrcTable();
  uint32_t c = 0xFFFFFFFFu;
  for (uint8_t b : bytes) c = table[(c ^ b) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

uint32_t Adler32(std::span<const uint8_t> bytes) {
  constexpr uint32_t Modulus = 65521;
  uint32_t a = 1, b = 0;
  for (uint8_t byte : bytes) {
    // Reducing at every byte keeps both sums below 65,521, so neither addition can overflow and b
    // fits the upper 16 bits.
    a = (a + byte) % Modulus;
    b = (b + a) % Modulus;
  }
  return b << 16 | a;
}

std::vector<uint8_t> EncodePng(int width, int height, std::span<const uint8_t> rgb) {
  // Negative sizes are refused before the casts would make them huge; the exact size match keeps
  // every row's subspan within rgb.
  if (width <= 0 || height <= 0 || rgb.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 3)
    throw std::invalid_argument("EncodePng: the pixels do not match the size");
  std::vector<uint8_t> out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

  std::vector<uint8_t> header;
  PutBigEndian(header, static_cast<uint32_t>(width));
  PutBigEndian(header, static_cast<uint32_t>(height));
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, no filter, no interlace
  PutChunk(out, "IHDR", header);

  const size_t rowBytes = static_cast<size_t>(width) * 3;
  std::vector<uint8_t> raw;
  raw.reserve((rowBytes + 1) * static_cast<size_t>(height));
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);  // filter type None
    auto row = rgb.subspan(static_cast<size_t>(y) * rowBytes, rowBytes);
    raw.insert(raw.end(), row.begin(), row.end());
  }
  PutChunk(out, "IDAT", StoredZlib(raw));
  PutChunk(out, "IEND", {});
  return out;
}

void WritePng(const std::filesystem::path& path, int width, int height, std::span<const uint8_t> rgb) {
  // Encoding comes before opening, so a size mismatch throws without truncating an existing file.
  std::vector<uint8_t> png = EncodePng(width, height, rgb);
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (file) file.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  // Closing here flushes the buffer, so a late write error is still seen by the check below; the
  // destructor would not report it.
  if (file) file.close();
  if (!file) throw std::runtime_error("cannot write " + path.string() + ": " + std::strerror(errno));
}

}  // namespace platform
